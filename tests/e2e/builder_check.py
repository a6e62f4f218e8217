#!/usr/bin/env python3
"""End-to-end check of the builder on archives made by independent tools.

Usage: builder_check.py BIN_DIR WORK_DIR

Builds a self-extractor from each fixture zip and from a folder, then checks
that zip readers (unzip, 7z, python zipfile) list and test it like its input,
that every StubHeader field matches the file, and that the PE image is valid
with _brixel_ as its last section. Also checks the builder's refusals of
hostile names with the real tools, and the test helper sfxpatch.
"""
import os
import shutil
import struct
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)
from sfx_layout import align, read_header, read_pe, stub_crc  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "fixtures")
PASSWORD = "secret"
# Option -> flag bit, as the stub defines them.
FLAG_OPTIONS = {"--overwrite": 0x2, "--auto": 0x200, "--caption-title": 0x40000, "--question": 0x80000,
                "--ok-cancel": 0x100000,
                "--zipcrypto": 0}  # a switch of the folder's encryption, no flag of the stub
CRC_AFTER_HEADERS_FLAG = 0x800  # set unless --crc-whole-image; --crc-after-headers, which set it before, is kept
CAPTION_FLAG = 0x10
ASK_PASSWORD_FLAG = 0x100  # set by the builder whenever an entry is encrypted
SECTION_CHARACTERISTICS = 0x42000040  # initialised data, discardable, read only
PAGE_SIZE = 4096  # the archive section starts on a page of the file, so a loader can map it

# name, input (relative to the fixtures), options, password
CASES = [
    ("infozip", "infozip.zip", [], None),
    ("infozip-nodirs-stored", "infozip-nodirs-stored.zip", ["--crc-whole-image"], None),
    ("infozip-encrypted", "infozip-encrypted.zip", ["--overwrite"], PASSWORD),
    ("python-stored", "python-stored.zip",
     ["--folder", "C:\\Brixel test", "--message", "Unzip the test files?", "--question", "--ok-cancel"], None),
    ("python-deflated", "python-deflated.zip",
     ["--caption", "Brixel test", "--caption-title", "--info", "Made by the builder check"], None),
    ("python-stream", "python-stream.zip", ["--auto", "--crc-after-headers"], None),
    ("python-zip64-stream", "python-zip64-stream.zip", [], None),
    ("infozip-pipe", "infozip-pipe.zip", [], None),
    ("7zip", "7zip.zip", [], None),
    ("bsdtar", "bsdtar.zip", ["--auto"], None),
    ("folder", "src", ["--crc-after-headers", "--caption", ""], None),
    ("folder-password", "src", ["--password", PASSWORD], PASSWORD),  # AES-256
    ("folder-zipcrypto", "src", ["--password", PASSWORD, "--zipcrypto"], PASSWORD),
    ("folder-store", "src", ["--method", "store"], None),
    ("folder-lzma", "src", ["--method", "lzma"], None),
    ("folder-lzma-password", "src", ["--method", "lzma", "--password", PASSWORD], PASSWORD),  # AES over LZMA
    ("folder-lzma-zipcrypto", "src", ["--method", "lzma", "--password", PASSWORD, "--zipcrypto"], PASSWORD),
]
AES_CASES = ("folder-password", "folder-lzma-password")
LZMA = 14
AES = 99

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, errors="replace", **kw)


def unzip_listing(path):
    """(name, size) pairs from `unzip -l`; also checks it gave no warning."""
    result = run(["unzip", "-l", path])
    check(result.returncode == 0, "unzip -l %s: exit %d %s" % (path, result.returncode, result.stderr))
    check("warning" not in (result.stdout + result.stderr).lower(), "unzip -l %s warns: %s" % (path, result.stdout))
    lines = result.stdout.splitlines()
    dashes = [i for i, line in enumerate(lines) if line.startswith("---------")]
    pairs = []
    for line in lines[dashes[0] + 1:dashes[1]]:
        size, _date, _time, name = line.split(None, 3)
        pairs.append((name, int(size)))
    return pairs


