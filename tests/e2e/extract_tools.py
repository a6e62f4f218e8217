"""Self-extractors made from archives of independent zip tools unzip exactly
what Info-ZIP unzip writes from the same archive: the same folders, the same
bytes, and file times within the 2 s of a DOS time (both read the DOS time
as local time in the same time zone)."""

import os
import time
import zipfile

from extract_support import (Workspace, dos_time, file_time_differences, files_under, fixture_archives,
                             make_sfx, patch_fields, raw_sfx, run_to_end, tool, unzip_reference, write_zip)
from wine_harness import compare_trees, run_cases, win_path

# A zone well away from UTC, spelled so that it needs no time zone database:
# a DOS time read as UTC instead of local time is then 9 hours off. Wine
# takes the zone of each program's own environment.
os.environ["TZ"] = "BXT-9"
time.tzset()

# Fixture name -> what it brings.
ARCHIVES = {
    "infozip.zip": "Info-ZIP -9, folder entries",
    "infozip-nodirs-stored.zip": "Info-ZIP -0, no folder entries",
    "infozip-dirs-stored.zip": "Info-ZIP -0, folder entries",
    "infozip-nodirs-deflated.zip": "Info-ZIP -9 -D, no folder entries",
    "python-stored.zip": "python zipfile, stored",
    "python-deflated.zip": "python zipfile, deflated",
    "python-stream.zip": "python zipfile on a non-seekable stream: data descriptors",
    "python-zip64-stream.zip": "python zipfile, ZIP64 local fields and 24-byte descriptors on a stream",
    "infozip-pipe.zip": "Info-ZIP writing to a pipe",
    "7zip.zip": "7-Zip",
    "bsdtar.zip": "bsdtar",
}


def make_more_infozip(folder):
    """The two Info-ZIP forms the shared fixtures do not make."""
    src = os.path.join(folder, "src")
    names = []
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        prefix = "" if rel == "." else rel + "/"
        names += [prefix + d + "/" for d in dirs] + [prefix + f for f in files]
    listed = sorted(names)
    only_files = [n for n in listed if not n.endswith("/")]
    here = os.getcwd()
    os.chdir(src)
    try:
        tool("zip", "-q", "-X", "-0", os.path.join(folder, "infozip-dirs-stored.zip"), *listed)
        tool("zip", "-q", "-X", "-9", "-D", os.path.join(folder, "infozip-nodirs-deflated.zip"), *only_files)
    finally:
        os.chdir(here)


def unzips_like_unzip():
    with Workspace("tools") as work:
        fixture_archives(work("zips"))
        make_more_infozip(work("zips"))
        failures = []
        for name, what in ARCHIVES.items():
            archive = work("zips", name)
            reference = unzip_reference(archive, work("ref", name))
            out = work("out", name)
            exe = make_sfx(archive, work(name + ".exe"), "--auto", "--folder", win_path(out))
            run_to_end(exe)
            failures += ["%s (%s): %s" % (name, what, difference) for difference in compare_trees(out, reference)]
            for difference in file_time_differences(out, archive):
                failures.append("%s (%s): time %s" % (name, what, difference))
        assert not failures, "\n".join(failures)


# Non-ASCII names, as a folder holds them (UTF-8) and as the stub must write them.
UNICODE_FILES = {"caf\u00e9.txt": b"coffee\r\n", "\u00c4rger/na\u00efve.txt": b"naive\r\n"}


