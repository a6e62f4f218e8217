#!/usr/bin/env python3
"""AES-encrypted entries (method 99, the 0x9901 field) under Wine: the
self-extractors of 7-Zip's AES-128 and AES-256 zips, and of a folder that
mksfx --password encrypts, unzip what `7z x -p` writes; a wrong password and a changed check value are "Incorrect password
specified"; a changed data byte or code, and a deflate stream that ends
before the entry's data, fail the authentication check with its own message
and exit code 2, leaving no file where there was none and a file it would
replace as it was; an AE-1 entry with a wrong CRC fails the CRC with the Bad
CRC message; traditional and AES entries under one password unzip together."""

import os
import re
import struct
import subprocess
import zlib

from extract_support import Workspace, fixture_archives, make_sfx, tool
from password_support import answer_prompt, message_after_password
from wine_harness import compare_trees, run_cases, start, win_path

PASSWORD = "AES pass 7"
BAD_CRC = re.compile(r"ZIP damaged: file (.*)\\bad\.bin: Bad CRC ([0-9a-f]{8}) \(should be ([0-9a-f]{8})\)\.  "
                     r"Possible cause: file transfer error\.")
AUTH_FAILED = re.compile(r"ZIP damaged: file (.*)\\bad\.bin: authentication check failed\.  "
                         r"Possible cause: file transfer error or a changed file\.")
TEXT = b"".join(b"line %d of a text that deflates well\r\n" % i for i in range(3000))


