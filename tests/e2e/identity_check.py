#!/usr/bin/env python3
"""The publisher's identity in built self-extractors, read back by
independent readers: pefile reads the manifest, the version information and
the icon group; wrestool and icotool extract the icon, and each image is
compared with the input. The PE layout around the rebuilt resources is
checked as a Windows 95 or NT 4 loader needs it.

Usage: identity_check.py BIN_DIR WORK_DIR
"""
import filecmp
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from identity_support import (FILE_VERSION, PRODUCT_VERSION, PROPERTIES, RT_GROUP_ICON, RT_ICON,  # noqa: E402
                              RT_VERSION, SUPPORTED_OS, icon_images, make_icon, manifest_text, mksfx, pefile,
                              resources, version_options)
from sfx_layout import align, read_header, read_pe, stub_crc  # noqa: E402

BIN_DIR, WORK = sys.argv[1], sys.argv[2]
STUB = os.path.join(BIN_DIR, "sfxstub.exe")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def build(name, *options, **keywords):
    path = os.path.join(WORK, name + ".exe")
    mksfx(BIN_DIR, path, *options, **keywords)
    return path


def check_layout(path, name):
    """The stub's sections in their order, the resources last among them and
    right in front of _brixel_; the directory, sizes and stubCrc agree."""
    data = open(path, "rb").read()
    stub = read_pe(open(STUB, "rb").read())
    pe = read_pe(data)
    names = [s["name"] for s in pe["sections"]]
    check(names == [s["name"] for s in stub["sections"]] + ["_brixel_"], "%s: sections %s" % (name, names))
    resource, archive = pe["sections"][-2], pe["sections"][-1]
    check(resource["name"] == ".rsrc", "%s: the resources come last before _brixel_" % name)
    check(resource["rawptr"] + resource["rawsize"] <= archive["rawptr"], "%s: .rsrc ends before _brixel_" % name)
    check(resource["rawsize"] % pe["file_alignment"] == 0 and resource["rawsize"] >= resource["vsize"],
          "%s: .rsrc raw size %#x is whole file blocks" % (name, resource["rawsize"]))
    check(archive["va"] == align(resource["va"] + resource["vsize"], pe["section_alignment"]),
          "%s: _brixel_ follows .rsrc in memory" % name)
    check(pe["image_size"] == align(archive["va"] + archive["vsize"], pe["section_alignment"]),
          "%s: SizeOfImage %#x" % (name, pe["image_size"]))
    check((pe["file_alignment"], pe["section_alignment"]) == (stub["file_alignment"], stub["section_alignment"]),
          "%s: alignments kept" % name)
    check(pe["subsystem_version"] == (4, 0) and pe["os_version"] == (4, 0), "%s: subsystem 4.0" % name)
    loaded = pefile.PE(path)
    directory = loaded.OPTIONAL_HEADER.DATA_DIRECTORY[2]
    check((directory.VirtualAddress, directory.Size) == (resource["va"], resource["vsize"]),
          "%s: resource directory %#x+%#x" % (name, directory.VirtualAddress, directory.Size))
    check(not loaded.get_warnings(), "%s: pefile warnings %s" % (name, loaded.get_warnings()))
    at, header = read_header(data)
    check(stub_crc(data, at, header["archiveOffset"], header["flags"]) == header["stubCrc"], "%s: stubCrc" % name)
    check(subprocess.run(["unzip", "-tqq", path]).returncode == 0, "%s: unzip -t" % name)
    return loaded


def test_defaults_carry_the_stubs_manifest_and_icon():
    path = build("defaults")
    loaded = pefile.PE(path)
    text = manifest_text(loaded)
    check('level="asInvoker"' in text, "defaults: asInvoker")
    for system, guid in SUPPORTED_OS.items():
        check(guid in text, "defaults: supportedOS %s" % system)
    check(">true</dpiAware>" in text, "defaults: DPI aware")
    check('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' in text, "defaults: common controls 6")
    tree = resources(loaded)
    check(RT_VERSION not in tree, "defaults: no version resource")
    check(tree == resources(pefile.PE(STUB)), "defaults: the stub's resources unchanged")
    # Without identity options the stub's bytes go in unchanged up to the resources' end.
    stub = open(STUB, "rb").read()
    data = open(path, "rb").read()
    resource = read_pe(stub)["sections"][-1]
    end = resource["rawptr"] + resource["rawsize"]
    check(data[resource["rawptr"]:end] == stub[resource["rawptr"]:end], "defaults: resource bytes as in the stub")
    check_layout(path, "defaults")


