"""What the identity tests share: a multi-image icon made by icotool, the
publisher's full set of options, and the independent readers (pefile from
Debian's python3-pefile, wrestool and icotool from icoutils)."""

import os
import struct
import subprocess
import sys
import zlib

try:
    import pefile
except ImportError:
    # python3-pefile installs for the system's Python; a python3 of its own
    # (pyenv, a virtualenv) finds it there.
    sys.path.append("/usr/lib/python3/dist-packages")
    import pefile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE = os.path.join(ROOT, "tests", "fixtures", "sample")

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUPPORTED_OS = {
    "Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "10/11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}

PROPERTIES = {
    "FileDescription": "Acme Tools Setup",
    "CompanyName": "Acme Ltd",
    "ProductName": "Acme Tools",
    "LegalCopyright": "\u00a9 2026 Acme Ltd",
    "OriginalFilename": "acme-setup.exe",
    "InternalName": "acme-setup",
    "Comments": "Caf\u00e9 = tools, \u65e5\u672c",
}
FILE_VERSION = "1.2.3.4"
PRODUCT_VERSION = "2.0.65535.7"


def version_options():
    options = ["--file-version", FILE_VERSION, "--product-version", PRODUCT_VERSION]
    for name, value in PROPERTIES.items():
        options += ["--property", "%s=%s" % (name, value)]
    return options


def png(size, seed):
    """A size x size RGBA PNG whose pixels differ by seed: a gradient with a
    transparent corner, so that every image of the icon is told apart."""
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            alpha = 0 if x + y < size // 4 else 255
            row += bytes(((x * 255 // size + seed) & 255, (y * 255 // size) & 255, (seed * 37) & 255, alpha))
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def make_icon(folder):
    """An .ico with 16, 32 and 48 pixel bitmaps and a 256 pixel PNG image."""
    pngs = []
    for size, seed in ((16, 10), (32, 20), (48, 30), (256, 40)):
        path = os.path.join(folder, "icon%d.png" % size)
        with open(path, "wb") as out:
            out.write(png(size, seed))
        pngs.append(path)
    icon = os.path.join(folder, "publisher.ico")
    subprocess.run(["icotool", "-c", "-o", icon] + pngs[:3] + ["--raw=" + pngs[3]], check=True)
    return icon


def icon_images(path):
    """The directory entries and image bytes of an .ico file, in order."""
    data = open(path, "rb").read()
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for i in range(count):
        entry = data[6 + 16 * i:6 + 16 * i + 16]
        size, offset = struct.unpack_from("<II", entry, 8)
        images.append((entry[:12], data[offset:offset + size]))
    return images


def mksfx(bin_dir, output, *options, source=SAMPLE, check=True):
    return subprocess.run([os.path.join(bin_dir, "mksfx")] + list(options) + ["-o", output, source],
                          check=check, capture_output=True, text=True)


def resources(pe):
    """{type: {id: {language: bytes}}} as pefile reads them."""
    tree = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return tree
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for named in kind.directory.entries:
            for language in named.directory.entries:
                data = language.data.struct
                tree.setdefault(kind.id, {}).setdefault(named.id, {})[language.id] = \
                    pe.get_data(data.OffsetToData, data.Size)
    return tree


def manifest_text(pe):
    manifests = resources(pe).get(RT_MANIFEST, {})
    assert list(manifests) == [1], "one manifest, id 1: %s" % list(manifests)
    (text,) = manifests[1].values()
    return text.decode("utf-8")
