"""Protected self-extractors made from archives that independent tools
encrypted unzip exactly what Info-ZIP `unzip -P` writes. Each is built in
automatic mode: the builder sees the encrypted entries and makes the stub ask
for the password before the run, which then ends by itself."""

import os
import subprocess

from extract_support import Workspace, fixture_archives, make_sfx, tool
from password_support import answer_prompt
from wine_harness import compare_trees, run_cases, start, win_path

PASSWORD = "secret"  # the fixtures' password


def listed(src, folders=True):
    names = []
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        prefix = "" if rel == "." else rel + "/"
        names += ([prefix + d + "/" for d in dirs] if folders else []) + [prefix + f for f in files]
    return sorted(names)


def in_folder(folder, *args):
    subprocess.run(args, cwd=folder, check=True, stdout=subprocess.DEVNULL)


def zip_to_pipe(src, archive):
    """Info-ZIP writing to a pipe cannot seek back: every entry gets bit 3 and
    a data descriptor, so its check byte is taken from the time."""
    with open(archive, "wb") as out:
        subprocess.run(["zip", "-q", "-X", "-P", PASSWORD, "-", *listed(src, folders=False)], cwd=src,
                       stdout=out, check=True)


def flags_of(archive):
    import zipfile
    with zipfile.ZipFile(archive) as z:
        return {info.filename: info.flag_bits for info in z.infolist() if not info.is_dir()}


# name -> (how the input is made, what it brings)
INPUTS = {
    "infozip-deflated": (lambda src, out: in_folder(src, "zip", "-q", "-r", "-X", "-P", PASSWORD, out, "."),
                         "Info-ZIP -P, deflated"),
    "infozip-stored": (lambda src, out: in_folder(src, "zip", "-q", "-r", "-X", "-0", "-P", PASSWORD, out, "."),
                       "Info-ZIP -P -0, stored"),
    "infozip-pipe": (zip_to_pipe, "Info-ZIP -P to a pipe: bit 3 on every entry"),
    "7zip": (lambda src, out: in_folder(src, "7z", "a", "-tzip", "-bd", "-mem=ZipCrypto", "-p" + PASSWORD, out,
                                        *listed(src, folders=False)),
             "7-Zip ZipCrypto"),
    "mksfx-folder": (None, "a folder encrypted by mksfx --password --zipcrypto"),
}


def unzip_reference(archive, folder):
    os.makedirs(folder, exist_ok=True)
    tool("unzip", "-q", "-o", "-P", PASSWORD, archive, "-d", folder)
    return folder


def encrypted_archives_unzip_like_unzip():
    with Workspace("password-tools") as work:
        src = os.path.join(fixture_archives(work("zips")), "src")
        failures = []
        for name, (make, what) in INPUTS.items():
            out = work("out", name)
            exe = work(name + ".exe")
            if make is None:
                make_sfx(src, exe, "--password", PASSWORD, "--zipcrypto", "--auto", "--folder", win_path(out))
                archive = exe  # the self-extractor is a zip for unzip too
            else:
                archive = work("zips", name + ".zip")
                make(src, archive)
                make_sfx(archive, exe, "--auto", "--folder", win_path(out))
            encrypted = flags_of(archive)
            assert encrypted and all(bits & 1 for bits in encrypted.values()), (name, encrypted)
            if name == "infozip-pipe":
                assert all(bits & 8 for bits in encrypted.values()), encrypted
            reference = unzip_reference(archive, work("ref", name))
            with start(exe) as program:
                answer_prompt(PASSWORD)
                assert program.wait(60) == 0
            failures += ["%s (%s): %s" % (name, what, difference) for difference in compare_trees(out, reference)]
        assert not failures, "\n".join(failures)


run_cases(encrypted_archives_unzip_like_unzip)
