"""Installers: a self-extractor built with --run starts its program from the
unzip folder once every file is written, waits for it without a window and
ends with the program's exit code; --silent-run is what a silent run starts;
--cleanup unzips into a private folder under the temporary folder and deletes
it at the end; a built-in folder may name environment variables.

The program is a stand-in that records its command line and working folder
and ends with the code it is told (tests/driver/installer_standin.cpp)."""

import glob
import ntpath
import os
import re
import shutil
import subprocess
import time
import zipfile

from dialog_support import BOX, FOLDER, IDOK, MESSAGE_TEXT, UNZIP, main_window
from extract_support import EXIT_FAILED, IDCANCEL, IDNO, Workspace, files_under, make_sfx, raw_sfx, write_zip
from span_support import FIRST, answer, box_text, insert, insert_disk_prompt, label, make_set, running_exe
from wine_harness import (bin_path, driver, prefix, run, run_cases, set_windows_version, start, tree_listing, unmap_drive,
                          win_path)

STANDIN = "installer-standin.exe"
CONSOLE_STANDIN = "installer-standin-console.exe"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SFX_AUTO_UNZIP, SFX_RUN_PROGRAM, SFX_CLEANUP = 0x200, 0x1000000, 0x2000000
BROWSE = 115
PRIVATE_NAME = re.compile(r"^brixel-[0-9a-f]{16}$")
README_TEXT = b"read me\r\n"


def package(work, program=STANDIN):
    """The folder an installer is built from: the stand-in as setup.exe, a
    document and a sub-folder."""
    root = work("pkg")
    os.makedirs(os.path.join(root, "docs"))
    shutil.copy(bin_path(program), os.path.join(root, "setup.exe"))
    with open(os.path.join(root, "docs", "readme.txt"), "wb") as f:
        f.write(README_TEXT)
    return root


def record(path):
    """(command line, working folder) the stand-in wrote, or None when it never ran."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    return lines[0], lines[1]


def temp_folder():
    """The prefix's temporary folder, as a Unix path."""
    found = [p for p in glob.glob(os.path.join(prefix(), "drive_c", "users", "*", "Temp")) if "Public" not in p]
    assert len(found) == 1, found
    return found[0]


def unix_path(windows):
    """A C: or Z: path of the prefix as a Unix path."""
    drive, rest = windows[0].lower(), windows[2:].replace("\\", "/")
    return rest if drive == "z" else os.path.join(prefix(), "drive_c") + rest


def log_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("cp1252").split("\r\n")[:-1]


def run_silent(exe, *arguments, cwd_exe=None):
    """Runs the self-extractor under the driver, which fails when any window
    of it shows; its exit code."""
    line = " ".join(['"%s"' % win_path(exe)] + list(arguments))
    seen = driver("run-windowless", line, timeout=60)
    assert seen.code == 0, seen
    return seen.exit


def press_unzip(exe, *arguments):
    """Starts the self-extractor, presses Unzip and waits for it to end: a
    box after the run (a success message) would keep it from ending."""
    with start(exe, *arguments) as program:
        assert driver("wait-window", main_window(exe), "click", UNZIP, timeout=30).code == 0
        return program.wait(60)


def standin_command(rec, code, *rest):
    return " ".join(["setup.exe", "-record", win_path(rec), "-exit", str(code)] + list(rest))


# ---- the program and its arguments ------------------------------------------

def runs_the_program_with_its_arguments_from_the_unzip_folder():
    with Workspace("installer") as work:
        rec = work("record.txt")
        exe = make_sfx(package(work), work("install.exe"), "--folder", win_path(work("out")),
                       "--run", standin_command(rec, 7, '"two words"', "x"))
        assert press_unzip(exe) == 7
        out = win_path(work("out"))
        assert record(rec) == ('"%s\\setup.exe" -record %s -exit 7 "two words" x' % (out, win_path(rec)), out)
        assert files_under(work("out"))[0][os.path.join("docs", "readme.txt")] == README_TEXT


def batch_files_run_as_programs():
    with Workspace("installer") as work:
        root = work("pkg")
        os.makedirs(root)
        result = work("batch.txt")
        with open(os.path.join(root, "install.bat"), "w", newline="") as f:
            f.write("@echo off\r\necho %%CD%%^|%%*> %s\r\nexit /b 9\r\n" % win_path(result))
        exe = make_sfx(root, work("install.exe"), "--run", 'install.bat a "b c"')
        out = win_path(work("out"))
        assert run_silent(exe, "-silent", out) == 9
        with open(result, "rb") as f:
            assert f.read().decode("cp1252").rstrip("\r\n") == '%s|a "b c"' % out


