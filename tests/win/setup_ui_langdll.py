#!/usr/bin/env python3
"""Writes the resource script of a test language library with three languages whose texts
name their own ids: text (s, n) of language L is "L<L> s.n" (the buttons' texts carry an
accelerator: "&Next L2 900.3"). Each language has its own 32 x 32 icon, a square of its own
colour, named LANGUAGE1, LANGUAGE2, LANGUAGE3. Entry (999, 1) of language 1 is 300
characters long, to show that the program reads only 255.

usage: setup_ui_langdll.py OUT.rc
"""
import struct
import sys
from pathlib import Path

IDS = {0: [2], 20: range(1, 6), 30: range(1, 3), 40: [1], 70: range(1, 6), 80: range(1, 5),
       90: range(1, 8), 100: range(1, 7), 110: range(1, 4), 115: range(1, 6), 120: range(1, 7),
       130: range(1, 8), 140: range(1, 6), 200: range(1, 43), 900: range(1, 10)}
BUTTONS = {(900, 2): "&Back", (900, 3): "&Next", (900, 4): "&Cancel", (900, 5): "&Finish",
           (900, 6): "&Yes", (900, 7): "N&o", (900, 8): "B&rowse"}
COLOURS = [(40, 40, 200), (200, 40, 40), (40, 160, 40)]


def text(lang, section, number):
    if (section, number) == (0, 2):
        return f"LANGUAGE{lang}"
    plain = f"L{lang} {section}.{number}"
    if (section, number) in BUTTONS:
        return f"{BUTTONS[(section, number)]} {plain}"
    return plain


def icon(colour):
    """A 32 x 32, 32-bit icon: a square of colour with a white frame."""
    pixels = bytearray()
    for y in range(32):
        for x in range(32):
            edge = x in (0, 31) or y in (0, 31)
            b, g, r = (255, 255, 255) if edge else colour[::-1]
            pixels += bytes([b, g, r, 255])
    mask = bytes(4 * 32)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + bytes(pixels) + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 22) + image


def rc_string(s):
    return '"' + s.replace('"', '""').replace("\\", "\\\\") + '"'


def main(target):
    out = Path(target)
    entries = []
    for lang in (1, 2, 3):
        for section, numbers in IDS.items():
            for number in numbers:
                entries.append(f"{lang};{section};{number};{text(lang, section, number)}")
    entries.append("1;999;1;" + "x" * 300)
    lines = ["STRINGTABLE", "BEGIN", '  1, "3"', f'  2, "{len(entries)}"']
    lines += [f"  {k + 3}, {rc_string(e)}" for k, e in enumerate(entries)]
    lines.append("END")
    for lang, colour in enumerate(COLOURS, 1):
        ico = out.with_name(f"language{lang}.ico")
        ico.write_bytes(icon(colour))
        lines.append(f"LANGUAGE{lang} ICON {rc_string(str(ico.resolve()))}")
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1250"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1])
