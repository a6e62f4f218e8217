#!/usr/bin/env python3
"""Checks the bare stub image: a PE32 i686 GUI program for subsystem and OS
version 4.0, marked compatible with data execution prevention, importing only from KERNEL32, USER32, GDI32 and ADVAPI32, with
no complete zip signature anywhere and the StubHeader magic exactly once.

Usage: stub_image_check.py STUB.exe
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sfx_layout import MAGIC, ZIP_SIGNATURES, imported_dlls, read_pe  # noqa: E402

ALLOWED_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll"}
NX_COMPAT = 0x100  # DllCharacteristics; systems without DEP ignore it


def main():
    data = open(sys.argv[1], "rb").read()
    pe = read_pe(data)
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    check(pe["machine"] == 0x14C, "machine is i386 (0x14c), not %#x" % pe["machine"])
    check(pe["magic"] == 0x10B and pe["optional_size"] == 224, "PE32 optional header")
    check(pe["subsystem"] == 2, "subsystem is Windows GUI (2), not %d" % pe["subsystem"])
    check(pe["subsystem_version"] == (4, 0), "subsystem version 4.0, not %d.%d" % pe["subsystem_version"])
    check(pe["os_version"] == (4, 0), "OS version 4.0, not %d.%d" % pe["os_version"])
    check(pe["dll_characteristics"] & NX_COMPAT, "marked NX compatible: %#x" % pe["dll_characteristics"])
    dlls = imported_dlls(data, pe)
    check(dlls and all(d.lower() in ALLOWED_DLLS for d in dlls), "imports only allowed DLLs: %s" % dlls)
    for signature in ZIP_SIGNATURES:
        check(signature not in data, "no zip signature %s in the image" % signature.hex(" "))
    check(data.count(MAGIC) == 1, "the magic occurs once, not %d times" % data.count(MAGIC))

    for failure in failures:
        print("FAIL:", failure)
    print("stub image: %d bytes, imports %s, %d failures" % (len(data), ", ".join(dlls), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
