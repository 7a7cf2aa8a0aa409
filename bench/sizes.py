#!/usr/bin/env python3
"""Sizes of the 32-bit programs against their goals, and what takes the room.

Reads each program and the linker map written beside it (PROGRAM.map, from -Wl,-Map) and
prints the file's size against its goal, then the bytes each library brings into the image
and the largest object files, counting only what lands in the file (code, data, read-only
data, unwind tables, imports, resources; not .bss and not the debug sections the strip drops).

    bench/sizes.py [BUILD_DIR]      (default: build/win32)
    bench/sizes.py --top 20 build/win32

Exits non-zero when a program is over its goal, so a build can use it as a check.
"""
import argparse
import collections
import os
import re
import sys

KIB = 1024
# Program, goal in bytes.
GOALS = [
    ("setup.exe", 400 * KIB),
    ("unsetup.exe", 200 * KIB),
    ("extractor.exe", 120 * KIB),
]
# Output sections that take room in the file.
IN_FILE = {".text", ".data", ".rdata", ".eh_frame", ".pdata", ".xdata", ".idata", ".CRT",
           ".tls", ".rsrc", ".reloc", ".edata", ".gcc_except_table"}

_INPUT = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")
_CONT = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")
_OUTPUT = re.compile(r"^(\.\S+)\s")
_MEMBER = re.compile(r"^(.*?)\((.*)\)$")


def contributions(map_path):
    """Yields (output section, input file, size) for each input section in the image."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        sys.exit(f"{map_path}: not a GNU ld map")
    output = None
    pending = None
    for line in lines[start + 1:]:
        m = _OUTPUT.match(line)
        if m:
            output = m.group(1)
            pending = None
            continue
        if output not in IN_FILE:
            continue
        if pending is not None:
            m = _CONT.match(line)
            pending = None
            if m:
                yield output, m.group(3).strip(), int(m.group(2), 16)
            continue
        m = _INPUT.match(line)
        if m:
            yield output, m.group(4).strip(), int(m.group(3), 16)
        elif re.match(r"^ \.\S+$", line):
            pending = line
        # Any other line names a symbol or a rule of the linker script.


def library_and_member(path):
    m = _MEMBER.match(path)
    if m:
        return os.path.basename(m.group(1)), m.group(2)
    return "(program's own objects)", os.path.basename(path)


def kib(n):
    return f"{n / KIB:,.1f} KiB"


def report(build_dir, name, goal, top):
    exe = os.path.join(build_dir, name)
    if not os.path.exists(exe):
        print(f"{name}: not built ({exe})")
        return False
    size = os.path.getsize(exe)
    verdict = "within" if size <= goal else f"OVER by {kib(size - goal)}"
    print(f"{name:14} {kib(size):>12}   goal {kib(goal):>10}   {verdict}")
    map_path = exe[:-len(".exe")] + ".map" if exe.endswith(".exe") else exe + ".map"
    if not os.path.exists(map_path):
        print(f"  (no linker map {map_path})")
        return size <= goal
    by_library = collections.Counter()
    by_member = collections.Counter()
    by_section = collections.Counter()
    for section, path, n in contributions(map_path):
        library, member = library_and_member(path)
        by_library[library] += n
        by_member[(library, member)] += n
        by_section[section] += n
    print("  sections:  " + ", ".join(f"{s} {kib(n)}" for s, n in by_section.most_common()))
    print("  libraries: " + ", ".join(f"{lib} {kib(n)}" for lib, n in by_library.most_common(top)))
    print("  largest objects:")
    for (library, member), n in by_member.most_common(top):
        print(f"    {kib(n):>11}  {library}: {member}")
    return size <= goal


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build/win32")
    parser.add_argument("--top", type=int, default=12, help="libraries and objects shown")
    args = parser.parse_args()
    ok = True
    for name, goal in GOALS:
        ok = report(args.build_dir, name, goal, args.top) and ok
        print()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
