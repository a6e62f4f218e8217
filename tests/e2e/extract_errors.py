"""Every failure of a run shows its own message, exactly, and leaves on disk
what was written before it: damaged data, unsupported methods, truncated
archives, over-long names, invalid records, and targets that cannot be made."""

import os
import zlib

from extract_support import (IDOK, IDYES, MESSAGE_TEXT, TITLE, Workspace, central_record, cut_sfx, deflated,
                             end_record, files_under, local_record, make_sfx, raw_sfx, run_to_end, run_to_message,
                             write_zip)
from wine_harness import driver, run, run_cases, set_windows_version, start, win_path

READ_ERROR = "Error reading %s.  Possible cause: bad disk or file transfer error. <%d>"
NAME_TOO_LONG = ("Zip contains filenames longer than are allowed by\nWindows. Brixel Self-Extractor cannot "
                 "process this\nZip file.")
INVALID_HEADER = "Invalid ZIP header.  Possible cause: file transfer error."
FIRST = (b"first.txt", b"written before the failure\r\n", {})
BIG = bytes(range(256)) * 40  # 10240 bytes: five refills


def build(work, entries, central_names=None, folder="out", raw=False):
    archive = write_zip(work("a.zip"), entries, central_names)
    options = ["--flags", "0x200"] if raw else ["--auto"]
    maker = raw_sfx if raw else make_sfx
    return maker(archive, work("a.exe"), *options, "--folder", win_path(work(folder)))


def out_file(work, name):
    with open(work("out", name), "rb") as f:
        return f.read()


def crc_mismatch_leaves_the_complete_file():
    with Workspace("errors") as work:
        data = b"checked data\r\n" * 200
        exe = build(work, [FIRST, (b"bad.txt", data, {"crc": 0x12345678})], raw=True)
        text = run_to_message(exe)
        assert text == ("ZIP damaged: file %s\\bad.txt: Bad CRC %08x (should be 12345678).  Possible cause: "
                        "file transfer error." % (win_path(work("out")), zlib.crc32(data))), text
        assert out_file(work, "bad.txt") == data
        assert out_file(work, "first.txt") == FIRST[1]


BAD_CRC = "ZIP damaged: file %s: Bad CRC %08x (should be %08x).  Possible cause: file transfer error."
RESERVED_BLOCK = b"\x07"  # a final block of the reserved type 3: the stream fails before its first byte


def fixed_block(*codes):
    """A final fixed-code block of (code, bit length) pairs, each code sent from its top bit."""
    bits = [1, 1, 0]
    for code, length in codes:
        bits.extend((code >> i) & 1 for i in reversed(range(length)))
    bits += [0] * (-len(bits) % 8)
    return bytes(sum(bit << i for i, bit in enumerate(bits[k:k + 8])) for k in range(0, len(bits), 8))


# The literal "x", then 5 bytes from distance 2: one byte before the stream's
# start, where the window holds what the decoder made before (here the
# catalogue; after an encrypted entry, its plain text).
REACHES_BEFORE_ITS_START = fixed_block((0x30 + ord("x"), 8), (3, 7), (1, 5), (0, 7))

# (why, entry data, options): entries whose CRC compare alone would pass.
DAMAGED_ENTRIES = [
    ("a stream that fails before its first byte, CRC 0",
     b"never written\r\n", {"method": 8, "packed": RESERVED_BLOCK, "crc": 0}),
    ("a stream that ends short of the header's size, CRC of what it gave",
     b"0123456789", {"method": 8, "packed": deflated(b"012"), "crc": zlib.crc32(b"012")}),
    ("a stream that copies from before its own start, CRC 0 (its first byte is not handed on)",
     b"x" * 6, {"method": 8, "packed": REACHES_BEFORE_ITS_START, "crc": 0}),
    ("stored data longer than the header's size, CRC of the data",
     b"abcdef", {"uncompressed_size": 3}),
]


