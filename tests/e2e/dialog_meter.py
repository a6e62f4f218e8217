"""The meter and the busy pump during a long run: a large archive shows the
meter at once in place of the status line, a small archive with a long run
shows it after the half-second grace period; a click on Close asks "Abort
unzip operation?"; No lets the run finish, Yes ends it and the dialog.

The archives are made here, so that a run lasts long enough to work the
dialog while it is in progress: about 190 MB of deflated text for the large
one, and 3500 small files, each in a folder of its own, for the small one
(each file and folder costs the run far more than its bytes). The large
archive's run takes well under a second, so the click that asks to abort is
posted right behind the one on Unzip: it waits in the queue until the run's
first look at it."""

import os
import shutil
import tempfile
import zipfile

from dialog_support import (ARTIFACTS, BOX, CLOSE, FOLDER, IDNO, IDOK, IDYES, MESSAGE_TEXT, METER,
                            PROGRAM_TITLE, STATUS, UNZIP, close_from_window_manager, make_sfx, main_window)
from screen_text import as_boxes, ink, read_bmp, same_text
from sfx_layout import read_header
from wine_harness import bmp_to_png, driver, run_cases, start, win_path

METER_THRESHOLD = 0x80000
BIG_LINES = 6_000_000
LINE = b"line %09d of the big file\n"
BIG_SIZE = len(LINE % 0) * BIG_LINES
SMALL_TEXT = b"a small file written after the big one\n"
BLOCK = 100_000
MANY_FILES = 3500
# The meter's font as the stub asks for it: "MS Sans Serif", SHIFTJIS_CHARSET, 6 points at 96 dpi.
# Where the system has a font with that character set (a CJK font), it stands in for both.
METER_FACE, SHIFTJIS_CHARSET, METER_PIXELS = "MS Sans Serif", 128, 8


def counted_lines():
    """Lines counted up: deflate has work, and the archive stays large."""
    for start_line in range(0, BIG_LINES, BLOCK):
        yield b"".join(LINE % n for n in range(start_line, start_line + BLOCK))


def make_big_archive(archive):
    """big.txt, then small.txt."""
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as zip_file:
        with zip_file.open("big.txt", "w", force_zip64=False) as entry:
            for block in counted_lines():
                entry.write(block)
        zip_file.writestr("small.txt", SMALL_TEXT)


def make_many_files_archive(archive):
    """MANY_FILES files, each below one output buffer: the run's byte count
    stays 0 however far it has come."""
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as zip_file:
        for number in range(MANY_FILES):
            zip_file.writestr("d%04d/f.txt" % number, (b"file %04d\n" % number) * 100)


def make_archive_sfx(folder, name, make_archive):
    """NAME.exe from the archive make_archive writes; its end record offset."""
    archive = os.path.join(folder, name + ".zip")
    make_archive(archive)
    sfx = make_sfx(os.path.join(folder, name + ".exe"), archive)
    os.remove(archive)
    with open(sfx, "rb") as image:
        _, header = read_header(image.read(1 << 16))
    return sfx, header["endRecordOffset"]


def start_run_and_ask_to_abort(sfx, out, wait_ms, in_progress, screenshot=None):
    """Starts a run, lets it go on for wait_ms, clicks Close and reads the
    question. While the question is open the run stands still: the dialog is
    dumped then, and its screenshot taken. Returns the driver's output."""
    steps = ["wait-window", main_window(sfx), "type", FOLDER, win_path(out), "click", UNZIP]
    if wait_ms:
        steps += ["sleep", wait_ms]
    # A posted left click, as a real one would arrive: BM_CLICK would bypass the pump.
    steps += ["lclick", CLOSE, "wait-window", BOX, "text", MESSAGE_TEXT,
              "wait-window", main_window(sfx), "dump"]
    if screenshot:
        steps += ["screenshot", win_path(screenshot)]
    seen = driver(*steps)
    assert seen.code == 0, seen
    assert seen.texts[MESSAGE_TEXT] == "Abort unzip operation?", seen
    assert not seen.controls[UNZIP].enabled, seen
    assert in_progress(out), "the run is not in progress"
    return seen


def big_file_partly_written(out):
    return 0 < os.path.getsize(os.path.join(out, "big.txt")) < BIG_SIZE


def some_files_written(out):
    return 0 < len(os.listdir(out)) < MANY_FILES