def seven_zip(folder, archive, *options, names=(".",)):
    subprocess.run(["7z", "a", "-tzip", "-bd", "-p" + PASSWORD, *options, archive, *names], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    return archive


def seven_zip_extract(archive, folder):
    os.makedirs(folder, exist_ok=True)
    tool("7z", "x", "-y", "-bd", "-tzip", "-p" + PASSWORD, "-o" + folder, archive)
    return folder


def write_files(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return folder


# ---- zip records, taken apart and put together again -------------------------

class Entry:
    """One entry of a zip without data descriptors: its local record (header,
    name, extra field and data) and its central record."""

    def __init__(self, local, central):
        self.local = bytearray(local)
        self.central = bytearray(central)

    @property
    def name(self):
        return bytes(self.central[46:46 + struct.unpack_from("<H", self.central, 28)[0]])

    def data_start(self):
        name_length, extra_length = struct.unpack_from("<HH", self.local, 26)
        return 30 + name_length + extra_length

    def _aes_field_offsets(self):
        """Offsets of the 0x9901 record's data in the local and the central record."""
        found = []
        for record, lengths_at, name_at in ((self.local, 26, 30), (self.central, 28, 46)):
            name_length, extra_length = struct.unpack_from("<HH", record, lengths_at)
            at = name_at + name_length
            end = at + extra_length
            while at + 4 <= end:
                ident, size = struct.unpack_from("<HH", record, at)
                if ident == 0x9901:
                    found.append(at + 4)
                at += 4 + size
        assert len(found) == 2, "an AES entry has its field in both records"
        return found

    def make_ae1(self, crc):
        """Version 1 with this CRC in both records: AE-1 keeps the CRC, and
        the authentication code does not cover the headers."""
        for record, at in zip((self.local, self.central), self._aes_field_offsets()):
            struct.pack_into("<H", record, at, 1)
        struct.pack_into("<I", self.local, 14, crc)
        struct.pack_into("<I", self.central, 16, crc)


def read_entries(path):
    with open(path, "rb") as f:
        data = f.read()
    end = data.rindex(b"PK\x05\x06")
    count, _, central_offset = struct.unpack_from("<HII", data, end + 10)
    entries = []
    at = central_offset
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        central = data[at:at + 46 + name_length + extra_length + comment_length]
        local_at = struct.unpack_from("<I", central, 42)[0]
        flags, = struct.unpack_from("<H", data, local_at + 6)
        assert not flags & 8, "the tests take entries without data descriptors"
        local_name, local_extra = struct.unpack_from("<HH", data, local_at + 26)
        size, = struct.unpack_from("<I", data, local_at + 18)
        entries.append(Entry(data[local_at:local_at + 30 + local_name + local_extra + size], central))
        at += len(central)
    return entries


def write_entries(path, entries):
    body, central = b"", b""
    for entry in entries:
        record = bytearray(entry.central)
        struct.pack_into("<I", record, 42, len(body))
        body += bytes(entry.local)
        central += bytes(record)
    with open(path, "wb") as f:
        f.write(body + central + struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, len(entries), len(entries),
                                            len(central), len(body), 0))
    return path


def aes_strengths(path):
    """The strength byte of every file entry's local 0x9901 field; 0 for an entry of another method."""
    strengths = set()
    for entry in read_entries(path):
        if entry.name.endswith(b"/"):
            continue
        if struct.unpack_from("<H", entry.local, 8)[0] != 99:
            strengths.add(0)
            continue
        at = entry._aes_field_offsets()[0]
        strengths.add(entry.local[at + 4])
    return strengths


def entry_named(entries, name):
    return next(entry for entry in entries if entry.name == name)


# ---- cases -------------------------------------------------------------------

def unzips_like(exe, archive, out, work):
    with start(exe) as program:
        answer_prompt(PASSWORD)
        assert program.wait(60) == 0
    return compare_trees(out, seven_zip_extract(archive, work("ref", os.path.basename(archive))))


def seven_zip_aes_unzips_like_7z():
    with Workspace("aes-7zip") as work:
        src = os.path.join(fixture_archives(work("fixtures")), "src")
        write_files(src, {"text.txt": TEXT})
        failures = []
        for name, options, strength in (("aes128", ["-mem=AES128"], 1), ("aes256", ["-mem=AES256"], 3),
                                        ("aes256-stored", ["-mem=AES256", "-mx=0"], 3)):
            archive = seven_zip(src, work(name + ".zip"), *options)
            assert aes_strengths(archive) == {strength}, (name, aes_strengths(archive))
            out = work("out", name)
            exe = make_sfx(archive, work(name + ".exe"), "--auto", "--folder", win_path(out))
            failures += ["%s: %s" % (name, difference) for difference in unzips_like(exe, archive, out, work)]
        assert not failures, "\n".join(failures)


def builder_aes_unzips_like_7z():
    """mksfx --password writes AES-256 (AE-2) with a salt of its own per entry."""
    with Workspace("aes-mksfx") as work:
        src = os.path.join(fixture_archives(work("fixtures")), "src")
        write_files(src, {"text.txt": TEXT})
        out = work("out")
        exe = make_sfx(src, work("folder.exe"), "--password", PASSWORD, "--auto", "--folder", win_path(out))
        assert aes_strengths(exe) == {3}, aes_strengths(exe)
        files = [entry for entry in read_entries(exe) if not entry.name.endswith(b"/")]
        versions = {struct.unpack_from("<H", entry.local, entry._aes_field_offsets()[0])[0] for entry in files}
        assert versions == {2}, versions
        salts = {bytes(entry.local[entry.data_start():entry.data_start() + 16]) for entry in files}
        assert len(salts) == len(files), "every entry has its own salt"
        differences = unzips_like(exe, exe, out, work)
        assert not differences, "\n".join(differences)


def damage_case(work, change, *options):
    """A self-extractor of first.txt and bad.bin (AES-256, deflated), with
    `change` applied to bad.bin's entry and mksfx `options`; returns (exe,
    out folder)."""
    src = write_files(work("src"), {"first.txt": b"written before the damage\r\n", "bad.bin": TEXT})
    entries = read_entries(seven_zip(src, work("a.zip"), "-mem=AES256", names=["first.txt", "bad.bin"]))
    change(entry_named(entries, b"bad.bin"))
    entries.sort(key=lambda entry: entry.name != b"first.txt")
    archive = write_entries(work("changed.zip"), entries)
    out = work("out")
    return make_sfx(archive, work("a.exe"), "--auto", "--folder", win_path(out), *options), out


def wrong_password_is_incorrect():
    with Workspace("aes-wrong") as work:
        exe, out = damage_case(work, lambda entry: None)
        assert message_after_password(exe, "not " + PASSWORD) == "Incorrect password specified"
        assert not os.path.exists(os.path.join(out, "bad.bin"))


def changed_check_value_is_incorrect():
    def flip_check_value(entry):
        entry.local[entry.data_start() + 16] ^= 0x01  # behind the 16-byte salt
    with Workspace("aes-check") as work:
        exe, out = damage_case(work, flip_check_value)
        assert message_after_password(exe, PASSWORD) == "Incorrect password specified"
        assert not os.path.exists(os.path.join(out, "bad.bin"))


def bad_crc_message(exe, out):
    text = message_after_password(exe, PASSWORD)  # asserts exit code 2
    match = BAD_CRC.fullmatch(text)
    assert match and match.group(1) == win_path(out), text
    return match


def failed_check_leaves_nothing(exe, out):
    """The run ends with the authentication message; first.txt is written,
    and nothing else is left in out: no bad.bin, no fresh file beside it."""
    text = message_after_password(exe, PASSWORD)  # asserts exit code 2
    match = AUTH_FAILED.fullmatch(text)
    assert match and match.group(1) == win_path(out), text
    with open(os.path.join(out, "first.txt"), "rb") as f:
        assert f.read() == b"written before the damage\r\n"
    assert os.listdir(out) == ["first.txt"], os.listdir(out)


def flip_data(entry):
    entry.local[entry.data_start() + 18 + 500] ^= 0x20


def changed_data_byte_fails_authentication():
    with Workspace("aes-data") as work:
        failed_check_leaves_nothing(*damage_case(work, flip_data))


def deflate_stream_ending_before_the_data_fails():
    """The code covers the data but not the header: stored data that is a
    deflate stream and more, relabelled as deflated of the stream's size,
    passes the code; the bytes behind the stream's end fail it."""
    stream = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = stream.compress(TEXT) + stream.flush()

    def relabel(entry):  # AE-2 (no CRC), deflated, of TEXT's size
        for record, at in zip((entry.local, entry.central), entry._aes_field_offsets()):
            struct.pack_into("<H", record, at, 2)
            struct.pack_into("<H", record, at + 5, 8)
        struct.pack_into("<II", entry.local, 14, 0, struct.unpack_from("<I", entry.local, 18)[0])
        struct.pack_into("<I", entry.local, 22, len(TEXT))
        struct.pack_into("<I", entry.central, 16, 0)
        struct.pack_into("<I", entry.central, 24, len(TEXT))

    with Workspace("aes-stream-end") as work:
        src = write_files(work("src"), {"first.txt": b"written before the damage\r\n", "bad.bin": packed + b"more"})
        entries = read_entries(seven_zip(src, work("a.zip"), "-mem=AES256", "-mx=0", names=["first.txt", "bad.bin"]))
        relabel(entry_named(entries, b"bad.bin"))
        entries.sort(key=lambda entry: entry.name != b"first.txt")
        out = work("out")
        exe = make_sfx(write_entries(work("changed.zip"), entries), work("a.exe"), "--auto", "--folder", win_path(out))
        failed_check_leaves_nothing(exe, out)
    # The same relabelling without the extra bytes unzips: only they fail.
    with Workspace("aes-stream-whole") as work:
        src = write_files(work("src"), {"bad.bin": packed})
        entries = read_entries(seven_zip(src, work("a.zip"), "-mem=AES256", "-mx=0", names=["bad.bin"]))
        relabel(entries[0])
        out = work("out")
        exe = make_sfx(write_entries(work("changed.zip"), entries), work("a.exe"), "--auto", "--folder", win_path(out))
        with start(exe) as program:
            answer_prompt(PASSWORD)
            assert program.wait(60) == 0
        with open(os.path.join(out, "bad.bin"), "rb") as f:
            assert f.read() == TEXT


def failed_authentication_keeps_the_file_it_would_replace():
    """The entry overwrites without asking, but only once its code holds: a
    changed byte leaves the old bad.bin as it was, and nothing beside it."""
    with Workspace("aes-keep") as work:
        exe, out = damage_case(work, flip_data, "--overwrite")
        os.makedirs(out, exist_ok=True)
        with open(os.path.join(out, "bad.bin"), "wb") as f:
            f.write(b"the file that was there\r\n")
        text = message_after_password(exe, PASSWORD)
        assert AUTH_FAILED.fullmatch(text), text
        with open(os.path.join(out, "bad.bin"), "rb") as f:
            assert f.read() == b"the file that was there\r\n"
        assert sorted(os.listdir(out)) == ["bad.bin", "first.txt"], os.listdir(out)


def changed_code_fails_authentication():
    def flip_code(entry):
        entry.local[-1] ^= 0x01
    with Workspace("aes-code") as work:
        failed_check_leaves_nothing(*damage_case(work, flip_code))


def ae1_keeps_its_crc():
    with Workspace("aes-ae1") as work:
        exe, out = damage_case(work, lambda entry: entry.make_ae1(zlib.crc32(TEXT)))
        with start(exe) as program:
            answer_prompt(PASSWORD)
            assert program.wait(60) == 0
        with open(os.path.join(out, "bad.bin"), "rb") as f:
            assert f.read() == TEXT
    with Workspace("aes-ae1-crc") as work:
        exe, out = damage_case(work, lambda entry: entry.make_ae1(zlib.crc32(TEXT) ^ 0x100))
        match = bad_crc_message(exe, out)
        assert (match.group(2), match.group(3)) == ("%08x" % zlib.crc32(TEXT), "%08x" % (zlib.crc32(TEXT) ^ 0x100))


def traditional_and_aes_under_one_password():
    with Workspace("aes-mixed") as work:
        src = os.path.join(fixture_archives(work("fixtures")), "src")
        write_files(src, {"text.txt": TEXT})
        traditional = seven_zip(src, work("zipcrypto.zip"), "-mem=ZipCrypto", names=["readme.txt", "nested"])
        aes = seven_zip(src, work("aes.zip"), "-mem=AES256", names=["data.bin", "text.txt", "empty.txt"])
        entries = read_entries(traditional) + read_entries(aes)
        methods = {struct.unpack_from("<H", entry.local, 8)[0] for entry in entries if entry.local[6] & 1}
        assert 99 in methods and methods - {99}, methods
        archive = write_entries(work("mixed.zip"), entries)
        out = work("out")
        exe = make_sfx(archive, work("mixed.exe"), "--auto", "--folder", win_path(out))
        differences = unzips_like(exe, archive, out, work)
        assert not differences, "\n".join(differences)


run_cases(seven_zip_aes_unzips_like_7z, builder_aes_unzips_like_7z, wrong_password_is_incorrect, changed_check_value_is_incorrect,
          changed_data_byte_fails_authentication, deflate_stream_ending_before_the_data_fails,
          failed_authentication_keeps_the_file_it_would_replace,
          changed_code_fails_authentication, ae1_keeps_its_crc,
          traditional_and_aes_under_one_password)
