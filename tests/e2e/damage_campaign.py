#!/usr/bin/env python3
"""A campaign of damaged self-extractors, run under Wine.

Usage: damage-campaign N [--seed S] [--case K] [--work DIR]

Makes N self-extractors by damaging good ones, each case deterministic from
the seed (printed first; a random one when none is given) and its number:
byte flips and random values in local and central header fields, in the
deflate and LZMA data, in the settings block, in the StubHeader and in the
translated catalogues of a German self-extractor (with stubCrc recomputed, so
that the run gets past the checksum), truncations at random points, entries
grafted from another archive, and the 64-bit sizes of ZIP64 local fields;
some cases take two damages. The good ones are made by the builder from
archives of Info-ZIP zip and python zipfile (stored and deflated, one of them
with UTF-8 names, bit 11, and one of them in German too), of LZMA zips of
python zipfile (with the end marker) and 7-Zip (without it), and from a
folder: with AES entries (--password, answered by the driver) and --run, and
as an installer that runs its program and cleans up (--run --cleanup, whose
private folder must be gone afterwards, as writes outside show); and one is
a python zip whose every local header holds its sizes in a ZIP64 field, put
behind the stub as it is (the builder would write plain headers). The
builder's salts follow from BRIXEL_TEST_SEED, so every case is the same on
every run.

Each runs as `OUT.exe /auto FOLDER` into a fresh folder that already holds
some of the archive's files with other contents (the good self-extractors
overwrite without asking), while the test driver answers every box (Cancel,
else No, else OK). Each must end within the time limit with exit code 0, 1
or 2 and without a Wine exception; write nothing outside its folder; end
with code 2 whenever an error box (an icon and only OK) was shown; and, when
it ends with 0, have written no file that differs from what unzip writes of
the good archive under the same name; leave no fresh file (bx and six hex
digits) behind; and, for the good one with AES entries, leave no file of its
names that is neither as it was before nor as the good archive has it, since an AES
entry is kept only once its code holds. Files that were there before and that
a failed run left neither as they were nor as the good archive has them
(changed or removed by a failed entry) are counted, and fail the campaign:
an entry that fails must leave the file it would have replaced as it was.

--case K runs only case K and keeps its files in WORK_DIR/case. The
campaign has its own Wine prefix and display in WORK_DIR/wine, whose windows
are left unmanaged: no window manager runs, and Wine would otherwise wait
for one whenever a window closes."""
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

SOURCE_DIR = "@CMAKE_SOURCE_DIR@"
BIN_DIR = "@BIN_DIR@"
DEFAULT_WORK_DIR = "@CMAKE_BINARY_DIR@/damage-campaign"
E2E_DIR = os.path.join(SOURCE_DIR, "tests", "e2e")

TIME_LIMIT = 30          # seconds for one case; good runs take well under one
WATCH_SECONDS = 3600     # the longest answer-boxes step; renewed when it ends
EXIT_CODES = (0, 1, 2)
WINE_TROUBLE = ("Unhandled exception", "Unhandled page fault", "Backtrace:", "winedbg", "wine: Call from")


def say(text):
    print(text, flush=True)


# ---- the good self-extractors -------------------------------------------

FIXED_TIME = 1577934246  # 2020-01-02 03:04:06 UTC: the same archives on every machine


def make_tree(folder, names, seed):
    """Deterministic files with fixed times: text that deflates into dynamic
    blocks, binary noise, and empty files."""
    rng = random.Random(seed)
    words = [b"damage", b"archive", b"entry", b"the", b"of", b"folder", b"\r\n", b"window", b"record"]
    for i, name in enumerate(names):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if i % 3 == 0:
            data = b" ".join(rng.choice(words) for _ in range(rng.randrange(500, 6000)))
        elif i % 3 == 1:
            data = rng.randbytes(rng.randrange(100, 9000))
        else:
            data = b""
        with open(path, "wb") as f:
            f.write(data)
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            os.utime(os.path.join(root, name), (FIXED_TIME, FIXED_TIME))


GOOD_NAMES = ["readme.txt", "data/noise.bin", "data/empty.txt", "data/deep/notes.txt", "data/deep/more.bin",
              "last.txt"]
