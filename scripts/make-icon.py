#!/usr/bin/env python3
"""Draws Tolvek's icon, a pile of sand grains, and writes it as a Windows .ico file.

The file holds 16, 32 and 48 pixel images, each a 32-bit BMP with an AND mask. The output
is the same on every run, so the committed icon can be checked against this script.

Usage: make-icon.py [OUTPUT]    (default: resources/tolvek.ico in this repository)
"""

import os
import struct
import sys

# The six sand colours of the saver, as 0xRRGGBB.
SAND = (0xEDC9AF, 0xF4A460, 0xE1A95F, 0xC2B280, 0xC19A6B, 0x967117)

# Icon size in pixels -> grain size in pixels.
SIZES = ((16, 1), (32, 2), (48, 2))


def grain_colour(x, y, n):
    """The colour of the grain at column x, row y (0 = bottom) of an n-grain grid, or None.

    The pile has 45 degree sides, as grains that slide one column per row build it, and is
    cut off by the image's edges; its layers run parallel to its sides. A few grains still
    fall above it.
    """
    top = n * 11 // 16 - 1
    # Twice the grain's distance from the nearer side, in columns (doubled to stay whole).
    inside = 2 * (top - y) - abs(2 * x - (n - 1))
    if inside >= 0:
        # A cheap fixed hash moves some grains into the next layer, so the bands look grainy.
        h = (x * 73856093 ^ y * 19349663 ^ n * 83492791) & 0xFFFFFFFF
        shift = 1 if h % 5 == 0 else 0
        return SAND[(inside // 2 // max(1, n // 12) + shift) % len(SAND)]
    c = n // 2
    falling = {(c - 1, top + 2): SAND[1], (c + 2, top + 3): SAND[3], (c - 4, top + 4): SAND[5]}
    return falling.get((x, y))


def image(size, grain):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, then the AND mask."""
    n = size // grain
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in range(size):  # bottom row first
        mask_row = bytearray(mask_stride)
        for column in range(size):
            colour = grain_colour(column // grain, row // grain, n)
            if colour is None:
                pixels += b"\0\0\0\0"
                mask_row[column // 8] |= 0x80 >> (column % 8)
            else:
                pixels += bytes((colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16, 0xFF))
        mask += mask_row
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def icon():
    images = [(size, image(size, grain)) for size, grain in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "tolvek.ico")
    with open(output, "wb") as f:
        f.write(icon())


if __name__ == "__main__":
    main()
