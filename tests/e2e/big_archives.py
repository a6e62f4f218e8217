"""Self-extractors past 4 GiB, end to end under Wine: each is built from a
zip of an independent writer (python zipfile) or from a folder, unzipped,
and every file compared with its source by size and CRC-32. The data is
generated on the fly (a pattern that differs in every MiB) or sparse, made
in the build folder and removed after each case. Takes minutes: the ctest
label `big`.

Usage: big_archives.py WORK_DIR"""

import os
import random
import shutil
import sys
import tempfile
import time
import zipfile
import zlib

from extract_support import FIXTURES, Workspace, make_sfx, run_to_end, run_to_message
from wine_harness import run_cases, set_windows_version, win_path

sys.path.insert(0, FIXTURES)
from make_archives import NonSeekable  # noqa: E402

MIB = 1 << 20
GIB = 1 << 30
WORK = os.path.abspath(sys.argv[1])
NEEDS_NT_TEXT = ("This self-extractor holds more than 4 GB, which Windows 95, 98 and Me cannot read or write. "
                 "Unzip it on Windows NT 4, 2000 or later.")


class Pattern:
    """size bytes in MiB blocks: one random block with each block's number
    written over its first eight bytes, so that a block taken from the wrong
    place, or twice, shows in the CRC."""

    BLOCK = random.Random(2026).randbytes(MIB)

    def __init__(self, size):
        self.size = size

    def blocks(self):
        done = 0
        number = 0
        while done < self.size:
            block = number.to_bytes(8, "little") + self.BLOCK[8:]
            piece = block[:min(MIB, self.size - done)]
            yield piece
            done += len(piece)
            number += 1

    def crc(self):
        crc = 0
        for block in self.blocks():
            crc = zlib.crc32(block, crc)
        return crc


def file_crc(path):
    crc = 0
    with open(path, "rb") as f:
        while True:
            block = f.read(4 * MIB)
            if not block:
                return crc
            crc = zlib.crc32(block, crc)


def python_zip(path, entries, stream=False):
    """A stored zip of (name, Pattern) entries written by python zipfile,
    on a stream it cannot seek in when asked."""
    with open(path, "wb") as raw:
        with zipfile.ZipFile(NonSeekable(raw) if stream else raw, "w", zipfile.ZIP_STORED) as z:
            for name, pattern in entries:
                info = zipfile.ZipInfo(name, (2024, 5, 6, 7, 8, 10))
                with z.open(info, "w", force_zip64=pattern.size >= 2 * GIB) as entry:
                    for block in pattern.blocks():
                        entry.write(block)
    return path


def timed_run(exe, label, size):
    began = time.monotonic()
    run_to_end(exe, timeout=1800)
    seconds = time.monotonic() - began
    print("  %s: %.1f s, %.0f MB/s" % (label, seconds, size / seconds / 1e6))


def check_output(folder, expected):
    """expected: {relative name: (size, crc)}; every file there, nothing else."""
    found = {}
    for root, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = (os.path.getsize(path), file_crc(path))
    assert found == expected, "unzipped %s, expected %s" % (found, expected)


def zip64_flags(exe):
    with open(exe, "rb") as f:
        head = f.read(64 * 1024)
    at = head.find(b"QBX\x01sfx\x02")
    return int.from_bytes(head[at + 28:at + 32], "little")


