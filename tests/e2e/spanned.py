"""Spanned sets under Wine: the self-extractor runs from drive A:, and each
case swaps the disks in A: (a folder of the set with its volume label) and
answers the disk prompts as a user would."""

import os
import random
import struct
import subprocess
import zipfile

from extract_support import Workspace, files_under, tool, unzip_reference
from password_support import answer_prompt
from span_support import (EXE, IDABORT, IDCANCEL, IDIGNORE, IDNO, IDOK, IDRETRY, FIRST, LOCAL_HEADER_SIZE,
                          MARKER_SIZE, SECOND, THIRD, answer, archive_offset, box_text, insert, insert_disk_prompt,
                          label, make_set, running_exe, set_prefix, starts_with_signature, write_input,
                          wrong_disk_prompt)
from wine_harness import bin_path, compare_trees, driver, run_cases, start, unmap_drive, win_path

HEADER_CORRUPT = "Brixel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"
MAIN_WINDOW = "=Brixel Self-Extractor - " + EXE
FAILED_RUN_EXIT = 2  # the process's exit code after a run that failed
UNZIP, CLOSE, FOLDER = 1, 2, 106


def prepared(work, *options):
    archive, _ = write_input(work.path)
    return archive, make_set(work.path, archive, *options)


def next_disks(disks, first=2):
    """Answers each prompt for the next disk by inserting it."""
    for number in range(first, len(disks) + 1):
        assert box_text() == insert_disk_prompt(number)
        insert(disks[number - 1], label(number))
        answer(IDOK)


def unzip_with_dialog(out):
    done = driver("wait-window", MAIN_WINDOW, "type", FOLDER, win_path(out), "click", UNZIP, timeout=30)
    assert done.code == 0, done


def three_disk_sets_unzip_in_both_modes():
    for options in ([], ["--volumes-zip"]):
        with Workspace("span-modes") as work:
            archive, disks = prepared(work, *options)
            volume = "SETUP.ZIP" if options else EXE
            assert len(disks) == 3, disks
            # Disk 1 ends exactly after the first entry, disk 2 inside the second's data.
            assert starts_with_signature(os.path.join(disks[1], volume)), options
            assert not starts_with_signature(os.path.join(disks[2], volume)), options
            out = work("out")
            insert(disks[0], label(1))
            with start(running_exe(), "/auto", win_path(out)) as program:
                next_disks(disks)
                assert program.wait(60) == 0
            assert compare_trees(out, unzip_reference(archive, work("reference"))) == [], options


def second_run_starts_again_from_disk_1():
    with Workspace("span-again") as work:
        archive, disks = prepared(work, "--overwrite")
        out = work("out")
        insert(disks[0], label(1))
        with start(running_exe()) as program:
            for run in range(2):
                unzip_with_dialog(out)
                if run == 1:
                    # Disk 3 is still in the drive from the first run.
                    assert box_text() == insert_disk_prompt(1)
                    insert(disks[0], label(1))
                    answer(IDOK)
                next_disks(disks)
                assert box_text() == "3 file(s) unzipped successfully"
                answer(IDOK)
            assert driver("wait-window", MAIN_WINDOW, "click", CLOSE, timeout=30).code == 0
            assert program.wait(30) == 0
        assert compare_trees(out, unzip_reference(archive, work("reference"))) == []


def entry_not_written_is_stepped_over_into_the_next_disk():
    with Workspace("span-skip") as work:
        archive, disks = prepared(work)
        out = work("out")
        kept = os.path.join(out, *SECOND[0].split("/"))
        os.makedirs(os.path.dirname(kept))
        with open(kept, "wb") as f:
            f.write(b"kept")
        insert(disks[0], label(1))
        with start(running_exe()) as program:
            unzip_with_dialog(out)
            next_disks(disks[:2])
            # The second entry's data runs on to disk 3; declined, it is skipped
            # there, and the walk finds the third entry behind it.
            assert box_text().startswith("File ") and "already exists" in box_text()
            answer(IDNO)
            next_disks(disks, first=3)
            assert box_text() == "2 file(s) unzipped successfully"
            answer(IDOK)
            assert driver("wait-window", MAIN_WINDOW, "click", CLOSE, timeout=30).code == 0
            assert program.wait(30) == 0
        written = files_under(out)[0]
        assert written == {FIRST[0]: FIRST[1], SECOND[0]: b"kept", THIRD[0]: THIRD[1]}, sorted(written)


