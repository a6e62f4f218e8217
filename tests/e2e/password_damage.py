"""Damaged encrypted entries end the run with their own message: a flipped
byte in the encryption header fails the password check, one in the data
fails the CRC, and a header cut short or too small to exist is read error
14. The entry before the damage stays written."""

import os
import zlib

from extract_support import Workspace, cut_sfx, raw_sfx, write_zip
from password_support import SFX_ASK_PASSWORD, SFX_AUTO_UNZIP, ZipCipher, check_byte, encrypted, \
    message_after_password, passes_check
from wine_harness import run_cases, win_path

PASSWORD = "Pa55word"
DATA = bytes(range(256)) * 12
FIRST = (b"first.txt", b"written before the damage\r\n", {})
READ_ERROR = "Error reading %s.  Possible cause: bad disk or file transfer error. <14>"
BAD_CRC = "ZIP damaged: file %s\\bad.bin: Bad CRC %08x (should be %08x).  Possible cause: file transfer error."


def flipped(data, at):
    return data[:at] + bytes([data[at] ^ 0x10]) + data[at + 1:]


def build(work, options):
    archive = write_zip(work("a.zip"), [FIRST, (b"bad.bin", DATA, options)])
    return raw_sfx(archive, work("a.exe"), "--flags", hex(SFX_ASK_PASSWORD | SFX_AUTO_UNZIP),
                   "--folder", win_path(work("out")))


def flipped_header_byte_fails_the_check():
    options = encrypted(PASSWORD, DATA)
    options["packed"] = flipped(options["packed"], 3)
    assert not passes_check(PASSWORD, options["packed"], check_byte(DATA, False))
    with Workspace("damage") as work:
        text = message_after_password(build(work, options), PASSWORD)
        assert text == "Incorrect password specified", text
        assert not os.path.exists(work("out", "bad.bin"))
        assert os.path.exists(work("out", "first.txt"))


def flipped_data_byte_fails_the_crc():
    options = encrypted(PASSWORD, DATA)
    options["packed"] = flipped(options["packed"], 12 + 100)
    damaged = ZipCipher(PASSWORD).decrypt(options["packed"])[12:]
    with Workspace("damage") as work:
        text = message_after_password(build(work, options), PASSWORD)
        expected = BAD_CRC % (win_path(work("out")), zlib.crc32(damaged), zlib.crc32(DATA))
        assert text == expected, text
        with open(work("out", "bad.bin"), "rb") as f:
            assert f.read() == damaged, "the entry is written as it decrypts"


def entry_shorter_than_its_header_is_read_error_14():
    with Workspace("damage") as work:
        options = {"flags": 1, "packed": b"\x01" * 11}
        exe = build(work, options)
        text = message_after_password(exe, PASSWORD)
        assert text == READ_ERROR % win_path(exe), text
        assert not os.path.exists(work("out", "bad.bin"))
        assert os.path.exists(work("out", "first.txt"))


def archive_cut_inside_the_header_is_read_error_14():
    with Workspace("damage") as work:
        exe = build(work, encrypted(PASSWORD, DATA))
        with open(exe, "rb") as f:
            data = f.read()
        second = data.index(b"PK\x03\x04", data.index(b"PK\x03\x04") + 4)
        cut_sfx(exe, second + 30 + len(b"bad.bin") + 5)
        text = message_after_password(exe, PASSWORD)
        assert text == READ_ERROR % win_path(exe), text
        assert not os.path.exists(work("out", "bad.bin"))
        assert os.path.exists(work("out", "first.txt"))


run_cases(flipped_header_byte_fails_the_check, flipped_data_byte_fails_the_crc,
          entry_shorter_than_its_header_is_read_error_14, archive_cut_inside_the_header_is_read_error_14)
