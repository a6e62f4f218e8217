#!/usr/bin/env python3
"""What each language costs a self-extractor: for English (the built-in
texts) and each shipped language, and for --language auto with all of them,
the bytes of the translated catalogues in the resources and the growth of
the file over an English one built from the same folder, beside the stub's
own size. Usage: language-cost [FOLDER]"""
import os
import subprocess
import sys
import tempfile

BIN_DIR = "@BIN_DIR@"
SOURCE_DIR = "@CMAKE_SOURCE_DIR@"
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
from sfx_layout import language_resource  # noqa: E402

CODES = ["de", "fr", "es", "it", "pt-BR", "nl", "pl", "ru", "ja", "zh-CN", "ko", "tr"]


def build(work, name, folder, *options):
    exe = os.path.join(work, name + ".exe")
    subprocess.run([os.path.join(BIN_DIR, "mksfx"), *options, "-o", exe, folder], check=True,
                   stdout=subprocess.DEVNULL)
    with open(exe, "rb") as f:
        data = f.read()
    found = language_resource(data)
    return len(data), found[1] if found else 0


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE_DIR, "tests", "fixtures", "sample")
    print("stub (sfxstub.exe): %d bytes" % os.path.getsize(os.path.join(BIN_DIR, "sfxstub.exe")))
    print("%-16s %10s %12s" % ("language", "resource", "file growth"))
    with tempfile.TemporaryDirectory(prefix="language-cost-") as work:
        english, _ = build(work, "en", folder)
        print("%-16s %10d %12d" % ("en (built in)", 0, 0))
        for code in CODES + ["auto"]:
            size, resource = build(work, code, folder, "--language", code)
            print("%-16s %10d %12d" % (code if code != "auto" else "auto (all 12)", resource, size - english))


if __name__ == "__main__":
    main()
