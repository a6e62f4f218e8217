"""Names in every script under the code pages of three systems: Wine takes
its ANSI code page from LANG (1252, 1251, 932). A folder built without
options, and archives from independent tools with UTF-8 names (bit 11),
unzip to exactly those names, silently and through the dialog; an
installer's program named outside the code page starts and passes on its
code; the self-extractor may lie in, unzip to, and use as its
temporary folder a folder whose name is outside the code page; the log
names the files in UTF-8. Windows 95, whose calls take the code page,
refuses a name outside it and writes one inside it as itself."""

import os
import shutil
import subprocess
import zipfile

from extract_support import Workspace, files_under, make_sfx, raw_sfx, run_to_end
from wine_harness import bin_path, code_page_of, run, run_cases, set_windows_version, win_path

LOCALES = ["en_US.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8"]
# Latin, Cyrillic, Greek and CJK names and an emoji: no code page holds them all.
FILES = {
    "Donn\u00e9es/caf\u00e9.txt": b"latin\r\n",
    "\u0414\u043c\u0438\u0442\u0440\u0438\u0439/\u043e\u0442\u0447\u0451\u0442.txt": b"cyrillic\r\n",
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/\u03b1\u03b2\u03b3.txt": b"greek\r\n",
    "\u65e5\u672c\u8a9e/\u6f22\u5b57.txt": b"cjk\r\n",
    "\U0001F600 smile.txt": b"emoji\r\n",
}
EXPECTED = {os.path.join(*name.split("/")): data for name, data in FILES.items()}
# A folder name outside each of the three code pages: Greek and Korean.
OUTSIDE = "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \ud55c\uad6d"