def wrong_disk_is_asked_for_again_until_the_right_one_is_in():
    with Workspace("span-wrong") as work:
        archive, disks = prepared(work)
        out = work("out")
        insert(disks[0], label(1))
        with start(running_exe(), "/auto", win_path(out)) as program:
            for wrong in (disks[2], disks[0]):
                assert box_text() == insert_disk_prompt(2)
                insert(wrong, label(disks.index(wrong) + 1))
                answer(IDOK)
            next_disks(disks)
            assert program.wait(60) == 0
        assert compare_trees(out, unzip_reference(archive, work("reference"))) == []


def unlabelled_disk_is_taken_on_ignore():
    with Workspace("span-nolabel") as work:
        archive, disks = prepared(work)
        out = work("out")
        insert(disks[0], label(1))
        with start(running_exe(), "/auto", win_path(out)) as program:
            assert box_text() == insert_disk_prompt(2)
            insert(disks[1], "")
            answer(IDOK)
            # Retry reads the label again; Ignore takes the disk as disk 2.
            for button in (IDRETRY, IDIGNORE):
                assert box_text() == wrong_disk_prompt(2)
                answer(button)
            # The unlabelled disk is still in: the next prompt is the same box.
            assert box_text() == wrong_disk_prompt(3)
            insert(disks[2], label(3))
            answer(IDRETRY)
            assert program.wait(60) == 0
        assert compare_trees(out, unzip_reference(archive, work("reference"))) == []


def abort_and_cancel_end_the_run():
    # How the user gives up at the prompt for disk 2: the disk put in, the buttons pressed.
    cases = [
        ("cancel at the wrong disk", label(1), [IDCANCEL]),
        ("abort at the unlabelled disk", "", [IDOK, IDABORT]),
    ]
    for why, disk_label, buttons in cases:
        with Workspace("span-abort") as work:
            archive, disks = prepared(work)
            out = work("out")
            insert(disks[0], label(1))
            with start(running_exe()) as program:
                unzip_with_dialog(out)
                assert box_text() == insert_disk_prompt(2), why
                insert(disks[0], disk_label)
                for button in buttons:
                    answer(button)
                # A failed run ends the dialog without the success box.
                assert program.wait(30) == FAILED_RUN_EXIT, why
            assert os.listdir(out) == [FIRST[0]], (why, os.listdir(out))


def bad_next_volume_ends_the_run_with_its_box():
    read_error = "Error reading A:\\%s.  Possible cause: bad disk or file transfer error. <8>" % EXE
    # What the disk labelled 2 holds, the box that follows.
    cases = [
        ("no volume file", None, HEADER_CORRUPT),
        ("an empty volume file: the signature is short again", b"", read_error),
    ]
    for why, volume, text in cases:
        with Workspace("span-bad") as work:
            archive, disks = prepared(work)
            bad = work("bad-disk")
            os.makedirs(bad)
            if volume is not None:
                with open(os.path.join(bad, EXE), "wb") as f:
                    f.write(volume)
            out = work("out")
            insert(disks[0], label(1))
            with start(running_exe(), "/auto", win_path(out)) as program:
                assert box_text() == insert_disk_prompt(2), why
                insert(bad, label(2))
                answer(IDOK)
                assert box_text() == text, why
                answer(IDOK)
                assert program.wait(30) == FAILED_RUN_EXIT, why
            assert not os.path.exists(os.path.join(out, THIRD[0])), why


PASSWORD = "secret"


def encrypted_input(work):
    """Info-ZIP's encrypted, stored zip of the input's files, and what
    unzip -P writes from it."""
    _, source = write_input(work.path)
    archive = work("encrypted.zip")
    names = [name for name, _ in (FIRST, SECOND, THIRD)]
    subprocess.run(["zip", "-q", "-X", "-0", "-P", PASSWORD, archive, *names], cwd=source, check=True)
    reference = work("reference")
    tool("unzip", "-q", "-P", PASSWORD, archive, "-d", reference)
    return archive, reference


