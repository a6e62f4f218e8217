"""LZMA entries (zip method 14) under Wine: self-extractors made by mksfx
from the zips of Python's zipfile (ZIP_LZMA: end marker, flag bit 1) and
7-Zip (with the marker by default, without it under -meos=off; a dictionary
smaller than the files, so that the window wraps), and from a 7-Zip AES-256
zip over LZMA, unzip to the very files they were made from, as do the
builder's own LZMA entries of a folder, plain and under AES. Damaged LZMA
entries end the run with the damaged-file message and exit code 2 and leave
the file they would replace as it was."""

import lzma
import os
import random
import re
import struct
import subprocess
import zipfile
import zlib

from extract_support import IDOK, Workspace, make_sfx, raw_sfx, run_to_end, run_to_message, write_zip
from password_support import answer_prompt
from wine_harness import compare_trees, run_cases, start, win_path

PASSWORD = "LZMA pass 9"


def make_tree(src):
    rng = random.Random(14)
    words = [b"range", b"coder", b"literal", b"match", b"window", b"entry", b"the", b"of", b"\r\n"]
    text = b" ".join(rng.choice(words) for _ in range(120000))
    records = b"".join(struct.pack("<IHH", i * 12, i % 7, rng.randrange(65536)) for i in range(40000))
    files = {
        "text.txt": text,                                  # far beyond a 64 KiB dictionary
        "records.bin": records,
        "noise.bin": rng.randbytes(70000),                 # stays about its size
        "empty.txt": b"",
        "one.txt": b"1",
        "nested/deeper/mixed.bin": (text[:30000] + rng.randbytes(5000)) * 4,
    }
    for name, data in files.items():
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return src


def python_zip(src, archive):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_LZMA) as z:
        for folder, dirs, names in os.walk(src):
            for name in sorted(names):
                path = os.path.join(folder, name)
                z.write(path, os.path.relpath(path, src))
    return archive


def seven_zip(src, archive, *options):
    subprocess.run(["7z", "a", "-tzip", "-bd", *options, archive, "."], cwd=src, check=True,
                   stdout=subprocess.DEVNULL)
    return archive


def inner_method(info):
    """The method of an entry, under AES the one its 0x9901 field names."""
    if info.compress_type != 99:
        return info.compress_type
    extra = info.extra
    while len(extra) >= 4:
        tag, size = struct.unpack_from("<HH", extra)
        if tag == 0x9901:
            return struct.unpack_from("<H", extra, 4 + 5)[0]
        extra = extra[4 + size:]
    return None


def lzma_flags(archive):
    """{flag bit 1} of the LZMA entries: at least the three files that shrink
    (7-Zip stores the noise and the one byte)."""
    with zipfile.ZipFile(archive) as z:
        files = [info for info in z.infolist() if info.file_size]
    packed = [info for info in files if inner_method(info) == zipfile.ZIP_LZMA]
    assert len(packed) >= 3, [(info.filename, inner_method(info)) for info in files]
    return {info.flag_bits & 2 for info in packed}


# name -> (maker, flag bit 1 of its entries: the end marker announced)
TOOLS = {
    "python-zipfile": (python_zip, 2),
    "7zip-marker": (lambda src, archive: seven_zip(src, archive, "-mm=LZMA:d=64k"), 2),
    "7zip-no-marker": (lambda src, archive: seven_zip(src, archive, "-mm=LZMA:d=64k:lc=1:lp=2:pb=0", "-meos=off"), 0),
}


def zips_of_independent_tools_unzip_exactly():
    with Workspace("lzma-tools") as work:
        src = make_tree(work("src"))
        failures = []
        for name, (maker, flag) in TOOLS.items():
            archive = maker(src, work(name + ".zip"))
            assert lzma_flags(archive) == {flag}, (name, lzma_flags(archive))
            out = work("out", name)
            run_to_end(make_sfx(archive, work(name + ".exe"), "--auto", "--folder", win_path(out)))
            failures += ["%s: %s" % (name, difference) for difference in compare_trees(out, src)]
        assert not failures, "\n".join(failures)


