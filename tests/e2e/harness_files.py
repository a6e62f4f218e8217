"""The harness's file helpers: tree comparison and BMP to PNG conversion."""

import os
import struct
import tempfile
import zlib

from wine_harness import bmp_to_png, compare_trees, run_cases


def write(path, data, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


def tree_differences_are_found():
    base = 1_000_000_000
    cases = [
        # change to the right tree, mtimes compared, differences expected
        (lambda r: None, True, []),
        (lambda r: write(os.path.join(r, "sub", "b.txt"), b"bee"), False, ["sub/b.txt: contents differ"]),
        (lambda r: os.remove(os.path.join(r, "a.txt")), False, ["only in L: a.txt"]),
        (lambda r: write(os.path.join(r, "extra"), b""), False, ["only in R: extra"]),
        (lambda r: os.utime(os.path.join(r, "a.txt"), (base + 2, base + 2)), True, []),  # DOS times: 2 s steps
        (lambda r: os.utime(os.path.join(r, "a.txt"), (base + 3, base + 3)), False, []),
        (lambda r: os.utime(os.path.join(r, "a.txt"), (base + 3, base + 3)), True, ["a.txt: modified"]),
    ]
    for change, mtimes, expected in cases:
        with tempfile.TemporaryDirectory() as top:
            left, right = os.path.join(top, "L"), os.path.join(top, "R")
            for root in (left, right):
                write(os.path.join(root, "a.txt"), b"alpha", base)
                write(os.path.join(root, "sub", "b.txt"), b"beta", base)
            change(right)
            found = [d.replace(left, "L").replace(right, "R") for d in compare_trees(left, right, mtimes)]
            assert len(found) == len(expected) and all(
                f.startswith(e) for f, e in zip(found, expected)), (expected, found)


def bmp_becomes_the_same_picture_in_png():
    # 3x2 pixels, bottom-up rows padded to 4 bytes, as the driver writes them.
    top_row = [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
    bottom_row = [(1, 2, 3), (4, 5, 6), (7, 8, 9)]
    def bgr(row):
        return b"".join(bytes((b, g, r)) for r, g, b in row) + b"\0\0\0"
    pixels = bgr(bottom_row) + bgr(top_row)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 3, 2, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    with tempfile.TemporaryDirectory() as folder:
        bmp, png = os.path.join(folder, "p.bmp"), os.path.join(folder, "p.png")
        write(bmp, header + info + pixels)
        bmp_to_png(bmp, png)
        with open(png, "rb") as f:
            data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    assert struct.unpack(">II", data[16:24]) == (3, 2)
    idat = data.index(b"IDAT")
    length = struct.unpack(">I", data[idat - 4:idat])[0]
    raw = zlib.decompress(data[idat + 4:idat + 4 + length])
    rgb = lambda row: b"".join(bytes(p) for p in row)
    assert raw == b"\0" + rgb(top_row) + b"\0" + rgb(bottom_row)


run_cases(tree_differences_are_found, bmp_becomes_the_same_picture_in_png)
