"""Shared steps of the extraction tests: making self-extractors (through the
builder, or around a hostile archive with sfxpatch), writing zip archives
byte by byte when a test needs a record no zip tool writes, and running a
self-extractor under Wine to its end or to its error box."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import zipfile
import zlib

from sfx_layout import read_pe
from wine_harness import bin_path, driver, start

TITLE = "Brixel Self-Extractor"
MESSAGE_TEXT = 0xFFFF  # the text of a message box, as the driver names it
IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
ID_UNZIP, ID_OVERWRITE, ID_FOLDER = 1, 102, 106
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


def dos_time(year, month, day, hour=0, minute=0, second=0):
    """(time, date) of a local header."""
    return ((hour << 11) | (minute << 5) | (second // 2), ((year - 1980) << 9) | (month << 5) | day)


DOS_TIME_2020 = dos_time(2020, 1, 2, 10, 1, 4)


class Workspace:
    """A fresh folder for one case, removed afterwards."""

    def __init__(self, name):
        self.path = tempfile.mkdtemp(prefix="brixel-%s-" % name)

    def __call__(self, *parts):
        return os.path.join(self.path, *parts)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def tool(*args):
    done = subprocess.run([str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise AssertionError("%s failed: %s" % (" ".join(map(str, args)), done.stdout.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def make_sfx(archive, exe, *options):
    """A self-extractor made by the builder from a zip file or a folder."""
    tool(bin_path("mksfx"), *options, "-o", exe, archive)
    return exe


def raw_sfx(archive, exe, *options):
    """A self-extractor around an archive the builder would refuse."""
    tool(bin_path("sfxpatch"), "--raw-archive", archive, "-o", exe, *options)
    return exe


def patch_fields(exe, **fields):
    """Changes StubHeader fields and puts the stub checksum right again."""
    args = ["--fix-crc"]
    for name, value in fields.items():
        args += ["--field", "%s=%s" % (name, value)]
    tool(bin_path("sfxpatch"), exe, *args)


def cut_sfx(exe, length):
    """Cuts a self-extractor to `length` bytes, keeping it loadable and
    leaving no end record to check."""
    with open(exe, "rb") as f:
        data = bytearray(f.read()[:length])
    # The loader wants the last section's raw data inside the file.
    section = read_pe(data)["sections"][-1]
    struct.pack_into("<I", data, section["header_offset"] + 16, len(data) - section["rawptr"])
    with open(exe, "wb") as f:
        f.write(data)
    patch_fields(exe, endRecordOffset=0)
    return exe


def fixture_archives(folder):
    """The fixture zips of independent tools, made into `folder`; their
    source tree is folder/src."""
    tool("python3", os.path.join(FIXTURES, "make_archives.py"), folder)
    return folder


def unzip_reference(archive, folder):
    """What Info-ZIP unzip writes from the archive: the reference output."""
    os.makedirs(folder, exist_ok=True)
    tool("unzip", "-q", "-o", archive, "-d", folder)
    return folder


# ---- zip records written byte by byte --------------------------------------

def local_record(name, data, method=0, flags=0, crc=None, packed=None, local_name=None,
                 compressed_size=None, uncompressed_size=None, times=DOS_TIME_2020, descriptor=False):
    """A local header and the entry's data. `packed` is the stored data (the
    deflated form for method 8); sizes and CRC follow the data unless given.
    With `descriptor` a data descriptor with its signature follows the data."""
    packed = data if packed is None else packed
    name = local_name if local_name is not None else name
    crc = zlib.crc32(data) if crc is None else crc
    csize = len(packed) if compressed_size is None else compressed_size
    usize = len(data) if uncompressed_size is None else uncompressed_size
    header = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, flags, method, times[0], times[1],
                         crc, csize, usize, len(name), 0)
    trailer = struct.pack("<4sIII", b"PK\x07\x08", crc, csize, usize) if descriptor else b""
    return header + name + packed + trailer


def central_record(name, data, offset, method=0, flags=0, packed=None, times=DOS_TIME_2020):
    packed = data if packed is None else packed
    return struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", 20, 20, flags, method, times[0], times[1],
                       zlib.crc32(data), len(packed), len(data), len(name), 0, 0, 0, 0, 0, offset) + name


def end_record(count, central_size, central_offset):
    return struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, count, count, central_size, central_offset, 0)


def deflated(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def write_zip(path, entries, central_names=None, lead=b""):
    """A zip of (name bytes, data bytes, options) entries with a central
    directory; central_names may give other names for the central records,
    and `lead` comes before the first record."""
    body = lead
    central = b""
    for i, (name, data, options) in enumerate(entries):
        offset = len(body)
        body += local_record(name, data, **options)
        cname = central_names[i] if central_names else name
        keep = {k: v for k, v in options.items() if k in ("method", "flags", "packed")}
        central += central_record(cname, data, offset, **keep)
    with open(path, "wb") as out:
        out.write(body + central + end_record(len(entries), len(central), len(body)))
    return path


# ---- running a self-extractor ----------------------------------------------

def _stuck(exe):
    seen = driver("wait-window", TITLE, "dump", timeout=2)
    return "%s did not end; on screen: %s" % (os.path.basename(exe), seen.output)


def run_to_end(exe, *args, timeout=60):
    """Runs a self-extractor that must end by itself (an automatic run that
    succeeds); fails with what is on screen when it does not."""
    with start(exe, *args) as program:
        try:
            code = program.wait(timeout)
        except AssertionError:
            raise AssertionError(_stuck(exe))
        assert code == 0, "exit code %s" % code
        assert not program.running()


def run_to_message(exe, *args, answer=IDOK, timeout=30):
    """Runs a self-extractor until its first message box, answers it and
    waits for the program to end. Returns the box's text."""
    with start(exe, *args) as program:
        seen = driver("wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", answer, "wait-gone",
                      timeout=timeout)
        assert seen.code == 0, seen
        code = program.wait(timeout)
        assert code == 0, "exit code %s" % code
        return seen.texts[MESSAGE_TEXT]


def files_under(folder):
    """{relative path: bytes} of every file below folder, and the set of folders."""
    files, folders = {}, set()
    for root, dirs, names in os.walk(folder):
        for d in dirs:
            folders.add(os.path.relpath(os.path.join(root, d), folder))
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files, folders


def file_time_differences(folder, archive, tolerance=2):
    """Files below folder whose modification time is not the DOS time of
    their entry, read as local time, within `tolerance` seconds."""
    differences = []
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            if info.is_dir():
                continue
            expected = time.mktime(info.date_time + (0, 0, -1))
            actual = os.stat(os.path.join(folder, info.filename)).st_mtime
            if abs(actual - expected) > tolerance:
                differences.append("%s: %s, wanted %s" % (info.filename, time.ctime(actual), time.ctime(expected)))
    return differences
