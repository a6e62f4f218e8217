"""How a run is started and where it writes: automatic by header flag or by
command line, -noauto, the default folders (".", none at all, a relative
one), and the overwrite question with its three answers and the check box."""

import os
import subprocess

from extract_support import (EXIT_CANCELLED, EXIT_DONE, EXIT_FAILED, ID_FOLDER, ID_OVERWRITE, ID_UNZIP, IDCANCEL,
                             IDNO, IDOK, IDYES, MESSAGE_TEXT, TITLE, Workspace, files_under, make_sfx, run_to_end,
                             write_zip)
from wine_harness import driver, map_unc, run, run_cases, start, win_path

SAMPLE = [
    (b"a.txt", b"first file\r\n", {}),
    (b"sub/b.txt", b"second file\r\n" * 300, {}),
    (b"sub/deeper/c.txt", b"third\r\n", {}),
]
EXPECTED = {"a.txt": b"first file\r\n", os.path.join("sub", "b.txt"): b"second file\r\n" * 300,
            os.path.join("sub", "deeper", "c.txt"): b"third\r\n"}
CLOSE = 2


def sample_sfx(work, *options, name="sample.exe"):
    archive = write_zip(work("sample.zip"), SAMPLE)
    return make_sfx(archive, work(name), *options)


def written(folder):
    return files_under(folder)[0] if os.path.isdir(folder) else {}


def automatic_by_flag():
    with Workspace("modes") as work:
        run_to_end(sample_sfx(work, "--auto", "--folder", win_path(work("out"))))
        assert written(work("out")) == EXPECTED


def automatic_by_command_line_with_a_folder():
    # /auto and a folder with a space (Wine quotes it) replace the settings' folder.
    with Workspace("modes") as work:
        exe = sample_sfx(work, "--folder", win_path(work("unused")))
        run_to_end(exe, "/auto", win_path(work("my out")))
        assert written(work("my out")) == EXPECTED
        assert not os.path.exists(work("unused"))