def failed_entries_are_reported_as_damaged():
    failures = []
    for why, data, options in DAMAGED_ENTRIES:
        with Workspace("errors") as work:
            after = (b"after.txt", b"never reached\r\n", {})
            exe = build(work, [FIRST, (b"bad.bin", data, options), after], raw=True)
            crc = options.get("crc", zlib.crc32(data))
            expected = BAD_CRC % (win_path(work("out")) + "\\bad.bin", crc, crc)
            try:
                text = run_to_message(exe)
            except AssertionError as e:
                text = "no message: %s" % e
            if text != expected:
                failures.append("%s: %r" % (why, text))
            elif os.path.exists(work("out", "after.txt")):
                failures.append("%s: the run went on after it" % why)
    assert not failures, "\n".join(failures)


def unsupported_method_leaves_an_empty_file():
    with Workspace("errors") as work:
        exe = build(work, [FIRST, (b"odd.bin", b"data", {"method": 12})], raw=True)
        assert run_to_message(exe) == "Unsupported compression method"
        assert out_file(work, "odd.bin") == b""
        assert out_file(work, "first.txt") == FIRST[1]


def truncated_sfx(work, cut):
    """A self-extractor of FIRST and a big deflated entry, cut at `cut` (a
    function of the offsets of the second local header, the first central
    record and the end record) with no end record to check."""
    exe = build(work, [FIRST, (b"big.bin", BIG, {"method": 8, "packed": deflated(BIG)})])
    with open(exe, "rb") as f:
        data = f.read()
    start = data.index(b"PK\x03\x04")
    second = data.index(b"PK\x03\x04", start + 4)
    central = data.index(b"PK\x01\x02", second)
    return cut_sfx(exe, cut(second, central, data.index(b"PK\x05\x06", central)))


# (name, where the cut lies, read error code)
TRUNCATIONS = [
    ("in a signature", lambda second, central, end: second + 2, 9),
    ("after the last entry's data", lambda second, central, end: central, 9),
    ("in a local header", lambda second, central, end: second + 4 + 10, 4),
    ("in an entry name", lambda second, central, end: second + 30 + 3, 1),
    ("in an entry's data", lambda second, central, end: second + 30 + 7 + 100, 2),
    ("in a central record", lambda second, central, end: central + 4 + 10, 6),
    ("in a central record's name", lambda second, central, end: central + 46 + 3, 1),
    ("in the end record", lambda second, central, end: end + 4 + 5, 7),
]


def truncated_archives_fail_with_their_read_error():
    failures = []
    for what, cut, code in TRUNCATIONS:
        with Workspace("errors") as work:
            exe = truncated_sfx(work, cut)
            text = run_to_message(exe)
            expected = READ_ERROR % (win_path(exe), code)
            if text != expected:
                failures.append("%s: %r, wanted %r" % (what, text, expected))
            elif out_file(work, "first.txt") != FIRST[1]:
                failures.append("%s: the entry before the cut is missing" % what)
    assert not failures, "\n".join(failures)


def name_of_201_bytes_in_a_local_record():
    with Workspace("errors") as work:
        exe = build(work, [FIRST, (b"n" * 201, b"x", {})], raw=True)
        assert run_to_message(exe) == NAME_TOO_LONG
        assert os.listdir(work("out")) == ["first.txt"]


def name_of_201_bytes_in_a_central_record():
    with Workspace("errors") as work:
        exe = build(work, [FIRST], central_names=[b"c" * 201], raw=True)
        assert run_to_message(exe) == NAME_TOO_LONG
        assert out_file(work, "first.txt") == FIRST[1], "the local entry was written before"


def local_entry_after_a_central_record_is_reached():
    """The walk steps over a central record and goes on: a local entry
    behind it is written like any other."""
    with Workspace("errors") as work:
        second = (b"second.txt", b"behind a central record\r\n", {})
        records = local_record(*FIRST[:2]) + central_record(*FIRST[:2], 0)
        offset = len(records)
        records += local_record(*second[:2])
        central = central_record(*second[:2], offset)
        with open(work("a.zip"), "wb") as out:
            out.write(records + central + end_record(2, len(central), len(records)))
        exe = raw_sfx(work("a.zip"), work("a.exe"), "--flags", "0x200", "--folder", win_path(work("out")))
        run_to_end(exe)
        assert sorted(os.listdir(work("out"))) == ["first.txt", "second.txt"]
        assert out_file(work, "second.txt") == second[1]