def source_folder(work):
    src = work("src")
    for name, data in FILES.items():
        path = os.path.join(src, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return src


def tool_archives(work):
    """The same folder zipped by Info-ZIP, 7-Zip and python: each sets bit 11."""
    src = source_folder(work)
    utf8 = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
    archives = {"infozip": work("infozip.zip"), "7zip": work("7zip.zip"), "python": work("python.zip")}
    subprocess.run(["zip", "-qr", archives["infozip"], "."], cwd=src, env=utf8, check=True)
    subprocess.run(["7z", "a", "-tzip", archives["7zip"], "."], cwd=src, env=utf8, check=True,
                   stdout=subprocess.DEVNULL)
    with zipfile.ZipFile(archives["python"], "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in FILES.items():
            z.writestr(name, data)
    for path in archives.values():
        with zipfile.ZipFile(path) as z:
            assert all(info.flag_bits & 0x800 for info in z.infolist() if not info.filename.isascii()), path
    return archives


def silent(exe, folder, log=None):
    arguments = ["-silent", win_path(folder)] + (["-log", win_path(log)] if log else [])
    return run(exe, *arguments, timeout=60).code


def tool_archives_unzip_to_their_names():
    with Workspace("unicode") as work:
        archives = tool_archives(work)
        archives["mksfx folder"] = work("src")
        failures = []
        for maker, archive in archives.items():
            make_sfx(archive, work("%s.exe" % maker))
        for locale in LOCALES:
            with code_page_of(locale):
                for maker in archives:
                    exe = work("%s.exe" % maker)
                    for mode in ("silent", "dialog"):
                        out = work("out", locale, maker, mode)
                        if mode == "silent":
                            code = silent(exe, out)
                        else:
                            run_to_end(exe, "/auto", win_path(out))  # fails unless it ends by itself
                            code = 0
                        files, _ = files_under(out)
                        if code != 0 or files != EXPECTED:
                            failures.append("%s %s %s: exit %s, %s" % (locale, maker, mode, code, sorted(files)))
        assert not failures, "\n".join(failures)


def folders_outside_the_code_page():
    """The self-extractor in such a folder, unzipping into another, silently
    and through the dialog, and a temporary folder named outside the code page."""
    with Workspace("unicode") as work:
        home = work(OUTSIDE)
        os.makedirs(home)
        exe = make_sfx(source_folder(work), os.path.join(home, "\u041f\u0440\u0438\u043c\u0435\u0440 \u65e5\u672c.exe"))
        failures = []
        for locale in LOCALES:
            with code_page_of(locale):
                out = work("out-" + locale[:2], OUTSIDE)
                log = os.path.join(home, "\u0436\u0443\u0440\u043d\u0430\u043b.log")
                code = silent(exe, out, log)
                files, _ = files_under(out)
                if code != 0 or files != EXPECTED:
                    failures.append("%s: exit %s, %s" % (locale, code, sorted(files)))
                with open(log, encoding="utf-8") as lines:
                    logged = lines.read().splitlines()
                named = sorted(win_path(os.path.join(out, *name.split("/"))) for name in FILES)
                if sorted(logged[:-1]) != named or logged[-1:] != ["exit code 0"]:
                    failures.append("%s: the log reads %r" % (locale, logged))
                # Through the dialog the folder passes the edit control and is read back from it.
                shown = work("dialog-" + locale[:2], OUTSIDE)
                run_to_end(exe, "/auto", win_path(shown))
                if files_under(shown)[0] != EXPECTED:
                    failures.append("%s, dialog: %s" % (locale, sorted(files_under(shown)[0])))
                temp = work("temp-" + locale[:2], OUTSIDE)
                os.makedirs(temp)
                failures += unzip_to_temporary_folder(exe, temp, locale)
        assert not failures, "\n".join(failures)


def unzip_to_temporary_folder(exe, temp, locale):
    """Without a folder the files go to the temporary folder; TMP and TEMP
    come from HKCU\\Environment."""
    for name in ("TMP", "TEMP"):
        run("reg", "add", "HKCU\\Environment", "/v", name, "/d", win_path(temp), "/f", timeout=30)
    try:
        code = run(exe, "-silent", timeout=60).code
    finally:
        for name in ("TMP", "TEMP"):
            run("reg", "add", "HKCU\\Environment", "/v", name, "/t", "REG_EXPAND_SZ", "/d",
                "%USERPROFILE%\\Temp", "/f", timeout=30)
    files, _ = files_under(temp)
    if code != 0 or files != EXPECTED:
        return ["%s, temporary folder: exit %s, %s" % (locale, code, sorted(files))]
    return []


def installer_program_named_outside_the_code_page():
    program = "\ud55c\uad6d setup.exe"
    with Workspace("unicode") as work:
        os.makedirs(work("src"))
        shutil.copy(bin_path("installer-standin.exe"), work("src", program))
        exe = make_sfx(work("src"), work("installer.exe"), "--run", '"%s" -exit 7' % program)
        codes = {}
        for locale in LOCALES:
            with code_page_of(locale):
                codes[locale] = silent(exe, work("out-" + locale[:2]))
        assert codes == {locale: 7 for locale in LOCALES}, codes


def windows_95_refuses_what_its_code_page_cannot_hold():
    inside = {"caf\u00e9 na\u00efve.txt": b"inside\r\n"}
    outside = {"\u0414\u043c\u0438\u0442\u0440\u0438\u0439.txt": b"outside\r\n"}
    with Workspace("unicode") as work, code_page_of("en_US.UTF-8"):
        made = {}
        for label, files in (("inside", inside), ("outside", outside)):
            with zipfile.ZipFile(work(label + ".zip"), "w") as z:
                for name, data in files.items():
                    z.writestr(name, data)
            made[label] = raw_sfx(work(label + ".zip"), work(label + ".exe"))
        set_windows_version("win95")
        try:
            wrote = silent(made["inside"], work("in"))
            refused = silent(made["outside"], work("out"), work("out.log"))
        finally:
            set_windows_version(None)
        files, _ = files_under(work("in"))
        assert wrote == 0 and files == inside, (wrote, files)
        assert refused == 2, refused
        assert not os.path.exists(work("out")) or files_under(work("out"))[0] == {}, files_under(work("out"))
        with open(work("out.log"), encoding="utf-8") as log:
            assert log.read().startswith("Unsafe file name \u0414\u043c\u0438\u0442\u0440\u0438\u0439.txt"), "log"


run_cases(tool_archives_unzip_to_their_names, folders_outside_the_code_page,
          installer_program_named_outside_the_code_page, windows_95_refuses_what_its_code_page_cannot_hold)
