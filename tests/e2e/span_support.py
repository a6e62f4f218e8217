"""What the spanned-set tests share: a small input archive whose volumes end
where a test needs them, the set made by the builder, and the disk changes
a test makes in drive A: while the self-extractor runs from it."""

import os
import struct
import zipfile

from extract_support import tool
from sfx_layout import read_header
from wine_harness import bin_path, driver, labelled_drive

DRIVE = "A"
EXE = "SETUP.EXE"
BOX = "=Brixel Self-Extractor"
MESSAGE_TEXT = 0xFFFF
IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDNO = 1, 2, 3, 4, 5, 7
LOCAL_HEADER_SIZE = 30
MARKER_SIZE = 4

# Stored entries, so that every record's size is known: disk 1 is made to end
# exactly after the first entry, and the second entry runs over disks 2 and 3.
# A disk then holds about as much as the self-extractor in front of the
# archive, which starts on a page of the file: the second entry is made longer
# than that, whatever the stub's size.
PAGE = 4096
FIRST = ("first.txt", b"the first entry fills disk 1 to its last byte\n" * 60)
SECOND_LENGTH = (os.path.getsize(bin_path("sfxstub.exe")) + PAGE - 1) // PAGE * PAGE + 2 * PAGE
SECOND = ("data/second.bin", bytes((i * 7 + i // 251) & 0xFF for i in range(SECOND_LENGTH)))
THIRD = ("data/third.txt", b"after the volume end\n" * 20)


def label(disk):
    return "PKBACK# %03d" % disk


def write_input(folder):
    """The input zip (python zipfile) and its source tree, folder/src."""
    source = os.path.join(folder, "src")
    archive = os.path.join(folder, "input.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        for name, data in (FIRST, SECOND, THIRD):
            path = os.path.join(source, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            z.writestr(name, data)
    return archive, source


def archive_offset(exe):
    with open(exe, "rb") as f:
        return read_header(f.read())[1]["archiveOffset"]


def set_prefix(folder, archive, *options):
    """The bytes in front of the archive on disk 1 of a set made with options:
    the stub and its settings."""
    probe = os.path.join(folder, "probe")
    tool(bin_path("mksfx"), "--span", "1000000000", *options, "-o", os.path.join(probe, EXE), archive)
    return archive_offset(os.path.join(probe, "disk1", EXE))


def make_set(folder, archive, *options, size=None):
    """The set below folder/set: disk1, disk2 ... With no size, one that ends
    disk 1 exactly after the first entry's data. Returns the disk folders."""
    out = os.path.join(folder, "set")
    if size is None:
        name, data = FIRST
        size = set_prefix(folder, archive, *options) + MARKER_SIZE + LOCAL_HEADER_SIZE + len(name) + len(data)
    printed = tool(bin_path("mksfx"), "--span", size, *options, "-o", os.path.join(out, EXE), archive)
    disks = sorted((d for d in os.listdir(out) if d.startswith("disk")), key=lambda d: int(d[4:]))
    assert printed.splitlines() == ['%s: label "%s"' % (os.path.join(out, d), label(i + 1))
                                    for i, d in enumerate(disks)], printed
    return [os.path.join(out, d) for d in disks]


def insert(disk_folder, disk_label):
    """Puts a disk into drive A:; an empty label leaves the disk unlabelled."""
    labelled_drive(DRIVE, disk_folder, disk_label)


def running_exe():
    return "%s:\\%s" % (DRIVE, EXE)


def box_text():
    """Waits for a message box of the self-extractor and returns its text."""
    seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, timeout=30)
    assert seen.code == 0, seen
    return seen.texts[MESSAGE_TEXT]


def answer(button):
    done = driver("wait-window", BOX, "click", button, "wait-gone", timeout=30)
    assert done.code == 0, done


def insert_disk_prompt(disk):
    return "Please insert disk %d in drive %s:." % (disk, DRIVE)


def wrong_disk_prompt(disk):
    return "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number %d." % disk


def starts_with_signature(path):
    with open(path, "rb") as f:
        return f.read(4) in (b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06")