def name_of_200_bytes_is_written():
    with Workspace("errors") as work:
        name = b"n" * 196 + b".txt"
        exe = build(work, [(name, b"long name\r\n", {})], raw=True)
        run_to_end(exe)
        assert out_file(work, name.decode()) == b"long name\r\n"


def invalid_signatures():
    # A data descriptor's signature where a record must start, and four bytes of nothing known.
    for junk in (b"PK\x07\x08", b"JUNK"):
        with Workspace("errors") as work:
            archive = write_zip(work("a.zip"), [FIRST])
            with open(archive, "rb") as f:
                data = f.read()
            with open(archive, "wb") as f:
                f.write(junk + data)
            exe = raw_sfx(archive, work("a.exe"), "--flags", "0x200", "--folder", win_path(work("out")))
            assert run_to_message(exe) == INVALID_HEADER, junk
            assert not os.path.exists(work("out")), junk


def missing_drive_letter():
    with Workspace("errors") as work:
        archive = write_zip(work("a.zip"), [FIRST])
        exe = make_sfx(archive, work("a.exe"), "--auto", "--folder", "Q:\\out")
        assert run_to_message(exe) == "Drive Q is not a valid drive, unzip operation cancelled."


def folder_that_cannot_be_created():
    with Workspace("errors") as work:
        with open(work("blocker"), "wb") as f:
            f.write(b"a file where a folder should go")
        exe = build(work, [FIRST], folder=os.path.join("blocker", "sub"))
        target = win_path(work("blocker")) + "\\sub"
        assert run_to_message(exe) == 'Could not create "%s" - unzip operation cancelled.' % target


def folder_entry_with_a_leading_separator():
    # Joined below the unzip folder, the name leaves two separators in a row:
    # the folder before them, probed with its trailing separator, is not
    # found, and creating it fails, although the run has just used it.
    with Workspace("errors") as work:
        exe = build(work, [FIRST, (b"/lead/", b"", {})], raw=True)
        target = win_path(work("out")) + "\\"
        assert run_to_message(exe) == 'Could not create "%s" - unzip operation cancelled.' % target
        assert out_file(work, "first.txt") == FIRST[1]
        assert not os.path.exists(work("out", "lead"))


def file_that_cannot_be_created():
    with Workspace("errors") as work:
        os.makedirs(work("out", "first.txt"))
        archive = write_zip(work("a.zip"), [FIRST])
        exe = make_sfx(archive, work("a.exe"), "--auto", "--overwrite", "--folder", win_path(work("out")))
        assert run_to_message(exe) == "Can't create output file: %s\\first.txt" % win_path(work("out"))


def target_path_longer_than_260_characters():
    with Workspace("errors") as work:
        folder = os.path.join("f" * 60, "g" * 60)
        name = b"d" * 100 + b"/" + b"n" * 95 + b".txt"  # 200 characters: a name that is allowed
        exe = build(work, [(name, b"x", {})], folder=folder, raw=True)
        assert len(win_path(work(folder))) + 1 + len(name) > 260
        text = run_to_message(exe)
        assert text == "File name too long: %s - unzip operation cancelled." % name.decode(), text
        assert not os.path.exists(work("f" * 60)), "nothing is created for a refused entry"


def over_long_auto_folder_is_refused():
    # Cut to 260 characters it would be another folder: nothing is written at all.
    with Workspace("errors") as work:
        exe = build(work, [FIRST], folder="unused")
        folder = win_path(work("d" * 280))
        text = run_to_message(exe, "/auto", folder)
        assert text.startswith("File name too long: " + folder[:250]), text
        assert text.endswith(" - unzip operation cancelled."), text
        assert sorted(os.listdir(work())) == ["a.exe", "a.zip"], os.listdir(work())


def encrypted_entry_without_a_password():
    with Workspace("errors") as work:
        data = b"secret contents"
        # Traditional encryption: only the header check is reached, so any 12 header bytes do.
        packed = bytes(12) + data
        exe = build(work, [FIRST, (b"locked/secret.txt", data, {"flags": 1, "packed": packed})], raw=True)
        assert run_to_message(exe) == "No password specified"
        assert os.path.isdir(work("out", "locked")), "its folders come first"
        assert not os.path.exists(work("out", "locked", "secret.txt"))