def entry_of_4_5_gib_from_a_stream():
    """One entry of 4.5 GiB that python wrote to a stream it could not seek
    in: ZIP64 sizes in its local header and a 24-byte descriptor."""
    with Workspace("entry") as case:
        pattern = Pattern(4 * GIB + GIB // 2)
        zip_path = python_zip(case("big.zip"), [("big.bin", pattern)], stream=True)
        exe = make_sfx(zip_path, case("big.exe"), "--auto", "--folder", win_path(case("out")))
        os.remove(zip_path)
        with zipfile.ZipFile(exe) as z:
            assert z.infolist()[0].file_size == pattern.size
        timed_run(exe, "4.5 GiB entry", pattern.size)
        check_output(case("out"), {"big.bin": (pattern.size, pattern.crc())})


def archive_whose_last_entry_starts_past_4_gib():
    """4.3 GiB: two entries of 2.15 GiB, then a small one past 4 GiB, with
    the directory and end records behind it; no entry is past 4 GiB - 1, so
    Windows 95 could write each, but not read the archive."""
    with Workspace("offsets") as case:
        parts = [("first.bin", Pattern(2 * GIB + 150 * MIB)), ("second.bin", Pattern(2 * GIB + 150 * MIB)),
                 ("last/after.txt", Pattern(12345))]
        zip_path = python_zip(case("offsets.zip"), parts)
        exe = make_sfx(zip_path, case("offsets.exe"), "--auto", "--folder", win_path(case("out")))
        os.remove(zip_path)
        with zipfile.ZipFile(exe) as z:
            assert z.getinfo("last/after.txt").header_offset > 4 * GIB
        assert zip64_flags(exe) & 0x8000000, "SFX_ZIP64_END is set"
        timed_run(exe, "4.3 GiB archive", sum(p.size for _n, p in parts))
        check_output(case("out"), {name: (p.size, p.crc()) for name, p in parts})
        windows_95_refuses(exe, case("out95"))


def windows_95_refuses(exe, folder):
    """Under Wine reporting Windows 95: the message, exit code 2, nothing written."""
    set_windows_version("win95")
    try:
        text = run_to_message(exe, "/auto", win_path(folder))
    finally:
        set_windows_version(None)
    assert text == NEEDS_NT_TEXT, text
    assert not os.path.exists(folder), "nothing is written"


def folder_holding_a_file_past_4_gib():
    """The builder zips a folder with a sparse 4.1 GiB file (ZIP64 in its
    records) beside a small one; marks inside the holes catch a wrong offset."""
    with Workspace("folder") as case:
        src = case("src")
        os.makedirs(src)
        size = 4 * GIB + 100 * MIB
        with open(os.path.join(src, "disk.img"), "wb") as f:
            for at in (0, 2 * GIB + 7, 4 * GIB + 11, size - 5):
                f.seek(at)
                f.write(b"mark%d" % at if at < size - 5 else b"end!!")
            f.truncate(size)
        with open(os.path.join(src, "readme.txt"), "wb") as f:
            f.write(b"a disk image beside me\r\n")
        expected = {name: (os.path.getsize(os.path.join(src, name)), file_crc(os.path.join(src, name)))
                    for name in ("disk.img", "readme.txt")}
        exe = make_sfx(src, case("folder.exe"), "--auto", "--folder", win_path(case("out")))
        shutil.rmtree(src)
        assert zip64_flags(exe) & 0x20000000, "SFX_LARGE_ENTRY is set"
        timed_run(exe, "folder with a 4.1 GiB sparse file", size)
        check_output(case("out"), expected)
        windows_95_refuses(exe, case("out95"))


def entries_70000_from_python():
    """70,000 small entries in 700 folders: the ZIP64 end record and locator."""
    with Workspace("many") as case:
        zip_path = case("many.zip")
        expected = {}
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
            for i in range(70000):
                name = "d%03d/f%05d.txt" % (i // 100, i)
                data = b"file %d\r\n" % i * (i % 7 + 1)
                z.writestr(name, data)
                expected[name] = (len(data), zlib.crc32(data))
        exe = make_sfx(zip_path, case("many.exe"), "--auto", "--folder", win_path(case("out")))
        with zipfile.ZipFile(exe) as z:
            assert len(z.infolist()) == 70000
        timed_run(exe, "70,000 entries", sum(size for size, _crc in expected.values()))
        check_output(case("out"), expected)


if __name__ == "__main__":
    # Each case's Workspace lies in WORK, on the build folder's disk.
    os.makedirs(WORK, exist_ok=True)
    tempfile.tempdir = WORK
    try:
        run_cases(entry_of_4_5_gib_from_a_stream, archive_whose_last_entry_starts_past_4_gib,
                  folder_holding_a_file_past_4_gib, entries_70000_from_python)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
