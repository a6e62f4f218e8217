"""Run Brixel: the registered open command of the full archiver, a small
stand-in program that logs its command line, and what the self-extractor
starts or says for each kind of value."""

import os
import shutil

from dialog_support import BOX, CLOSE, MESSAGE_TEXT, IDOK, SAMPLE, make_sfx, main_window
from extract_support import Workspace
from span_support import EXE, insert, label, make_set, write_input
from wine_harness import bin_path, driver, run, run_cases, start, unmap_drive, win_path

RUN_ARCHIVER = 113
KEY = "HKCR\\brixel\\shell\\open\\command"
NOT_FOUND = "Brixel not found on your system.\n\n"
TOO_LONG = "The command that starts Brixel is too long.\nBrixel was not started."
VALUE_ROOM = 260  # characters of the value the stub reads, beside its terminator


def register(value):
    if value is None:
        run("reg", "delete", "HKCR\\brixel", "/f", timeout=30)
        return
    done = run("reg", "add", KEY, "/ve", "/d", value, "/f", timeout=30)
    assert done.code == 0, done


def stand_in(folder, name):
    """A copy of the stand-in at folder/name; returns (Windows path, log file)."""
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(bin_path("archiver-standin.exe"), path)
    return win_path(path), path + ".log"


def press_run_brixel(exe, sfx_name, shift, code):
    """Starts the self-extractor and presses Run Brixel, with Shift held when
    asked. Returns the text of the box that followed, or None when the
    program ended without one; `code` is the exit code after Close."""
    with start(exe) as program:
        window = main_window(sfx_name)
        steps = ["wait-window", window]
        steps += ["press", "shift", "sleep", 500] if shift else []
        steps += ["click", RUN_ARCHIVER]
        steps += ["sleep", 500, "release", "shift"] if shift else []
        assert driver(*steps, timeout=30).code == 0
        seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone", timeout=5)
        if seen.code != 0:
            assert program.wait(30) == 0, "no box, and the dialog did not end"
            return None
        # The dialog stays after the box.
        assert driver("wait-window", window, "click", CLOSE, timeout=30).code == 0
        assert program.wait(30) == code
        return seen.texts[MESSAGE_TEXT]


def run_brixel_hands_over_or_says_why_not():
    with Workspace("archiver") as work:
        arch, arch_log = stand_in(work.path, "tools/arch.exe")
        cut, cut_log = stand_in(work.path, "tools/Brixel.exe")
        spaced, spaced_log = stand_in(work.path, "tools/Brixel Tools/arch.exe")
        sfx = make_sfx(work("sample.exe"), SAMPLE)
        quoted_sfx = '"%s"' % win_path(sfx)
        # A program path that fits the value but leaves no room for the file's path.
        long_program = win_path(work("p" * (VALUE_ROOM - len(work.path) - 20), "arch.exe"))
        assert len(long_program) + len(quoted_sfx) > VALUE_ROOM and len(long_program) < VALUE_ROOM - 5
        # why, registry value, Shift held, log expected (file and its text), box expected
        cases = [
            ("quoted program and pattern", '"%s" "%%1"' % arch, False, (arch_log, '"%s" %s' % (arch, quoted_sfx)), None),
            ("quoted program whose path holds spaces", '"%s" "%%1"' % spaced, False,
             (spaced_log, '"%s" %s' % (spaced, quoted_sfx)), None),
            ("path cut at its first space", win_path(work("tools", "Brixel Tools", "arch.exe")) + ' "%1"', False,
             (cut_log, "%s %s" % (win_path(work("tools", "Brixel")), quoted_sfx)), None),
            ("no space: no file name", arch, False, (arch_log, arch), None),
            ("no key", None, False, None, NOT_FOUND),
            ("Shift held", '"%s" "%%1"' % arch, True, None, NOT_FOUND),
            ("value and path do not fit", long_program + ' "%1"', False, None, TOO_LONG),
            ("value longer than the buffer", arch + " " + "x" * VALUE_ROOM, False, None, TOO_LONG),
            ("program does not exist", win_path(work("missing", "arch.exe")) + ' "%1"', False, None, NOT_FOUND),
        ]
        try:
            for why, value, shift, log, box in cases:
                for path in (arch_log, cut_log, spaced_log):
                    if os.path.exists(path):
                        os.remove(path)
                register(value)
                # Only the error box of a command that does not fit fails the program.
                text = press_run_brixel(sfx, "sample.exe", shift, 2 if box == TOO_LONG else 0)
                if box is None:
                    assert text is None, (why, text)
                    with open(log[0]) as f:
                        assert f.read() == log[1], why
                else:
                    assert text is not None and text.startswith(box), (why, text)
                    assert not any(os.path.exists(path) for path in (arch_log, cut_log, spaced_log)), why
        finally:
            register(None)


def zip_volume_set_hands_over_the_zip_name():
    with Workspace("archiver-span") as work:
        arch, arch_log = stand_in(work.path, "tools/arch.exe")
        archive, _ = write_input(work.path)
        disks = make_set(work.path, archive, "--volumes-zip")
        insert(disks[0], label(1))
        try:
            register('"%s" "%%1"' % arch)
            assert press_run_brixel("A:\\" + EXE, EXE, False, 0) is None
            with open(arch_log) as f:
                assert f.read() == '"%s" "A:\\SETUP.zip"' % arch
        finally:
            register(None)
            unmap_drive("A")


run_cases(run_brixel_hands_over_or_says_why_not, zip_volume_set_hands_over_the_zip_name)