def encrypted_data_runs_on_over_the_next_disk():
    with Workspace("span-encrypted") as work:
        archive, reference = encrypted_input(work)
        # Disk 1 ends halfway through the second entry, disk 2 takes the rest.
        disks = make_set(work.path, archive, size=set_prefix(work.path, archive) + len(SECOND[1]) // 2)
        assert len(disks) == 2 and not starts_with_signature(os.path.join(disks[1], EXE)), disks
        out = work("out")
        insert(disks[0], label(1))
        with start(running_exe(), "/auto", win_path(out)) as program:
            answer_prompt(PASSWORD)
            next_disks(disks)
            assert program.wait(60) == 0
        assert compare_trees(out, reference) == []


def lzma_data_runs_on_over_the_next_disk():
    """Any method spans: an LZMA stream (python zipfile, with its end marker)
    that the end of disk 1 cuts in half runs on from disk 2."""
    with Workspace("span-lzma") as work:
        _, source = write_input(work.path)
        archive = work("lzma.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_LZMA) as z:
            for name, data in (FIRST, SECOND, THIRD):
                z.writestr(name, data)
        with zipfile.ZipFile(archive) as z:
            second = z.getinfo(SECOND[0])
        with open(archive, "rb") as f:
            f.seek(second.header_offset + 26)
            name_length, extra_length = struct.unpack("<HH", f.read(4))
        data_start = second.header_offset + LOCAL_HEADER_SIZE + name_length + extra_length
        cut = set_prefix(work.path, archive) + MARKER_SIZE + data_start + second.compress_size // 2
        disks = make_set(work.path, archive, size=cut)
        assert len(disks) == 2 and not starts_with_signature(os.path.join(disks[1], EXE)), disks
        out = work("out")
        insert(disks[0], label(1))
        with start(running_exe(), "/auto", win_path(out)) as program:
            next_disks(disks)
            assert program.wait(60) == 0
        assert compare_trees(out, source) == []


def end_volume_at(disks, data, cut):
    """Ends disk 1's SETUP.ZIP (whose bytes are `data`) at `cut` and puts the
    rest on a new disk 2, whose folder it returns."""
    with open(os.path.join(disks[0], "SETUP.ZIP"), "wb") as f:
        f.write(data[:cut])
    second_disk = os.path.join(os.path.dirname(disks[0]), "disk2")
    os.makedirs(second_disk)
    with open(os.path.join(second_disk, "SETUP.ZIP"), "wb") as f:
        f.write(data[cut:])
    return second_disk


def encryption_header_cut_by_a_volume_end_is_read_error_14():
    with Workspace("span-cut-header") as work:
        archive, reference = encrypted_input(work)
        disks = make_set(work.path, archive, "--volumes-zip", size=10 ** 9)
        volume = os.path.join(disks[0], "SETUP.ZIP")
        with open(volume, "rb") as f:
            data = f.read()
        # Six of the second entry's twelve header bytes end disk 1.
        second = data.index(b"PK\x03\x04", data.index(b"PK\x03\x04") + 4)
        name_length, extra_length = struct.unpack_from("<HH", data, second + 26)
        end_volume_at(disks, data, second + 30 + name_length + extra_length + 6)
        out = work("out")
        insert(disks[0], label(1))
        with start(running_exe(), "/auto", win_path(out)) as program:
            answer_prompt(PASSWORD)
            assert box_text() == "Error reading A:\\%s.  Possible cause: bad disk or file transfer error. <14>" % EXE
            answer(IDOK)
            assert program.wait(30) == FAILED_RUN_EXIT
        # The first entry is written; the second fails before its file is made.
        assert files_under(out)[0] == {FIRST[0]: FIRST[1]}, files_under(out)


def aes_input(work):
    """7-Zip's AES-256, stored zip of the input's files, and what 7z x writes from it."""
    _, source = write_input(work.path)
    archive = work("aes.zip")
    names = [name for name, _ in (FIRST, SECOND, THIRD)]
    subprocess.run(["7z", "a", "-tzip", "-bd", "-mx=0", "-mem=AES256", "-p" + PASSWORD, archive, *names], cwd=source,
                   check=True, stdout=subprocess.DEVNULL)
    reference = work("reference")
    tool("7z", "x", "-y", "-bd", "-p" + PASSWORD, "-o" + reference, archive)
    return archive, reference


def aes_code_cut_by_a_volume_end_is_read_on_the_next_disk():
    """The authentication code behind an AES entry's data is read on, over
    the change of disk, as the data itself is."""
    with Workspace("span-aes-code") as work:
        archive, reference = aes_input(work)
        disks = make_set(work.path, archive, "--volumes-zip", size=10 ** 9)
        volume = os.path.join(disks[0], "SETUP.ZIP")
        with open(volume, "rb") as f:
            data = f.read()
        # Six of the second entry's ten code bytes end disk 1.
        second = data.index(b"PK\x03\x04", data.index(b"PK\x03\x04") + 4)
        assert struct.unpack_from("<H", data, second + 8)[0] == 99
        compressed_size, = struct.unpack_from("<I", data, second + 18)
        name_length, extra_length = struct.unpack_from("<HH", data, second + 26)
        cut = second + 30 + name_length + extra_length + compressed_size - 4
        second_disk = end_volume_at(disks, data, cut)
        out = work("out")
        insert(disks[0], label(1))
        with start(running_exe(), "/auto", win_path(out)) as program:
            answer_prompt(PASSWORD)
            next_disks(disks + [second_disk])
            assert program.wait(60) == 0
        assert compare_trees(out, reference) == []


def startup_asks_for_disk_1_before_the_dialog():
    with Workspace("span-startup") as work:
        archive, disks = prepared(work)
        # Disk 1's files, but the drive reads as disk 2.
        insert(disks[0], label(2))
        with start(running_exe()) as program:
            assert box_text() == insert_disk_prompt(1)
            assert driver("wait-window", MAIN_WINDOW, timeout=1).code == 1
            insert(disks[0], label(1))
            answer(IDOK)
            assert driver("wait-window", MAIN_WINDOW, "click", CLOSE, timeout=30).code == 0
            assert program.wait(30) == 0


def silent_run_fails_at_the_first_disk_change():
    # Nobody can change the disk: the prompt's text ends the run in the log.
    with Workspace("span-silent") as work:
        archive, disks = prepared(work)
        out, log = work("out"), work("silent.log")
        insert(disks[0], label(1))
        line = '"%s" -silent "%s" -log "%s"' % (running_exe(), win_path(out), win_path(log))
        seen = driver("run-windowless", line, timeout=60)
        assert seen.code == 0, seen
        assert seen.exit == FAILED_RUN_EXIT, seen
        with open(log, "rb") as f:
            lines = f.read().decode("cp1252").split("\r\n")
        assert lines == [win_path(out) + "\\" + FIRST[0], insert_disk_prompt(2), "exit code 2", ""], lines
        assert files_under(out) == ({FIRST[0]: FIRST[1]}, set()), files_under(out)


def declined_entry_whose_data_holds_signatures_ends_no_run_early():
    """The walk steps over a declined entry's data four bytes at a time once
    it runs on to the next disk; the builder keeps every signature in that
    data out of the walk's steps, here by giving the entry a disk of its own."""
    with Workspace("span-signatures") as work:
        second = (SECOND[0], random.Random(16).randbytes(20000) + b"PK\x01\x02x" * 4000)
        archive = work("input.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
            for name, data in (FIRST, second, THIRD):
                z.writestr(name, data)
        tool(bin_path("mksfx"), "--span", "1000000000", "-o", work("probe", EXE), archive)
        # Disk 1 would end 10,000 bytes into the second entry's data.
        size = (archive_offset(work("probe", "disk1", EXE)) + MARKER_SIZE + 2 * LOCAL_HEADER_SIZE +
                len(FIRST[0]) + len(FIRST[1]) + len(second[0]) + 10000)
        disks = make_set(work.path, archive, size=size)
        out = work("out")
        kept = os.path.join(out, *second[0].split("/"))
        os.makedirs(os.path.dirname(kept))
        with open(kept, "wb") as f:
            f.write(b"kept")
        insert(disks[0], label(1))
        with start(running_exe()) as program:
            unzip_with_dialog(out)
            while True:
                text = box_text()
                if text.startswith("Please insert disk "):
                    disk = int(text.split()[3])
                    insert(disks[disk - 1], label(disk))
                    answer(IDOK)
                elif "already exists" in text:
                    answer(IDNO)
                else:
                    break
            assert text == "2 file(s) unzipped successfully", text
            answer(IDOK)
            assert driver("wait-window", MAIN_WINDOW, "click", CLOSE, timeout=30).code == 0
            assert program.wait(30) == 0
        written = files_under(out)[0]
        assert written == {FIRST[0]: FIRST[1], second[0]: b"kept", THIRD[0]: THIRD[1]}, sorted(written)


try:
    run_cases(
        declined_entry_whose_data_holds_signatures_ends_no_run_early,
        three_disk_sets_unzip_in_both_modes,
        second_run_starts_again_from_disk_1,
        entry_not_written_is_stepped_over_into_the_next_disk,
        wrong_disk_is_asked_for_again_until_the_right_one_is_in,
        unlabelled_disk_is_taken_on_ignore,
        abort_and_cancel_end_the_run,
        bad_next_volume_ends_the_run_with_its_box,
        startup_asks_for_disk_1_before_the_dialog,
        encrypted_data_runs_on_over_the_next_disk,
        lzma_data_runs_on_over_the_next_disk,
        encryption_header_cut_by_a_volume_end_is_read_error_14,
        aes_code_cut_by_a_volume_end_is_read_on_the_next_disk,
        silent_run_fails_at_the_first_disk_change,
    )
finally:
    unmap_drive("A")
