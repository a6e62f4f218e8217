#!/usr/bin/env python3
"""Checks that the stub's folders depend one way, downwards.

A file may include headers of its own folder and of the folders below it,
never of a folder above. Usage: check_layout.py SOURCE_DIR; prints every
upward include and exits 1 when there is one."""
import os
import re
import sys

# The stub's folders, bottom to top: the one place the order is written.
LAYERS = ["catalogue", "base", "decode", "extract", "ui", "stub"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path, root):
    """The layer a path lies in, or None outside the layered folders."""
    relative = os.path.relpath(path, root)
    first = relative.split(os.sep)[0]
    return first if first in LAYERS else None


def included_path(header, including_file, root):
    """The file an include names: beside the including file, else from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), header))
    if os.path.exists(beside):
        return beside
    return os.path.normpath(os.path.join(root, header))


def upward_includes(root):
    rank = {name: index for index, name in enumerate(LAYERS)}
    for layer in LAYERS:
        for directory, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = folder_of(included_path(match.group(1), path, root), root)
                        if target and rank[target] > rank[layer]:
                            yield "%s:%d: %s reaches up from %s/ into %s/" % (
                                os.path.relpath(path, root), number, line.strip(), layer, target)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = list(upward_includes(root))
    for fault in faults:
        print(fault)
    if faults:
        print("%d upward include(s); the order, bottom to top: %s" % (len(faults), " < ".join(LAYERS)))
        return 1
    print("includes point downwards: %s" % " < ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
