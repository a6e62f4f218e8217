"""The builder's spanned sets, checked with Info-ZIP: renamed NAME.z01 ...
NAME.zip (the stub cut from the first volume in .EXE mode) they are an
ordinary split zip, which `zip -s 0` joins and `unzip -t` passes. Needs no
Wine."""

import os
import shutil
import subprocess
import zipfile

from extract_support import Workspace, tool, unzip_reference
from span_support import EXE, archive_offset, make_set, set_prefix, write_input
from wine_harness import BIN_DIR, ROOT, bin_path, compare_trees, run_cases

FLOPPY = 1457664


def joined(disks, volume, cut, folder):
    """The set as Info-ZIP names a split zip, joined by zip -s 0."""
    os.makedirs(folder)
    parts = []
    for number, disk in enumerate(disks, 1):
        with open(os.path.join(disk, volume), "rb") as f:
            data = f.read()
        if number == 1:
            data = data[cut:]
        last = number == len(disks)
        part = os.path.join(folder, "set.zip" if last else "set.z%02d" % number)
        with open(part, "wb") as f:
            f.write(data)
        parts.append(part)
    out = os.path.join(folder, "joined.zip")
    tool("zip", "-q", "-s", "0", parts[-1], "--out", out)
    return out


def sets_round_trip_through_info_zip():
    # Bytes per disk beyond the stub and its settings (None: disk 1 ends
    # right after the first entry), options, volume file.
    cases = [
        (None, [], EXE),
        (None, ["--volumes-zip"], "SETUP.ZIP"),
        (8131, ["--volumes-zip", "--info", "spread over disks"], "SETUP.ZIP"),
        (3132, [], EXE),
    ]
    for room, options, volume in cases:
        with Workspace("span-join") as work:
            archive, _ = write_input(work.path)
            size = None if room is None else set_prefix(work.path, archive, *options) + room
            disks = make_set(work.path, archive, *options, size=size)
            assert len(disks) >= 2, (size, options)
            exe = os.path.join(disks[0], EXE)
            for disk in disks:
                assert sum(os.path.getsize(os.path.join(disk, f)) for f in os.listdir(disk)) <= (size or 10**9)
            cut = archive_offset(exe) if volume == EXE else 0
            if volume != EXE:
                assert os.path.getsize(exe) == archive_offset(exe), "the .EXE holds the stub and settings only"
            whole = joined(disks, volume, cut, work("joined"))
            assert "No errors detected" in tool("unzip", "-t", whole), (size, options)
            with zipfile.ZipFile(whole) as z:
                assert z.testzip() is None
            assert compare_trees(unzip_reference(whole, work("mine")), unzip_reference(archive, work("theirs"))) == []


def every_method_spans():
    """A folder packed by each --method spreads like any other: joined, the
    set holds the method's entries, and Python's zipfile and 7-Zip read
    them all (Info-ZIP has no LZMA)."""
    for method, packed in (("lzma", 14), ("store", 0), ("deflate", 8)):
        with Workspace("span-method") as work:
            _, source = write_input(work.path)
            size = set_prefix(work.path, source, "--method", method) + 150
            disks = make_set(work.path, source, "--method", method, size=size)
            assert len(disks) >= 2, method
            whole = joined(disks, EXE, archive_offset(os.path.join(disks[0], EXE)), work("joined"))
            with zipfile.ZipFile(whole) as z:
                assert packed in {info.compress_type for info in z.infolist()}, method
                assert z.testzip() is None, method
            assert "Everything is Ok" in tool("7z", "t", whole), method
            unzipped = work("unzipped")
            tool("7z", "x", "-o" + unzipped, whole)
            assert compare_trees(unzipped, source) == [], method


def default_size_is_a_floppy():
    with Workspace("span-floppy") as work:
        archive, _ = write_input(work.path)
        printed = tool(bin_path("mksfx"), "--span", "-o", work("set", EXE), archive)
        assert printed == '%s: label "PKBACK# 001"\n' % work("set", "disk1"), printed
        assert os.listdir(work("set", "disk1")) == [EXE]
        assert os.path.getsize(work("set", "disk1", EXE)) <= FLOPPY


def size_too_small_is_refused():
    with Workspace("span-small") as work:
        archive, _ = write_input(work.path)
        tool(bin_path("mksfx"), "--span", "--volumes-zip", "-o", work("probe", EXE), archive)
        prefix = os.path.getsize(work("probe", "disk1", EXE))
        # The stub alone, the stub and the marker, the stub without room for the first local header.
        for size in (prefix - 1, prefix + 4, prefix + 4 + 30 + 8):
            done = subprocess.run([bin_path("mksfx"), "--span", str(size), "-o", work("set", EXE), archive],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            assert done.returncode == 1, (size, done)
            assert "disk size is too small" in done.stderr and done.stderr.count("\n") == 1, done.stderr
            assert not any(files for _, _, files in os.walk(work("set"))), size


def readme_block(marker):
    """A shell block of the README's spanned section, as written there."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    return text.split("<!-- %s -->\n```sh\n" % marker, 1)[1].split("```", 1)[0]


def readme_example_runs_as_written():
    """Each command of the README's spanned section, run from a copy of the
    repository's root: the builder, the sample folder, nothing else."""
    with Workspace("span-readme") as work:
        os.makedirs(work("build"))
        os.symlink(BIN_DIR, work("build", "bin"))
        shutil.copytree(os.path.join(ROOT, "tests", "fixtures", "sample"), work("tests", "fixtures", "sample"))
        for marker in ("spanned-set-example", "spanned-join-example"):
            done = subprocess.run(["bash", "-e", "-c", readme_block(marker)], cwd=work.path,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            assert done.returncode == 0, (marker, done.stdout)
        assert os.listdir(work("set")) == ["disk1"] and os.listdir(work("set", "disk1")) == [EXE]
        assert sorted(os.listdir(work("zipset"))) == ["disk1", "disk2"]
        assert "No errors detected" in done.stdout, done.stdout
        assert compare_trees(unzip_reference(work("whole.zip"), work("joined")),
                             unzip_reference(work("sample.zip"), work("zipped"))) == []


run_cases(sets_round_trip_through_info_zip, every_method_spans, default_size_is_a_floppy, size_too_small_is_refused,
          readme_example_runs_as_written)