def folder_listing(root):
    pairs = []
    for base, dirs, names in os.walk(root):
        rel = os.path.relpath(base, root)
        prefix = "" if rel == "." else rel + "/"
        pairs += [(prefix + d + "/", 0) for d in dirs]
        pairs += [(prefix + n, os.path.getsize(os.path.join(base, n))) for n in names]
    return sorted(pairs)


def expected_settings(options):
    values = {"--folder": "", "--message": "", "--caption": "", "--info": ""}
    flags = 0 if "--crc-whole-image" in options else CRC_AFTER_HEADERS_FLAG
    i = 0
    while i < len(options):
        if options[i] in ("--crc-whole-image", "--crc-after-headers"):
            pass
        elif options[i] in FLAG_OPTIONS:
            flags |= FLAG_OPTIONS[options[i]]
        else:
            values[options[i]] = options[i + 1]
            if options[i] == "--caption":
                flags |= CAPTION_FLAG
            i += 1
        i += 1
    strings = [values["--folder"], "", values["--message"], values["--caption"], values["--info"]]
    return [s.encode() for s in strings], flags


def check_layout(name, sfx, stub, strings, flags):
    """Every StubHeader field and the PE headers against the file itself."""
    data = open(sfx, "rb").read()
    stub_data = open(stub, "rb").read()
    at, h = read_header(data)
    check(at == stub_data.find(b"QBX\x01sfx\x02"), "%s: StubHeader where the stub has it" % name)
    archive, settings, end = h["archiveOffset"], h["settingsOffset"], h["endRecordOffset"]
    check(data[archive:archive + 4] == b"PK\x03\x04", "%s: archiveOffset points at a local header" % name)
    with zipfile.ZipFile(sfx) as z:
        infos = z.infolist()
    if infos:
        check(min(i.header_offset for i in infos) == archive, "%s: archiveOffset is the first local header" % name)
    check(settings == align(len(stub_data), max(read_pe(stub_data)["file_alignment"], PAGE_SIZE)),
          "%s: settingsOffset is the end of the stub, on a page boundary" % name)
    block = data[settings:archive].split(b"\0")
    check(block == strings + [b""], "%s: settings block %r, expected %r" % (name, block, strings))
    check(data[end:end + 4] == b"PK\x05\x06" and end == data.rfind(b"PK\x05\x06"),
          "%s: endRecordOffset points at the end record" % name)
    check(h["totalUncompressed"] == sum(i.file_size for i in infos), "%s: totalUncompressed" % name)
    check(h["flags"] == flags, "%s: flags %#x, expected %#x" % (name, h["flags"], flags))
    check(h["completeMark"] != 0, "%s: completeMark is set" % name)
    pe = read_pe(data)
    stub_pe = read_pe(stub_data)
    check(h["entryPointRva"] == pe["entry_point"] == stub_pe["entry_point"], "%s: entryPointRva" % name)
    check(h["stubCrc"] == stub_crc(data, at, archive, h["flags"]), "%s: stubCrc matches the file" % name)

    sections = pe["sections"]
    last = sections[-1]
    check(len(sections) == len(stub_pe["sections"]) + 1, "%s: one section added" % name)
    check(last["name"] == "_brixel_", "%s: last section is _brixel_, not %s" % (name, last["name"]))
    check(last["rawptr"] == settings and last["rawsize"] == last["vsize"] == len(data) - settings,
          "%s: _brixel_ covers the settings block and the archive" % name)
    previous_end = max(s["va"] + s["vsize"] for s in sections[:-1])
    check(last["va"] == align(previous_end, pe["section_alignment"]), "%s: _brixel_ address" % name)
    check(pe["image_size"] == align(last["va"] + last["vsize"], pe["section_alignment"]), "%s: SizeOfImage" % name)
    check(last["chars"] == SECTION_CHARACTERISTICS, "%s: _brixel_ characteristics %#x" % (name, last["chars"]))
    check(last["header_offset"] + 40 <= min(s["rawptr"] for s in sections if s["rawsize"]),
          "%s: section table fits" % name)

    # Apart from the fields the builder owns, the stub is copied unchanged.
    e = stub_pe["e_lfanew"]
    owned = [(at, at + 58), (e + 6, e + 8), (e + 32, e + 36), (e + 80, e + 84), (e + 88, e + 92),
             (last["header_offset"], last["header_offset"] + 40)]
    changed = [i for i in range(len(stub_data)) if data[i] != stub_data[i]
               and not any(lo <= i < hi for lo, hi in owned)]
    check(not changed, "%s: stub bytes changed outside the owned fields: %s" % (name, changed[:8]))

    objdump = run(["i686-w64-mingw32-objdump", "-h", sfx])
    section_lines = [line.split() for line in objdump.stdout.splitlines() if line[:3].strip().isdigit()]
    check(objdump.returncode == 0 and section_lines and section_lines[-1][1] == "_brixel_",
          "%s: objdump -h lists _brixel_ last: %s" % (name, objdump.stderr))


