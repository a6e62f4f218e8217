"""Entry names that would write outside the unzip folder are refused before
anything is made for them, and the run ends there. Every file under every
drive of the prefix, a UNC share and the folders around the unzip folder are
listed before and after: nothing appears outside the unzip folder."""

import os

from extract_support import Workspace, raw_sfx, run_to_end, run_to_message, write_zip
from wine_harness import changed_files, drive_files, map_drive, map_unc, run_cases, unmap_drive

DRIVE = "P"
FOLDER = DRIVE + ":\\deep\\out"
AUTO_OVERWRITE = "0x202"  # every case writes good.txt again
GOOD = (b"good.txt", b"written before the hostile entry\r\n", {})

# (entry name, why it is refused)
REFUSED = [
    (b"../x.txt", "parent of the unzip folder"),
    (b"a/../../x.txt", "parent reached through a sub-folder"),
    (b"..\\x.txt", "parent with a backslash"),
    (b"a/.../x.txt", "three dots"),
    (b"C:/x.txt", "another drive"),
    (b"C:x.txt", "drive-relative name"),
    (b"x.txt:stream", "alternate data stream"),
    (b"//x.txt", "two leading separators"),
    (b"\\\\srv\\share\\x.txt", "UNC name"),
    (b"", "empty name"),
    (b"con", "console device"),
    (b"sub/nul.txt", "null device with an extension"),
    (b"../evil/", "folder entry above the unzip folder"),
    (b"a/../../evil/", "folder entry through a sub-folder"),
]

# (entry name, where it lands below the unzip folder)
ACCEPTED = [
    (b"/abs.txt", "abs.txt"),
    (b"\\abs2.txt", "abs2.txt"),
    (b"a..b.txt", "a..b.txt"),
]


def everything(roots):
    listing = drive_files()
    for root in roots:
        for folder, _, names in os.walk(root):
            for n in names:
                path = os.path.join(folder, n)
                st = os.lstat(path)
                listing[path] = (st.st_size, st.st_mtime_ns)
    return listing


def run_table(work):
    failures = []
    out = os.path.realpath(work("drive", "deep", "out"))
    for name, why in REFUSED:
        entries = [GOOD, (name, b"hostile\r\n", {})]
        exe = raw_sfx(write_zip(work("hostile.zip"), entries), work("hostile.exe"), "--flags", AUTO_OVERWRITE,
                      "--folder", FOLDER)
        try:
            text = run_to_message(exe, timeout=15)
        except AssertionError as e:
            text = "no message: %s" % e
        expected = "Unsafe file name %s - unzip operation cancelled." % name.decode()
        if text != expected:
            failures.append("%r (%s): %r" % (name, why, text))
        if not os.path.exists(os.path.join(out, "good.txt")):
            failures.append("%r (%s): the entry before it was not written" % (name, why))
    for name, lands in ACCEPTED:
        exe = raw_sfx(write_zip(work("fine.zip"), [(name, b"fine\r\n", {})]), work("fine.exe"), "--flags",
                      AUTO_OVERWRITE, "--folder", FOLDER)
        run_to_end(exe)
        if not os.path.exists(os.path.join(out, lands)):
            failures.append("%r did not land at %s" % (name, lands))
    return failures


def hostile_names_write_nothing_outside_the_folder():
    with Workspace("hostile") as work:
        os.makedirs(work("drive", "deep"))
        os.makedirs(work("unc"))
        map_drive(DRIVE, work("drive"))
        map_unc("srv", "share", work("unc"))
        watched = [work("drive"), work("unc"), work()]
        try:
            before = everything(watched)
            failures = run_table(work)
            after = everything(watched)
        finally:
            unmap_drive(DRIVE)
        out = os.path.realpath(work("drive", "deep", "out")) + os.sep
        ours = (work("hostile.zip"), work("hostile.exe"), work("fine.zip"), work("fine.exe"))
        outside = [p for p in changed_files(before, after)
                   if not os.path.realpath(p).startswith(out) and p not in ours]
        assert not outside, "written outside the unzip folder: %s" % outside
        assert not os.path.exists(work("drive", "deep", "evil")) and not os.path.exists(work("drive", "evil"))
        assert failures == [], "\n".join(failures)


run_cases(hostile_names_write_nothing_outside_the_folder)
