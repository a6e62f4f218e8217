"""Silent mode: no window at all (the driver starts the self-extractor and
fails as soon as any window of it shows), the outcome in the exit code, and
with -log a log of one line per written file, each failure's message and the
exit code."""

import os
import shutil
import struct
import zlib

from extract_support import EXIT_DONE, EXIT_FAILED, Workspace, files_under, make_sfx, raw_sfx, tool, write_zip
from sfx_layout import HEADER_FIELDS, MAGIC
from wine_harness import bin_path, compare_trees, driver, prefix, run, run_cases, win_path

SAMPLE = [
    (b"a.txt", b"first file\r\n", {}),
    (b"sub/b.txt", b"second file\r\n" * 300, {}),
]
EXPECTED = {"a.txt": b"first file\r\n", os.path.join("sub", "b.txt"): b"second file\r\n" * 300}
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASK_PASSWORD = "0x100"  # the header flag of an archive that needs a password
HEADER_CORRUPT = "Brixel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"


def quoted(path):
    return '"%s"' % path


def run_silent(exe, *arguments):
    """Runs the self-extractor with the arguments under the driver's watch;
    its exit code."""
    line = " ".join([quoted(win_path(exe))] + list(arguments))
    seen = driver("run-windowless", line, timeout=60)
    assert seen.code == 0, seen
    return seen.exit


