#!/usr/bin/env python3
"""One entry of 4.5 GiB (ZIP64), unpacked under Wine by our self-extractor
beside 7-Zip's Win32 7z.exe x, and natively by Info-ZIP unzip as a
reference: the time, the speed in MB/s of output and the peak memory of
each, its output checked by size and CRC-32. Uses the Wine set-up, the
7z.exe fetch and the measuring of bench-extract.

Usage: bench-big-entry [WORK_DIR]   (default: the build tree; about 14 GB of
disk while it runs, removed at the end but for the fetched 7z.exe)"""
import importlib.machinery
import os
import random
import shutil
import sys
import zipfile
import zlib

BIN_DIR = "@BIN_DIR@"
DEFAULT_WORK_DIR = "@CMAKE_BINARY_DIR@/bench-big-entry"
MIB = 1 << 20
ENTRY_SIZE = 4 * (1 << 30) + (1 << 29)
NATIVE_RUN_TIMEOUT = 1800

extract = importlib.machinery.SourceFileLoader("bench_extract", os.path.join(BIN_DIR, "bench-extract")).load_module()


def blocks():
    """The entry's bytes in MiB blocks, each numbered in its first 8 bytes."""
    block = random.Random(2026).randbytes(MIB)
    for number in range(ENTRY_SIZE // MIB):
        yield number.to_bytes(8, "little") + block[8:]


def make_inputs(work):
    archive = os.path.join(work, "big.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        with z.open(zipfile.ZipInfo("big.bin", (2024, 5, 6, 7, 8, 10)), "w", force_zip64=True) as entry:
            for block in blocks():
                entry.write(block)
    exe = os.path.join(work, "big.exe")
    extract.subprocess.run([os.path.join(BIN_DIR, "mksfx"), "-o", exe, archive], check=True)
    with zipfile.ZipFile(archive) as z:
        return archive, exe, z.getinfo("big.bin").CRC


def file_crc(path):
    crc = 0
    with open(path, "rb") as f:
        while block := f.read(4 * MIB):
            crc = zlib.crc32(block, crc)
    return crc


def main():
    work = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_WORK_DIR)
    os.makedirs(work, exist_ok=True)
    archive, exe, crc = make_inputs(work)
    seven_zip = extract.fetch_seven_zip(work)
    wine = extract.Wine(work)
    out = os.path.join(work, "out")
    runs = {}
    try:
        wine.start()
        commands = {
            "ours (dialog)": lambda: wine.run(exe, "/auto", extract.win_path(out)),
            "ours (silent)": lambda: wine.run(exe, "-silent", extract.win_path(out)),
            "7z.exe x": lambda: wine.run(seven_zip, "x", "-y", extract.win_path(archive), "-o" + extract.win_path(out)),
            "unzip (native)": lambda: extract.measure(["unzip", "-q", "-o", archive, "-d", out], None,
                                                      extract.subprocess.DEVNULL, NATIVE_RUN_TIMEOUT),
        }
        if not seven_zip:
            del commands["7z.exe x"]
        for who, command in commands.items():
            extract.fresh_folder(out)
            runs[who] = command()
            written = os.path.join(out, "big.bin")
            if os.path.getsize(written) != ENTRY_SIZE or file_crc(written) != crc:
                raise extract.BenchError("%s wrote big.bin wrong" % who)
    finally:
        wine.stop()
        shutil.rmtree(out, ignore_errors=True)
        for path in (archive, exe):
            os.remove(path)
    extract.say("One stored entry of %d bytes (4.5 GiB), under Wine but for unzip:" % ENTRY_SIZE)
    extract.say("%-16s %10s %8s %14s" % ("", "seconds", "MB/s", "peak MiB"))
    for who, run in runs.items():
        extract.say("%-16s %10.1f %8.0f %14.1f" % (who, run.seconds, ENTRY_SIZE / run.seconds / 1e6, run.peak / MIB))


if __name__ == "__main__":
    main()
