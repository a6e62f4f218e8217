"""The main dialog in normal mode: a typed folder is unzipped into, the result
is shown in a box and in the status line, and an empty folder is refused."""

import os
import tempfile

from dialog_support import (BOX, CLOSE, FOLDER, IDOK, MESSAGE_TEXT, METER, SAMPLE, STATUS, UNZIP,
                            make_sfx, main_window)
from wine_harness import compare_trees, driver, run_cases, start, win_path

SAMPLE_FILES = sum(len(names) for _, _, names in os.walk(SAMPLE))


def unzips_into_the_typed_folder():
    with tempfile.TemporaryDirectory(prefix="dialog-unzip-") as folder:
        sfx = make_sfx(os.path.join(folder, "sample.exe"), SAMPLE)
        out = os.path.join(folder, "out", "here")
        with start(sfx) as program:
            seen = driver("wait-window", main_window(sfx), "type", FOLDER, win_path(out), "click", UNZIP,
                          "wait-window", BOX, "text", MESSAGE_TEXT,
                          "wait-window", main_window(sfx), "dump",
                          "wait-window", BOX, "click", IDOK, "wait-gone",
                          "wait-window", main_window(sfx), "dump")
            assert seen.code == 0, seen
            result = "%d file(s) unzipped successfully" % SAMPLE_FILES
            assert seen.texts[MESSAGE_TEXT] == result, seen
            # A small archive never shows the meter: the status line keeps the result.
            during = [l for l in seen.lines if l.startswith("control ")]
            status_during = next(l for l in during if l.startswith("control %d " % STATUS))
            assert '"%s" visible' % result in status_during, seen
            after = seen.controls
            assert not after[METER].visible and after[STATUS].visible, seen
            # Back to idle: Unzip enabled again, Close the default button.
            assert after[UNZIP].enabled and not after[UNZIP].default, seen
            assert after[CLOSE].default, seen
            assert compare_trees(SAMPLE, out) == []

            seen = driver("wait-window", main_window(sfx), "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert program.wait(30) == 0


def an_empty_folder_is_refused():
    with tempfile.TemporaryDirectory(prefix="dialog-empty-") as folder:
        sfx = make_sfx(os.path.join(folder, "sample.exe"), SAMPLE)
        with start(sfx, cwd=folder) as program:
            seen = driver("wait-window", main_window(sfx), "type", FOLDER, "", "click", UNZIP,
                          "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone",
                          "wait-window", main_window(sfx), "dump", "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert seen.texts[MESSAGE_TEXT] == "No folder specified.", seen
            assert seen.controls[UNZIP].enabled and seen.controls[STATUS].text == "", seen
            # An error box with no run after it: the program reports a failure.
            assert program.wait(30) == 2
        assert sorted(os.listdir(folder)) == ["sample.exe"]


run_cases(unzips_into_the_typed_folder, an_empty_folder_is_refused)
