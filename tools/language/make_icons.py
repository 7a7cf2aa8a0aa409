#!/usr/bin/env python3
"""Draws the language icons beside this script: english.ico and czech.ico.

usage: make_icons.py [FOLDER]

Each icon is a national flag at 16 x 16 and 32 x 32 pixels, 32 bits per pixel with an
alpha channel and a matching AND mask (transparent above and below the flag). The flags
are drawn from their geometry, four by four samples a pixel, so the diagonals are smooth.
The .ico files are committed; run this only to change the drawings.
"""
import struct
import sys
from pathlib import Path

WHITE = (255, 255, 255)
UK_BLUE = (1, 33, 105)
UK_RED = (200, 16, 46)
CZ_BLUE = (17, 69, 126)
CZ_RED = (215, 20, 26)


def union_flag(x, y):
    """Colour at (x, y) of the flag measured as 60 x 30 units."""
    dx, dy = x - 30.0, y - 15.0
    if abs(dx) < 3 or abs(dy) < 3:
        return UK_RED
    if abs(dx) < 5 or abs(dy) < 5:
        return WHITE
    # The diagonal arm of this quarter runs from the centre towards its corner.
    ax, ay = (60.0 if dx > 0 else -60.0), (30.0 if dy > 0 else -30.0)
    length = (ax * ax + ay * ay) ** 0.5
    ax, ay = ax / length, ay / length
    # Signed distance from the arm, positive on the side a quarter turn
    # anticlockwise as seen on the screen (y grows downwards).
    side = dx * ay - dy * ax
    if 0 <= side < 2:
        return UK_RED
    if abs(side) < 3:
        return WHITE
    return UK_BLUE


def czech_flag(x, y):
    """Colour at (x, y) of the flag measured as 3 x 2 units."""
    # The blue wedge reaches from the hoist to the middle of the flag.
    if x < 1.5 * (1 - abs(y - 1.0)):
        return CZ_BLUE
    return WHITE if y < 1.0 else CZ_RED


FLAGS = {"english": (union_flag, 60.0, 30.0), "czech": (czech_flag, 3.0, 2.0)}


def draw(flag, width, height, size):
    """Rows of (b, g, r, a) from the top: the flag fills the width, centred vertically."""
    paint, fw, fh = flag
    rows_used = round(size * 0.7)
    top = (size - rows_used) // 2
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            if not top <= py < top + rows_used:
                row.append((0, 0, 0, 0))
                continue
            acc = [0, 0, 0]
            for sy in range(4):
                for sx in range(4):
                    x = (px + (sx + 0.5) / 4) / size * fw
                    y = (py - top + (sy + 0.5) / 4) / rows_used * fh
                    colour = paint(x, y)
                    for k in range(3):
                        acc[k] += colour[k]
            r, g, b = (round(a / 16) for a in acc)
            # A darker rim keeps the white parts visible on a white window.
            if py in (top, top + rows_used - 1) or px in (0, size - 1):
                r, g, b = (round(c * 0.7) for c in (r, g, b))
            row.append((b, g, r, 255))
        rows.append(row)
    return rows


def dib(rows):
    """A 32-bit icon bitmap: header, colour rows bottom up, AND mask rows bottom up."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes(c for px in row for c in px) for row in reversed(rows))
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colour + mask


def ico(images):
    """An .ico file of (size, bitmap) pairs."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    directory, data = b"", b""
    for size, bitmap in images:
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(bitmap), offset + len(data))
        data += bitmap
    return head + directory + data


def main(folder):
    for name, flag in FLAGS.items():
        images = [(size, dib(draw(flag, flag[1], flag[2], size))) for size in (16, 32)]
        (folder / f"{name}.ico").write_bytes(ico(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent))
