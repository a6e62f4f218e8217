#!/usr/bin/env python3
"""Checks that the stub's folders depend one way, downwards, and that only
the file-system layer names files to the system.

A file may include headers of its own folder and of the folders below it,
never of a folder above. No file but the layer's calls a Win32 function
that takes a path or a text in one of the two families (A and W), nor the
old _l calls. Usage: check_layout.py SOURCE_DIR; prints every fault and exits
1 when there is one."""
import os
import re
import sys

# The stub's folders, bottom to top: the one place the order is written.
LAYERS = ["catalogue", "base", "decode", "extract", "ui", "stub"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# The layer that alone chooses between the A and the W calls.
SYSTEM_LAYER = {os.path.join("base", name) for name in ("file_system.cpp", "system_text.cpp", "window_text.cpp")}
# Calls that take a path, or a text that may hold one, in either family.
PATH_CALLS = re.compile(
    r"\b(_lopen|_lcreat|_lread|_lwrite|_llseek|_lclose|OpenFile|WinExec|"
    r"(?:CreateFile|CreateDirectory|RemoveDirectory|DeleteFile|MoveFile|MoveFileEx|ReplaceFile|CopyFile|"
    r"GetFileAttributes|SetFileAttributes|FindFirstFile|FindNextFile|GetTempFileName|GetTempPath|"
    r"GetModuleFileName|GetCommandLine|GetEnvironmentVariable|ExpandEnvironmentStrings|"
    r"GetCurrentDirectory|SetCurrentDirectory|GetWindowsDirectory|GetDriveType|GetVolumeInformation|"
    r"GetFullPathName|CreateProcess|ShellExecuteEx|ShellExecute|SHGetPathFromIDList|SHBrowseForFolder|"
    r"RegQueryValue|MessageBox|SetWindowText|SetDlgItemText|ExtTextOut|FormatMessage)[AW])\s*\(")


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


def path_calls_outside_the_layer(root):
    for layer in LAYERS:
        for directory, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                path = os.path.join(directory, name)
                if not name.endswith((".h", ".cpp")) or os.path.relpath(path, root) in SYSTEM_LAYER:
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        code = line.split("//")[0]
                        match = PATH_CALLS.search(code)
                        if match:
                            yield "%s:%d: %s is called outside the file-system layer (%s)" % (
                                os.path.relpath(path, root), number, match.group(1), ", ".join(sorted(SYSTEM_LAYER)))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = list(upward_includes(root)) + list(path_calls_outside_the_layer(root))
    for fault in faults:
        print(fault)
    if faults:
        print("%d fault(s); the order, bottom to top: %s" % (len(faults), " < ".join(LAYERS)))
        return 1
    print("includes point downwards: %s; files are named to the system in %s" % (
        " < ".join(LAYERS), ", ".join(sorted(SYSTEM_LAYER))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