def entry_methods(sfx):
    """The method of each file entry, the one under AES for an AES entry.
    An LZMA entry must announce its end marker (general-purpose bit 1)."""
    methods = []
    with zipfile.ZipFile(sfx) as z:
        for info in z.infolist():
            if info.filename.endswith("/"):
                continue
            method = info.compress_type
            if method == AES:
                at = info.extra.find(b"\x01\x99")
                method = struct.unpack_from("<H", info.extra, at + 9)[0]
            check(method != LZMA or info.flag_bits & 2, "%s: %s: LZMA without bit 1" % (sfx, info.filename))
            methods.append(method)
    return methods


def check_extracted(name, sfx, source, password):
    """7-Zip unzips every file as it was in the folder."""
    out = sfx + ".out"
    result = run(["7z", "x", "-y", "-tzip", "-o" + out] + (["-p" + password] if password else []) + [sfx])
    check(result.returncode == 0, "%s: 7z x: %s" % (name, result.stdout[-300:]))
    for path, size in folder_listing(source):
        if not path.endswith("/"):
            with open(os.path.join(source, path), "rb") as a, open(os.path.join(out, path), "rb") as b:
                check(a.read() == b.read(), "%s: %s unzipped by 7-Zip differs from the folder's" % (name, path))


def check_readers(name, sfx, expected, password):
    """Info-ZIP unzip and python zipfile list AES entries but cannot decrypt
    them: they test only archives without; 7-Zip tests every archive. Info-ZIP
    unzip 6.0 has no LZMA: it must say so rather than pass an LZMA entry."""
    with zipfile.ZipFile(sfx) as z:
        aes = any(info.compress_type == AES for info in z.infolist())
    lzma = LZMA in entry_methods(sfx)
    listed = unzip_listing(sfx)
    check(listed == expected, "%s: unzip -l lists %s, expected %s" % (name, listed, expected))
    if not aes:
        test = run(["unzip", "-t"] + (["-P", password] if password else []) + [sfx])
        if lzma:
            check(test.returncode != 0 and ("compression method 14" in test.stdout or "v6.3" in test.stdout),
                  "%s: unzip -t refuses LZMA entries, exit %d: %s" % (name, test.returncode, test.stdout[-300:]))
        else:
            check(test.returncode == 0, "%s: unzip -t exit %d: %s" % (name, test.returncode, test.stdout[-300:]))
    seven = run(["7z", "l", "-slt", "-tzip", sfx])
    paths = [line[7:] for line in seven.stdout.splitlines() if line.startswith("Path = ")][1:]
    check(seven.returncode == 0 and sorted(paths) == sorted(n.rstrip("/") for n, _ in expected),
          "%s: 7z l lists %s" % (name, paths))
    seven = run(["7z", "t", "-tzip"] + (["-p" + password] if password else []) + [sfx])
    check(seven.returncode == 0 and "Everything is Ok" in seven.stdout, "%s: 7z t: %s" % (name, seven.stdout[-300:]))
    with zipfile.ZipFile(sfx) as z:
        if password:
            z.setpassword(password.encode())
        check(z.namelist() == [n for n, _ in expected], "%s: python zipfile names" % name)
        if not aes:
            check(z.testzip() is None, "%s: python zipfile test" % name)
    return aes


