#!/usr/bin/env python3
"""Makes the extraction benchmark's three file sets in OUT_DIR.

- mixed/: 100 MB in nested folders: system files of the packages every
  Debian system has (as the inflate corpus takes them), shared libraries,
  package documentation (much of it already gzip-compressed), generated text
  gzip-compressed, random bytes, structured records and generated text.
- small/: 5,000 files of 100 to 8,192 bytes in 50 folders: text, records
  and random bytes.
- tiny/: 20,000 files of 16 to 1,023 bytes in 420 folders (20 folders of
  20 folders each holding 50 files): text, records and random bytes, where
  the per-file cost of an extractor is nearly all there is.

Everything generated comes from fixed seeds and system files are taken in
sorted order, so the sets are the same on every machine with the same
packages. Names are cut down to letters, digits and ._+- so that every path
is also a valid Windows path, and no two differ only in case. A file
NAME.complete marks each finished set; a set without one is made again.
Usage: make_extract_corpus.py OUT_DIR"""
import glob
import gzip
import os
import random
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_corpus import records, system_files, word_salad  # noqa: E402

MB = 1 << 20
MIXED_TOTAL = 100 * MB
SYSTEM_CAP = 24 * MB
LIBRARY_CAP = 16 * MB
LIBRARY_FILE_CAP = 4 * MB
DOC_CAP = 12 * MB
PACKED_FILES = 6
RANDOM_FILES = 8
RECORD_FILES = 6
TEXT_FILE_SIZE = 2 * MB
TEXT_POOL_SIZE = 4 * MB
SMALL_FOLDERS = 50
SMALL_PER_FOLDER = 100
SMALL_MIN = 100
SMALL_MAX = 8192
TINY_TOP_FOLDERS = 20
TINY_SUB_FOLDERS = 20
TINY_PER_FOLDER = 50
TINY_MIN = 16
TINY_MAX = 1023
PATH_LIMIT = 120  # relative path length; the output folder adds its own

UNSAFE = re.compile(r"[^A-Za-z0-9._+-]")
RESERVED = ({"con", "prn", "aux", "nul"} | {"com%d" % n for n in range(1, 10)}
            | {"lpt%d" % n for n in range(1, 10)})


class FileSet:
    """Writes files under one root and refuses paths Windows would refuse or
    confuse with one already written."""

    def __init__(self, root):
        self.root = root
        self.taken = set()
        self.total = 0
        self.count = 0

    def add(self, relative, data):
        parts = [windows_name(part) for part in relative.split("/")]
        relative = "/".join(parts)
        if len(relative) > PATH_LIMIT or relative.lower() in self.taken:
            return False
        self.taken.add(relative.lower())
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as target:
            target.write(data)
        self.total += len(data)
        self.count += 1
        return True


def windows_name(part):
    part = UNSAFE.sub("_", part).rstrip(". ") or "_"
    if part.split(".")[0].lower() in RESERVED:
        part = "_" + part
    return part


def read(path, limit=None):
    with open(path, "rb") as source:
        return source.read() if limit is None else source.read(limit)