def log_lines(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\r\n"), data
    return data.decode("cp1252").split("\r\n")[:-1]


def written_lines(work, *names):
    return [win_path(work("out")) + "\\" + name for name in names]


# ---- the cases: each makes its self-extractor and says what must come of it -------------

def good_archive(work):
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
    return exe, [quoted(win_path(work("out")))], EXIT_DONE, EXPECTED, \
        written_lines(work, "a.txt", "sub\\b.txt") + ["exit code 0"]


def folder_holding_info(work):
    # "-info" anywhere would show the information box; silent, it is only a name.
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"), "--info", "About")
    folder = win_path(work("out")) + "\\my-information"
    return exe, [quoted(folder)], EXIT_DONE, {os.path.join("my-information", k): v for k, v in EXPECTED.items()}, \
        [folder + "\\a.txt", folder + "\\sub\\b.txt", "exit code 0"]


def built_in_folder(work):
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"), "--folder", win_path(work("out")))
    return exe, [], EXIT_DONE, EXPECTED, written_lines(work, "a.txt", "sub\\b.txt") + ["exit code 0"]


def existing_files(work):
    os.makedirs(work("out", "sub"))
    with open(work("out", "sub", "b.txt"), "wb") as f:
        f.write(b"old contents")
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
    return exe, [quoted(win_path(work("out")))], EXIT_DONE, EXPECTED, \
        written_lines(work, "a.txt", "sub\\b.txt") + ["exit code 0"]


def damaged_archive(work):
    data = b"checked data\r\n" * 20
    entries = [SAMPLE[0], (b"bad.txt", data, {"crc": 0x12345678})]
    exe = raw_sfx(write_zip(work("a.zip"), entries), work("a.exe"), "--flags", "0")
    message = ("ZIP damaged: file %s\\bad.txt: Bad CRC %08x (should be 12345678).  Possible cause: file transfer "
               "error." % (win_path(work("out")), zlib.crc32(data)))
    return exe, [quoted(win_path(work("out")))], EXIT_FAILED, {"a.txt": SAMPLE[0][1], "bad.txt": data}, \
        written_lines(work, "a.txt") + [message, "exit code 2"]


def damaged_header(work):
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
    with open(exe, "rb") as f:
        data = f.read()
    offset, form = HEADER_FIELDS["settingsOffset"]
    # A byte of the settings block lies inside the checked range.
    tool(bin_path("sfxpatch"), exe, "--flip-byte", struct.unpack_from(form, data, data.index(MAGIC) + offset)[0])
    return exe, [quoted(win_path(work("out")))], EXIT_FAILED, {}, [HEADER_CORRUPT, "exit code 2"]


def startup_question(work, *buttons):
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"), "--message", "Unzip the files?", *buttons)
    return exe, [quoted(win_path(work("out")))], EXIT_DONE, EXPECTED, \
        written_lines(work, "a.txt", "sub\\b.txt") + ["exit code 0"]


def encrypted_archive(work, flags):
    # Only the header check is reached, so any 12 header bytes do.
    entries = [SAMPLE[0], (b"secret.txt", b"secret", {"flags": 1, "packed": bytes(12) + b"secret"})]
    exe = raw_sfx(write_zip(work("a.zip"), entries), work("a.exe"), "--flags", flags)
    if flags == ASK_PASSWORD:
        return exe, [quoted(win_path(work("out")))], EXIT_FAILED, {}, ["No password specified", "exit code 2"]
    return exe, [quoted(win_path(work("out")))], EXIT_FAILED, {"a.txt": SAMPLE[0][1]}, \
        written_lines(work, "a.txt") + ["No password specified", "exit code 2"]


def unwritable_folder(work):
    with open(work("blocker"), "wb") as f:
        f.write(b"a file where a folder should go")
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
    folder = win_path(work("blocker")) + "\\out"
    return exe, [quoted(folder)], EXIT_FAILED, {}, \
        ['Could not create "%s" - unzip operation cancelled.' % folder, "exit code 2"]


def over_long_folder(work):
    exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
    folder = win_path(work("out")) + "\\" + "d" * 260
    return exe, [folder], EXIT_FAILED, {}, \
        ["File name too long: %s - unzip operation cancelled." % folder[:260], "exit code 2"]


# (why, case): every case runs with "-log" beside the unzip folder.
SILENT_RUNS = [
    ("a good archive into the folder given", good_archive),
    ("a good archive into the built-in folder", built_in_folder),
    ("a folder holding -info is only a folder", folder_holding_info),
    ("existing files are overwritten", existing_files),
    ("a damaged entry: the files before it, its message", damaged_archive),
    ("a damaged header: its message, nothing unzipped", damaged_header),
    ("a start-up question counts as Yes", lambda work: startup_question(work, "--question")),
    ("an OK/Cancel question counts as OK", lambda work: startup_question(work, "--question", "--ok-cancel")),
    ("an encrypted entry: nobody can type the password", lambda work: encrypted_archive(work, "0")),
    ("an archive that asks for a password fails before anything is written",
     lambda work: encrypted_archive(work, ASK_PASSWORD)),
    ("a folder that cannot be created", unwritable_folder),
    ("a folder too long for the buffer", over_long_folder),
]


def silent_runs():
    failures = []
    for why, case in SILENT_RUNS:
        with Workspace("silent") as work:
            exe, folder, code, files, lines = case(work)
            log = work("install.log")
            try:
                ended = run_silent(exe, "-silent", *folder, "-log", quoted(win_path(log)))
            except AssertionError as e:
                failures.append("%s: %s" % (why, e))
                continue
            got = files_under(work("out"))[0] if os.path.isdir(work("out")) else {}
            if ended != code:
                failures.append("%s: exit code %s, wanted %s" % (why, ended, code))
            if got != files:
                failures.append("%s: files %s" % (why, sorted(got)))
            if log_lines(log) != lines:
                failures.append("%s: log %r, wanted %r" % (why, log_lines(log), lines))
    assert not failures, "\n".join(failures)


def no_log_writes_nothing_but_the_files():
    with Workspace("silent") as work:
        exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
        assert run_silent(exe, "/SILENT", quoted(win_path(work("out")))) == EXIT_DONE
        assert files_under(work("out"))[0] == EXPECTED
        assert sorted(os.listdir(work())) == ["a.exe", "a.zip", "out"]


def log_that_cannot_be_created():
    # Checked before anything is unzipped.
    with Workspace("silent") as work:
        exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
        log = win_path(work("missing", "install.log"))
        assert run_silent(exe, "-silent", quoted(win_path(work("out"))), "-log", quoted(log)) == EXIT_FAILED
        assert sorted(os.listdir(work())) == ["a.exe", "a.zip"]


def error_mode_is_set_before_the_log_is_opened():
    """A log on an empty removable drive must fail quietly: Windows raises its
    own "no disk" box unless the error mode says otherwise. Wine shows no such
    box, so the order of the two calls is watched through the debugger."""
    with Workspace("silent") as work:
        exe = make_sfx(write_zip(work("a.zip"), SAMPLE), work("a.exe"))
        line = " ".join([quoted(win_path(exe)), "-silent", quoted(win_path(work("out"))), "-log",
                         quoted(win_path(work("install.log")))])
        # Wine reports the NT family: the log is the first file made through CreateFileW.
        done = run(bin_path("call-order-probe.exe"), line, "SetErrorMode", "CreateFileW", timeout=60)
        assert done.code == 0, done
        assert done.output.splitlines()[:3] == ["call SetErrorMode", "call CreateFileW", "exit 0"], done.output
        assert files_under(work("out"))[0] == EXPECTED


def readme_example():
    """The batch file of the README, as written there."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    block = text.split("<!-- silent-install-example -->\n```bat\n", 1)[1].split("```", 1)[0]
    return block.replace("\n", "\r\n")


def readme_example_runs_as_written():
    # It installs into C:\Sample and logs to C:\sample-install.log of the prefix.
    drive_c = os.path.join(prefix(), "drive_c")
    installed, log = os.path.join(drive_c, "Sample"), os.path.join(drive_c, "sample-install.log")
    with Workspace("silent") as work:
        make_sfx(os.path.join(ROOT, "tests", "fixtures", "sample"), work("sample.exe"))
        with open(work("install.bat"), "w", newline="") as f:
            f.write(readme_example())
        try:
            done = run("cmd", "/c", "install.bat", cwd=work.path)
            assert done.code == 0 and "Installed." in done.output, done
            assert compare_trees(os.path.join(ROOT, "tests", "fixtures", "sample"), installed) == []
            # A file where the folder should go: the script sees the failure and shows the log.
            shutil.rmtree(installed)
            with open(installed, "w") as f:
                f.write("in the way")
            done = run("cmd", "/c", "install.bat", cwd=work.path)
            assert done.code == 1 and "Install failed:" in done.output and "exit code 2" in done.output, done
        finally:
            if os.path.isdir(installed):
                shutil.rmtree(installed)
            for path in (installed, log):
                if os.path.isfile(path):
                    os.remove(path)


run_cases(silent_runs, no_log_writes_nothing_but_the_files, log_that_cannot_be_created,
          error_mode_is_set_before_the_log_is_opened, readme_example_runs_as_written)