def utf8_names_land_as_themselves():
    """A folder, and a zip that stores its names as UTF-8 (bit 11), both
    unzip to the same names: the builder turned them into the code page of
    the stub's ANSI calls (1252 in the test prefix)."""
    with Workspace("unicode") as work:
        src = work("src")
        for name, data in UNICODE_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
        archive = work("python-utf8.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in UNICODE_FILES.items():
                z.writestr(name, data)
        with zipfile.ZipFile(archive) as z:
            assert all(info.flag_bits & 0x800 for info in z.infolist())
        expected = {os.path.join(*name.split("/")): data for name, data in UNICODE_FILES.items()}
        failures = []
        for source in (src, archive):
            out = work("out-" + os.path.basename(source))
            run_to_end(make_sfx(source, work("unicode.exe"), "--auto", "--folder", win_path(out)))
            files, _ = files_under(out)
            if files != expected:
                failures.append("%s: %s" % (os.path.basename(source), sorted(files)))
        assert not failures, "\n".join(failures)


# (time, date) as stored -> the local time the file gets, and why.
DOS_TIMES = [
    ((0xFFFF, dos_time(2020, 6, 15)[1]), (2020, 6, 15, 23, 59, 58), "every time field above its range"),
    (((12 << 11), (2021 - 1980) << 9), (2021, 1, 1, 12, 0, 0), "day 0 and month 0"),
    (dos_time(2022, 13, 5, 8), (2022, 12, 5, 8, 0, 0), "month 13"),
    (dos_time(2023, 4, 31, 9), (2023, 4, 30, 9, 0, 0), "31 April: the month's last day"),
    (dos_time(2023, 2, 29, 9), (2023, 2, 28, 9, 0, 0), "29 February of a common year"),
    (dos_time(2024, 2, 31, 9), (2024, 2, 29, 9, 0, 0), "31 February of a leap year"),
]


def out_of_range_dos_times_are_clamped():
    with Workspace("times") as work:
        entries = [(b"t%d.txt" % i, b"x", {"times": stored}) for i, (stored, _, _) in enumerate(DOS_TIMES)]
        exe = raw_sfx(write_zip(work("times.zip"), entries), work("times.exe"), "--flags", "0x200",
                      "--folder", win_path(work("out")))
        run_to_end(exe)
        failures = []
        for i, (_, wanted, why) in enumerate(DOS_TIMES):
            actual = time.localtime(os.stat(work("out", "t%d.txt" % i)).st_mtime)[:6]
            if actual != wanted:
                failures.append("%s: %s, wanted %s" % (why, actual, wanted))
        assert not failures, "\n".join(failures)


def records_the_walk_steps_over():
    """A single-volume marker first, a folder stored as an empty deflated
    stream, entries followed by data descriptors (bit 3): each is stepped
    over by exactly its size, so every entry behind them comes out whole."""
    with Workspace("records") as work:
        entries = [
            (b"folder/", b"", {"method": 8, "packed": b"\x03\x00"}),
            (b"folder/with-descriptor.txt", b"described\r\n", {"flags": 8, "descriptor": True}),
            (b"empty-folder/", b"", {"flags": 8, "descriptor": True}),
            (b"last.txt", b"last\r\n", {}),
        ]
        exe = raw_sfx(write_zip(work("records.zip"), entries, lead=b"PK00"), work("records.exe"), "--flags",
                      "0x200", "--folder", win_path(work("out")))
        run_to_end(exe)
        files, folders = files_under(work("out"))
        assert files == {os.path.join("folder", "with-descriptor.txt"): b"described\r\n",
                         "last.txt": b"last\r\n"}, files
        assert folders == {"folder", "empty-folder"}, folders


# totalUncompressed as the header gives it -> why the case matters. The
# archive lies beyond 512 KiB, so the meter shows from the start and every
# 64 KiB of output moves it.
TOTALS = [
    (None, "the builder's total"),
    (0, "no total: the percentage must not divide by zero"),
    (1000, "a total far below the output: the meter must stay within its range"),
]


def large_archive_moves_the_meter():
    with Workspace("large") as work:
        data = os.urandom(700000)
        archive = write_zip(work("large.zip"), [(b"large.bin", data, {}), (b"after.txt", b"after\r\n", {})])
        for total, why in TOTALS:
            out = work("out%s" % total)
            exe = make_sfx(archive, work("large.exe"), "--auto", "--overwrite", "--folder", win_path(out))
            if total is not None:
                patch_fields(exe, totalUncompressed=total)
            run_to_end(exe)
            with open(os.path.join(out, "large.bin"), "rb") as f:
                assert f.read() == data, why
            assert os.path.exists(os.path.join(out, "after.txt")), why


run_cases(unzips_like_unzip, utf8_names_land_as_themselves, records_the_walk_steps_over,
          out_of_range_dos_times_are_clamped, large_archive_moves_the_meter)
