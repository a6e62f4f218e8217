#!/usr/bin/env python3
"""Writes the seed corpus of the zip records fuzzer: small zips from python
zipfile in every ZIP64 form it writes (ZIP64 local fields, 24-byte data
descriptors on a stream, the ZIP64 end record and locator), beside plain
ones. Usage: make_zip_seeds.py SEED_DIR [CORPUS_DIR]"""
import io
import os
import sys
import zipfile


class NonSeekable(io.RawIOBase):
    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, data):
        return self.f.write(data)


def make(path, zip64_entries=False, stream=False, zip64_end=False):
    limit = zipfile.ZIP_FILECOUNT_LIMIT
    if zip64_end:
        zipfile.ZIP_FILECOUNT_LIMIT = 1  # python then writes the ZIP64 end record for two entries
    try:
        with open(path, "wb") as raw:
            with zipfile.ZipFile(NonSeekable(raw) if stream else raw, "w", zipfile.ZIP_DEFLATED) as z:
                for name, data in (("a.txt", b"alpha " * 20), ("dir/b.bin", bytes(range(200)))):
                    with z.open(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), "w", force_zip64=zip64_entries) as entry:
                        entry.write(data)
                z.comment = b"seed"
    finally:
        zipfile.ZIP_FILECOUNT_LIMIT = limit


def main():
    seed_dir = sys.argv[1]
    for folder in sys.argv[1:]:
        os.makedirs(folder, exist_ok=True)
    make(os.path.join(seed_dir, "plain.zip"))
    make(os.path.join(seed_dir, "zip64-entries.zip"), zip64_entries=True)
    make(os.path.join(seed_dir, "zip64-stream.zip"), zip64_entries=True, stream=True)
    make(os.path.join(seed_dir, "zip64-end.zip"), zip64_end=True)
    make(os.path.join(seed_dir, "zip64-all.zip"), zip64_entries=True, zip64_end=True)


if __name__ == "__main__":
    main()