DONOR_NAMES = ["graft/one.txt", "graft/two.bin", "graft/three.txt"]
# Names in UTF-8 with bit 11, in four scripts and an emoji: damage to the flag
# or the name bytes leaves the stub a name to decode strictly or to read in
# the code page.
UTF8_NAMES = ["Donn\u00e9es/caf\u00e9.txt", "\u0414\u043c\u0438\u0442\u0440\u0438\u0439/\u043e\u0442\u0447\u0451\u0442.bin",
              "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1.txt", "\u65e5\u672c\u8a9e/\u6f22\u5b57.txt", "\U0001F600.bin"]
# The password the driver types into every prompt, and the salts' seed.
PASSWORD = "answer"
SALT_SEED = "damage-campaign"
PROGRAM = "setup.exe"  # the installer stand-in, in the folder-built good ones


class Good:
    """A good self-extractor: its bytes, where its records lie, and what
    unzip writes from its archive ({relative path: bytes})."""

    def __init__(self, name, exe, reference, authenticated=False):
        self.name = name
        self.authenticated = authenticated  # its entries are AES: kept only once their code holds
        with open(exe, "rb") as f:
            self.data = f.read()
        self.reference = reference
        self.header_at, self.header = read_header(self.data)
        self.locals, self.centrals = record_positions(self.data, self.header["archiveOffset"])
        self.languages = language_resource(self.data)
        self.zip64_fields = [field for field in (zip64_field(self.data, at) for at, _, _ in self.locals) if field]


ZIP64_MARK = 0xFFFFFFFF


def zip64_field(data, at):
    """Where the values of the local record's ZIP64 field lie, and how many
    there are; None without one."""
    name_length, extra_length = struct.unpack_from("<HH", data, at + 26)
    extra = at + 30 + name_length
    end = extra + extra_length
    while extra + 4 <= end:
        field_id, size = struct.unpack_from("<HH", data, extra)
        if field_id == 1:
            return extra + 4, size // 8
        extra += 4 + size
    return None


def record_positions(data, start):
    """(offset, header end, data end) of each local record, walking from
    start, and the offset of each central record."""
    locals_, centrals = [], []
    at = start
    while data[at:at + 4] == b"PK\x03\x04":
        csize, usize, name_length, extra_length = struct.unpack_from("<IIHH", data, at + 18)
        if csize == ZIP64_MARK:
            values, _ = zip64_field(data, at)
            csize = struct.unpack_from("<Q", data, values + (8 if usize == ZIP64_MARK else 0))[0]
        body = at + 30 + name_length + extra_length
        locals_.append((at, body, body + csize))
        at = body + csize
    while data[at:at + 4] == b"PK\x01\x02":
        centrals.append(at)
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + name_length + extra_length + comment_length
    return locals_, centrals


