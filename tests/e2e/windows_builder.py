#!/usr/bin/env python3
"""The builder for Windows, mksfx.exe, under Wine: from a folder with a
Unicode name and Unicode file names, from a zip, with --password and with
--span it makes what the Linux builder makes from the same input, and what
it makes unzips under Wine; bad input ends with a message on stderr, a
non-zero exit and no output file; names take the same bytes in each code
page on both systems."""

import os
import shutil
import subprocess
import tempfile
import zipfile

from extract_support import Workspace, tool, unzip_reference
from password_support import answer_prompt
from span_support import (EXE, IDOK, SECOND, answer, box_text, insert, insert_disk_prompt, label, make_set, running_exe,
                          set_prefix, write_input)
from wine_harness import ROOT, bin_path, compare_trees, prefix, run_cases, start, wine_environment, win_path

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
PASSWORD = "Geheimnis 42"
FILE_TIME = 1700000000  # 2023-11-14, the same on every run


class Built:
    def __init__(self, code, out, err):
        self.code, self.out, self.err = code, out, err


def linux_mksfx(*args):
    done = subprocess.run([bin_path("mksfx")] + [str(a) for a in args], capture_output=True)
    return Built(done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace"))


def windows_mksfx(*args, timeout=120):
    """mksfx.exe under Wine; stdout and stderr go to files, not pipes, which
    Wine's helper processes could hold open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(["wine", bin_path("mksfx.exe")] + [str(a) for a in args], env=wine_environment(),
                              stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        return Built(done.returncode, out.read().decode("utf-8", "replace").replace("\r\n", "\n"),
                     err.read().decode("utf-8", "replace").replace("\r\n", "\n"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (FILE_TIME, FILE_TIME))


def unicode_tree(root):
    """A folder of Unicode names that code page 1252 holds, with an empty
    file, an empty folder and a file larger than the writer's read chunk."""
    write(os.path.join(root, "café.txt"), "Crème brûlée\n".encode() * 50)
    write(os.path.join(root, "Ärger", "naïve.txt"), b"\x00\x01\x02 binary\n" * 10)
    write(os.path.join(root, "Ärger", "leer.txt"), b"")
    write(os.path.join(root, "big.bin"), bytes((i * 131 + i // 977) & 0xFF for i in range(300000)))
    os.makedirs(os.path.join(root, "Ordner ohne Dateien"))
    for folder, dirs, _ in os.walk(root):
        for d in dirs:
            os.utime(os.path.join(folder, d), (FILE_TIME, FILE_TIME))
    return root


def build_both(work, source, *options, name="out.exe"):
    """The self-extractor of each builder, Linux first."""
    linux, windows = work("linux", name), work("windows", name)
    os.makedirs(os.path.dirname(linux), exist_ok=True)
    os.makedirs(os.path.dirname(windows), exist_ok=True)
    built = linux_mksfx(*options, "-o", linux, source)
    assert built.code == 0, built.err
    built = windows_mksfx(*options, "-o", win_path(windows), win_path(source))
    assert built.code == 0, built.err
    return linux, windows


def silent_unzip(exe, out):
    with start(exe, "-silent", win_path(out)) as program:
        assert program.wait(60) == 0


def folder_with_unicode_names_builds_as_on_linux():
    with Workspace("winbuild-folder") as work:
        source = unicode_tree(work("Données", "日本"))
        linux, windows = build_both(work, source)
        assert read(linux) == read(windows), "the two builders differ"
        out = work("out")
        silent_unzip(windows, out)
        assert compare_trees(out, source) == []
        # Names that only a Japanese code page holds, in that code page.
        japanese = work("和文")
        write(os.path.join(japanese, "日本語", "表示.txt"), b"x")
        write(os.path.join(japanese, "ｶﾀｶﾅ.txt"), b"y")
        # 表 holds the byte 0x5C: refused alike, so a second try without it.
        failed = [linux_mksfx("--codepage", "932", "-o", work("j.exe"), japanese),
                  windows_mksfx("--codepage", "932", "-o", win_path(work("j.exe")), win_path(japanese))]
        assert [b.code != 0 for b in failed] == [True, True], [b.err for b in failed]
        assert failed[0].err == failed[1].err, [b.err for b in failed]
        os.remove(os.path.join(japanese, "日本語", "表示.txt"))
        write(os.path.join(japanese, "日本語", "説明.txt"), b"x")
        linux, windows = build_both(work, japanese, "--codepage", "932", name="j.exe")
        assert read(linux) == read(windows)


def every_method_builds_as_on_linux():
    """deflate (libdeflate), lzma (liblzma) and store give the Linux bytes,
    with the packers' own libraries built from the same sources; so does
    a password, but for its random bytes."""
    for options in (["--method", "lzma"], ["--method", "store"], ["--method", "deflate"],
                    ["--method", "lzma", "--password", PASSWORD]):
        with Workspace("winbuild-method") as work:
            source = unicode_tree(work("Données"))
            linux, windows = build_both(work, source, *options)
            if "--password" in options:
                assert archive_parts(linux) == archive_parts(windows), options
            else:
                assert read(linux) == read(windows), options
            with zipfile.ZipFile(windows) as z:
                methods = {info.compress_type for info in z.infolist() if not info.is_dir()}
            # The empty file stays stored; under AES every file is method 99.
            expected = {99} if "--password" in options else {"lzma": {0, 14}, "store": {0}, "deflate": {0, 8}}[options[1]]
            assert methods == expected, (options, methods)
            tested = tool("7z", "t", "-tzip", *(["-p" + PASSWORD] if "--password" in options else []), windows)
            assert "Everything is Ok" in tested, options


def zip_input_builds_as_on_linux():
    with Workspace("winbuild-zip") as work:
        tool("python3", os.path.join(FIXTURES, "make_archives.py"), work("fixtures"))
        archive = work("fixtures", "infozip.zip")
        linux, windows = build_both(work, archive, "--caption", "Ein Titel", "--overwrite", "--file-version", "1.2.3.4",
                                    "--property", "CompanyName=Brixel Société", "--admin")
        assert read(linux) == read(windows)
        out = work("out")
        silent_unzip(windows, out)
        assert compare_trees(out, unzip_reference(archive, work("reference"))) == []


def links_are_followed_as_on_linux():
    """A link to a file and a link to a folder are packed as what they lead
    to, with their targets' contents and times, by both builders alike:
    unzip and the stub give the tree with copies in place of the links. A
    link back to a folder that holds it is refused by both."""
    with Workspace("winbuild-links") as work:
        # ASCII names: Info-ZIP reads names without bit 11 as code page 437.
        elsewhere = work("elsewhere")
        write(os.path.join(elsewhere, "target.txt"), b"the target of a link\n" * 20)
        write(os.path.join(elsewhere, "folder", "inner.txt"), b"inside the linked folder\n")
        write(os.path.join(elsewhere, "folder", "deeper", "big.bin"), bytes(range(256)) * 600)
        for folder in ("folder/deeper", "folder"):
            os.utime(os.path.join(elsewhere, folder), (FILE_TIME - 86400, FILE_TIME - 86400))
        source = work("src")
        write(os.path.join(source, "own.txt"), b"own\n")
        os.symlink(os.path.join(elsewhere, "target.txt"), os.path.join(source, "file link.txt"))
        os.symlink(os.path.join("..", "elsewhere", "folder"), os.path.join(source, "folder link"))
        linux, windows = build_both(work, source)
        assert read(linux) == read(windows), "the two builders differ"
        expected = work("expected")
        shutil.copytree(source, expected)
        assert not os.path.islink(os.path.join(expected, "folder link"))
        differences = compare_trees(unzip_reference(linux, work("unzipped")), expected, mtimes=True)
        assert differences == [], differences
        out = work("out")
        silent_unzip(windows, out)
        differences = compare_trees(out, expected)
        assert differences == [], differences
        os.symlink(source, os.path.join(elsewhere, "folder", "back to src"))
        failed = [linux_mksfx("-o", work("loop.exe"), source),
                  windows_mksfx("-o", win_path(work("loop.exe")), win_path(source))]
        for built in failed:
            assert built.code != 0 and "a link leads back to" in built.err, built.err
        assert not os.path.exists(work("loop.exe"))


def archive_parts(path):
    """(bytes before the archive, central directory and end record) of a
    self-extractor; what lies between holds the random encryption headers."""
    data = read(path)
    with zipfile.ZipFile(path) as z:
        first = min(info.header_offset for info in z.infolist())
        central = z.start_dir
    return data[:first], data[central:]


def password_folder_builds_as_on_linux():
    """The random bytes of each entry (the salt of AES, the eleven header
    bytes of the traditional cipher) differ from run to run; everything else
    is the Linux builder's, and both unzip alike, with AES by default and
    with --zipcrypto."""
    for options, method in (([], 99), (["--zipcrypto"], 8)):
        with Workspace("winbuild-password") as work:
            source = unicode_tree(work("Données"))
            linux, windows = build_both(work, source, "--password", PASSWORD, *options)
            assert archive_parts(linux) == archive_parts(windows)
            assert len(read(linux)) == len(read(windows))
            with zipfile.ZipFile(windows) as z:
                # Files that packing would not make smaller stay stored; under AES that is method 99 too.
                assert {info.compress_type for info in z.infolist() if not info.is_dir()} - {0} == {method}, options
            for exe in (linux, windows):
                tool("7z", "x", "-y", "-bd", "-tzip", "-p" + PASSWORD,
                     "-o" + work("unzipped", os.path.basename(os.path.dirname(exe))), exe)
            assert compare_trees(work("unzipped", "linux"), work("unzipped", "windows")) == []
            out = work("out")
            with start(windows, "/auto", win_path(out)) as program:
                answer_prompt(PASSWORD)
                assert program.wait(60) == 0
            assert compare_trees(out, source) == []


def span_set_builds_as_on_linux():
    with Workspace("winbuild-span") as work:
        archive, _ = write_input(work.path)
        # Disk 1 holds the stub, the first entry and half the second, whatever the stub's size.
        span_size = set_prefix(work.path, archive) + len(SECOND[1]) // 2
        disks = make_set(work.path, archive, size=span_size)
        windows_set = work("windows", "set")
        built = windows_mksfx("--span", span_size, "-o", win_path(os.path.join(windows_set, EXE)), win_path(archive))
        assert built.code == 0, built.err
        windows_disks = [os.path.join(windows_set, "disk%d" % (i + 1)) for i in range(len(disks))]
        assert built.out.splitlines() == ['%s: label "%s"' % (win_path(d), label(i + 1))
                                          for i, d in enumerate(windows_disks)], built.out
        for linux_disk, windows_disk in zip(disks, windows_disks):
            assert sorted(os.listdir(linux_disk)) == sorted(os.listdir(windows_disk)) == [EXE]
            assert read(os.path.join(linux_disk, EXE)) == read(os.path.join(windows_disk, EXE)), linux_disk
        out = work("out")
        insert(windows_disks[0], label(1))
        with start(running_exe(), "/auto", win_path(out)) as program:
            for number in range(2, len(windows_disks) + 1):
                assert box_text() == insert_disk_prompt(number)
                insert(windows_disks[number - 1], label(number))
                answer(IDOK)
            assert program.wait(60) == 0
        assert compare_trees(out, unzip_reference(archive, work("reference"))) == []


def temporary_leftovers():
    """Files the builder left in the Windows temporary folders of the prefix."""
    users = os.path.join(prefix(), "drive_c", "users")
    return [name for _, _, names in os.walk(users) for name in names if name.startswith("mksfx-")]


def bad_input_fails_with_a_message_and_no_output():
    with Workspace("winbuild-bad") as work:
        tool("python3", os.path.join(FIXTURES, "make_hostile_archives.py"), work("hostile"))
        hostile = sorted(os.listdir(work("hostile")))[0]
        greek = work("Ελληνικά")
        write(os.path.join(greek, "αβγ.txt"), b"x")
        damaged = work("damaged.zip")
        with open(damaged, "wb") as f:
            f.write(read(os.path.join(FIXTURES, "sample", "readme.txt")))
        cases = [
            ("a missing input", [work("missing.zip")], "no such file or folder"),
            ("a file that is no zip", [damaged], "no end of central directory record"),
            ("a hostile zip", [work("hostile", hostile)], "entry"),
            # Refused after the folder is zipped into a temporary file.
            ("a name --codepage 1252 cannot hold", ["--codepage", "1252", greek], "code page 1252 cannot hold"),
            ("--password with a zip", ["--password", PASSWORD, damaged], "folder INPUT only"),
            # iconv and Windows convert these differently: both builders refuse them alike.
            ("UTF-8 as the code page", ["--codepage", "65001", greek], "65001 is not an ANSI code page"),
            ("ISO-2022-JP as the code page", ["--codepage", "50220", greek], "50220 is not an ANSI code page"),
            ("ISCII as the code page", ["--codepage", "57004", greek], "57004 is not an ANSI code page"),
        ]
        os.makedirs(work("out"))
        for why, args, message in cases:
            out = work("out", "bad.exe")
            built = windows_mksfx("-o", win_path(out), *[win_path(a) if a.startswith("/") else a for a in args])
            assert built.code != 0, why
            lines = built.err.splitlines()
            assert len(lines) == 1 and lines[0].startswith("mksfx: ") and message in lines[0], (why, built.err)
            assert built.out == "", (why, built.out)
            assert os.listdir(work("out")) == [], (why, os.listdir(work("out")))
            linux = linux_mksfx("-o", out, *args)
            assert linux.code != 0 and message in linux.err, (why, linux.err)
        assert temporary_leftovers() == []


def an_existing_output_is_replaced():
    with Workspace("winbuild-replace") as work:
        source = unicode_tree(work("src"))
        out = work("out.exe")
        with open(out, "wb") as f:
            f.write(b"an older self-extractor")
        built = windows_mksfx("-o", win_path(out), win_path(source))
        assert built.code == 0, built.err
        linux = linux_mksfx("-o", work("linux.exe"), source)
        assert linux.code == 0 and read(out) == read(work("linux.exe"))
        assert sorted(os.listdir(work.path)) == ["linux.exe", "out.exe", "src"]


# (UTF-8 name, code page, its bytes in that code page, or None when refused).
# Refused names include those a best fit would turn into another character.
NAMES = [
    ("café.txt", 1252, b"caf\xe9.txt"),
    ("€ Šoß.txt", 1252, b"\x80 \x8ao\xdf.txt"),
    ("ā.txt", 1252, None),            # best fit: a
    ("ｆull.txt", 1252, None),         # fullwidth f, best fit: f
    ("∞.txt", 1252, None),            # best fit: 8
    ("α.txt", 1252, None),
    ("Łódź.txt", 1250, b"\xa3\xf3d\x9f.txt"),
    ("ő é.txt", 1250, b"\xf5 \xe9.txt"),
    ("ñ.txt", 1250, None),            # best fit: n
    ("日本.txt", 932, b"\x93\xfa\x96\x7b.txt"),
    ("ｶﾅ.txt", 932, b"\xb6\xc5.txt"),
    ("¥.txt", 932, None),             # best fit: the backslash byte 0x5C
    ("表.txt", 932, None),            # second byte 0x5C
    ("é.txt", 932, None),
    ("中文.txt", 936, b"\xd6\xd0\xce\xc4.txt"),
    ("€.txt", 936, b"\x80.txt"),
    ("한.txt", 936, None),
    ("ё.txt", 936, b"\xa7\xd7.txt"),
]


def stored_name(path):
    with zipfile.ZipFile(path) as z:
        info = z.infolist()[0]
        # Without bit 11 zipfile reads the name as code page 437, which maps every byte.
        assert not info.flag_bits & 0x800
        return info.filename.encode("cp437")


def names_take_the_same_bytes_on_both_systems():
    with Workspace("winbuild-names") as work:
        differences = []
        for number, (name, code_page, expected) in enumerate(NAMES):
            archive = work("names%d.zip" % number)
            with zipfile.ZipFile(archive, "w") as z:
                z.writestr(name, b"x")
            results = []
            for builder, out, path in ((linux_mksfx, work("l%d.exe" % number), archive),
                                       (windows_mksfx, work("w%d.exe" % number), win_path(archive))):
                built = builder("--codepage", code_page, "-o", out if builder is linux_mksfx else win_path(out), path)
                results.append(stored_name(out) if built.code == 0 else None)
                if built.code != 0 and "cannot hold" not in built.err and "separator" not in built.err:
                    differences.append("%s in %d: %s" % (name, code_page, built.err))
            if results != [expected, expected]:
                differences.append("%s in %d: Linux %r, Windows %r, expected %r" % (name, code_page, results[0],
                                                                                    results[1], expected))
        assert differences == [], "\n".join(differences)


def readme_commands():
    """The cmd lines of the README's "On Windows" section."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = text.split("## On Windows", 1)[1].split("```bat\n", 1)[1].split("```", 1)[0]
    return block.splitlines()


def cmd_words(line):
    """A cmd line in words, split at spaces outside double quotes; Wine quotes
    each word again on the command line it gives cmd."""
    words, word, quoted = [], "", False
    for c in line + " ":
        if c == '"':
            quoted = not quoted
        elif c == " " and not quoted:
            if word:
                words.append(word)
            word = ""
        else:
            word += c
    return words


def readme_examples_run_in_cmd():
    """Each line through cmd, from a folder holding mksfx.exe and sfxstub.exe
    only (and the inputs), with the folders the lines name on drive C:."""
    drive_c = os.path.join(prefix(), "drive_c")
    roots = [os.path.join(drive_c, "Données"), os.path.join(drive_c, "日本")]
    sample = os.path.join(FIXTURES, "sample")
    try:
        with Workspace("winbuild-readme") as work:
            shutil.copytree(sample, os.path.join(roots[0], "sample"))
            shutil.copytree(sample, os.path.join(roots[1], "docs"))
            shutil.copytree(sample, work("docs"))
            with zipfile.ZipFile(work("docs.zip"), "w") as z:
                z.write(os.path.join(sample, "readme.txt"), "readme.txt")
            for name in ("mksfx.exe", "sfxstub.exe"):
                shutil.copy(bin_path(name), work(name))
            setting = []
            outputs = []
            for line in readme_commands():
                if line.startswith("set "):
                    setting = cmd_words(line)
                    setting[-1] += "&&"
                    continue
                words = cmd_words(line)
                outputs.append(words[words.index("-o") + 1].replace("\\", os.sep))
                with tempfile.TemporaryFile() as log:
                    done = subprocess.run(["wine", "cmd", "/c"] + setting + words, env=wine_environment(),
                                          cwd=work.path, stdin=subprocess.DEVNULL, stdout=log, stderr=log, timeout=120)
                    log.seek(0)
                    assert done.returncode == 0, (line, log.read().decode("utf-8", "replace"))
                setting = []
            made = []
            for output in outputs:
                folder, name = os.path.split(work(output))
                made += [output] if os.path.exists(work(output)) else [os.path.join(folder, "disk1", name)]
            assert all(os.path.exists(work(m)) for m in made), made
            # The line after `set SOURCE_DATE_EPOCH=1700000000` gives every entry that time, in UTC.
            with zipfile.ZipFile(work(outputs[-1])) as z:
                assert {info.date_time for info in z.infolist()} == {(2023, 11, 14, 22, 13, 20)}
    finally:
        for root in roots:
            shutil.rmtree(root, ignore_errors=True)


# What every Windows since XP has in its system folder: mksfx.exe brings the
# C++ runtime and zlib inside itself.
SYSTEM_DLLS = {"KERNEL32.dll", "ADVAPI32.dll", "SHELL32.dll", "msvcrt.dll"}


def imports_only_system_dlls():
    dump = tool("i686-w64-mingw32-objdump", "-p", bin_path("mksfx.exe"))
    imported = {line.split(":", 1)[1].strip() for line in dump.splitlines() if "DLL Name:" in line}
    assert imported and imported <= SYSTEM_DLLS, imported
    print("mksfx.exe: %d bytes, imports %s" % (os.path.getsize(bin_path("mksfx.exe")), ", ".join(sorted(imported))))


if __name__ == "__main__":
    run_cases(imports_only_system_dlls, folder_with_unicode_names_builds_as_on_linux, every_method_builds_as_on_linux,
              zip_input_builds_as_on_linux, links_are_followed_as_on_linux,
              password_folder_builds_as_on_linux, span_set_builds_as_on_linux,
              bad_input_fails_with_a_message_and_no_output, an_existing_output_is_replaced,
              names_take_the_same_bytes_on_both_systems, readme_examples_run_in_cmd)
