"""The main dialog's other buttons: Help names the running file (cut when the
name would not fit the help text's buffer), About and Run Brixel show their
boxes and the dialog stays, Browse puts the chosen folder into the field."""

import os
import tempfile

from dialog_support import BOX, CLOSE, FOLDER, IDOK, MESSAGE_TEXT, SAMPLE, make_sfx, main_window
from wine_harness import driver, map_drive, run_cases, split_line, start, unmap_drive

HELP, ABOUT, RUN_ARCHIVER, BROWSE = 104, 112, 113, 115
HELP_TEXT = ('To unzip all files in %s press the "Unzip" button. Files will be unzipped to the folder '
             'specified in the "Unzip To Folder" field. This folder will be created if it does not '
             'exist.\n\nYou can also unzip this file with a standard zip utility like Brixel or PKUNZIP.')
HELP_BUFFER_SIZE = 500
BROWSER = "=Browse for Folder"
BROWSER_OK, BROWSER_CANCEL = 1, 2


def box_of(sfx, button):
    """Driver steps: press button, read the box, close it, back to the dialog."""
    return ["wait-window", main_window(sfx), "click", button, "wait-window", BOX,
            "text", MESSAGE_TEXT, "click", IDOK, "wait-gone"]


def read_boxes(program_path, sfx, *buttons):
    """The text of each button's box, in order; the dialog is closed at the end."""
    steps = []
    for button in buttons:
        steps += box_of(sfx, button)
    # The dialog stayed through every box.
    steps += ["wait-window", main_window(sfx), "click", CLOSE, "wait-gone"]
    with start(program_path) as program:
        seen = driver(*steps)
        assert seen.code == 0, seen
        assert program.wait(30) == 0
    texts = [split_line(line)[2] for line in seen.lines if line.startswith("text %d " % MESSAGE_TEXT)]
    assert len(texts) == len(buttons), seen
    return texts


def help_about_and_run_brixel_keep_the_dialog():
    with tempfile.TemporaryDirectory(prefix="dialog-help-") as folder:
        sfx = make_sfx(os.path.join(folder, "sample.exe"), SAMPLE)
        help_text, about, archiver = read_boxes(sfx, sfx, HELP, ABOUT, RUN_ARCHIVER)
        assert help_text == HELP_TEXT % "sample.exe", help_text
        assert about.strip() and "%" not in about, about
        assert archiver.startswith("Brixel not found on your system.\n\n"), archiver


def help_cuts_a_name_too_long_for_its_buffer():
    # 250 characters: more than the help text has room for in its buffer. The
    # file lies at the root of a drive so that its full path stays within 260.
    name = "h" * 246 + ".exe"
    with tempfile.TemporaryDirectory(prefix="dialog-long-") as folder:
        made = make_sfx(os.path.join(folder, "made.exe"), SAMPLE)
        sfx = os.path.join(folder, name)
        os.rename(made, sfx)
        map_drive("q", folder)
        try:
            (help_text,) = read_boxes("Q:\\" + name, sfx, HELP)
        finally:
            unmap_drive("q")
    before, after = HELP_TEXT.split("%s")
    assert help_text.startswith(before) and help_text.endswith(after), help_text
    shown = help_text[len(before):len(help_text) - len(after)]
    # The name is cut, not the text around it, and the whole fits the buffer.
    assert 200 < len(shown) < len(name) and name.startswith(shown), shown
    assert len(help_text) < HELP_BUFFER_SIZE, len(help_text)


def browse_puts_the_chosen_folder_into_the_field():
    with tempfile.TemporaryDirectory(prefix="dialog-browse-") as folder:
        sfx = make_sfx(os.path.join(folder, "sample.exe"), SAMPLE, "--folder", "C:\\start here")
        with start(sfx) as program:
            # Cancel leaves the field alone; OK takes the browser's selection,
            # which starts on the desktop.
            seen = driver("wait-window", main_window(sfx), "click", BROWSE,
                          "wait-window", BROWSER, "click", BROWSER_CANCEL, "wait-gone",
                          "wait-window", main_window(sfx), "text", FOLDER, "click", BROWSE,
                          "wait-window", BROWSER, "click", BROWSER_OK, "wait-gone",
                          "wait-window", main_window(sfx), "dump", "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert seen.texts[FOLDER] == "C:\\start here", seen
            chosen = seen.controls[FOLDER].text
            assert chosen.startswith("C:\\") and chosen.endswith("\\Desktop"), seen
            assert program.wait(30) == 0


run_cases(help_about_and_run_brixel_keep_the_dialog, help_cuts_a_name_too_long_for_its_buffer,
          browse_puts_the_chosen_folder_into_the_field)
