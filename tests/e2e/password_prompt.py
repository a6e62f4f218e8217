"""The password prompt, worked through the test driver: when it comes, what
OK and Cancel do, how much of a password it keeps, and when a later run asks
again. Every archive here holds fixed encryption headers, so a wrong
password is known to fail the one-byte check."""

import os
import time

from dialog_support import CLOSE, FOLDER, MESSAGE_TEXT, STATUS, UNZIP, main_window
from extract_support import IDNO, IDOK, Workspace, make_sfx, raw_sfx, run_to_message, write_zip
from password_support import (BOX, PASSWORD_FIELD, PROMPT, PROMPT_CANCEL, PROMPT_OK, SCREEN, SFX_AUTO_UNZIP,
                              answer_prompt, check_byte, encrypted, passes_check, window_geometry)
from wine_harness import driver, run_cases, start, win_path

PASSWORD = "open sesame"
WRONG = "open sesame!"
SECRET = b"locked contents\r\n" * 40
PLAIN = b"plain contents\r\n"


def protected(work, entries, *options):
    """A self-extractor made by the builder; the encrypted entries make it ask."""
    for name, data, entry in entries:
        if entry.get("flags", 0) & 1:
            assert not passes_check(WRONG, entry["packed"], check_byte(data, False)), name
    return make_sfx(write_zip(work("a.zip"), entries), work("a.exe"), *options)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def empty_ok_does_nothing_and_the_prompt_is_centred():
    with Workspace("prompt") as work:
        exe = protected(work, [(b"secret.txt", SECRET, encrypted(PASSWORD, SECRET, method=8))])
        with start(exe) as program:
            seen = driver("wait-window", main_window(exe), "type", FOLDER, win_path(work("out")), "click", UNZIP,
                          "wait-window", PROMPT, "click", PROMPT_OK, "sleep", 500,
                          "wait-window", PROMPT, "control", PASSWORD_FIELD,
                          "type", PASSWORD_FIELD, PASSWORD, "click", PROMPT_OK, "wait-gone",
                          "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone",
                          "wait-window", main_window(exe), "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            # Still open after the empty OK: the second wait found the same prompt.
            assert seen.controls[PASSWORD_FIELD].visible, seen
            x, y, width, height = window_geometry(seen.windows[2])
            assert (x, y) == ((SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2), seen.windows[2]
            assert seen.texts[MESSAGE_TEXT] == "1 file(s) unzipped successfully", seen
            assert program.wait(30) == 0
        assert read(work("out", "secret.txt")) == SECRET


def cancel_leaves_the_dialog_idle():
    with Workspace("prompt") as work:
        exe = protected(work, [(b"secret.txt", SECRET, encrypted(PASSWORD, SECRET))])
        with start(exe) as program:
            seen = driver("wait-window", main_window(exe), "type", FOLDER, win_path(work("out")), "click", UNZIP,
                          "wait-window", PROMPT, "click", PROMPT_CANCEL, "wait-gone",
                          "wait-window", main_window(exe), "dump", "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert seen.controls[UNZIP].enabled and seen.controls[STATUS].text == "", seen
            assert seen.controls[CLOSE].default, seen
            assert program.wait(30) == 0
        assert not os.path.exists(work("out"))


def wrong_password_ends_the_run():
    with Workspace("prompt") as work:
        exe = protected(work, [(b"first.txt", PLAIN, {}), (b"secret.txt", SECRET, encrypted(PASSWORD, SECRET))])
        with start(exe) as program:
            seen = driver("wait-window", main_window(exe), "type", FOLDER, win_path(work("out")), "click", UNZIP,
                          "wait-window", PROMPT, "type", PASSWORD_FIELD, WRONG, "click", PROMPT_OK, "wait-gone",
                          "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone")
            assert seen.code == 0, seen
            assert seen.texts[MESSAGE_TEXT] == "Incorrect password specified", seen
            assert program.wait(30) == 2, "the main dialog ends with the failed run"
        assert read(work("out", "first.txt")) == PLAIN
        assert not os.path.exists(work("out", "secret.txt"))


# A password as long as the field keeps; typed with more behind it.
LONG = ("0123456789abcdef" * 16)[:254]


def cancel_in_automatic_mode_ends_with_code_1():
    # In automatic mode the prompt's Cancel is the user's cancel of the run.
    with Workspace("prompt") as work:
        exe = protected(work, [(b"secret.txt", SECRET, encrypted(PASSWORD, SECRET))], "--auto", "--folder",
                        win_path(work("out")))
        with start(exe) as program:
            seen = driver("wait-window", PROMPT, "click", PROMPT_CANCEL, "wait-gone",
                          "wait-window", main_window(exe), "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert program.wait(30) == 1
        assert not os.path.exists(work("out"))


def long_password_is_kept_to_254_characters():
    for shorter_or_longer in (LONG[:253], LONG + "x"):
        assert not passes_check(shorter_or_longer, encrypted(LONG, SECRET)["packed"], check_byte(SECRET, False))
    with Workspace("prompt") as work:
        exe = protected(work, [(b"secret.txt", SECRET, encrypted(LONG, SECRET))], "--auto", "--folder",
                        win_path(work("out")))
        with start(exe) as program:
            seen = driver("wait-window", PROMPT, "type", PASSWORD_FIELD, LONG + "y" * 46, "click", PROMPT_OK,
                          "wait-gone")
            assert seen.code == 0, seen
            assert program.wait(30) == 0
        assert read(work("out", "secret.txt")) == SECRET


def password_outside_ascii_matches_what_the_prompt_gives():
    """The prompt gives the typed password in the ANSI code page (1252 here):
    the builder encrypts with those bytes, not with the password's UTF-8."""
    with Workspace("prompt") as work:
        os.makedirs(work("in"))
        with open(work("in", "secret.txt"), "wb") as f:
            f.write(SECRET)
        exe = make_sfx(work("in"), work("a.exe"), "--password", "p\u00e4ss", "--auto", "--folder",
                       win_path(work("out")))
        with start(exe) as program:
            answer_prompt("p\u00e4ss")
            assert program.wait(30) == 0
        assert read(work("out", "secret.txt")) == SECRET


def clear_header_flag_stops_at_the_first_encrypted_entry():
    """No prompt comes, and the entry's header is not read: its 5 bytes could
    not hold one, which would be read error 14."""
    with Workspace("prompt") as work:
        archive = write_zip(work("a.zip"), [(b"first.txt", PLAIN, {}),
                                            (b"locked/secret.txt", SECRET, {"flags": 1, "packed": b"12345"})])
        exe = raw_sfx(archive, work("a.exe"), "--flags", hex(SFX_AUTO_UNZIP), "--folder", win_path(work("out")))
        assert run_to_message(exe) == "No password specified"
        assert read(work("out", "first.txt")) == PLAIN
        assert os.path.isdir(work("out", "locked"))
        assert not os.path.exists(work("out", "locked", "secret.txt"))


def entry_declined_at_overwrite_needs_no_password():
    with Workspace("prompt") as work:
        archive = write_zip(work("a.zip"), [(b"secret.txt", SECRET, {"flags": 1, "packed": b"12345"}),
                                            (b"after.txt", PLAIN, {})])
        exe = raw_sfx(archive, work("a.exe"), "--flags", hex(SFX_AUTO_UNZIP), "--folder", win_path(work("out")))
        os.makedirs(work("out"))
        with open(work("out", "secret.txt"), "wb") as f:
            f.write(b"kept")
        with start(exe) as program:
            seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "click", IDNO, "wait-gone")
            assert seen.code == 0, seen
            assert "already exists" in seen.texts[MESSAGE_TEXT], seen
            assert program.wait(30) == 0, "the run ends with success, and automatic mode then closes"
        assert read(work("out", "secret.txt")) == b"kept"
        assert read(work("out", "after.txt")) == PLAIN


def first_run(exe, out):
    """A first run with the right password, up to the idle dialog. Unzip is
    enabled again only a moment after the result box has gone."""
    seen = driver("wait-window", main_window(exe), "type", FOLDER, win_path(out), "click", UNZIP,
                  "wait-window", PROMPT, "type", PASSWORD_FIELD, PASSWORD, "click", PROMPT_OK, "wait-gone",
                  "wait-window", BOX, "click", IDOK, "wait-gone")
    assert seen.code == 0, seen
    deadline = time.time() + 20
    while not driver("wait-window", main_window(exe), "control", UNZIP).controls[UNZIP].enabled:
        assert time.time() < deadline, "Unzip stays disabled after the run"
        time.sleep(0.2)


def second_run_uses_the_held_password_after_a_plain_last_entry():
    with Workspace("prompt") as work:
        exe = protected(work, [(b"secret.txt", SECRET, encrypted(PASSWORD, SECRET)), (b"z.txt", PLAIN, {})],
                        "--overwrite")
        with start(exe) as program:
            # The second Unzip goes straight to the result: a prompt would keep the box from coming.
            first_run(exe, work("out"))
            seen = driver("wait-window", main_window(exe), "click", UNZIP,
                          "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone",
                          "wait-window", main_window(exe), "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert seen.texts[MESSAGE_TEXT] == "2 file(s) unzipped successfully", seen
            assert program.wait(30) == 0
        assert read(work("out", "secret.txt")) == SECRET


def second_run_asks_again_after_an_encrypted_last_entry():
    with Workspace("prompt") as work:
        exe = protected(work, [(b"a.txt", PLAIN, {}), (b"secret.txt", SECRET, encrypted(PASSWORD, SECRET))],
                        "--overwrite")
        with start(exe) as program:
            # The new OK replaces the held password: the wrong one now fails.
            first_run(exe, work("out"))
            seen = driver("wait-window", main_window(exe), "click", UNZIP,
                          "wait-window", PROMPT, "type", PASSWORD_FIELD, WRONG, "click", PROMPT_OK, "wait-gone",
                          "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone")
            assert seen.code == 0, seen
            assert seen.texts[MESSAGE_TEXT] == "Incorrect password specified", seen
            assert program.wait(30) == 2


run_cases(empty_ok_does_nothing_and_the_prompt_is_centred, cancel_leaves_the_dialog_idle,
          cancel_in_automatic_mode_ends_with_code_1,
          wrong_password_ends_the_run, long_password_is_kept_to_254_characters,
          password_outside_ascii_matches_what_the_prompt_gives,
          clear_header_flag_stops_at_the_first_encrypted_entry, entry_declined_at_overwrite_needs_no_password,
          second_run_uses_the_held_password_after_a_plain_last_entry,
          second_run_asks_again_after_an_encrypted_last_entry)
