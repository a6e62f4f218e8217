"""Whether a picture of a line of text shows the same letters as a reference
picture: the text's pixels (its "ink"), cut to their bounding box, are
compared, whatever the colours. Glyphs of a font without the letters (empty
boxes, or symbols) leave a different ink and fail the comparison."""

import struct

INK_SHARE = 0.4      # a pixel is ink when it is this far from its background, of the picture's largest distance
SAME_INK_SHARE = 0.9  # pixels that are ink in both, of those that are ink in either


def read_bmp(path):
    """Rows of (r, g, b) of an uncompressed 24- or 32-bit BMP, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, _ = struct.unpack_from("<iiHHI", data, 18)
    pixel = bits // 8
    stride = (width * pixel + 3) & ~3
    rows = []
    for y in (range(abs(height) - 1, -1, -1) if height > 0 else range(abs(height))):
        row = data[offset + y * stride: offset + y * stride + width * pixel]
        rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, width * pixel, pixel)])
    return rows


def ink(rows):
    """The set of (x, y) of the text's pixels, counted from the top left of
    their bounding box. A column's background is the colour of its top pixel,
    above the text, so a bar filled behind part of the text changes nothing."""
    width = len(rows[0])
    distance = {}
    for x in range(width):
        column = [row[x] for row in rows]
        background = column[0]
        for y, colour in enumerate(column):
            distance[x, y] = sum(abs(a - b) for a, b in zip(colour, background))
    largest = max(distance.values())
    if largest == 0:
        return set()
    points = {p for p, d in distance.items() if d >= INK_SHARE * largest}
    left, top = min(x for x, _ in points), min(y for _, y in points)
    return {(x - left, y - top) for x, y in points}


def same_text(picture, reference):
    """True when the ink of `picture` matches that of `reference` (ink sets)."""
    if not picture or not reference:
        return False
    return len(picture & reference) >= SAME_INK_SHARE * len(picture | reference)


def as_boxes(points):
    """The ink a font without these letters would leave: each glyph (a run of
    columns holding ink) drawn as an empty box of the text's height."""
    columns = sorted({x for x, _ in points})
    height = max(y for _, y in points) + 1
    boxes, start = set(), None
    for i, x in enumerate(columns):
        if start is None:
            start = x
        if i + 1 == len(columns) or columns[i + 1] != x + 1:
            for bx in range(start, x + 1):
                boxes |= {(bx, 0), (bx, height - 1)}
            for by in range(height):
                boxes |= {(start, by), (x, by)}
            start = None
    return boxes