def add_system_files(files):
    cap = files.total + SYSTEM_CAP
    for index, path in enumerate(system_files()):
        data = read(path, cap - files.total)
        files.add("system/%02d/sys-%05d-%s" % (index // 100, index, os.path.basename(path)), data)
        if files.total >= cap:
            break


def add_libraries(files):
    cap = files.total + LIBRARY_CAP
    for path in sorted(glob.glob("/usr/lib/x86_64-linux-gnu/*.so*")):
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        size = os.path.getsize(path)
        if 0 < size <= LIBRARY_FILE_CAP and files.total + size <= cap:
            files.add("libs/" + os.path.basename(path), read(path))


def add_documentation(files):
    cap = files.total + DOC_CAP
    top = "/usr/share/doc"
    for folder, subfolders, names in os.walk(top):
        subfolders.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            size = os.path.getsize(path)
            if size == 0 or files.total + size > cap:
                continue
            files.add("doc/" + os.path.relpath(path, top), read(path))


def text_from_pool(rng, pool, size):
    """Text of `size` bytes made of line-aligned slices of the pool: as
    compressible as the pool, at a fraction of the cost of generating it."""
    out = bytearray()
    while len(out) < size:
        start = pool.find(b"\n", rng.randrange(len(pool))) + 1
        out += pool[start:start + rng.randint(4096, 65536)]
    return bytes(out[:size])


def make_mixed(root, rng, pool):
    files = FileSet(root)
    add_system_files(files)
    add_libraries(files)
    add_documentation(files)
    for index in range(PACKED_FILES):
        text = text_from_pool(rng, pool, TEXT_FILE_SIZE * 2)
        files.add("packed/notes-%02d.txt.gz" % index, gzip.compress(text, 6, mtime=0))
    for index in range(RANDOM_FILES):
        files.add("random/random-%02d.bin" % index, rng.randbytes(MB))
    for index in range(RECORD_FILES):
        files.add("records/records-%02d.dat" % index, records(rng, MB))
    index = 0
    while files.total < MIXED_TOTAL:
        size = min(TEXT_FILE_SIZE, MIXED_TOTAL - files.total)
        files.add("text/%02d/text-%03d.txt" % (index // 10, index), text_from_pool(rng, pool, size))
        index += 1
    return files.total


def small_file(rng, pool, record_pool, size):
    """(extension, data) of one small file: text, records or random bytes."""
    kind = rng.random()
    if kind < 0.6:
        return "txt", text_from_pool(rng, pool, size)
    if kind < 0.85:
        start = rng.randrange(len(record_pool) - size)
        return "dat", record_pool[start:start + size]
    return "bin", rng.randbytes(size)


def make_small(root, rng, pool):
    files = FileSet(root)
    record_pool = records(rng, 2 * MB)
    for folder in range(SMALL_FOLDERS):
        for index in range(SMALL_PER_FOLDER):
            kind, data = small_file(rng, pool, record_pool, rng.randint(SMALL_MIN, SMALL_MAX))
            files.add("d%02d/f%04d.%s" % (folder, folder * SMALL_PER_FOLDER + index, kind), data)
    if files.count != SMALL_FOLDERS * SMALL_PER_FOLDER:
        sys.exit("make_extract_corpus: only %d small files written" % files.count)
    return files.total


def make_tiny(root, rng, pool):
    files = FileSet(root)
    record_pool = records(rng, MB)
    number = 0
    for top in range(TINY_TOP_FOLDERS):
        for sub in range(TINY_SUB_FOLDERS):
            for _ in range(TINY_PER_FOLDER):
                kind, data = small_file(rng, pool, record_pool, rng.randint(TINY_MIN, TINY_MAX))
                files.add("t%02d/s%02d/n%05d.%s" % (top, sub, number, kind), data)
                number += 1
    if files.count != number:
        sys.exit("make_extract_corpus: only %d tiny files written" % files.count)
    return files.total


# Each set from its own seed, so that adding a set changes none of the others.
SETS = {"mixed": (make_mixed, 1952), "small": (make_small, 1953), "tiny": (make_tiny, 1954)}


def main():
    out_dir = sys.argv[1]
    pool = None
    for name, (make, seed) in SETS.items():
        stamp = os.path.join(out_dir, name + ".complete")
        if os.path.exists(stamp):
            continue
        if pool is None:
            pool = word_salad(random.Random(1952), TEXT_POOL_SIZE)
        shutil.rmtree(os.path.join(out_dir, name), ignore_errors=True)
        total = make(os.path.join(out_dir, name), random.Random(seed), pool)
        with open(stamp, "w") as done:
            done.write("%s %d bytes\n" % (name, total))


if __name__ == "__main__":
    main()
