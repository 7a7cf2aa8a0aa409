#!/usr/bin/env python3
"""Turns a language text list into the resource script of a language library.

usage: make_rc.py TEXTS.txt OUT.rc

The library holds: string 1, the number of languages; string 2, the number of entries;
strings 3 and on, the entries "language;section;number;text"; and for each language an icon
named by its text (0, 2). The resource script is written in Windows-1250 (compile it with
windres -c 1250). Entries longer than 255 characters are refused: the program reads at most 255.
"""
import sys
from pathlib import Path


def rc_string(text: str) -> str:
    return '"' + text.replace('"', '""').replace("\\", "\\\\") + '"'


def main(source: str, target: str) -> int:
    entries, languages, icons = [], set(), {}
    for n, line in enumerate(Path(source).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        parts = line.split("\t", 3)
        if len(parts) != 4 or not all(p.isdigit() for p in parts[:3]):
            print(f"{source}:{n}: expected language<TAB>section<TAB>number<TAB>text", file=sys.stderr)
            return 1
        lang, section, number, text = int(parts[0]), int(parts[1]), int(parts[2]), parts[3]
        entry = f"{lang};{section};{number};{text}"
        if len(entry.encode("cp1250")) > 255:
            print(f"{source}:{n}: entry longer than 255 characters", file=sys.stderr)
            return 1
        entries.append(entry)
        languages.add(lang)
        if (section, number) == (0, 2):
            icons[text] = Path(source).parent / f"{text.lower()}.ico"
    if sorted(languages) != list(range(1, len(languages) + 1)):
        print(f"{source}: languages must be numbered 1, 2, ... without gaps", file=sys.stderr)
        return 1
    lines = ["STRINGTABLE", "BEGIN", f'  1, "{len(languages)}"', f'  2, "{len(entries)}"']
    lines += [f"  {k + 3}, {rc_string(e)}" for k, e in enumerate(entries)]
    lines.append("END")
    for name, icon in icons.items():
        lines.append(f"{name} ICON {rc_string(str(icon.resolve()))}")
    Path(target).write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1250"))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
