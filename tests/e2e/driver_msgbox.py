"""The driver against a known program: a Yes/No message box titled "Probe"
that exits with the id of the button pressed."""

import os
import tempfile

from wine_harness import bmp_to_png, driver, run_cases, start, win_path

IDYES, IDNO = 6, 7
MESSAGE_TEXT = 0xFFFF


def reads_the_box_and_answers_no():
    # Quotes, backslashes and a line break survive the trip through the
    # command line, the box and the driver's quoting.
    question = 'Delete "C:\\new\\file.txt"?\nThis cannot be undone.'
    with start("msgbox-probe.exe", question) as probe:
        seen = driver("wait-window", "=Probe", "dump", "text", MESSAGE_TEXT, "click", IDNO, "wait-gone")
        assert seen.code == 0, seen
        assert seen.windows[0].cls == "#32770" and seen.windows[0].text == "Probe", seen
        assert seen.texts[MESSAGE_TEXT] == question, seen
        assert seen.controls[MESSAGE_TEXT].text == question, seen
        assert seen.controls[IDYES].text == "&Yes" and seen.controls[IDYES].default, seen
        assert seen.controls[IDNO].text == "&No" and seen.controls[IDNO].enabled, seen
        assert seen.lines[-1] == "gone", seen
        assert probe.wait(30) == IDNO


def answers_yes_through_the_default_button_key():
    with start("msgbox-probe.exe", "Go on?") as probe:
        seen = driver("wait-window", "Prob", "key", IDYES, "space")
        assert seen.code == 0, seen
        assert probe.wait(30) == IDYES


def times_out_when_no_window_appears():
    seen = driver("wait-window", "=No such window here", "dump", timeout=1)
    assert seen.code == 1, seen
    assert seen.errors == ['error wait-window "=No such window here": no such window after 1.0 s'], seen
    assert not any(line.startswith("window ") for line in seen.lines), seen


def refuses_a_malformed_step_before_acting():
    with start("msgbox-probe.exe", "Still here?") as probe:
        seen = driver("wait-window", "=Probe", "click", IDNO, "text")
        assert seen.code == 2, seen
        assert seen.errors == ["error usage: text needs 1 argument(s)"], seen
        assert probe.running()


def screenshot_shows_the_box():
    with tempfile.TemporaryDirectory(prefix="driver-shot-") as folder:
        check_screenshot(folder)


def check_screenshot(folder):
    bmp = os.path.join(folder, "probe.bmp")
    with start("msgbox-probe.exe", "Picture this") as probe:
        seen = driver("wait-window", "=Probe", "screenshot", win_path(bmp), "click", IDNO)
        assert seen.code == 0, seen
        probe.wait(30)
    width, height = seen.windows[0].words[-1].split("x")
    assert seen.lines[1] == "screenshot %s %sx%s" % (win_path(bmp), width, height), seen
    png = os.path.join(folder, "probe.png")
    bmp_to_png(bmp, png)
    with open(bmp, "rb") as f:
        pixels = f.read()[54:]
    # A captured box is not one flat colour: it has a frame, text and buttons.
    assert len(set(pixels[i:i + 3] for i in range(0, len(pixels) - 2, 3))) > 2
    with open(png, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"


run_cases(
    reads_the_box_and_answers_no,
    answers_yes_through_the_default_button_key,
    times_out_when_no_window_appears,
    refuses_a_malformed_step_before_acting,
    screenshot_shows_the_box,
)
