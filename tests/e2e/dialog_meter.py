"""The meter and the busy pump during a long run: a large archive shows the
meter at once in place of the status line; a click on Close asks "Abort unzip
operation?"; No lets the run finish, Yes ends it and the dialog.

The archive is made here (about 190 MB of text, deflated) so that the run
lasts long enough to work the dialog while it is in progress."""

import os
import shutil
import tempfile
import zipfile

from dialog_support import (ARTIFACTS, BOX, CLOSE, FOLDER, IDNO, IDOK, IDYES, MESSAGE_TEXT, METER,
                            STATUS, UNZIP, make_sfx, main_window)
from sfx_layout import read_header
from wine_harness import bmp_to_png, driver, run_cases, start, win_path

METER_THRESHOLD = 0x80000
BIG_LINES = 6_000_000
LINE = b"line %09d of the big file\n"
BIG_SIZE = len(LINE % 0) * BIG_LINES
SMALL_TEXT = b"a small file written after the big one\n"


def make_big_sfx(folder):
    """big.exe: big.txt (lines counted up, so deflate has work) and small.txt."""
    archive = os.path.join(folder, "big.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as zip_file:
        with zip_file.open("big.txt", "w", force_zip64=False) as entry:
            block = []
            for number in range(BIG_LINES):
                block.append(LINE % number)
                if len(block) == 100_000:
                    entry.write(b"".join(block))
                    block = []
            entry.write(b"".join(block))
        zip_file.writestr("small.txt", SMALL_TEXT)
    sfx = make_sfx(os.path.join(folder, "big.exe"), archive)
    os.remove(archive)
    with open(sfx, "rb") as image:
        _, header = read_header(image.read(1 << 16))
    assert header["endRecordOffset"] >= METER_THRESHOLD, header
    return sfx


def start_run_and_ask_to_abort(sfx, out, screenshot=None):
    """Starts a run, checks the dialog while it runs, clicks Close and reads
    the question; returns the driver's output with the question box current."""
    steps = ["wait-window", main_window(sfx), "type", FOLDER, win_path(out), "click", UNZIP,
             "sleep", 700, "dump"]
    if screenshot:
        steps += ["screenshot", win_path(screenshot)]
    # A posted left click, as a real one would arrive: BM_CLICK would bypass the pump.
    steps += ["lclick", CLOSE, "wait-window", BOX, "text", MESSAGE_TEXT]
    seen = driver(*steps)
    assert seen.code == 0, seen
    assert seen.texts[MESSAGE_TEXT] == "Abort unzip operation?", seen
    # The run is under way: the meter has replaced the status line from the start.
    running = seen.controls
    assert running[METER].visible and not running[STATUS].visible, seen
    assert not running[UNZIP].enabled, seen
    partial = os.path.join(out, "big.txt")
    assert 0 < os.path.getsize(partial) < BIG_SIZE, "the run is not in progress"
    return seen


def no_lets_the_run_finish(sfx, folder):
    out = os.path.join(folder, "out-no")
    os.makedirs(ARTIFACTS, exist_ok=True)
    bmp = os.path.join(ARTIFACTS, "dialog_meter_run.bmp")
    with start(sfx) as program:
        start_run_and_ask_to_abort(sfx, out, screenshot=bmp)
        bmp_to_png(bmp, os.path.join(ARTIFACTS, "dialog_meter_run.png"))
        seen = driver("wait-window", BOX, "click", IDNO, "wait-gone")
        assert seen.code == 0, seen
        # Close did not act: the run goes on to its end and reports it.
        seen = driver("timeout", 300, "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone",
                      "wait-window", main_window(sfx), "dump", "click", CLOSE, "wait-gone", limit=400)
        assert seen.code == 0, seen
        assert seen.texts[MESSAGE_TEXT] == "2 file(s) unzipped successfully", seen
        # After the run the meter is hidden again, and so is the status line it replaced.
        assert not seen.controls[METER].visible and not seen.controls[STATUS].visible, seen
        assert program.wait(30) == 0
    assert os.path.getsize(os.path.join(out, "big.txt")) == BIG_SIZE
    with open(os.path.join(out, "small.txt"), "rb") as small:
        assert small.read() == SMALL_TEXT


def yes_ends_the_run_and_the_dialog(sfx, folder):
    out = os.path.join(folder, "out-yes")
    with start(sfx) as program:
        start_run_and_ask_to_abort(sfx, out)
        seen = driver("wait-window", BOX, "click", IDYES, "wait-gone")
        assert seen.code == 0, seen
        # No further box: the dialog ends, and with it the program.
        assert program.wait(60) == 0
    partial = os.path.join(out, "big.txt")
    size = os.path.getsize(partial)
    assert 0 < size < BIG_SIZE, size
    assert not os.path.exists(os.path.join(out, "small.txt"))
    # The partial file is left as far as it was written.
    with open(partial, "rb") as written:
        assert written.read(len(LINE % 0)) == LINE % 0
    os.remove(partial)


def main():
    folder = tempfile.mkdtemp(prefix="dialog-meter-")
    try:
        sfx = make_big_sfx(folder)

        def no_lets_the_run_go_on():
            no_lets_the_run_finish(sfx, folder)

        def yes_aborts():
            yes_ends_the_run_and_the_dialog(sfx, folder)

        run_cases(no_lets_the_run_go_on, yes_aborts)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


main()