def make_goods(base):
    tree, donor_tree = os.path.join(base, "tree"), os.path.join(base, "donor-tree")
    utf8_tree = os.path.join(base, "utf8-tree")
    make_tree(tree, GOOD_NAMES, 1)
    make_tree(donor_tree, DONOR_NAMES, 2)
    make_tree(utf8_tree, UTF8_NAMES, 3)
    zips = {
        "infozip": os.path.join(base, "infozip.zip"),
        "python": os.path.join(base, "python.zip"),
        "python-lzma": os.path.join(base, "python-lzma.zip"),
        "7zip-lzma": os.path.join(base, "7zip-lzma.zip"),
        "utf8": os.path.join(base, "utf8.zip"),
    }
    folders = sorted({os.path.dirname(name) + "/" for name in GOOD_NAMES if "/" in name})
    listed = "\n".join(sorted(folders + GOOD_NAMES)).encode() + b"\n"
    subprocess.run(["zip", "-q", "-X", "-9", "-@", zips["infozip"]], cwd=tree, input=listed, check=True,
                   env=dict(os.environ, TZ="UTC"))
    with zipfile.ZipFile(zips["python"], "w") as z:
        for i, name in enumerate(GOOD_NAMES):
            z.write(os.path.join(tree, name), name, zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED)
    zip64 = os.path.join(base, "python-zip64.zip")
    with zipfile.ZipFile(zip64, "w") as z:
        for i, name in enumerate(GOOD_NAMES):
            info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED
            with open(os.path.join(tree, name), "rb") as f, z.open(info, "w", force_zip64=True) as entry:
                entry.write(f.read())
    with zipfile.ZipFile(zips["python-lzma"], "w", zipfile.ZIP_LZMA) as z:
        for name in GOOD_NAMES:
            z.write(os.path.join(tree, name), name)
    subprocess.run(["7z", "a", "-tzip", "-bd", "-mm=LZMA", "-meos=off", zips["7zip-lzma"], "."], cwd=tree,
                   check=True, stdout=subprocess.DEVNULL)
    with zipfile.ZipFile(zips["utf8"], "w", zipfile.ZIP_DEFLATED) as z:
        for name in UTF8_NAMES:
            z.write(os.path.join(utf8_tree, name), name)
    goods = []
    builds = [(name, archive, []) for name, archive in zips.items()]
    builds.append(("python-de", zips["python"], ["--language", "de"]))
    builds.append(("python-zip64", zip64, None))
    for name, archive, options in builds:
        # Existing files are replaced without a question that the driver would cancel.
        exe = os.path.join(base, name + ".exe")
        if options is None:
            raw_sfx(archive, exe, "--flags", "0x802")
        else:
            make_sfx(archive, exe, "--overwrite", *options)
        reference_dir = os.path.join(base, "ref-" + name)
        if "lzma" in name:
            # Info-ZIP unzip reads no LZMA: the tree the LZMA zips hold all of is their reference.
            reference_dir = tree
        elif name == "utf8":
            # Info-ZIP unzip names files by the locale; python keeps the UTF-8 names.
            with zipfile.ZipFile(archive) as z:
                z.extractall(reference_dir)
        else:
            unzip_reference(archive, reference_dir)
        reference, _ = files_under(reference_dir)
        goods.append(Good(name, exe, reference))
    installer_tree = os.path.join(base, "installer-tree")
    shutil.copytree(tree, installer_tree)
    shutil.copyfile(bin_path("installer-standin.exe"), os.path.join(installer_tree, PROGRAM))
    os.utime(os.path.join(installer_tree, PROGRAM), (FIXED_TIME, FIXED_TIME))
    reference, _ = files_under(installer_tree)
    os.environ["BRIXEL_TEST_SEED"] = SALT_SEED
    for name, options in (("aes-run", ["--password", PASSWORD, "--run", PROGRAM, "--overwrite"]),
                          ("installer", ["--run", PROGRAM, "--cleanup"])):
        exe = make_sfx(installer_tree, os.path.join(base, name + ".exe"), *options)
        goods.append(Good(name, exe, reference, authenticated="--password" in options))
    donor_zip = os.path.join(base, "donor.zip")
    with zipfile.ZipFile(donor_zip, "w", zipfile.ZIP_DEFLATED) as z:
        for name in DONOR_NAMES:
            z.write(os.path.join(donor_tree, name), name)
    with open(donor_zip, "rb") as f:
        donor = f.read()
    donor_locals, _ = record_positions(donor, 0)
    return goods, [donor[start:end] for start, _, end in donor_locals]


# ---- damage --------------------------------------------------------------

LOCAL_FIELDS = [("versionNeeded", 4, 2), ("gpFlags", 6, 2), ("method", 8, 2), ("modTime", 10, 2),
                ("modDate", 12, 2), ("crc32", 14, 4), ("compressedSize", 18, 4), ("uncompressedSize", 22, 4),
                ("nameLength", 26, 2), ("extraLength", 28, 2), ("signature", 0, 4), ("name", 30, 1)]
CENTRAL_FIELDS = [("signature", 0, 4), ("gpFlags", 8, 2), ("method", 10, 2), ("compressedSize", 20, 4),
                  ("nameLength", 28, 2), ("extraLength", 30, 2), ("commentLength", 32, 2),
                  ("localOffset", 42, 4), ("name", 46, 1)]
STUB_FIELDS = ["archiveOffset", "settingsOffset", "endRecordOffset", "totalUncompressed", "flags",
               "completeMark", "entryPointRva"]
FIELD_FORMAT = {1: "<B", 2: "<H", 4: "<I", 8: "<Q"}
LANGUAGE_RECORD_SIZE = 24 + 4 * 53  # a LanguageRecord: ids, sizes, offsets, the index