def meter_text_is_readable(sfx, text):
    """The meter's text, as the screen shows it, against the same text drawn
    in a font that has the letters; both are kept as PNG beside the screenshot."""
    meter, reference = (os.path.join(ARTIFACTS, name) for name in ("meter_text.bmp", "meter_text_reference.bmp"))
    seen = driver("wait-window", main_window(sfx), "screenshot-control", METER, win_path(meter),
                  "render-text", METER_FACE, SHIFTJIS_CHARSET, METER_PIXELS, text, win_path(reference))
    assert seen.code == 0, seen
    for bmp in (meter, reference):
        bmp_to_png(bmp, bmp[:-4] + ".png")
    expected = ink(read_bmp(reference))
    # The comparison itself: empty boxes in place of the letters fail it.
    assert not same_text(as_boxes(expected), expected)
    assert same_text(ink(read_bmp(meter)), expected), "the meter's text does not read %r" % text


def no_lets_the_run_finish(sfx, folder):
    out = os.path.join(folder, "out-no")
    os.makedirs(ARTIFACTS, exist_ok=True)
    bmp = os.path.join(ARTIFACTS, "dialog_meter_run.bmp")
    with start(sfx) as program:
        running = start_run_and_ask_to_abort(sfx, out, 0, big_file_partly_written, screenshot=bmp)
        bmp_to_png(bmp, os.path.join(ARTIFACTS, "dialog_meter_run.png"))
        # A large archive: the meter has replaced the status line from the start.
        assert running.controls[METER].visible and not running.controls[STATUS].visible, running
        meter_text_is_readable(sfx, "Unzipping big.txt")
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
        start_run_and_ask_to_abort(sfx, out, 0, big_file_partly_written)
        seen = driver("wait-window", BOX, "click", IDYES, "wait-gone")
        assert seen.code == 0, seen
        # No further box: the dialog ends, and with it the program, failed.
        assert program.wait(60) == 2
    partial = os.path.join(out, "big.txt")
    size = os.path.getsize(partial)
    assert 0 < size < BIG_SIZE, size
    assert not os.path.exists(os.path.join(out, "small.txt"))
    # The partial file is left as far as it was written, and nothing holds it.
    with open(partial, "rb") as written:
        assert written.read(len(LINE % 0)) == LINE % 0
    os.remove(partial)


def closing_the_window_during_a_run_asks_too(sfx, folder):
    """The window manager's close (or Alt+F4) must not hide the dialog and
    leave the run writing unseen: it asks like a click on Close."""
    out = os.path.join(folder, "out-wm")
    with start(sfx) as program:
        # The close follows the click as soon as the driver has ended.
        seen = driver("wait-window", main_window(sfx), "type", FOLDER, win_path(out), "click", UNZIP)
        assert seen.code == 0, seen
        close_from_window_manager("%s - %s" % (PROGRAM_TITLE, os.path.basename(sfx)))
        seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "wait-window", main_window(sfx), "dump")
        assert seen.code == 0, seen
        assert seen.texts[MESSAGE_TEXT] == "Abort unzip operation?", seen
        assert seen.windows[-1].visible and big_file_partly_written(out), seen
        seen = driver("wait-window", BOX, "click", IDYES, "wait-gone")
        assert seen.code == 0, seen
        assert program.wait(60) == 2
    assert big_file_partly_written(out)


def small_archive_shows_the_meter_after_the_grace_period(sfx, folder):
    out = os.path.join(folder, "out-grace")
    with start(sfx) as program:
        # Past the 500 ms tick.
        running = start_run_and_ask_to_abort(sfx, out, 900, some_files_written)
        assert running.controls[METER].visible and not running.controls[STATUS].visible, running
        seen = driver("wait-window", BOX, "click", IDYES, "wait-gone")
        assert seen.code == 0, seen
        assert program.wait(60) == 2


def main():
    folder = tempfile.mkdtemp(prefix="dialog-meter-")
    try:
        big, big_end = make_archive_sfx(folder, "big", make_big_archive)
        many, many_end = make_archive_sfx(folder, "many", make_many_files_archive)
        assert big_end >= METER_THRESHOLD > many_end, (big_end, many_end)

        def large_archive_no_lets_the_run_go_on():
            no_lets_the_run_finish(big, folder)

        def large_archive_yes_aborts():
            yes_ends_the_run_and_the_dialog(big, folder)

        def large_archive_window_closed():
            closing_the_window_during_a_run_asks_too(big, folder)

        def small_archive_long_run():
            small_archive_shows_the_meter_after_the_grace_period(many, folder)

        run_cases(large_archive_no_lets_the_run_go_on, large_archive_yes_aborts, large_archive_window_closed,
                  small_archive_long_run)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


main()
