"""The harness's settings of the shared prefix, as a Windows program sees them."""

import os
import tempfile

from wine_harness import (changed_files, drive_files, labelled_drive, map_unc, prefix, run,
                          run_cases, set_windows_version, unmap_drive)

DRIVE_REMOVABLE = 2


def probe(*args):
    done = run("system-probe.exe", *args, timeout=30)
    assert done.code == 0, done
    return done.output.replace("\r\n", "\n").splitlines()


def swapped_disks_show_their_labels_and_files():
    with tempfile.TemporaryDirectory() as folder:
        first, second = os.path.join(folder, "disk1"), os.path.join(folder, "disk2")
        os.makedirs(second)
        with open(os.path.join(second, "part.zip"), "wb") as f:
            f.write(b"12345")
        try:
            labelled_drive("B", first, "PKBACK# 001")
            assert probe("B:\\", "B:\\part.zip")[1:] == [
                'volume "PKBACK# 001" type %d' % DRIVE_REMOVABLE, "file B:\\part.zip missing"]
            labelled_drive("B", second, "PKBACK#.002")
            assert probe("B:\\", "B:\\part.zip")[1:] == [
                'volume "PKBACK#.002" type %d' % DRIVE_REMOVABLE, "file B:\\part.zip 5 bytes"]
        finally:
            unmap_drive("B")
        assert probe("B:\\", "B:\\part.zip")[2] == "file B:\\part.zip missing"


def unc_share_shows_its_folder():
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "setup.exe"), "wb") as f:
            f.write(b"MZ")
        map_unc("FILESERVER", "SOFT", folder)
        try:
            assert probe("C:\\", "\\\\FILESERVER\\SOFT\\setup.exe")[2] == "file \\\\FILESERVER\\SOFT\\setup.exe 2 bytes"
        finally:
            os.remove(os.path.join(prefix(), "dosdevices", "unc", "FILESERVER", "SOFT"))


def windows_version_is_reported_as_set():
    try:
        for version, seen in [
            ("win95", "windows 4.0 platform 1"),
            ("win98", "windows 4.10 platform 1"),
            ("nt40", "windows 4.0 platform 2"),
            ("nt351", "windows 3.51 platform 2"),
        ]:
            set_windows_version(version)
            assert probe()[0] == seen, (version, probe())
    finally:
        set_windows_version(None)
    assert probe()[0] != "windows 3.51 platform 2"


def drive_files_notice_what_a_program_writes():
    c_drive = os.path.realpath(os.path.join(prefix(), "dosdevices", "c:"))
    for command, made in (("echo written> C:\\harness-note.txt", "harness-note.txt"),
                          ("mkdir C:\\harness-folder", "harness-folder")):
        before = drive_files()
        done = run("cmd", "/c", command, timeout=30)
        assert done.code == 0, done
        written = os.path.join(c_drive, made)
        try:
            assert changed_files(before, drive_files()) == [written], command
        finally:
            if os.path.isdir(written):
                os.rmdir(written)
            else:
                os.remove(written)


run_cases(
    swapped_disks_show_their_labels_and_files,
    unc_share_shows_its_folder,
    windows_version_is_reported_as_set,
    drive_files_notice_what_a_program_writes,
)