def damaged_value(rng, old, width):
    """A flipped bit, a random value, or a value near a boundary."""
    bits = width * 8
    choice = rng.randrange(4)
    if choice == 0:
        return old ^ (1 << rng.randrange(bits)), "bit flip"
    if choice == 1:
        return rng.getrandbits(bits), "random"
    if choice == 2:
        return (old + rng.choice([-2, -1, 1, 2, 200, -200])) % (1 << bits), "near"
    return rng.choice([0, 1, (1 << bits) - 1, 1 << (bits - 1)]), "boundary"


def set_field(data, at, width, rng):
    fmt = FIELD_FORMAT[width]
    old = struct.unpack_from(fmt, data, at)[0]
    value, how = damaged_value(rng, old, width)
    struct.pack_into(fmt, data, at, value)
    return "%s %#x -> %#x" % (how, old, value)


def fix_stub_crc(data, good):
    """stubCrc as the stub computes it, when the header still lies inside
    the covered range: only the damage itself can then fail the run."""
    _, header = read_header(bytes(data))
    archive = header["archiveOffset"]
    if good.header_at + 12 <= archive <= len(data):
        flags = header["flags"]
        if not (flags & SFX_CRC_AFTER_HEADERS) or struct.unpack_from("<I", data, 60)[0] + 248 <= archive:
            struct.pack_into("<I", data, good.header_at + 8, stub_crc(bytes(data), good.header_at, archive, flags))


def fit_section(data):
    """The last section (_brixel_) ends where the file now ends, as the
    builder would have made it: a section running past the end of the file
    is refused by the loader before the stub could run."""
    pe = read_pe(bytes(data))
    last = pe["sections"][-1]
    size = len(data) - last["rawptr"]
    struct.pack_into("<I", data, last["header_offset"] + 8, size)
    struct.pack_into("<I", data, last["header_offset"] + 16, size)
    struct.pack_into("<I", data, pe["e_lfanew"] + 24 + 56, align(last["va"] + size, pe["section_alignment"]))


def damage_local(rng, data, good, donors):
    index = rng.randrange(len(good.locals))
    name, offset, width = rng.choice(LOCAL_FIELDS)
    return "local %d %s: %s" % (index, name, set_field(data, good.locals[index][0] + offset, width, rng))


def damage_central(rng, data, good, donors):
    index = rng.randrange(len(good.centrals))
    name, offset, width = rng.choice(CENTRAL_FIELDS)
    return "central %d %s: %s" % (index, name, set_field(data, good.centrals[index] + offset, width, rng))


def damage_entry_data(rng, data, good, donors):
    index = rng.choice([i for i, (_, body, end) in enumerate(good.locals) if end > body])
    _, body, end = good.locals[index]
    flips = []
    for _ in range(rng.randrange(1, 5)):
        at = rng.randrange(body, end)
        data[at] ^= rng.randrange(1, 256)
        flips.append(at - body)
    return "data of local %d: bytes %s changed" % (index, flips)


def damage_settings(rng, data, good, donors):
    start, end = good.header["settingsOffset"], good.header["archiveOffset"]
    places = []
    for _ in range(rng.randrange(1, 4)):
        at = rng.randrange(start, end)
        data[at] = rng.choice([0, rng.randrange(1, 256)])
        places.append("%d=%#x" % (at - start, data[at]))
    fix_stub_crc(data, good)
    return "settings block: %s" % ", ".join(places)


def damage_stub_header(rng, data, good, donors):
    name = rng.choice(STUB_FIELDS)
    offset, fmt = HEADER_FIELDS[name]
    width = struct.calcsize(fmt)
    change = set_field(data, good.header_at + offset, width, rng)
    fix_stub_crc(data, good)
    return "StubHeader %s: %s" % (name, change)


def damage_languages(rng, data, good, donors):
    """Bytes of the translated catalogues: half the time in the count and the
    records, which the stub checks, else anywhere in the packed streams."""
    start, size = good.languages
    records = min(size, 4 + LANGUAGE_RECORD_SIZE)
    places = []
    for _ in range(rng.randrange(1, 4)):
        at = start + rng.randrange(records if rng.randrange(2) else size)
        data[at] = rng.choice([0, 0xFF, data[at] ^ (1 << rng.randrange(8)), rng.randrange(256)])
        places.append("%d=%#x" % (at - start, data[at]))
    fix_stub_crc(data, good)
    return "languages: %s" % ", ".join(places)