def aes_over_lzma_of_7zip_unzips_exactly():
    with Workspace("lzma-aes") as work:
        src = make_tree(work("src"))
        archive = seven_zip(src, work("aes.zip"), "-mem=AES256", "-mm=LZMA", "-p" + PASSWORD)
        lzma_flags(archive)
        with zipfile.ZipFile(archive) as z:
            assert {info.compress_type for info in z.infolist() if info.file_size} == {99}
        out = work("out")
        exe = make_sfx(archive, work("aes.exe"), "--auto", "--folder", win_path(out))
        with start(exe) as program:
            answer_prompt(PASSWORD)
            assert program.wait(60) == 0
        differences = compare_trees(out, src)
        assert not differences, "\n".join(differences)


def the_builders_own_lzma_unzips_exactly():
    """mksfx --method lzma packs a folder itself (liblzma, with the end
    marker); plain and under AES, the stub unzips it to the folder's files."""
    with Workspace("lzma-builder") as work:
        src = make_tree(work("src"))
        plain_out, aes_out = work("out-plain"), work("out-aes")
        plain = make_sfx(src, work("plain.exe"), "--method", "lzma", "--auto", "--folder", win_path(plain_out))
        aes = make_sfx(src, work("aes.exe"), "--method", "lzma", "--password", PASSWORD, "--auto", "--folder",
                       win_path(aes_out))
        assert lzma_flags(plain) == {2}, lzma_flags(plain)  # zipfile reads the zip behind the stub
        run_to_end(plain)
        with start(aes) as program:
            answer_prompt(PASSWORD)
            assert program.wait(60) == 0
        differences = compare_trees(plain_out, src) + compare_trees(aes_out, src)
        assert not differences, "\n".join(differences)


# ---- damaged entries ----------------------------------------------------------

class RangeEncoder:
    """LZMA's range encoder, enough to write a few symbols by hand. Every bit
    written here is the first of its own probability, so each is coded at
    1024 of 2048."""

    def __init__(self):
        self.low, self.range, self.cache, self.pending, self.out = 0, 0xFFFFFFFF, 0, 1, bytearray()

    def _shift_low(self):
        if self.low < 0xFF000000 or self.low >= 1 << 32:
            carry, byte = self.low >> 32, self.cache
            while self.pending:
                self.out.append((byte + carry) & 0xFF)
                byte, self.pending = 0xFF, self.pending - 1
            self.cache = (self.low >> 24) & 0xFF
        self.pending += 1
        self.low = (self.low & 0xFFFFFF) << 8

    def bits(self, value, count):
        for k in reversed(range(count)):
            bound = (self.range >> 11) * 1024
            if (value >> k) & 1:
                self.low, self.range = self.low + bound, self.range - bound
            else:
                self.range = bound
            while self.range < 1 << 24:
                self.range <<= 8
                self._shift_low()

    def finish(self):
        for _ in range(5):
            self._shift_low()
        return bytes(self.out)


def literal_then_match(distance):
    """A stream of lc=3 lp=0 pb=2: the literal "x", then a match of 5 bytes
    `distance` + 1 back (isMatch, isRep 0, length 5 from the low coder, the
    slot alone for distances below 4)."""
    encoder = RangeEncoder()
    encoder.bits(0, 1)
    encoder.bits(ord("x"), 8)
    encoder.bits(0b10, 2)
    encoder.bits(0, 1)
    encoder.bits(5 - 2, 3)
    encoder.bits(distance, 6)
    return encoder.finish()


def zip_lzma_data(stream, lc=3, lp=0, pb=2, dictionary=1 << 16):
    return bytes([9, 20, 5, 0, (pb * 5 + lp) * 9 + lc]) + struct.pack("<I", dictionary) + stream