# ---- an entry that replaces an existing file --------------------------------

OLD = b"the file as it was before the run\r\n"
NEW = b"the entry's own data\r\n" * 50
# (why, the damaged entry's options, its message: a function of the target and the self-extractor)
REPLACING_DAMAGE = [
    ("a bad CRC", {"crc": 0x12345678},
     lambda target, exe: BAD_CRC % (target, zlib.crc32(NEW), 0x12345678)),
    ("an unsupported method", {"method": 12}, lambda target, exe: "Unsupported compression method"),
    ("data cut short by the file's end", {"compressed_size": 1 << 20},
     lambda target, exe: READ_ERROR % (win_path(exe), 2)),
]


def overwritten_by_the_flag(exe, work):
    """Every way to overwrite: each runs exe over the existing files and
    returns the run's exit code and the failure's message."""
    with start(exe) as program:
        seen = driver("wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone")
        return program.wait(30), seen.texts.get(MESSAGE_TEXT)


def overwritten_by_yes(exe, work):
    with start(exe) as program:
        seen = driver("wait-window", "=" + TITLE, "click", IDYES, "wait-gone",
                      "wait-window", "=" + TITLE, "click", IDYES, "wait-gone",
                      "wait-window", "=" + TITLE, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone")
        return program.wait(30), seen.texts.get(MESSAGE_TEXT)


def overwritten_silently(exe, work, folder=None, before=()):
    """`before`: driver steps ahead of the run."""
    log = work("run.log")
    folder = folder or work("out")
    seen = driver(*before, "run-windowless", '"%s" -silent "%s" -log "%s"' % (win_path(exe), win_path(folder),
                                                                               win_path(log)), timeout=60)
    with open(log, "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    return seen.exit, lines[-3] if len(lines) >= 3 else None


# (how the overwrite is chosen, the header flags, the run)
OVERWRITE_CHOICES = [
    ("the overwrite flag", "0x202", overwritten_by_the_flag),
    ("Yes at the question", "0x200", overwritten_by_yes),
    ("a silent run", "0x0", overwritten_silently),
]


def damaged_entries_leave_existing_files_as_they_were():
    # The good entry's replacement goes through; the damaged one's never
    # reaches the old file, and no fresh file is left beside it.
    failures = []
    for how, flags, overwrite in OVERWRITE_CHOICES:
        for why, options, message in REPLACING_DAMAGE:
            with Workspace("replace") as work:
                os.makedirs(work("out"))
                for name in ("good.txt", "bad.txt"):
                    with open(work("out", name), "wb") as f:
                        f.write(OLD)
                archive = write_zip(work("a.zip"), [(b"good.txt", NEW, {}), (b"bad.txt", NEW, options)])
                exe = raw_sfx(archive, work("a.exe"), "--flags", flags, "--folder", win_path(work("out")))
                code, text = overwrite(exe, work)
                expected = message(win_path(work("out")) + "\\bad.txt", exe)
                files, _ = files_under(work("out"))
                if code != 2 or text != expected:
                    failures.append("%s, %s: exit code %s, %r" % (how, why, code, text))
                elif files != {"good.txt": NEW, "bad.txt": OLD}:
                    failures.append("%s, %s: %s" % (how, why, {name: data[:40] for name, data in files.items()}))
    assert not failures, "\n".join(failures)


CANNOT_CREATE = "Can't create output file: %s"


def replace_damaged(work, folder, name, prepare=None, before=()):
    """Silently unzips good.txt and `name` (its data fails the CRC, once
    read) over old files of both names in folder, after prepare(path of
    the old `name`) and the driver steps before(path); returns the exit code,
    the failure's message with %s for the target's path, and the files
    there."""
    os.makedirs(folder, exist_ok=True)
    for file_name in ("good.txt", name):
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(OLD)
    target = os.path.join(folder, name)
    if prepare:
        prepare(target)
    archive = write_zip(work("a.zip"), [(b"good.txt", NEW, {}), (name.encode(), NEW, {"crc": 0x12345678})])
    exe = raw_sfx(archive, work("a.exe"), "--flags", "0x0", "--folder", win_path(folder))
    code, text = overwritten_silently(exe, work, folder, before(win_path(target)) if before else ())
    files, _ = files_under(folder)
    return code, text and text.replace(win_path(target), "%s"), files


def make_system(path):
    assert run("attrib", "+s", win_path(path)).code == 0


def held(sharing):
    return lambda target: ("hold", target, sharing)


# (the target, its name, how it is prepared, driver steps ahead of the run, the message)
GUARDED_TARGETS = [
    ("read-only", "bad.txt", lambda path: os.chmod(path, 0o444), None, CANNOT_CREATE),
    ("hidden (a dot file to Wine)", ".bad.txt", None, None, CANNOT_CREATE),
    ("system", "bad.txt", make_system, None, CANNOT_CREATE),
    ("held open without delete sharing", "bad.txt", None, held("read-write"), CANNOT_CREATE),
    # A holder that lets it be deleted is no obstacle: the entry is read, and fails its CRC.
    ("held open with delete sharing", "bad.txt", None, held("all"), BAD_CRC % ("%s", zlib.crc32(NEW), 0x12345678)),
]


def guarded_targets_are_refused_before_decoding():
    """What _lcreat refused stays refused, and so does a target another
    program keeps from being replaced: "Can't create output file", found
    before the entry is read (its data would fail the CRC). The target
    stays as it was, and nothing is left beside it."""
    failures = []
    for what, name, prepare, before, message in GUARDED_TARGETS:
        with Workspace("guarded") as work:
            code, text, files = replace_damaged(work, work("out"), name, prepare, before)
            if (code, text) != (2, message) or files != {"good.txt": NEW, name: OLD}:
                failures.append("%s: exit code %s, %r, %s" % (what, code, text, {n: d[:20] for n, d in files.items()}))
    assert not failures, "\n".join(failures)


def deep_folder(work, length):
    """A folder whose Windows path has `length` characters."""
    folder = work("deep")
    while len(win_path(folder)) < length:
        need = length - len(win_path(folder)) - 1  # behind a separator
        piece = min(need, 100)
        if need - piece == 1:  # a last piece needs a separator and a character
            piece -= 1
        folder = os.path.join(folder, "d" * piece)
    assert len(win_path(folder)) == length
    return folder


def replacing_in_a_deep_folder_and_on_windows_95():
    """A folder longer than GetTempFileNameA takes (MAX_PATH - 14), and the
    way of Windows 95 (the old file renamed aside, the fresh one renamed in,
    the old one deleted): the good entry replaces its file, the damaged one
    leaves its own as it was, and nothing is left beside them."""
    failures = []
    for what, version, length in (("a folder of 249 characters", None, 249), ("Windows 95", "win95", None)):
        with Workspace("replace") as work:
            folder = deep_folder(work, length) if length else work("out")
            set_windows_version(version)
            try:
                code, text, files = replace_damaged(work, folder, "bad.txt")
            finally:
                set_windows_version(None)
            if (code, text) != (2, BAD_CRC % ("%s", zlib.crc32(NEW), 0x12345678)):
                failures.append("%s: exit code %s, %r" % (what, code, text))
            elif files != {"good.txt": NEW, "bad.txt": OLD}:
                failures.append("%s: %s" % (what, {n: d[:20] for n, d in files.items()}))
    assert not failures, "\n".join(failures)


run_cases(crc_mismatch_leaves_the_complete_file, failed_entries_are_reported_as_damaged,
          unsupported_method_leaves_an_empty_file,
          truncated_archives_fail_with_their_read_error, name_of_201_bytes_in_a_local_record,
          name_of_201_bytes_in_a_central_record, local_entry_after_a_central_record_is_reached,
          name_of_200_bytes_is_written, invalid_signatures,
          missing_drive_letter, folder_that_cannot_be_created, folder_entry_with_a_leading_separator,
          file_that_cannot_be_created, target_path_longer_than_260_characters, over_long_auto_folder_is_refused,
          encrypted_entry_without_a_password, damaged_entries_leave_existing_files_as_they_were,
          guarded_targets_are_refused_before_decoding, replacing_in_a_deep_folder_and_on_windows_95)