def refused(mksfx, stub, args, out):
    """Runs mksfx expecting a refusal: one line, non-zero exit, output untouched."""
    with open(out, "wb") as f:
        f.write(b"old")
    result = run([mksfx, "--stub", stub, "-o", out] + args)
    check(result.returncode != 0, "mksfx %s: refused" % args)
    check(len(result.stderr.splitlines()) == 1 and result.stderr.startswith("mksfx: "),
          "mksfx %s: one line on stderr, got %r" % (args, result.stderr))
    check(open(out, "rb").read() == b"old", "mksfx %s: existing output left alone" % args)
    leftovers = [f for f in os.listdir(os.path.dirname(out)) if f.startswith(os.path.basename(out) + ".tmp")]
    check(not leftovers, "mksfx %s: temporary files left: %s" % (args, leftovers))
    os.remove(out)


def check_reproducible(mksfx, work, folder):
    """A folder gives the same self-extractor on every run and with any
    number of packing threads, by each method."""
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    for method in ("deflate", "lzma", "store"):
        made = []
        for threads in ("1", "3", "1"):
            out = os.path.join(work, "again-%s-%d.exe" % (method, len(made)))
            result = run([mksfx, "--method", method, "-o", out, folder], env=dict(env, MKSFX_THREADS=threads))
            check(result.returncode == 0, "mksfx --method %s with %s threads: %s" % (method, threads, result.stderr))
            made.append(open(out, "rb").read() if result.returncode == 0 else None)
        check(made[0] == made[1] == made[2], "--method %s: the same bytes on every run and thread count" % method)


def check_sfxpatch(sfxpatch, work, plain, after_headers):
    def patched(source, args):
        target = os.path.join(work, "patched.exe")
        shutil.copy(source, target)
        result = run([sfxpatch, target] + args)
        check(result.returncode == 0, "sfxpatch %s: %s" % (args, result.stderr))
        data = open(target, "rb").read()
        at, h = read_header(data)
        return h, h["stubCrc"] == stub_crc(data, at, h["archiveOffset"], h["flags"])

    _, original = read_header(open(plain, "rb").read())
    h, crc_ok = patched(plain, ["--field", "completeMark=0"])
    check(h["completeMark"] == 0 and not crc_ok, "sfxpatch completeMark=0 breaks the checksum")
    h, crc_ok = patched(plain, ["--field", "completeMark=0", "--fix-crc"])
    check(h["completeMark"] == 0 and crc_ok, "sfxpatch --fix-crc repairs the checksum")
    h, _ = patched(plain, ["--field", "endRecordOffset=+1", "--field", "stubCrc=0x1234"])
    check(h["endRecordOffset"] == original["endRecordOffset"] + 1 and h["stubCrc"] == 0x1234,
          "sfxpatch relative and absolute values")
    h, _ = patched(plain, ["--field", "settingsOffset=0"])
    check(h["settingsOffset"] == 0, "sfxpatch settingsOffset=0")
    _, crc_ok = patched(plain, ["--flip-byte", "0x40"])
    check(not crc_ok, "a flipped DOS stub byte breaks the full checksum")
    _, crc_ok = patched(after_headers, ["--flip-byte", "0x40"])
    check(crc_ok, "a flipped DOS stub byte leaves the after-headers checksum intact")


def check_test_seed(mksfx, work, random_build):
    """BRIXEL_TEST_SEED, for tests only, fixes the salts of --password: two
    builds under one seed are the same file, and it still opens; without it
    the salts, and so the files, differ."""
    index = next(i for i, case in enumerate(CASES) if case[0] == "folder-password")
    _, source, options, password = CASES[index]
    source = os.path.join(work, "fixtures", source)
    made = []
    for number, seed in enumerate(("campaign", "campaign", None)):
        sfx = os.path.join(work, "seeded-%d.exe" % number)
        env = dict(os.environ)
        env.pop("BRIXEL_TEST_SEED", None)
        if seed:
            env["BRIXEL_TEST_SEED"] = seed
        result = run([mksfx] + options + ["-o", sfx, source], env=env)
        check(result.returncode == 0, "seeded build %d: %s" % (number, result.stderr))
        with open(sfx, "rb") as f:
            made.append(f.read())
    check(made[0] == made[1], "BRIXEL_TEST_SEED: two builds under one seed are the same")
    check(made[0] != made[2], "without BRIXEL_TEST_SEED the salts are drawn at random")
    with open(random_build, "rb") as f:
        check(f.read() != made[2], "two builds without a seed differ")
    check_readers("seeded", os.path.join(work, "seeded-0.exe"), folder_listing(source), password)


