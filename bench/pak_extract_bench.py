#!/usr/bin/env python3
"""`parvane pak extract` of 48 MB against zlib inflate of the same bytes.

A reproducible corpus of 48 files of 1 MiB (a third prose-like text, a third structured
binary, a third incompressible) is packed with `parvane pak create` and unpacked with
`parvane pak extract` (the release tool, build/tools/parvane: the whole program run, reading
the package and writing every file). The same 48 MiB, concatenated and compressed with zlib
at level 6 in one stream, are inflated in memory by zlib (Python's binding: one call, so
the time is zlib's). Each is run several times and the best time is taken (other work on
the machine only ever makes a run slower). Goal: extract / inflate at most 0.5.

The package and the corpus are kept in BUILD/pak-extract-bench and made again only when
this script changes; the unpacked tree is compared with the corpus.

    bench/pak_extract_bench.py [--runs 3] [BUILD]     (default: $PARVANE_BUILD or build)
"""
import argparse
import filecmp
import hashlib
import os
import random
import shutil
import subprocess
import sys
import time
import zlib

MIB = 1 << 20
FILES = 48


def text(rnd, n):
    syllables = ["pro", "gram", "in", "sta", "la", "ce", "sou", "bor", "the", "and", "ver",
                 "ze", "slo", "na", "po", "de", "ti", "ko", "va", "ro", "ma", "ser", "vis"]
    words = ["".join(rnd.choice(syllables) for _ in range(rnd.randint(1, 4)))
             for _ in range(3000)]
    # A Zipf-like skew: the first words are drawn far more often.
    weights = [1.0 / (i + 1) for i in range(len(words))]
    out = bytearray()
    while len(out) < n:
        chunk = rnd.choices(words, weights, k=4096)
        out += (" ".join(chunk) + ".\r\n").encode()
    return bytes(out[:n])


def structured(rnd, n):
    # Records of a table: a counter, small deltas and a few flag bytes, as in program data.
    out = bytearray()
    value = 0
    while len(out) < n:
        value += rnd.randint(0, 40)
        out += value.to_bytes(4, "little") + bytes([rnd.randint(0, 3), 0, 0, rnd.randint(0, 255)])
    return bytes(out[:n])


def make_corpus(work):
    stamp = os.path.join(work, "corpus.stamp")
    with open(__file__, "rb") as f:
        key = hashlib.sha256(f.read()).hexdigest()
    if os.path.exists(stamp) and open(stamp).read() == key:
        return
    shutil.rmtree(work, ignore_errors=True)
    src = os.path.join(work, "corpus")
    os.makedirs(src)
    rnd = random.Random(1250)
    lines = ["version 2.0.0", "section type=0 must=1 init=1"]
    for i in range(FILES):
        kind = i % 3
        data = (text(rnd, MIB) if kind == 0 else structured(rnd, MIB) if kind == 1
                else rnd.randbytes(MIB))
        path = os.path.join(src, "f%02d.bin" % i)
        with open(path, "wb") as f:
            f.write(data)
        lines.append("file " + path)
    with open(os.path.join(work, "bench.manifest"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(stamp, "w") as f:
        f.write(key)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.environ.get("PARVANE_BUILD", "build"))
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    tool = os.path.join(args.build, "tools", "parvane")
    if not os.path.exists(tool):
        sys.exit("no %s (scripts/build tools)" % tool)
    work = os.path.abspath(os.path.join(args.build, "pak-extract-bench"))
    make_corpus(work)
    src = os.path.join(work, "corpus")
    pak = os.path.join(work, "bench.pak")
    subprocess.run([tool, "pak", "create", os.path.join(work, "bench.manifest"), pak],
                   check=True, stdout=subprocess.DEVNULL)
    names = sorted(os.listdir(src))
    data = b"".join(open(os.path.join(src, n), "rb").read() for n in names)
    stream = zlib.compress(data, 6)

    extract, inflate = [], []
    out = os.path.join(work, "out")
    for _ in range(args.runs):
        shutil.rmtree(out, ignore_errors=True)
        open(pak, "rb").read()  # the package hot in the page cache, as the stream is in memory
        t0 = time.perf_counter()
        subprocess.run([tool, "pak", "extract", pak, out], check=True, stdout=subprocess.DEVNULL)
        extract.append(time.perf_counter() - t0)
        t0 = time.perf_counter()
        result = zlib.decompress(stream)
        inflate.append(time.perf_counter() - t0)
        if result != data:
            sys.exit("zlib gave other bytes")
    # Every file unpacked as it was packed (the tool puts them under a folder per section).
    unpacked = {}
    for folder, _, files in os.walk(out):
        for n in files:
            unpacked[n] = os.path.join(folder, n)
    for n in names:
        if n not in unpacked or not filecmp.cmp(os.path.join(src, n), unpacked[n], shallow=False):
            sys.exit("MISMATCH: %s" % n)
    shutil.rmtree(out, ignore_errors=True)
    e, i = min(extract), min(inflate)
    print("48 MiB in %d files; package %.1f MB, zlib -6 stream %.1f MB; best of %d runs:"
          % (FILES, os.path.getsize(pak) / 1e6, len(stream) / 1e6, args.runs))
    print("  parvane pak extract   %7.3f s   (runs %s)" % (e, " ".join("%.3f" % x for x in extract)))
    print("  zlib inflate          %7.3f s   (runs %s)" % (i, " ".join("%.3f" % x for x in inflate)))
    print("  ratio extract/inflate %7.2f     (goal at most 0.50)" % (e / i))
    return 0 if e / i <= 0.5 else 1


if __name__ == "__main__":
    sys.exit(main())