def damage_truncation(rng, data, good, donors):
    """A cut anywhere behind the stub; half the time without the end-record
    check of start-up, so that the walk meets the cut."""
    cut = rng.randrange(good.header["settingsOffset"] + 1, len(data))
    del data[cut:]
    fit_section(data)
    unchecked = rng.randrange(2) == 0
    if unchecked:
        offset, fmt = HEADER_FIELDS["endRecordOffset"]
        struct.pack_into(fmt, data, good.header_at + offset, 0)
    fix_stub_crc(data, good)
    return "truncated at %d of %d%s" % (cut, len(good.data), ", no end-record check" if unchecked else "")


def damage_graft(rng, data, good, donors):
    """A donor's local record put in front of one of ours, over one of ours,
    or behind the last; endRecordOffset follows, so start-up still finds
    the end record."""
    graft = rng.choice(donors)
    index = rng.randrange(len(good.locals) + 1)
    replace = index < len(good.locals) and rng.randrange(2) == 0
    at = good.locals[index][0] if index < len(good.locals) else good.locals[-1][2]
    removed = good.locals[index][2] - at if replace else 0
    data[at:at + removed] = graft
    offset, fmt = HEADER_FIELDS["endRecordOffset"]
    end = struct.unpack_from(fmt, data, good.header_at + offset)[0]
    struct.pack_into(fmt, data, good.header_at + offset, end + len(graft) - removed)
    fit_section(data)
    fix_stub_crc(data, good)
    return "graft of %d bytes %s local %d" % (len(graft), "over" if replace else "before", index)


def damage_zip64_field(rng, data, good, donors):
    """One of the 64-bit sizes of a ZIP64 local field; a good without such
    fields takes a local header damage instead."""
    if not good.zip64_fields:
        return damage_local(rng, data, good, donors)
    values, count = rng.choice(good.zip64_fields)
    index = rng.randrange(count)
    return "ZIP64 field value %d: %s" % (index, set_field(data, values + 8 * index, 8, rng))


# Damages that keep every record where it was, so that a second one can
# follow; a truncation or a graft moves records and comes alone.
IN_PLACE = [damage_local, damage_central, damage_entry_data, damage_settings, damage_stub_header, damage_languages,
            damage_zip64_field]
DAMAGES = IN_PLACE + [damage_truncation, damage_graft]


def make_case(seed, number, goods, donors):
    """A quarter of the cases that start in place take a second damage: a
    zero CRC together with a broken stream, say."""
    rng = random.Random("%d:%d" % (seed, number))
    good = rng.choice(goods)
    data = bytearray(good.data)
    fitting = [damage for damage in DAMAGES if good.languages or damage is not damage_languages]
    plan = [rng.choice(fitting)]
    if plan[0] in IN_PLACE and rng.randrange(4) == 0:
        plan.append(rng.choice([damage for damage in IN_PLACE if damage in fitting]))
    done = [damage(rng, data, good, donors) for damage in plan]
    return good, bytes(data), "%s, %s" % (good.name, "; ".join(done))


def existing_files(seed, number, good):
    """Some of the archive's files, with contents of their own, that the
    target folder holds before case `number` runs: {relative path: bytes}."""
    rng = random.Random("%d:%d:existing" % (seed, number))
    names = sorted(good.reference)
    chosen = rng.sample(names, rng.randrange(1, len(names) + 1))
    return {name: b"there before case %d: %s\r\n" % (number, name.encode()) for name in chosen}


# ---- running the cases -----------------------------------------------------