def main():
    bin_dir, work = sys.argv[1], os.path.abspath(sys.argv[2])
    mksfx, sfxpatch = os.path.join(bin_dir, "mksfx"), os.path.join(bin_dir, "sfxpatch")
    stub = os.path.join(bin_dir, "sfxstub.exe")
    fixtures = os.path.join(work, "fixtures")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run([sys.executable, os.path.join(FIXTURES, "make_archives.py"), fixtures], check=True)
    hostile = os.path.join(work, "hostile")
    subprocess.run([sys.executable, os.path.join(FIXTURES, "make_hostile_archives.py"), hostile], check=True)

    help_run = run([mksfx, "--help"])
    check(help_run.returncode == 0 and help_run.stdout.startswith("usage: mksfx"), "mksfx --help")

    built = {}
    for name, source, options, password in CASES:
        source = os.path.join(fixtures, source)
        sfx = os.path.join(work, name + ".exe")
        # Without --stub: the builder finds the stub beside itself.
        result = run([mksfx] + options + ["-o", sfx, source])
        if not check(result.returncode == 0, "%s: mksfx failed: %s" % (name, result.stderr)):
            continue
        built[name] = sfx
        expected = folder_listing(source) if os.path.isdir(source) else unzip_listing(source)
        aes = check_readers(name, sfx, expected, password)
        check(aes == (name in AES_CASES), "%s: AES entries exactly where --password is given without --zipcrypto" % name)
        if os.path.isdir(source):
            methods = set(entry_methods(sfx))
            wanted = {"store": {0}, "lzma": {0, LZMA}}.get(dict(zip(options, options[1:])).get("--method"), {0, 8})
            check(methods <= wanted and len(methods & {8, LZMA}) == len(wanted) - 1,
                  "%s: file entries of methods %s, expected %s" % (name, methods, wanted))
            check_extracted(name, sfx, source, password)
        strings, flags = expected_settings(options)
        check_layout(name, sfx, stub, strings, flags | (ASK_PASSWORD_FLAG if password else 0))

    for zip_name in sorted(os.listdir(hostile)):
        raw = os.path.join(hostile, zip_name)
        refused(mksfx, stub, [raw], os.path.join(work, "refused.exe"))
        sfx = os.path.join(work, "raw-" + zip_name[:-4] + ".exe")
        result = run([sfxpatch, "--raw-archive", raw, "-o", sfx, "--flags", "0x200", "--folder", "out"])
        if check(result.returncode == 0, "sfxpatch --raw-archive %s: %s" % (zip_name, result.stderr)):
            with zipfile.ZipFile(raw) as z:
                names = z.namelist()
            with zipfile.ZipFile(sfx) as z:
                check(z.namelist() == names and z.testzip() is None, "raw %s: python zipfile reads it" % zip_name)
            check_layout("raw-" + zip_name, sfx, stub, [b"out", b"", b"", b"", b""], 0x200)
    refused(mksfx, stub, [os.path.join(work, "missing.zip")], os.path.join(work, "refused.exe"))
    refused(mksfx, stub, ["--caption", "c" * 65, os.path.join(fixtures, "infozip.zip")],
            os.path.join(work, "refused.exe"))
    check_reproducible(mksfx, work, os.path.join(fixtures, "src"))

    if "folder-password" in built:
        check_test_seed(mksfx, work, built["folder-password"])

    if "infozip-nodirs-stored" in built and "python-stream" in built:
        check_sfxpatch(sfxpatch, work, built["infozip-nodirs-stored"], built["python-stream"])

    for failure in failures:
        print("FAIL:", failure)
    print("builder check: %d self-extractors built, %d failures" % (len(built), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
