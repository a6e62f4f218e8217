#!/usr/bin/env python3
"""Start-up under Wine: the container checks, the start-up message, "-info"
and signing, one row per built file.

Each row builds a self-extractor (mksfx, then sfxpatch for broken fields),
runs it, and asserts the box it shows (exact text and title) and the answer
given, or that the main dialog comes up, and the exit code: 2 after an error,
1 after a declined question, 0 otherwise. A row that is due no dialog ends
without one.
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import wine_harness as wine  # noqa: E402
from sfx_layout import HEADER_FIELDS, MAGIC  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
SAMPLE = os.path.join(ROOT, "tests", "fixtures", "sample")
WORK = os.path.join(os.path.dirname(wine.WINE_DIR), "startup-checks")

TITLE = "Brixel Self-Extractor"
HEADER_CORRUPT = "Brixel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"
DAMAGED = ("Zip file is damaged, truncated, or has been changed since it was created.   "
           "If you downloaded this file, try downloading again.")
INCOMPLETE = "This is an incomplete self-extractor;\nplease re-create the file and try again."
IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
EXIT_DONE, EXIT_CANCELLED, EXIT_FAILED = 0, 1, 2
SFX_SPANNED = 0x1000
DOS_STUB_BYTE = 0x4E  # inside the DOS stub's message, before e_lfanew's PE header


def build(name, *options):
    path = os.path.join(WORK, name + ".exe")
    subprocess.run([wine.bin_path("mksfx"), *options, "-o", path, SAMPLE], check=True)
    return path


def patch(path, *arguments):
    subprocess.run([wine.bin_path("sfxpatch"), path, *arguments], check=True)
    return path


def header_field(path, name):
    data = open(path, "rb").read()
    offset, form = HEADER_FIELDS[name]
    return struct.unpack_from(form, data, data.index(MAGIC) + offset)[0]


def expect_box(path, text, title=TITLE, answer=IDOK, args=(), code=EXIT_FAILED):
    """The file shows exactly this box first; after the answer it ends with `code` and no dialog."""
    with wine.start(path, *args) as program:
        seen = wine.driver("wait-window", "=" + title, "text", 65535, "click", answer)
        assert seen.code == 0, seen
        assert seen.texts[65535] == text, seen.texts
        assert program.wait(30) == code


def expect_dialog(path, box=None, answer=IDOK):
    """The main dialog comes up (after an optional box, answered); Close ends it with 0."""
    with wine.start(path) as program:
        if box:
            text, title = box
            seen = wine.driver("wait-window", "=" + title, "text", 65535, "click", answer)
            assert seen.code == 0 and seen.texts[65535] == text, seen
        seen = wine.driver("wait-window", TITLE + " - ", "click", 2)
        assert seen.code == 0, seen
        assert program.wait(30) == 0


def test_good_file():
    expect_dialog(build("good"))


def test_no_checksum_ignores_junk():
    path = patch(build("no-checksum"), "--field", "stubCrc=0", "--flip-byte", str(DOS_STUB_BYTE))
    expect_dialog(path)


def test_changed_byte_in_covered_range():
    # A byte of the settings block lies inside the covered range in both modes.
    for options in ([], ["--crc-whole-image"]):
        path = build("changed-settings", "--folder", "C:\\unzipped", *options)
        patch(path, "--flip-byte", str(header_field(path, "settingsOffset")))
        expect_box(path, HEADER_CORRUPT)


def test_changed_pe_header_passes_only_when_headers_are_left_out():
    # Left out by default; --crc-after-headers, which asked for that before, still builds the same.
    for name, options in (("headers-skipped", []), ("headers-skipped-asked", ["--crc-after-headers"])):
        expect_dialog(patch(build(name, *options), "--flip-byte", str(DOS_STUB_BYTE)))
    expect_box(patch(build("headers-covered", "--crc-whole-image"), "--flip-byte", str(DOS_STUB_BYTE)), HEADER_CORRUPT)


def test_magic_at_last_position():
    # The checked range ends right behind the magic: the search must still find it.
    path = build("magic-last", "--crc-whole-image")  # its checksums below cover the whole image
    data = open(path, "rb").read()
    magic_at = data.index(MAGIC)
    crc = zlib.crc32(data[:magic_at + len(MAGIC)])
    patch(path, "--field", "archiveOffset=%d" % (magic_at + len(MAGIC)), "--field", "settingsOffset=0",
          "--field", "stubCrc=%d" % crc)
    expect_dialog(path)
    # One byte short of the magic, with the checksum of that shorter range:
    # only the magic search can fail it.
    short = magic_at + len(MAGIC) - 1
    patch(path, "--field", "archiveOffset=%d" % short, "--field", "stubCrc=%d" % zlib.crc32(data[:short]))
    expect_box(path, HEADER_CORRUPT)


def test_end_record_offset():
    expect_dialog(patch(build("end-record-0"), "--field", "endRecordOffset=0", "--fix-crc"))
    for delta in ("+1", "-1"):
        expect_box(patch(build("end-record-off"), "--field", "endRecordOffset=" + delta, "--fix-crc"), DAMAGED)


def test_end_record_ignored_when_spanned():
    path = build("end-record-spanned")
    flags = header_field(path, "flags") | SFX_SPANNED
    patch(path, "--field", "endRecordOffset=+1", "--field", "flags=%d" % flags, "--fix-crc")
    # A spanned set starts from disk 1 in the drive of the running file.
    disk = os.path.join(WORK, "disk1")
    os.makedirs(disk, exist_ok=True)
    shutil.copy(path, disk)
    wine.labelled_drive("A", disk, "PKBACK# 001")
    try:
        expect_dialog("A:\\" + os.path.basename(path))
    finally:
        wine.unmap_drive("A")


def test_entry_point_mismatch():
    expect_box(patch(build("entry-point"), "--field", "entryPointRva=+1", "--fix-crc"), DAMAGED)


def test_incomplete_file():
    path = patch(build("incomplete", "--info", "About these files"), "--field", "completeMark=0", "--fix-crc")
    expect_box(path, INCOMPLETE)
    expect_box(path, "About these files", args=["-info"], code=EXIT_DONE)


def test_startup_message_buttons_and_answers():
    rows = [  # options, answer, dialog follows
        ([], IDOK, True),
        (["--question"], IDYES, True),
        (["--question"], IDNO, False),
        (["--question", "--ok-cancel"], IDOK, True),
        (["--question", "--ok-cancel"], IDCANCEL, False),
    ]
    for options, answer, dialog in rows:
        path = build("message", "--message", "Unzip the sample?", *options)
        if dialog:
            expect_dialog(path, box=("Unzip the sample?", TITLE), answer=answer)
        else:
            expect_box(path, "Unzip the sample?", answer=answer, code=EXIT_CANCELLED)
    # A custom caption titles the message.
    path = build("message-caption", "--message", "Hello", "--caption", "Sample set")
    expect_dialog(path, box=("Hello", "Sample set"))


def test_info_text():
    expect_box(build("info", "--info", "Sample files, version 1.\nMade for the tests."),
               "Sample files, version 1.\nMade for the tests.", args=["-info"], code=EXIT_DONE)


def test_no_settings_block():
    path = patch(build("no-settings", "--info", "hidden", "--message", "hidden"), "--field", "settingsOffset=0",
                 "--fix-crc")
    expect_box(path, "", args=["-info"], code=EXIT_DONE)
    expect_dialog(path)


def test_windows_versions():
    # Win32s on Windows 3.1 reports a major version below 4 without the NT bit;
    # NT 3.51 is old too, but carries on (without the folder browser).
    path = build("versions")
    try:
        wine.set_windows_version("win31")
        expect_box(path, "This 32-bit self-extracting Zip file requires Windows 95, 98 or NT")
        for version in ("nt351", "win95", "nt40"):
            wine.set_windows_version(version)
            expect_dialog(path)
    finally:
        wine.set_windows_version(None)


def test_signed_default_build_verifies_and_unzips():
    """osslsigncode rewrites the PE headers and appends the signature: a
    default build, whose checksum leaves the headers out, still unzips; one
    built with --crc-whole-image no longer starts."""
    keys = os.path.join(WORK, "signing")
    os.makedirs(keys, exist_ok=True)
    key, cert = os.path.join(keys, "key.pem"), os.path.join(keys, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=Brixel test signer", "-keyout", key, "-out", cert], check=True, capture_output=True)
    for name, options, passes in (("signed", [], True), ("signed-whole-image", ["--crc-whole-image"], False)):
        unsigned = build(name + "-unsigned", "--auto", *options)
        signed = os.path.join(WORK, name + ".exe")
        if os.path.exists(signed):
            os.remove(signed)
        # The command the README gives.
        subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", unsigned, "-out", signed],
                       check=True, capture_output=True)
        assert open(signed, "rb").read() != open(unsigned, "rb").read()
        if not passes:
            expect_box(signed, HEADER_CORRUPT)
            continue
        verified = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed], capture_output=True,
                                  text=True)
        assert verified.returncode == 0 and "Signature verification: ok" in verified.stdout, verified
        out = os.path.join(WORK, "signed-out")
        shutil.rmtree(out, ignore_errors=True)
        with wine.start(signed, "/auto", wine.win_path(out)) as program:
            assert program.wait(60) == EXIT_DONE
        assert wine.compare_trees(out, SAMPLE) == []


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    wine.run_cases(test_good_file, test_no_checksum_ignores_junk, test_changed_byte_in_covered_range,
                   test_changed_pe_header_passes_only_when_headers_are_left_out, test_magic_at_last_position,
                   test_end_record_offset, test_end_record_ignored_when_spanned, test_entry_point_mismatch,
                   test_incomplete_file, test_startup_message_buttons_and_answers, test_info_text,
                   test_no_settings_block, test_windows_versions, test_signed_default_build_verifies_and_unzips)
