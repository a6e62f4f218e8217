#!/usr/bin/env python3
"""Draws the stub's program icon: a yellow box closed by a zip fastener down
its middle. Writes one .ico file with a 32x32 and a 16x16 image in 16
colours (4 bits per pixel, standard palette), the same bytes on every run.

    make_icon.py OUTPUT.ico
"""
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, SILVER, GREY, YELLOW, WHITE = 0, 3, 7, 8, 11, 15
CLEAR = None  # transparent: colour 0 under a set mask bit


def draw(size):
    """Returns rows top to bottom of palette indices or CLEAR."""
    unit = size // 16  # 1 for 16x16, 2 for 32x32
    pixels = [[CLEAR] * size for _ in range(size)]

    def fill(left, top, right, bottom, colour):
        for y in range(top * unit, bottom * unit):
            for x in range(left * unit, right * unit):
                pixels[y][x] = colour

    # The box: outline, body, a darker lid, and a light edge on the body.
    fill(1, 3, 15, 15, BLACK)
    fill(2, 4, 14, 14, YELLOW)
    fill(2, 4, 14, 6, OLIVE)
    fill(2, 6, 14, 7, WHITE)
    # The fastener: teeth alternating left and right down the middle.
    for row in range(4, 14):
        left = 7 if row % 2 == 0 else 8
        fill(left, row, left + 1, row + 1, GREY)
        fill(15 - left, row, 16 - left, row + 1, SILVER)
    # The pull tab hanging from the slider on the lid.
    fill(6, 1, 10, 2, BLACK)
    fill(6, 2, 7, 5, BLACK)
    fill(9, 2, 10, 5, BLACK)
    fill(7, 2, 9, 5, SILVER)
    return pixels


def row_bytes(bits_per_pixel, width):
    return (bits_per_pixel * width + 31) // 32 * 4


def icon_image(size):
    """A BITMAPINFOHEADER, the palette, the colour bits and the mask, bottom-up."""
    pixels = draw(size)
    colour_bits = bytearray()
    mask_bits = bytearray()
    for row in reversed(pixels):
        line = bytearray(row_bytes(4, size))
        mask = bytearray(row_bytes(1, size))
        for x, colour in enumerate(row):
            if colour is CLEAR:
                mask[x // 8] |= 0x80 >> (x % 8)
                colour = 0
            line[x // 2] |= colour << (4 if x % 2 == 0 else 0)
        colour_bits += line
        mask_bits += mask
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0,
                         len(colour_bits) + len(mask_bits), 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(colour_bits) + bytes(mask_bits)


def icon_file(sizes):
    images = [icon_image(size) for size in sizes]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for size, image in zip(sizes, images):
        directory += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + b''.join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_icon.py OUTPUT.ico')
    with open(sys.argv[1], 'wb') as out:
        out.write(icon_file([32, 16]))


if __name__ == '__main__':
    main()
