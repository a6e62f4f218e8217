"""Self-extractors with the publisher's identity under Wine: each variant
starts, unzips and exits 0, with Wine reporting its own Windows, Windows 95
and NT 4; a signed build with every option verifies and unzips; the main
dialog at 96, 120 and 144 dots per inch scales with its font, readable and
not clipped."""

import os
import shlex
import struct
import subprocess
import tempfile

from dialog_support import ARTIFACTS, CLOSE, main_window, set_resolution, text_lines
from identity_support import ROOT, SAMPLE, make_icon, mksfx, version_options
from wine_harness import (BIN_DIR, bmp_to_png, compare_trees, driver, run, run_cases, set_windows_version, start,
                          win_path)


def unzip_reference(folder):
    """What Info-ZIP unzip writes from the sample, to compare every run with."""
    reference = os.path.join(folder, "reference")
    sample_zip = os.path.join(folder, "sample.zip")
    subprocess.run(["zip", "-qr", sample_zip, "."], cwd=SAMPLE, check=True)
    subprocess.run(["unzip", "-qo", sample_zip, "-d", reference], check=True)
    return reference


def unzips_like_unzip(sfx, out, reference):
    done = run(sfx, "/auto", win_path(out), timeout=60)
    assert done.code == 0, (sfx, done)
    differences = compare_trees(out, reference)
    assert not differences, (sfx, differences)


def every_variant_unzips_on_95_nt4_and_wines_own():
    with tempfile.TemporaryDirectory(prefix="identity-wine-") as folder:
        reference = unzip_reference(folder)
        icon = make_icon(folder)
        variants = {
            "defaults": [],
            "icon": ["--icon", icon],
            "version": version_options(),
            "admin": ["--admin"],
        }
        built = {}
        for name, options in variants.items():
            built[name] = os.path.join(folder, name + ".exe")
            mksfx(BIN_DIR, built[name], *options)
        try:
            for version in (None, "win95", "nt40"):
                set_windows_version(version)
                for name, sfx in built.items():
                    unzips_like_unzip(sfx, os.path.join(folder, "out-%s-%s" % (name, version)), reference)
        finally:
            set_windows_version(None)


def readme_commands():
    """The publisher's commands of the README, each as a list of words."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    block = text.split("<!-- publisher-example -->\n```sh\n", 1)[1].split("```", 1)[0]
    return [shlex.split(line) for line in block.replace("\\\n", " ").splitlines() if line.strip()]


def in_place(words, replacements):
    """words with each (word -> words) replacement made; every one must apply."""
    out = []
    for word in words:
        out += replacements.pop(word, [word])
    assert not replacements, "the README's command lacks %s" % list(replacements)
    return out


def the_readme_publisher_build_signs_verifies_and_unzips():
    """The README's commands as written, with a test certificate and without
    the time stamp server: every option, signed, verified, unzipped."""
    build, sign, verify = readme_commands()
    with tempfile.TemporaryDirectory(prefix="identity-signed-") as folder:
        reference = unzip_reference(folder)
        key, cert, p12 = (os.path.join(folder, name) for name in ("key.pem", "cert.pem", "acme.p12"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=Brixel test publisher", "-keyout", key, "-out", cert], check=True, capture_output=True)
        subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-passout", "pass:test",
                        "-out", p12], check=True, capture_output=True)
        unsigned, signed = os.path.join(folder, "acme-unsigned.exe"), os.path.join(folder, "acme-setup.exe")
        build = in_place(build, {"build/bin/mksfx": [os.path.join(BIN_DIR, "mksfx")], "acme.ico": [make_icon(folder)],
                                 "dist/": [SAMPLE], "acme-unsigned.exe": [unsigned]})
        subprocess.run(build, check=True)
        timestamp = sign[sign.index("-t"):sign.index("-t") + 2]
        sign = in_place(sign, {"acme-code-signing.p12": [p12], "-askpass": ["-pass", "test"], timestamp[0]: [],
                               timestamp[1]: [], "acme-unsigned.exe": [unsigned], "acme-setup.exe": [signed]})
        subprocess.run(sign, check=True, capture_output=True)
        verify = in_place(verify, {"acme-setup.exe": [signed, "-CAfile", cert]})
        verified = subprocess.run(verify, capture_output=True, text=True)
        assert verified.returncode == 0 and "Signature verification: ok" in verified.stdout, verified.stdout
        listed = subprocess.run(["unzip", "-tq", signed], capture_output=True, text=True)
        assert "No errors detected" in listed.stdout, listed
        unzips_like_unzip(signed, os.path.join(folder, "out"), reference)


# ---- the dialog at higher resolutions ---------------------------------------

def read_png_rows(path):
    """Rows of (r, g, b) of a PNG written by bmp_to_png."""
    import zlib
    data = open(path, "rb").read()
    width, height = struct.unpack_from(">II", data, 16)
    at, raw = 8, b""
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if kind == b"IDAT":
            raw += data[at + 8:at + 8 + length]
        at += 12 + length
    pixels = zlib.decompress(raw)
    stride = 1 + 3 * width
    return [[tuple(pixels[y * stride + 1 + 3 * x:y * stride + 4 + 3 * x]) for x in range(width)]
            for y in range(height)]


def screenshot(sfx, dpi):
    """The main dialog at `dpi`: (width, height, rows of pixels); the PNG is kept in ARTIFACTS."""
    set_resolution(dpi)
    bmp = os.path.join(ARTIFACTS, "identity_dialog_%d.bmp" % dpi)
    with start(sfx) as program:
        seen = driver("wait-window", main_window(sfx), "screenshot", win_path(bmp), "click", CLOSE, "wait-gone")
        assert seen.code == 0, seen
        assert program.wait(30) == 0
    png = bmp[:-4] + ".png"
    bmp_to_png(bmp, png)
    rows = read_png_rows(png)
    return seen.windows[0], rows


def the_dialog_scales_with_the_resolution():
    """At 120 and 144 dpi the dialog grows by 1.25 and 1.5 with its font: the
    window, and the height of the introduction's text lines. The
    introduction keeps its two lines: nothing is cut off."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="identity-dpi-") as folder:
        sfx = os.path.join(folder, "setup.exe")
        mksfx(BIN_DIR, sfx, *version_options())
        seen = {}
        try:
            for dpi in (96, 120, 144):
                seen[dpi] = screenshot(sfx, dpi)
        finally:
            set_resolution(None)
    measured = {}
    for dpi, (window, rows) in seen.items():
        width, height = len(rows[0]), len(rows)
        # The introduction: below the title bar, left of the buttons, above
        # the folder's label; cut off, it would lose its second line.
        lines = text_lines(rows, width * 3 // 100, width * 70 // 100, height * 12 // 100, height * 30 // 100)
        assert len(lines) == 2, (dpi, "the introduction in two lines", lines)
        assert lines[0][1] >= 7 * dpi // 96, (dpi, "letters of the font's size", lines)
        measured[dpi] = (width, height, lines[1][0] - lines[0][0])
    for dpi in (120, 144):
        scale = dpi / 96
        for what, index in (("width", 0), ("height", 1), ("line pitch", 2)):
            ratio = measured[dpi][index] / measured[96][index]
            assert abs(ratio - scale) < 0.12 * scale, (dpi, what, measured)


run_cases(every_variant_unzips_on_95_nt4_and_wines_own, the_readme_publisher_build_signs_verifies_and_unzips,
          the_dialog_scales_with_the_resolution)