class Tally:
    def __init__(self):
        self.cases = 0
        self.crashes = self.hangs = self.outside = self.wrong_codes = self.differing = 0
        self.left_behind = 0
        self.codes = {}
        self.codes_by_good = {}  # {good's name: {exit code: cases}}
        self.error_boxes = 0
        self.existing_changed = self.cases_changing_existing = 0

    def problems(self):
        return (self.crashes + self.hangs + self.outside + self.wrong_codes + self.differing +
                self.left_behind + self.existing_changed)

    def summary(self):
        codes = ", ".join("%s: %d" % (code, n) for code, n in sorted(self.codes.items(), key=str))
        codes += "; by good one: " + ", ".join(
            "%s %s" % (name, "/".join("%s:%d" % item for item in sorted(by_code.items(), key=str)))
            for name, by_code in sorted(self.codes_by_good.items()))
        return ("cases %d, crashes %d, hangs %d, writes outside %d, wrong exit codes %d, differing files %d, "
                "cases leaving fresh or unchecked files %d (exit codes %s; cases with an error box %d); pre-existing files changed by a failed entry %d "
                "in %d cases"
                % (self.cases, self.crashes, self.hangs, self.outside, self.wrong_codes, self.differing,
                   self.left_behind, codes,
                   self.error_boxes, self.existing_changed, self.cases_changing_existing))


class BoxWatch:
    """One driver answering every box of the campaign; its `box` lines are
    read after each case, which owns every line printed while it ran."""

    def __init__(self):
        self.program = None
        self.seen = 0

    def ensure(self):
        if self.program is None or not self.program.running():
            if self.program:
                self.program.__exit__()
            self.program = start(bin_path("driver.exe"), "answer-boxes", str(WATCH_SECONDS))
            self.seen = 0

    def new_boxes(self):
        text = self.program.output()
        fresh, self.seen = text[self.seen:], len(text)
        return [split_line(line) for line in fresh.splitlines() if line.startswith("box ")]

    def stop(self):
        if self.program:
            self.program.__exit__()


def is_error_box(words):
    """box TITLE TEXT icon|no-icon BUTTON... answered ID: an icon and OK alone."""
    return words[3] == "icon" and words[4:-2] == ["1"]


def outside_listing(case_dir, out):
    listing = drive_files()
    listing.update({p: v for p, v in tree_listing(case_dir).items()
                    if os.path.commonpath([p, out]) != out})
    return listing


def run_case(number, good, data, what, existing, case_dir, watch, tally, keep=False):
    shutil.rmtree(case_dir, ignore_errors=True)
    os.makedirs(case_dir)
    exe = os.path.join(case_dir, "case.exe")
    with open(exe, "wb") as f:
        f.write(data)
    out = os.path.join(case_dir, "out")
    for name, content in existing.items():
        path = os.path.join(out, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
    before = outside_listing(case_dir, out)
    watch.ensure()
    watch.new_boxes()
    problems = []
    code = None
    with start(exe, "/auto", win_path(out)) as program:
        try:
            code = program.wait(TIME_LIMIT)
        except WineTimeout:
            tally.hangs += 1
            problems.append("still running after %d s" % TIME_LIMIT)
        output = program.output()
    boxes = watch.new_boxes()
    tally.cases += 1
    tally.codes[code] = tally.codes.get(code, 0) + 1
    by_code = tally.codes_by_good.setdefault(good.name, {})
    by_code[code] = by_code.get(code, 0) + 1
    trouble = [marker for marker in WINE_TROUBLE if marker in output]
    if code is not None and (code not in EXIT_CODES or trouble):
        tally.crashes += 1
        problems.append("exit code %s, Wine says %s" % (code, trouble or output[-300:]))
    written = [p for p in changed_files(before, outside_listing(case_dir, out)) if p != exe]
    if written:
        tally.outside += 1
        problems.append("written outside its folder: %s" % written)
    answered_no = [words for words in boxes if words[-1] in ("2", "7")]
    if code == 1 and not answered_no:
        tally.wrong_codes += 1
        problems.append("exit code 1, but no box was answered with Cancel or No")
    errors = [words for words in boxes if is_error_box(words)]
    if errors:
        tally.error_boxes += 1
        if code is not None and code != 2:
            tally.wrong_codes += 1
            problems.append("error box %r and exit code %s" % (errors[0][2], code))
    files = files_under(out)[0] if os.path.isdir(out) else {}
    fresh = sorted(n for n in files if re.fullmatch(r"bx[0-9a-f]{6}", os.path.basename(n)))
    if fresh:
        tally.left_behind += 1
        problems.append("fresh files left behind: %s" % fresh)
    if good.authenticated and code is not None:
        # Grafted entries, or entries whose names were changed, are not its own.
        unchecked = sorted(n for n, content in files.items()
                           if n in good.reference and content not in (existing.get(n), good.reference[n]))
        if unchecked:
            tally.left_behind += 1
            problems.append("exit code %s, AES output that failed its check left: %s" % (code, unchecked))
    if code == 0:
        # A file there before that no entry wrote is left as it was.
        differing = sorted(n for n, content in files.items()
                           if n in good.reference and good.reference[n] != content and existing.get(n) != content)
        if differing:
            tally.differing += 1
            problems.append("exit code 0 with differing files %s" % differing)
    elif code is not None:
        changed = sorted(n for n, content in existing.items() if files.get(n) not in (content, good.reference[n]))
        if changed:
            tally.existing_changed += len(changed)
            tally.cases_changing_existing += 1
            say("case %d (%s): exit code %s, files there before changed or removed: %s" % (number, what, code, changed))
    for problem in problems:
        say("case %d (%s): %s" % (number, what, problem))
    if keep:
        say("case %d (%s): exit code %s, boxes %s" % (number, what, code, [w[2] for w in boxes]))
    else:
        shutil.rmtree(case_dir, ignore_errors=True)


def parse_arguments(argv):
    usage = "usage: damage-campaign N [--seed S] [--case K] [--work DIR]"
    count, seed, case, work = None, None, None, DEFAULT_WORK_DIR
    i = 0
    try:
        while i < len(argv):
            if argv[i] == "--seed":
                seed, i = int(argv[i + 1]), i + 2
            elif argv[i] == "--case":
                case, i = int(argv[i + 1]), i + 2
            elif argv[i] == "--work":
                work, i = argv[i + 1], i + 2
            elif count is None:
                count, i = int(argv[i]), i + 1
            else:
                raise ValueError(argv[i])
    except (IndexError, ValueError):
        sys.exit(usage)
    if count is None and case is None:
        sys.exit(usage)
    if seed is None:
        seed = random.SystemRandom().randrange(1, 1 << 31)
    return count or 0, seed, case, os.path.abspath(work)


def start_wine(state):
    subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "wine-env.sh"), "-d", state, "start"], check=True,
                   stdout=subprocess.DEVNULL)
    done = run("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f", timeout=60)
    if done.code != 0:
        raise RuntimeError("cannot leave windows unmanaged: %s" % done.output)