def test_full_identity_reads_back():
    icon = make_icon(WORK)
    path = build("full", "--icon", icon, "--admin", *version_options())
    loaded = check_layout(path, "full")

    fixed = loaded.VS_FIXEDFILEINFO[0]
    check((fixed.FileVersionMS, fixed.FileVersionLS) == (0x00010002, 0x00030004), "full: fixed file version")
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x00020000, 0xFFFF0007), "full: fixed product version")
    check(fixed.FileType == 1, "full: VFT_APP")
    strings, translations = {}, []
    for info in loaded.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                check(table.LangID == b"000004B0", "full: string table 000004B0, not %r" % table.LangID)
                strings.update({k.decode(): v.decode("utf-8") for k, v in table.entries.items()})
        elif info.Key == b"VarFileInfo":
            translations += [var.entry for var in info.Var]
    expected = dict(PROPERTIES, FileVersion=FILE_VERSION, ProductVersion=PRODUCT_VERSION)
    check(strings == expected, "full: strings %s" % strings)
    check(translations == [{b"Translation": "0x0000 0x04b0"}], "full: translation %s" % translations)

    text = manifest_text(loaded)
    stub_text = manifest_text(pefile.PE(STUB))
    check(text == stub_text.replace('level="asInvoker"', 'level="requireAdministrator"'),
          "full: the manifest differs from the stub's only in its level")

    images = icon_images(icon)
    tree = resources(loaded)
    (group,) = tree[RT_GROUP_ICON].values()
    (group,) = group.values()
    check(len(group) == 6 + 14 * len(images), "full: icon group of %d images" % len(images))
    for i, (entry, image) in enumerate(images):
        at = 6 + 14 * i
        check(group[at:at + 12] == entry, "full: group entry %d" % i)
        icon_id = int.from_bytes(group[at + 12:at + 14], "little")
        check(list(tree[RT_ICON][icon_id].values()) == [image], "full: icon image %d" % i)
    check(images[-1][1].startswith(b"\x89PNG") and images[-1][0][0] == 0, "full: the 256-pixel image is a PNG")

    # wrestool takes the group out as an .ico; icotool unpacks both files.
    extracted = os.path.join(WORK, "extracted")
    os.makedirs(extracted)
    subprocess.run(["wrestool", "-x", "--type=group_icon", "-o", extracted, path], check=True)
    (ico,) = os.listdir(extracted)
    for source, folder in ((icon, "from-input"), (os.path.join(extracted, ico), "from-sfx")):
        os.makedirs(os.path.join(WORK, folder))
        subprocess.run(["icotool", "-x", "-o", os.path.join(WORK, folder), source], check=True)
    ours = sorted(os.listdir(os.path.join(WORK, "from-sfx")))
    theirs = sorted(os.listdir(os.path.join(WORK, "from-input")))
    check(len(ours) == len(images), "icotool: %d images extracted, not %d" % (len(ours), len(images)))
    # icotool names each image NAME_INDEX_WxHxBITS.png.
    check([n.rsplit("_", 2)[1:] for n in ours] == [n.rsplit("_", 2)[1:] for n in theirs], "icotool: names %s" % ours)
    for mine, original in zip(ours, theirs):
        check(filecmp.cmp(os.path.join(WORK, "from-sfx", mine), os.path.join(WORK, "from-input", original),
                          shallow=False), "icotool: %s equals the input's" % mine)


def test_product_version_defaults_to_the_file_version():
    fixed = pefile.PE(build("file-version-only", "--file-version", "3.1.4.1")).VS_FIXEDFILEINFO[0]
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x00030001, 0x00040001), "product version default")


def test_spanned_set_has_the_identity_on_disk_1():
    os.makedirs(os.path.join(WORK, "span-icon"))
    icon = make_icon(os.path.join(WORK, "span-icon"))
    out = os.path.join(WORK, "span", "SETUP.EXE")
    os.makedirs(os.path.dirname(out))
    big = os.path.join(WORK, "span-input")
    os.makedirs(big)
    with open(os.path.join(big, "random.bin"), "wb") as data:
        data.write(os.urandom(500000))
    mksfx(BIN_DIR, out, "--span", "300000", "--icon", icon, "--admin", *version_options(), source=big)
    first = os.path.join(WORK, "span", "disk1", "SETUP.EXE")
    loaded = pefile.PE(first)
    check(loaded.VS_FIXEDFILEINFO[0].FileVersionLS == 0x00030004, "span: version on disk 1")
    check('level="requireAdministrator"' in manifest_text(loaded), "span: manifest on disk 1")
    check(len(resources(loaded)[RT_ICON]) == len(icon_images(icon)), "span: icon on disk 1")
    check(os.path.getsize(first) <= 300000, "span: disk 1 within its size")


REFUSALS = [
    # options, the message, why it matters
    (["--icon", "{png}"], "is not a valid .ico file: it does not start with an icon directory", "a PNG named .ico"),
    (["--icon", "{truncated}"], "image 4 lies outside the file", "a cut .ico"),
    (["--icon", "{missing}"], "missing.ico", "no such file"),
    (["--file-version", "1.2.3"], "--file-version wants four numbers", "three parts"),
    (["--file-version", "1.2.3.4", "--product-version", "1.2.3.x"], "--product-version wants four numbers", "a letter"),
    (["--file-version", "1.2.3.4", "--property", "Author=me"], "unknown name \"Author\"", "not a version field"),
    (["--property", "CompanyName=Acme"], "need --file-version", "strings without a version"),
]


def test_refusals_name_the_fault_and_write_nothing():
    folder = os.path.join(WORK, "refusals")
    os.makedirs(folder)
    icon = make_icon(folder)
    truncated = os.path.join(folder, "truncated.ico")
    with open(truncated, "wb") as out:
        out.write(open(icon, "rb").read()[:-10])
    files = {"png": os.path.join(folder, "icon16.png"), "truncated": truncated,
             "missing": os.path.join(folder, "missing.ico")}
    for options, message, why in REFUSALS:
        options = [o.format(**files) for o in options]
        output = os.path.join(folder, "refused.exe")
        done = mksfx(BIN_DIR, output, *options, check=False)
        check(done.returncode == 1 and message in done.stderr and done.stderr.count("\n") == 1,
              "refusal (%s): %r" % (why, done.stderr))
        check(not os.path.exists(output), "refusal (%s): no output" % why)


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    for test in (test_defaults_carry_the_stubs_manifest_and_icon, test_full_identity_reads_back,
                 test_product_version_defaults_to_the_file_version, test_spanned_set_has_the_identity_on_disk_1,
                 test_refusals_name_the_fault_and_write_nothing):
        test()
    print("identity check: %d failures" % len(failures))
    sys.exit(1 if failures else 0)
