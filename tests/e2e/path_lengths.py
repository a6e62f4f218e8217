"""A path holds 260 characters as the system counts them (UTF-16 units on
the NT family, bytes of the code page on Windows 95), however many bytes its
UTF-8 form takes inside the program. A zip from another tool without bit 11,
its names in code page 1251, and a zip with UTF-8 CJK names (bit 11) unzip
to targets of 150 to 260 characters, far beyond 260 bytes of UTF-8, silently
and through the dialog; a target
of 261 characters is refused with the message of an over-long path, and
nothing is made for it."""

import itertools
import os
import shutil
import subprocess
import zipfile

from extract_support import Workspace, files_under, raw_sfx, run_to_end, run_to_message
from wine_harness import code_page_of, run, run_cases, set_windows_version, win_path

DATA = b"long path\r\n"
TOO_LONG = "File name too long: %s - unzip operation cancelled."
# A folder component of at most this many characters stays within the
# 255 bytes Linux allows a name, in every script here.
COMPONENT = 60

# (what, locale, Windows versions, entry name, the encoding it is stored in,
# the letter that pads the folder, target lengths written, target length refused)
CASES = [
    ("code page 1251 without bit 11", "ru_RU.UTF-8", (None, "win95"),
     "Документы бухгалтерии/Годовой отчёт о движении денежных средств.txt", "cp1251", "ж",
     (200, 260), 261),
    ("UTF-8 CJK with bit 11", "en_US.UTF-8", (None,),
     "年度報告書/" + "資金の流れに関する詳細な報告" * 3 + ".txt", "utf-8", "字",
     (150, 260), 261),
]


def unzip_folder(work, name, letter, total):
    """A folder below the workspace whose target for name is total characters long."""
    fill = total - len(win_path(work())) - 1 - 1 - len(name)
    assert fill > 0, fill
    parts = []
    while fill > 0:
        take = fill if fill <= COMPONENT else min(COMPONENT, fill - 2)  # the rest needs a separator and a letter
        parts.append(letter * take)
        fill -= take + 1
    folder = work(*parts)
    assert len(win_path(folder) + "\\" + name) == total
    return folder


def archive_of(work, name, encoding):
    """Info-ZIP in the C locale stores a name's bytes as they are, without
    bit 11 (here code page 1251); Python's zipfile stores UTF-8 with bit 11."""
    stored = name.encode(encoding)
    archive = work("a.zip")
    if encoding == "utf-8":
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr(name, DATA)
    else:
        path = os.path.join(work("src").encode(), stored)
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as f:
            f.write(DATA)
        subprocess.run(["zip", "-qr", archive, "."], cwd=work("src"), check=True,
                       env=dict(os.environ, LANG="C", LC_ALL="C"))
    with zipfile.ZipFile(archive) as z:
        entry = z.infolist()[-1]
        raw = entry.filename.encode("utf-8" if entry.flag_bits & 0x800 else "cp437")
        assert raw == stored and bool(entry.flag_bits & 0x800) == (encoding == "utf-8"), (raw, entry.flag_bits)
    return archive


def targets_counted_as_the_system_counts():
    failures = []
    for what, locale, versions, name, encoding, letter, written, refused in CASES:
        assert len(name.encode(encoding)) <= 200 and len(name.encode("utf-8")) > 100, what
        for version in versions:
            label = "%s, %s" % (what, version or "NT")
            with Workspace("paths") as work, code_page_of(locale):
                exe = raw_sfx(archive_of(work, name, encoding), work("a.exe"))
                set_windows_version(version)
                try:
                    for total, mode in itertools.product(written, ("silent", "dialog")):
                        folder = unzip_folder(work, name, letter, total)
                        assert len(win_path(folder).encode("utf-8")) + len(name.encode("utf-8")) > 261
                        if mode == "silent":
                            code = run(exe, "-silent", win_path(folder), timeout=60).code
                        else:  # the folder passes the dialog's field, limited to 260 characters
                            run_to_end(exe, "/auto", win_path(folder))  # fails unless it ends by itself
                            code = 0
                        files, _ = files_under(folder)
                        if code != 0 or files != {os.path.join(*name.split("/")): DATA}:
                            failures.append("%s, %d characters, %s: exit %s, %s"
                                            % (label, total, mode, code, sorted(files)))
                        shutil.rmtree(work(os.path.relpath(folder, work()).split(os.sep)[0]))
                    folder = unzip_folder(work, name, letter, refused)
                    text = run_to_message(exe, "/auto", win_path(folder))
                    if text != TOO_LONG % name:
                        failures.append("%s, %d characters: %r" % (label, refused, text))
                    if os.path.exists(folder) and files_under(folder)[0]:
                        failures.append("%s, %d characters: %s" % (label, refused, files_under(folder)[0]))
                finally:
                    set_windows_version(None)
    assert not failures, "\n".join(failures)


run_cases(targets_counted_as_the_system_counts)
