"""Entry names that would write outside the unzip folder, or could not land
as themselves, are refused before anything is made for them, and the run
ends there. Every file and folder under every drive of the prefix, a UNC
share and the folders around the unzip folder are listed before and after:
nothing appears outside the unzip folder."""

import os

from extract_support import Workspace, raw_sfx, run_to_end, run_to_message, write_zip
from wine_harness import changed_files, drive_files, map_drive, map_unc, run_cases, tree_listing, unmap_drive

DRIVE = "P"
FOLDER = DRIVE + ":\\deep\\out"
AUTO_OVERWRITE = "0x202"  # every case writes good.txt again
GOOD = (b"good.txt", b"written before the hostile entry\r\n", {})
AFTER = (b"after.txt", b"never reached\r\n", {})
HOSTILE = b"hostile\r\n"
# An end record hidden in an entry's data: a walk that took the entry for a
# folder would read its data as records and end there, as if successful.
HIDDEN_END = b"PK\x05\x06" + bytes(18)

# (entry name, its data, why it is refused)
REFUSED = [
    (b"../x.txt", HOSTILE, "parent of the unzip folder"),
    (b"a/../../x.txt", HOSTILE, "parent reached through a sub-folder"),
    (b"..\\x.txt", HOSTILE, "parent with a backslash"),
    (b"a/.../x.txt", HOSTILE, "three dots"),
    (b"C:/x.txt", HOSTILE, "another drive"),
    (b"C:x.txt", HOSTILE, "drive-relative name"),
    (b"x.txt:stream", HOSTILE, "alternate data stream"),
    (b"//x.txt", HOSTILE, "two leading separators"),
    (b"\\\\srv\\share\\x.txt", HOSTILE, "UNC name"),
    (b"", HOSTILE, "empty name"),
    (b"con", HOSTILE, "console device"),
    (b"sub/nul.txt", HOSTILE, "null device with an extension"),
    (b"COM\xb9.txt", HOSTILE, "superscript one completes COM1"),
    (b"../evil/", HOSTILE, "folder entry above the unzip folder"),
    (b"a/../../evil/", HOSTILE, "folder entry through a sub-folder"),
    (b"docs/\x00x", HIDDEN_END, "a NUL would make a file with data a folder entry"),
    (b"a\x01b.txt", HOSTILE, "control byte"),
    (b"what?.txt", HOSTILE, "question mark"),
    (b"a|b.txt", HOSTILE, "bar"),
    (b"trail.", HOSTILE, "Windows strips the dot: lands on trail"),
    (b"dir /x.txt", HOSTILE, "Windows strips the space of a folder"),
]

UTF8 = 0x800  # bit 11: the name is UTF-8
# Names stored as UTF-8 (bit 11) that a best-fit conversion would turn into
# one of the refused forms, or that are no UTF-8: (entry name, why).
UNICODE_REFUSED = [
    ("a\uff3c..\uff3cx.txt".encode(), "fullwidth backslashes around two dots"),
    ("a\uff0f..\uff0fx.txt".encode(), "fullwidth slashes"),
    ("say \uff02hi\uff02.txt".encode(), "fullwidth quotes"),
    ("x.txt\uff1astream".encode(), "fullwidth colon: a stream once converted"),
    ("\uff0e\uff0e/x.txt".encode(), "fullwidth dots: only dots once converted"),
    (b"\xc0\xae\xc0\xae/x.txt", "overlong dots"),
    (b"\xed\xa0\x80.txt", "a lone surrogate in UTF-8"),
    (b"caf\xe9.txt", "a code-page byte where bit 11 says UTF-8"),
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
        listing.update(tree_listing(root))
    return listing


def run_table(work):
    failures = []
    out = os.path.realpath(work("drive", "deep", "out"))
    after = os.path.join(out, AFTER[0].decode())
    for name, data, why in REFUSED:
        if os.path.exists(after):
            os.remove(after)
        entries = [GOOD, (name, data, {}), AFTER]
        exe = raw_sfx(write_zip(work("hostile.zip"), entries), work("hostile.exe"), "--flags", AUTO_OVERWRITE,
                      "--folder", FOLDER)
        try:
            text = run_to_message(exe, timeout=15)
        except AssertionError as e:
            text = "no message: %s" % e
        # The message shows the name up to a NUL, in the system code page.
        expected = "Unsafe file name %s - unzip operation cancelled." % name.split(b"\0")[0].decode("cp1252")
        if text != expected:
            failures.append("%r (%s): %r" % (name, why, text))
        if not os.path.exists(os.path.join(out, "good.txt")):
            failures.append("%r (%s): the entry before it was not written" % (name, why))
        if os.path.exists(after):
            failures.append("%r (%s): the run went on after it" % (name, why))
    for name, why in UNICODE_REFUSED:
        exe = raw_sfx(write_zip(work("hostile.zip"), [GOOD, (name, HOSTILE, {"flags": UTF8}), AFTER]),
                      work("hostile.exe"), "--flags", AUTO_OVERWRITE, "--folder", FOLDER)
        try:
            text = run_to_message(exe, timeout=15)
        except AssertionError as e:
            text = "no message: %s" % e
        # Shown as the wide calls see it; bytes that are no UTF-8 show as U+FFFD.
        shown = name.decode("utf-8", "replace")
        expected = "Unsafe file name %s - unzip operation cancelled." % shown
        if text != expected and not ("\ufffd" in shown and text.startswith("Unsafe file name ")):
            failures.append("%r (%s): %r" % (name, why, text))
        if os.path.exists(after):
            failures.append("%r (%s): the run went on after it" % (name, why))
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
        out = os.path.realpath(work("drive", "deep", "out"))
        ours = (work("hostile.zip"), work("hostile.exe"), work("fine.zip"), work("fine.exe"))
        outside = [p for p in changed_files(before, after)
                   if os.path.commonpath([os.path.realpath(p), out]) != out and p not in ours]
        assert not outside, "written outside the unzip folder: %s" % outside
        assert failures == [], "\n".join(failures)


run_cases(hostile_names_write_nothing_outside_the_folder)
