"""The main dialog's own texts: the introduction line names the running file
only up to 24 characters, and the title carries the full name unless the
builder asked for the caption as the title."""

import os
import tempfile

from dialog_support import CLOSE, FOLDER, INTRODUCTION, PROGRAM_TITLE, SAMPLE, make_sfx, main_window
from wine_harness import driver, run_cases, start, win_path

INTRODUCTION_TEXT = "To unzip all files in %s to the specified folder press the Unzip button."


def read_dialog(sfx, selector):
    """Title and introduction line of the dialog; then closes it."""
    with start(sfx) as program:
        seen = driver("wait-window", selector, "text", INTRODUCTION, "click", CLOSE, "wait-gone")
        assert seen.code == 0, seen
        assert program.wait(30) == 0
    return seen.windows[0].text, seen.texts[INTRODUCTION]


def introduction_names_files_of_up_to_24_characters():
    with tempfile.TemporaryDirectory(prefix="dialog-texts-") as folder:
        for name, named in [("a" * 20 + ".exe", True),      # 24 characters
                            ("b" * 21 + ".exe", False),     # 25 characters
                            ("setup.exe", True)]:
            sfx = make_sfx(os.path.join(folder, name), SAMPLE)
            title, introduction = read_dialog(sfx, main_window(sfx))
            expected = INTRODUCTION_TEXT % (name if named else "this self-extractor file")
            assert introduction == expected, (name, introduction)
            # The title always carries the full name.
            assert title == "%s - %s" % (PROGRAM_TITLE, name), (name, title)


def caption_title_replaces_the_title():
    with tempfile.TemporaryDirectory(prefix="dialog-title-") as folder:
        cases = [
            # builder options, the title
            (["--caption-title", "--caption", "Acme Tools Setup"], "Acme Tools Setup"),
            (["--caption-title"], "Setup"),
            (["--caption", "Acme Tools Setup"], "%s - titled.exe" % PROGRAM_TITLE),
        ]
        for options, expected in cases:
            sfx = make_sfx(os.path.join(folder, "titled.exe"), SAMPLE, *options)
            title, introduction = read_dialog(sfx, "=" + expected)
            assert title == expected, (options, title)
            assert introduction == INTRODUCTION_TEXT % "titled.exe", (options, introduction)


def a_default_folder_of_dot_is_the_files_own_folder():
    with tempfile.TemporaryDirectory(prefix="dialog-dot-") as folder:
        sfx = make_sfx(os.path.join(folder, "dot.exe"), SAMPLE, "--folder", ".")
        with start(sfx) as program:
            seen = driver("wait-window", main_window(sfx), "text", FOLDER, "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert program.wait(30) == 0
        assert seen.texts[FOLDER] == win_path(folder), seen


run_cases(introduction_names_files_of_up_to_24_characters, caption_title_replaces_the_title,
          a_default_folder_of_dot_is_the_files_own_folder)