def main():
    count, seed, case, work = parse_arguments(sys.argv[1:])
    state = os.path.join(work, "wine")
    os.environ["BRIXEL_WINE_DIR"] = state
    os.environ["BRIXEL_BIN_DIR"] = BIN_DIR
    sys.path.insert(0, E2E_DIR)
    globals().update(load_helpers())
    base = os.path.join(work, "base")
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    say("damage-campaign: seed %d, %s" % (seed, "case %d" % case if case is not None else "%d cases" % count))
    goods, donors = make_goods(base)
    start_wine(state)
    watch = BoxWatch()
    tally = Tally()
    began = time.monotonic()
    try:
        numbers = [case] if case is not None else range(count)
        for number in numbers:
            good, data, what = make_case(seed, number, goods, donors)
            run_case(number, good, data, what, existing_files(seed, number, good), os.path.join(work, "case"), watch,
                     tally, keep=case is not None)
            if tally.cases % 100 == 0:
                say("... %s (%.0f s)" % (tally.summary(), time.monotonic() - began))
    finally:
        watch.stop()
        subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "wine-env.sh"), "-d", state, "stop"])
    say("damage-campaign: seed %d: %s in %.0f s" % (seed, tally.summary(), time.monotonic() - began))
    return 1 if tally.problems() else 0


def load_helpers():
    """The harness's helpers, imported once the Wine state is known."""
    import extract_support
    import sfx_layout
    import wine_harness
    helpers = {}
    for module, names in ((wine_harness, ["start", "run", "bin_path", "win_path", "split_line", "drive_files",
                                          "tree_listing", "changed_files", "WineTimeout"]),
                          (extract_support, ["make_sfx", "raw_sfx", "unzip_reference", "files_under"]),
                          (sfx_layout, ["read_header", "read_pe", "align", "stub_crc", "language_resource",
                                         "HEADER_FIELDS", "SFX_CRC_AFTER_HEADERS"])):
        helpers.update({name: getattr(module, name) for name in names})
    return helpers


if __name__ == "__main__":
    sys.exit(main())