def python_stream(data, dictionary):
    return lzma.compress(data, format=lzma.FORMAT_RAW, filters=[
        {"id": lzma.FILTER_LZMA1, "dict_size": dictionary, "lc": 3, "lp": 0, "pb": 2}])


# Repeats 40000 bytes back: past a dictionary of 4 KiB.
FAR = random.Random(4).randbytes(40000) * 2
GOOD = b"the entry's own data, packed by LZMA\r\n" * 300
GOOD_STREAM = python_stream(GOOD, 1 << 16)

# (why, the entry's data as the header says, packed data, flags)
DAMAGED = [
    ("the crafted stream itself is sound: a match one back", b"x" * 6,
     zip_lzma_data(literal_then_match(0)), 0),
    ("a match reaching before the output's start", b"x" * 6, zip_lzma_data(literal_then_match(2)), 0),
    ("a stream cut short", GOOD, zip_lzma_data(GOOD_STREAM[:len(GOOD_STREAM) // 2]), 2),
    ("lc + lp above 4", GOOD, zip_lzma_data(GOOD_STREAM, lc=3, lp=2), 2),
    ("properties of 4 bytes", GOOD, zip_lzma_data(GOOD_STREAM)[:2] + b"\x04" + zip_lzma_data(GOOD_STREAM)[3:], 2),
    ("a dictionary larger than declared", FAR, zip_lzma_data(python_stream(FAR, 1 << 17), dictionary=4096), 2),
    ("data after the end marker", GOOD, zip_lzma_data(GOOD_STREAM) + b"\x00", 2),
    ("a header size one more than the stream's", GOOD + b"!", zip_lzma_data(GOOD_STREAM), 2),
    ("a marker announced that the stream lacks", b"x" * 6, zip_lzma_data(literal_then_match(0)), 2),
]
OLD = b"the file as it was before the run\r\n"
FIRST = b"written before the failure\r\n"
BAD_CRC = re.compile(r"ZIP damaged: file (.*): Bad CRC [0-9a-f]{8} \(should be ([0-9a-f]{8})\)\.  "
                     r"Possible cause: file transfer error\.")


def damaged_entries_fail_and_keep_the_file_they_would_replace():
    failures = []
    for why, data, packed, flags in DAMAGED:
        sound = why.startswith("the crafted stream itself is sound")
        with Workspace("lzma-damage") as work:
            os.makedirs(work("out"))
            with open(work("out", "bad.bin"), "wb") as f:
                f.write(OLD)
            entries = [(b"first.txt", FIRST, {}),
                       (b"bad.bin", data, {"method": 14, "flags": flags, "packed": packed}),
                       (b"after.txt", b"never reached\r\n", {})]
            # Overwrite without asking: the damaged entry goes through a fresh file.
            exe = raw_sfx(write_zip(work("a.zip"), entries), work("a.exe"), "--flags", "0x202",
                          "--folder", win_path(work("out")))
            if sound:
                run_to_end(exe)
                with open(work("out", "bad.bin"), "rb") as f:
                    if f.read() != data:
                        failures.append("%s: not unzipped" % why)
                continue
            try:
                text = run_to_message(exe, answer=IDOK)
            except AssertionError as e:
                text = "no message or exit code: %s" % e
            match = BAD_CRC.fullmatch(text)
            if not match or match.group(1) != win_path(work("out")) + "\\bad.bin" or \
                    match.group(2) != "%08x" % zlib.crc32(data):
                failures.append("%s: %r" % (why, text))
                continue
            files = {}
            for name in os.listdir(work("out")):
                with open(work("out", name), "rb") as f:
                    files[name] = f.read()
            if files != {"first.txt": FIRST, "bad.bin": OLD}:
                failures.append("%s: %s" % (why, {name: content[:40] for name, content in files.items()}))
    assert not failures, "\n".join(failures)


run_cases(zips_of_independent_tools_unzip_exactly, aes_over_lzma_of_7zip_unzips_exactly,
          the_builders_own_lzma_unzips_exactly,
          damaged_entries_fail_and_keep_the_file_they_would_replace)