def noauto_waits_for_the_unzip_button():
    with Workspace("modes") as work:
        exe = sample_sfx(work, "--auto", "--folder", win_path(work("out")))
        with start(exe, "-noauto") as program:
            seen = driver("wait-window", TITLE + " - ", "sleep", 1500, "dump", "type", ID_FOLDER,
                          win_path(work("typed")), "click", ID_UNZIP,
                          "wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", IDOK,
                          "wait-window", TITLE + " - ", "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert seen.controls[ID_FOLDER].text == win_path(work("out")), seen
            assert not os.path.exists(work("out")), "nothing runs before Unzip"
            assert seen.texts[MESSAGE_TEXT] == "3 file(s) unzipped successfully", seen
            assert program.wait(30) == 0
        assert written(work("typed")) == EXPECTED


def folder_dot_is_the_self_extractors_folder():
    with Workspace("modes") as work:
        os.makedirs(work("bin"))
        run_to_end(sample_sfx(work, "--auto", "--folder", ".", name=os.path.join("bin", "s.exe")))
        assert written(work("bin")) == dict(EXPECTED, **{"s.exe": open(work("bin", "s.exe"), "rb").read()})


def relative_folder_is_below_the_self_extractors_folder():
    with Workspace("modes") as work:
        os.makedirs(work("bin"))
        # Started from another current folder: the stub moves to its own.
        exe = sample_sfx(work, "--auto", "--folder", "rel\\out", name=os.path.join("bin", "s.exe"))
        with start(exe, cwd="/") as program:
            assert program.wait(60) == 0
        assert written(work("bin", "rel", "out")) == EXPECTED


def unc_folder_creates_only_below_the_share():
    # Server and share are never created; the folders below them are.
    with Workspace("modes") as work:
        os.makedirs(work("share"))
        map_unc("srv", "share", work("share"))
        run_to_end(sample_sfx(work, "--auto", "--folder", "\\\\srv\\share\\unzipped"))
        assert written(work("share", "unzipped")) == EXPECTED


def windows_temp_folder():
    out = run("cmd", "/c", "echo", "%TMP%", timeout=30).output.strip().splitlines()[-1].strip()
    unix = subprocess.run(["winepath", "-u", out], stdout=subprocess.PIPE, env=_wine_env(),
                          check=True).stdout.decode().strip()
    return out, unix


def _wine_env():
    from wine_harness import wine_environment
    return wine_environment()


def no_folder_takes_the_temporary_folder():
    with Workspace("modes") as work:
        temp, unix_temp = windows_temp_folder()
        exe = sample_sfx(work)
        marker = os.path.join(unix_temp, "sub", "deeper", "c.txt")
        assert not os.path.exists(marker)
        try:
            with start(exe) as program:
                seen = driver("wait-window", TITLE + " - ", "sleep", 1000, "dump", "click", ID_UNZIP,
                              "wait-window", "=" + TITLE, "click", IDOK,
                              "wait-window", TITLE + " - ", "click", CLOSE, "wait-gone")
                assert seen.code == 0, seen
                assert program.wait(30) == 0
            # The folder is shown as TMP gives it, without a trailing separator.
            assert seen.controls[ID_FOLDER].text == temp.rstrip("\\"), (seen.controls[ID_FOLDER], temp)
            for name, data in EXPECTED.items():
                with open(os.path.join(unix_temp, name), "rb") as f:
                    assert f.read() == data, name
        finally:
            for name in EXPECTED:
                path = os.path.join(unix_temp, name)
                if os.path.exists(path):
                    os.remove(path)
            for folder in ("sub/deeper", "sub"):
                path = os.path.join(unix_temp, folder)
                if os.path.isdir(path) and not os.listdir(path):
                    os.rmdir(path)


# (TMP, TEMP) as the user's environment gives them -> the folder shown, and why.
TEMP_CHOICES = [
    ("C:\\" + "t" * 300, "C:\\short\\", "C:\\short", "a TMP longer than 260 characters is passed over"),
    ("C:\\from-tmp\\", "C:\\short", "C:\\from-tmp", "TMP comes first, without its trailing separator"),
]


def user_environment(name):
    listed = run("reg", "query", "HKCU\\Environment", "/v", name, timeout=30).output
    for line in listed.splitlines():
        words = line.split(None, 2)
        if len(words) == 3 and words[0] == name:
            return words[2]
    return None


def set_user_environment(name, value):
    done = run("reg", "add", "HKCU\\Environment", "/v", name, "/d", value, "/f", timeout=30)
    assert done.code == 0, done


def temporary_folder_choices():
    # The prefix is shared by the whole run: the user's values are put back.
    saved = {name: user_environment(name) for name in ("TMP", "TEMP")}
    failures = []
    try:
        with Workspace("modes") as work:
            exe = sample_sfx(work)
            for tmp, temp, shown, why in TEMP_CHOICES:
                set_user_environment("TMP", tmp)
                set_user_environment("TEMP", temp)
                with start(exe) as program:
                    seen = driver("wait-window", TITLE + " - ", "sleep", 500, "control", ID_FOLDER, "click", CLOSE,
                                  "wait-gone")
                    assert seen.code == 0, seen
                    assert program.wait(30) == 0
                if seen.controls[ID_FOLDER].text != shown:
                    failures.append("%s: %r" % (why, seen.controls[ID_FOLDER].text))
    finally:
        for name, value in saved.items():
            set_user_environment(name, value or "")
    assert not failures, "\n".join(failures)


# ---- overwriting ------------------------------------------------------------

def prepare_existing(work):
    os.makedirs(work("out", "sub"))
    with open(work("out", "sub", "b.txt"), "wb") as f:
        f.write(b"old contents")


def overwrite_question(answer, code=EXIT_DONE):
    """Runs the sample over an existing sub/b.txt, answering the question;
    the program ends with `code`."""
    with Workspace("overwrite") as work:
        prepare_existing(work)
        exe = sample_sfx(work, "--auto", "--folder", win_path(work("out")))
        with start(exe) as program:
            seen = driver("wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", answer, "wait-gone")
            assert seen.code == 0, seen
            assert program.wait(30) == code
        question = "File %s already exists.  Overwrite file?" % (win_path(work("out")) + "\\sub\\b.txt")
        assert seen.texts[MESSAGE_TEXT] == question, seen
        return written(work("out"))


def overwrite_yes_replaces_the_file():
    assert overwrite_question(IDYES) == EXPECTED


def overwrite_no_keeps_the_file_and_goes_on():
    assert overwrite_question(IDNO) == dict(EXPECTED, **{os.path.join("sub", "b.txt"): b"old contents"})


def overwrite_cancel_ends_the_run_there():
    # a.txt came before the question; c.txt would have come after it.
    assert overwrite_question(IDCANCEL, EXIT_CANCELLED) == {"a.txt": EXPECTED["a.txt"],
                                            os.path.join("sub", "b.txt"): b"old contents"}


def overwrite_flag_asks_nothing():
    with Workspace("overwrite") as work:
        prepare_existing(work)
        run_to_end(sample_sfx(work, "--auto", "--overwrite", "--folder", win_path(work("out"))))
        assert written(work("out")) == EXPECTED


def overwrite_check_box_asks_nothing():
    with Workspace("overwrite") as work:
        prepare_existing(work)
        exe = sample_sfx(work, "--folder", win_path(work("out")))
        with start(exe) as program:
            seen = driver("wait-window", TITLE + " - ", "sleep", 1000, "click", ID_OVERWRITE, "sleep", 300,
                          "control", ID_OVERWRITE, "click", ID_UNZIP,
                          "wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", IDOK,
                          "wait-window", TITLE + " - ", "click", CLOSE, "wait-gone")
            assert seen.code == 0, seen
            assert seen.controls[ID_OVERWRITE].check == "checked", seen
            assert seen.texts[MESSAGE_TEXT] == "3 file(s) unzipped successfully", seen
            assert program.wait(30) == 0
        assert written(work("out")) == EXPECTED


def folder_bearing_the_targets_name():
    # The question comes for the folder too; Yes then cannot create the file.
    with Workspace("overwrite") as work:
        os.makedirs(work("out", "sub", "b.txt"))
        exe = sample_sfx(work, "--auto", "--folder", win_path(work("out")))
        target = win_path(work("out")) + "\\sub\\b.txt"
        with start(exe) as program:
            seen = driver("wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", IDYES, "wait-gone",
                          "wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone")
            assert seen.code == 0, seen
            assert program.wait(30) == EXIT_FAILED
        texts = [line for line in seen.lines if line.startswith("text ")]
        assert len(texts) == 2, seen
        assert "File %s already exists.  Overwrite file?" % target in seen.output.replace("\\\\", "\\"), seen
        assert seen.texts[MESSAGE_TEXT] == "Can't create output file: %s" % target, seen
        assert os.path.isdir(work("out", "sub", "b.txt"))


def folders_in_any_order():
    # Entries that leave a folder and come back to it, a folder whose name
    # begins with a sibling's, and folder entries inside folders already made.
    entries = [
        (b"d1/a.txt", b"a\r\n", {}),
        (b"d1/d2/b.txt", b"b\r\n", {}),
        (b"d10/c.txt", b"c\r\n", {}),
        (b"d1/d2/d3/", b"", {}),
        (b"d1/e.txt", b"e\r\n", {}),
        (b"d1/d2x/f.txt", b"f\r\n", {}),
        (b"g.txt", b"g\r\n", {}),
        (b"d1/d2/h.txt", b"h\r\n", {}),
    ]
    with Workspace("modes") as work:
        archive = write_zip(work("order.zip"), entries)
        run_to_end(make_sfx(archive, work("order.exe"), "--auto", "--folder", win_path(work("out"))))
        assert written(work("out")) == {os.path.join(*name.decode().split("/")): data
                                        for name, data, _ in entries if not name.endswith(b"/")}
        assert os.path.isdir(work("out", "d1", "d2", "d3"))


run_cases(automatic_by_flag, automatic_by_command_line_with_a_folder, noauto_waits_for_the_unzip_button,
          folder_dot_is_the_self_extractors_folder, relative_folder_is_below_the_self_extractors_folder,
          unc_folder_creates_only_below_the_share,
          no_folder_takes_the_temporary_folder, temporary_folder_choices, overwrite_yes_replaces_the_file,
          overwrite_no_keeps_the_file_and_goes_on, overwrite_cancel_ends_the_run_there,
          overwrite_flag_asks_nothing, overwrite_check_box_asks_nothing, folder_bearing_the_targets_name,
          folders_in_any_order)