def spanned_sets_start_the_program_after_the_last_disk():
    with Workspace("installer") as work:
        rec = work("record.txt")
        with open(bin_path(STANDIN), "rb") as f:
            program = f.read()
        archive = work("input.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
            z.writestr(*FIRST)
            z.writestr("setup.exe", program)
        disks = make_set(work.path, archive, "--run", standin_command(rec, 7))
        assert len(disks) >= 2, disks
        out = win_path(work("out"))
        insert(disks[0], label(1))
        try:
            with start(running_exe(), "/auto", out) as started:
                for number in range(2, len(disks) + 1):
                    assert box_text() == insert_disk_prompt(number)
                    assert record(rec) is None
                    insert(disks[number - 1], label(number))
                    answer(IDOK)
                assert started.wait(60) == 7
            assert record(rec) == ('"%s\\setup.exe" -record %s -exit 7' % (out, win_path(rec)), out)
        finally:
            unmap_drive("A")


def silent_runs_start_the_silent_command():
    # (why, --silent-run given, switches, the exit code the command asks for)
    cases = [
        ("-silent takes --silent-run", True, "-silent", 4),
        ("/auto takes --run", True, "/auto", 3),
        ("-silent without --silent-run takes --run", False, "-silent", 3),
    ]
    for why, silent_command, switch, code in cases:
        with Workspace("installer") as work:
            rec, log = work("record.txt"), work("install.log")
            options = ["--run", standin_command(rec, 3, "/lang", "en")]
            if silent_command:
                options += ["--silent-run", standin_command(rec, 4, "/S")]
            exe = make_sfx(package(work), work("install.exe"), *options)
            out = win_path(work("out"))
            if switch == "-silent":
                assert run_silent(exe, "-silent", out, "-log", win_path(log)) == code, why
            else:
                with start(exe, switch, out) as program:
                    assert program.wait(60) == code, why
            program_path = out + "\\setup.exe"
            arguments = "/S" if code == 4 else "/lang en"
            assert record(rec) == ('"%s" -record %s -exit %d %s' % (program_path, win_path(rec), code, arguments),
                                   out), why
            if switch == "-silent":
                assert log_lines(log) == [out + "\\docs\\readme.txt", program_path,
                                          "started " + program_path,
                                          "%s ended with exit code %d" % (program_path, code),
                                          "exit code %d" % code], (why, log_lines(log))


def documents_open_through_the_shell():
    """A .brxtest document opens in the program registered for it: the
    stand-in, which sees the document and the unzip folder."""
    key = "HKCR"
    with Workspace("installer") as work:
        rec = work("record.txt")
        root = package(work)
        with open(os.path.join(root, "docs", "notes.brxtest"), "wb") as f:
            f.write(b"notes\r\n")
        handler = '"%s" -record %s -exit 5 "%%1"' % (win_path(bin_path(STANDIN)), win_path(rec))
        for args in ([key + "\\.brxtest", "/ve", "/d", "BrixelTest.Document"],
                     [key + "\\BrixelTest.Document\\shell\\open\\command", "/ve", "/d", handler]):
            assert run("reg", "add", *args, "/f", timeout=30).code == 0
        try:
            exe = make_sfx(root, work("install.exe"), "--run", "docs/notes.brxtest")
            out = win_path(work("out"))
            assert run_silent(exe, "-silent", out) == 5
            command, folder = record(rec)
            assert command.endswith(' "%s\\docs\\notes.brxtest"' % out), command
            assert folder == out, folder
        finally:
            for name in (".brxtest", "BrixelTest.Document"):
                run("reg", "delete", key + "\\" + name, "/f", timeout=30)


# ---- programs that cannot start, and programs that must never start ----------

def planted(folder):
    """A setup.exe that leaves setup.exe.log beside itself when run."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy(bin_path("archiver-standin.exe"), os.path.join(folder, "setup.exe"))
    return os.path.join(folder, "setup.exe.log")


def start_failures_name_the_program_and_start_nothing_else():
    """The builder refuses these commands; a changed file (sfxpatch writes
    the command unchecked) must still run nothing but a program of the unzip
    folder. A setup.exe lies in the self-extractor's own folder and in the
    current folder of whoever starts it."""
    # (why, stored command, the name the message gives: relative to the unzip folder, or None for as stored)
    cases = [
        ("a program missing from the archive", "setup.exe /S", "setup.exe"),
        ("a program in a sub-folder that does not exist", "bin\\setup.exe", "bin\\setup.exe"),
        ("a name climbing out of the unzip folder", "..\\setup.exe", None),
        ("an absolute path", "ABSOLUTE", None),
    ]
    for why, command, named in cases:
        for silent in (False, True):
            with Workspace("installer") as work:
                beside, current = planted(work.path), planted(work("current"))
                if command == "ABSOLUTE":
                    command = win_path(work("setup.exe"))
                zip_path = write_zip(work("a.zip"), [(b"readme.txt", README_TEXT, {})])
                exe = raw_sfx(zip_path, work("install.exe"), "--flags", hex(SFX_AUTO_UNZIP | SFX_RUN_PROGRAM),
                              "--run", command)
                out = win_path(work("out"))
                name = out + "\\" + named if named else command
                if silent:
                    log = work("install.log")
                    line = " ".join(['"%s"' % win_path(exe), "-silent", out, "-log", win_path(log)])
                    seen = driver("run-windowless", line, timeout=60)
                    assert seen.code == 0 and seen.exit == EXIT_FAILED, (why, seen)
                    lines = log_lines(log)
                    assert lines[0] == out + "\\readme.txt" and lines[-1] == "exit code 2", (why, lines)
                    text = lines[1]
                    assert len(lines) == 3 and text.startswith("Could not start %s: " % name), (why, lines)
                else:
                    with start(exe, "/auto", out, cwd=work("current")) as program:
                        seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone",
                                      timeout=30)
                        assert seen.code == 0, (why, seen)
                        assert program.wait(30) == EXIT_FAILED, why
                    text = seen.texts[MESSAGE_TEXT]
                    assert text.startswith("Could not start %s:\n" % name), (why, text)
                # The system's reason follows the name.
                assert len(text) > len("Could not start %s: " % name) + 3, (why, text)
                assert not os.path.exists(beside) and not os.path.exists(current), why


# ---- the private folder ------------------------------------------------------

def cleanup_leaves_the_temporary_folder_as_it_was():
    # The same calls make and delete the folder whatever Windows says it is.
    for version in (None, "win95", "nt40"):
        with Workspace("installer") as work:
            rec = work("record.txt")
            exe = make_sfx(package(work), work("install.exe"), "--run", standin_command(rec, 6), "--cleanup")
            temp = temp_folder()
            before = tree_listing(temp)
            set_windows_version(version)
            try:
                # The folder of the command line is not used: the private folder is.
                with start(exe, "/auto", win_path(work("out"))) as program:
                    assert program.wait(60) == 6, version
            finally:
                set_windows_version(None)
            command, folder = record(rec)
            assert command.startswith('"%s\\setup.exe" -record' % folder), (version, command)
            assert os.path.dirname(unix_path(folder)) == temp and PRIVATE_NAME.match(ntpath.basename(folder)), folder
            assert tree_listing(temp) == before, (version, sorted(set(tree_listing(temp)) ^ set(before)))
            assert not os.path.exists(work("out")), version


def cleanup_dialog_offers_no_folder_to_choose():
    with Workspace("installer") as work:
        rec = work("record.txt")
        exe = make_sfx(package(work), work("install.exe"), "--run", standin_command(rec, 0), "--cleanup")
        temp = temp_folder()
        before = tree_listing(temp)
        with start(exe) as program:
            seen = driver("wait-window", main_window(exe), "dump", "click", UNZIP, timeout=30)
            assert seen.code == 0, seen
            assert program.wait(60) == 0
        assert not seen.controls[FOLDER].enabled and BROWSE not in seen.controls, seen
        assert os.path.dirname(unix_path(record(rec)[1])) == temp, record(rec)
        assert tree_listing(temp) == before


def a_cancelled_run_starts_nothing():
    with Workspace("installer") as work:
        rec = work("record.txt")
        os.makedirs(work("out", "docs"))
        with open(work("out", "docs", "readme.txt"), "wb") as f:
            f.write(b"older")
        exe = make_sfx(package(work), work("install.exe"), "--folder", win_path(work("out")),
                       "--run", standin_command(rec, 0))
        with start(exe) as program:
            # Cancel at the question whether to overwrite the file that is there.
            seen = driver("wait-window", main_window(exe), "click", UNZIP, "wait-window", BOX, "click", IDCANCEL,
                          timeout=30)
            assert seen.code == 0, seen
            assert program.wait(30) == 1
        assert record(rec) is None


def a_declined_program_is_not_started():
    """No at the question whether to replace setup.exe keeps the older one:
    this run did not write it, so it is not started."""
    with Workspace("installer") as work:
        rec = work("record.txt")
        ran = planted(work("out"))
        exe = make_sfx(package(work), work("install.exe"), "--folder", win_path(work("out")),
                       "--run", standin_command(rec, 0))
        with start(exe) as program:
            seen = driver("wait-window", main_window(exe), "click", UNZIP, "wait-window", BOX, "text", MESSAGE_TEXT,
                          "click", IDNO, "wait-gone", "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK,
                          "wait-gone", timeout=30)
            assert seen.code == 0, seen
            assert program.wait(30) == EXIT_FAILED
        program_path = win_path(work("out", "setup.exe"))
        assert seen.texts[MESSAGE_TEXT] == (
            "%s was not started: it was there before this run and was not replaced." % program_path), seen.texts
        assert record(rec) is None and not os.path.exists(ran)
        # The rest of the run was written all the same.
        assert files_under(work("out"))[0][os.path.join("docs", "readme.txt")] == README_TEXT


def cleanup_after_a_failed_run_starts_nothing_and_leaves_nothing():
    with Workspace("installer") as work:
        rec, log = work("record.txt"), work("install.log")
        with open(bin_path(STANDIN), "rb") as f:
            program = f.read()
        entries = [(b"setup.exe", program, {}), (b"bad.txt", b"checked data\r\n", {"crc": 0x12345678})]
        exe = raw_sfx(write_zip(work("a.zip"), entries), work("install.exe"),
                      "--flags", hex(SFX_RUN_PROGRAM | SFX_CLEANUP), "--run", standin_command(rec, 0))
        temp = temp_folder()
        before = tree_listing(temp)
        assert run_silent(exe, "-silent", "-log", win_path(log)) == EXIT_FAILED
        assert record(rec) is None
        lines = log_lines(log)
        assert lines[-1] == "exit code 2" and "Bad CRC" in lines[-2], lines
        assert tree_listing(temp) == before, sorted(set(tree_listing(temp)) ^ set(before))


def cleanup_leaves_a_file_in_use_and_deletes_the_rest():
    with Workspace("installer") as work:
        rec = work("record.txt")
        holder = shutil.copy(bin_path(STANDIN), work("holder.exe"))
        hold_ms = 6000
        # A process that leaves the program's job on purpose is not waited for.
        command = standin_command(rec, 0, "-hold-apart", win_path(holder), "docs\\readme.txt", str(hold_ms))
        exe = make_sfx(package(work), work("install.exe"), "--run", command, "--cleanup")
        temp = temp_folder()
        before = tree_listing(temp)
        began = time.monotonic()
        code = run_silent(exe, "-silent")
        assert code == 0, code
        assert time.monotonic() - began < hold_ms / 1000, "the self-extractor waited for the holder"
        folder = unix_path(record(rec)[1])
        left = sorted(os.path.relpath(p, folder) for p in set(tree_listing(temp)) - set(before))
        try:
            assert left == [".", "docs", os.path.join("docs", "readme.txt")], left
        finally:
            time.sleep(hold_ms / 1000)
            shutil.rmtree(folder, ignore_errors=True)


def cleanup_waits_for_the_programs_whole_job():
    """A console program brings a console host that works in the unzip
    folder; a bootstrapper hands over to a child and ends. The folder goes
    once every process of the program's job has ended."""
    hold_ms = 3000
    # (why, the program, what it is told beyond -record and -exit)
    cases = [
        ("a console program", CONSOLE_STANDIN, []),
        ("a child that goes on after the program", STANDIN, ["-hold", "HOLDER", "docs\\readme.txt", str(hold_ms)]),
    ]
    for why, program, rest in cases:
        with Workspace("installer") as work:
            rec = work("record.txt")
            holder = shutil.copy(bin_path(STANDIN), work("holder.exe"))
            rest = [win_path(holder) if r == "HOLDER" else r for r in rest]
            exe = make_sfx(package(work, program), work("install.exe"), "--run", standin_command(rec, 5, *rest),
                           "--cleanup")
            temp = temp_folder()
            before = tree_listing(temp)
            began = time.monotonic()
            with start(exe, "/auto") as started:
                assert started.wait(60) == 5, why
            if rest:
                assert time.monotonic() - began >= hold_ms / 1000, (why, "the self-extractor did not wait for the child")
            assert record(rec) is not None, why
            assert tree_listing(temp) == before, (why, sorted(set(tree_listing(temp)) ^ set(before)))


def the_private_folder_is_held_until_its_removal():
    """The program cannot move its private folder away (someone could put a
    link in its place); an ordinary unzip folder it can move."""
    # (why, --cleanup, the exit code: 98 when the folder moved)
    cases = [("the private folder", True, 0), ("a folder of the user's choice", False, 98)]
    for why, cleanup, code in cases:
        with Workspace("installer") as work:
            rec = work("record.txt")
            options = ["--cleanup"] if cleanup else ["--folder", win_path(work("out"))]
            exe = make_sfx(package(work), work("install.exe"),
                           "--run", standin_command(rec, 0, "-move-folder", win_path(work("moved"))), *options)
            temp = temp_folder()
            before = tree_listing(temp)
            with start(exe, "/auto") as started:
                assert started.wait(60) == code, why
            assert os.path.exists(work("moved")) == (not cleanup), why
            assert tree_listing(temp) == before, (why, sorted(set(tree_listing(temp)) ^ set(before)))


def cleanup_never_follows_a_folder_link():
    """Folder links that the program leaves in the private folder (Unix
    links, which Wine shows as reparse points) are never entered: what they
    point at stays. Wine cannot remove such a link, so it stays too, and the
    log names it; everything else goes. (Wine shows a link to a file as a
    plain file and deletes what it points at: links to files are left to the
    unit tests.)"""
    with Workspace("installer") as work:
        rec, go, log = work("record.txt"), work("go"), work("install.log")
        precious = work("precious")
        os.makedirs(os.path.join(precious, "inner"))
        for name in ("file.txt", os.path.join("inner", "keep.txt")):
            with open(os.path.join(precious, name), "wb") as f:
                f.write(b"keep")
        kept = files_under(precious)
        exe = make_sfx(package(work), work("install.exe"), "--run", standin_command(rec, 0, "-wait-for", win_path(go)),
                       "--cleanup")
        temp = temp_folder()
        before = tree_listing(temp)
        with start(exe, "-silent", "-log", win_path(log)) as started:
            for _ in range(300):
                if record(rec):
                    break
                time.sleep(0.1)
            folder = unix_path(record(rec)[1])
            links = [os.path.join(folder, "folder-link"), os.path.join(folder, "docs", "inner-link")]
            os.symlink(precious, links[0])
            os.symlink(os.path.join(precious, "inner"), links[1])
            open(go, "wb").close()
            assert started.wait(60) == 0
        try:
            assert files_under(precious) == kept
            left = sorted(set(tree_listing(temp)) - set(before))
            # What stays is a link or a folder on the way to one.
            assert all(p in links or any(l.startswith(p + os.sep) for l in links) for p in left), left
            if left:
                named = re.match(r"^C:\\users\\[^\\]+\\Temp\\(.*) could not be deleted and stays behind.$",
                                 log_lines(log)[-2])
                assert named and os.path.join(temp, named.group(1).replace("\\", os.sep)) in links, log_lines(log)
        finally:
            for link in links:
                if os.path.islink(link):
                    os.unlink(link)
            shutil.rmtree(folder, ignore_errors=True)


def the_elevated_folders_access_list_reads_as_meant():
    """Wine runs nothing elevated and keeps no access lists on files, so the
    folder of an --admin run cannot be looked at here. Its descriptor can:
    Windows' own reader (advapi32) finds it valid and spells it so."""
    done = run("security-probe.exe", timeout=30)
    assert done.code == 0, done
    lines = done.output.replace("\r", "").split("\n")[:2]
    dacl = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
    # The label's entry is spelled by Wine without its type; its flags and level count.
    assert lines[0].startswith("1 " + dacl + "S:") and lines[0].endswith(";OICI;CC;;;HI)"), lines
    assert lines[1] == "1 " + dacl, lines


# ---- folders that name environment variables ---------------------------------

def folder_references_are_expanded_at_start_up():
    with Workspace("installer") as work:
        os.environ["BRIXEL_INSTALL_ROOT"] = win_path(work("root"))
        try:
            exe = make_sfx(package(work), work("install.exe"), "--folder", "%BRIXEL_INSTALL_ROOT%\\Acme", "--auto")
            with start(exe) as program:
                assert program.wait(60) == 0
            assert files_under(work("root", "Acme"))[0][os.path.join("docs", "readme.txt")] == README_TEXT
            # 300 characters expanded do not fit the folder: refused as an over-long folder is.
            long_root = win_path(work("r" * 300))
            os.environ["BRIXEL_INSTALL_ROOT"] = long_root
            with start(exe) as program:
                seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone", timeout=30)
                assert seen.code == 0, seen
                assert program.wait(30) == EXIT_FAILED
            expected = "File name too long: %s\\Acme - unzip operation cancelled." % long_root
            text = seen.texts[MESSAGE_TEXT]
            assert text.startswith("File name too long: " + long_root[:200]) and text.endswith(
                " - unzip operation cancelled."), text
            assert len(text) < len(expected)
            # Past the room to expand into: named as written, never read past its end.
            os.environ["BRIXEL_INSTALL_ROOT"] = "C:\\" + "x" * 2000
            with start(exe) as program:
                seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone", timeout=30)
                assert seen.code == 0, seen
                assert program.wait(30) == EXIT_FAILED
            assert seen.texts[MESSAGE_TEXT] == (
                "File name too long: %BRIXEL_INSTALL_ROOT%\\Acme - unzip operation cancelled."), seen.texts
        finally:
            del os.environ["BRIXEL_INSTALL_ROOT"]


# ---- the README ---------------------------------------------------------------

def readme_block(marker, language):
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    return text.split("<!-- %s -->\n```%s\n" % (marker, language), 1)[1].split("```", 1)[0]


def readme_installer_example_runs_as_written():
    with Workspace("installer") as work:
        rec = work("record.txt")
        os.makedirs(work("build"))
        os.symlink(os.path.dirname(bin_path("mksfx")), work("build", "bin"))
        acme = package(work)
        os.rename(acme, work("acme"))
        subprocess.run(["bash", "-e", "-c", readme_block("installer-build-example", "sh")], cwd=work.path, check=True)
        with open(work("install.bat"), "w", newline="") as f:
            f.write(readme_block("installer-example", "bat").replace("\n", "\r\n"))
        temp = temp_folder()
        before = tree_listing(temp)
        os.environ["BRIXEL_STANDIN_RECORD"] = win_path(rec)
        try:
            done = run("cmd", "/c", "install.bat", cwd=work.path)
            assert done.code == 0 and "Acme installed." in done.output, done
            command, folder = record(rec)
            assert command == '"%s\\setup.exe" /S' % folder, command
            assert tree_listing(temp) == before
            # The program fails: the script sees its exit code and shows the log.
            os.environ["BRIXEL_STANDIN_EXIT"] = "3"
            done = run("cmd", "/c", "install.bat", cwd=work.path)
            assert done.code == 1 and "Acme setup failed" in done.output and "exit code 3" in done.output, done
            assert tree_listing(temp) == before
        finally:
            for name in ("BRIXEL_STANDIN_RECORD", "BRIXEL_STANDIN_EXIT"):
                os.environ.pop(name, None)


run_cases(runs_the_program_with_its_arguments_from_the_unzip_folder,
          batch_files_run_as_programs,
          spanned_sets_start_the_program_after_the_last_disk,
          silent_runs_start_the_silent_command,
          documents_open_through_the_shell,
          start_failures_name_the_program_and_start_nothing_else,
          cleanup_leaves_the_temporary_folder_as_it_was,
          cleanup_dialog_offers_no_folder_to_choose,
          a_cancelled_run_starts_nothing,
          a_declined_program_is_not_started,
          cleanup_after_a_failed_run_starts_nothing_and_leaves_nothing,
          cleanup_leaves_a_file_in_use_and_deletes_the_rest,
          cleanup_waits_for_the_programs_whole_job,
          the_private_folder_is_held_until_its_removal,
          cleanup_never_follows_a_folder_link,
          the_elevated_folders_access_list_reads_as_meant,
          folder_references_are_expanded_at_start_up,
          readme_installer_example_runs_as_written)
