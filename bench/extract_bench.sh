#!/usr/bin/env bash
# Unpacking speed and memory of the self-extractor under wine64, against native `unzip`.
#
# Speed: a reproducible corpus of about 200 MiB (text, structured binary and incompressible
# data; 5,000 small files in 50 folders and 20 large ones) is zipped with `zip -6` (about
# 96 MB) and wrapped with `parvane sfx create --silent --overwrite --base current`. Each
# repetition unpacks it into a fresh folder twice, one after the other: `unzip -q -o`
# natively, and the extractor under wine64 (the whole program run: wine's start, the
# extractor's start-up and the unpacking, until the process has ended). The archive is read
# right before each run (hot page cache) and the medians of the repetitions are compared:
# ratio = extractor / unzip. Goal: at most 0.6. Wine's start (the extractor unpacking a
# one-entry archive) is shown separately; it is part of the extractor's time.
#
# Memory: two archives with the same number of entries (100; half deflated text, half stored
# random data), one of about 1 MB and one of about 200 MB, are unpacked the same way and the
# peak resident set of the extractor's process (the wine process's maximum RSS, which is the
# peak working set wine reports) is shown for each. Goal: the same for both.
#
# The small and the large files of the speed archive are also timed apart (the same way, in
# archives of their own), to show where the time goes.
#
# Every unpacked tree is compared with unzip's. The corpus is kept in $out/extract-bench and
# made again only when this script changes.
#
# Use: PARVANE_BUILD=build-<you> bench/extract_bench.sh [REPETITIONS]   (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${PARVANE_BUILD:-build}
work="$root/$out/extract-bench"
reps=${1:-5}

scripts/build tools >/dev/null
cmake --build "$out/win64" --target extractor >/dev/null

stamp=$(sha1sum "$0" | cut -c1-12)
if [ "$(cat "$work/stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rnd = random.Random(2024)
words = ("archiv soubor program instalace verze knihovna okno data text nastaveni slozka "
         "uzivatel system cesta velikost datum cas zprava chyba dialog tlacitko seznam "
         "the of and to in is for on with that this from by at as be are was it an or").split()
def text(n):
    out, size = [], 0
    while size < n:
        line = " ".join(rnd.choices(words, k=rnd.randint(4, 14)))
        line += " %d.%d\r\n" % (rnd.randint(0, 99999), rnd.randint(0, 999))
        out.append(line)
        size += len(line)
    return "".join(out).encode()[:n]
def binary(n):
    # Records of small numbers, flags and short names: compresses about 2:1.
    out = bytearray()
    while len(out) < n:
        out += rnd.randint(0, 4000).to_bytes(4, "little") + bytes([rnd.randint(0, 3)]) * 4
        out += rnd.choice(words).encode().ljust(12, b"\0") + rnd.randbytes(rnd.randint(0, 6))
    return bytes(out[:n])
def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
def corpus(name, large, small_folders, small_per_folder, small_size):
    base = os.path.join(work, name)
    for i, (kind, n) in enumerate(large):
        write(os.path.join(base, "large", "%s%02d.%s" % (kind, i, {"text": "txt", "binary": "dat", "random": "bin"}[kind])),
              {"text": text, "binary": binary, "random": rnd.randbytes}[kind](n))
    for d in range(small_folders):
        for i in range(small_per_folder):
            kind = ("text", "binary", "random")[i % 3]
            n = small_size()
            write(os.path.join(base, "small", "d%03d" % d, "f%04d.%s" % (i, kind[:3])),
                  {"text": text, "binary": binary, "random": rnd.randbytes}[kind](n))
MiB = 1 << 20
corpus("speed", [("text", 8 * MiB)] * 8 + [("binary", 6 * MiB)] * 6 + [("random", 6 * MiB)] * 6,
       50, 100, lambda: rnd.randint(200, 20000))
# Memory: the same number of entries (100 files and their 2 folders), 1 MB and 200 MB.
corpus("mem1", [("text", 10000), ("random", 10000)] * 50, 0, 0, None)
corpus("mem200", [("text", 1 * MiB), ("random", 3600 * 1024)] * 50, 0, 0, None)
corpus("tiny", [("text", 100)], 0, 0, None)
PY
  for set in speed mem1 mem200 tiny; do
    (cd "$work/$set" && zip -q -r -6 "$work/$set.zip" .)
  done
  # The speed archive's small and large files apart, to see which of them costs what.
  for part in small large; do
    (cd "$work/speed" && zip -q -r -6 "$work/$part.zip" "$part")
  done
  echo "$stamp" >"$work/stamp"
fi
# The stub may have changed since the corpus was made: wrap again.
for set in speed small large mem1 mem200 tiny; do
  "$out/tools/parvane" sfx create --stub "$out/win64/extractor.exe" --zip "$work/$set.zip" \
    --out "$work/$set.exe" --title Bench --silent --overwrite --base current >/dev/null
done

# Wine runs in a prefix of the bench's own, a fresh copy of the prepared one (scripts/wine-prefix).
export WINEPREFIX="$root/$out/extract-bench-wine"
scripts/wine-prefix "$WINEPREFIX"

# A private X server unless one is given.
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  xvfb=$(scripts/xvfb-start)
  read -r DISPLAY xvfb_pid <<<"$xvfb"
  export DISPLAY
fi
cleanup() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT

export WINEDEBUG=-all LC_ALL=cs_CZ.UTF-8 LANG=cs_CZ.UTF-8
python3 - "$work" "$reps" <<'PY'
import os, shutil, statistics, subprocess, sys, time
work, reps = sys.argv[1], int(sys.argv[2])
wine = "/usr/lib/wine/wine64"

def hot(path):
    with open(path, "rb") as f:
        while f.read(1 << 22):
            pass

def fresh(name):
    d = os.path.join(work, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d

def timed(args, cwd):
    """Wall time and peak resident set (KiB) of one program run."""
    t0 = time.perf_counter()
    p = subprocess.Popen(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    t = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit("%s ended with %d" % (" ".join(args), p.returncode))
    return t, usage.ru_maxrss

def unzip(name):
    hot(os.path.join(work, name + ".zip"))
    return timed(["unzip", "-q", "-o", os.path.join(work, name + ".zip")], fresh(name + "-unzip"))

def extractor(name):
    hot(os.path.join(work, name + ".exe"))
    return timed([wine, os.path.join(work, name + ".exe")], fresh(name + "-sfx"))

def same(name):
    r = subprocess.run(["diff", "-r", "-q", os.path.join(work, name + "-unzip"),
                        os.path.join(work, name + "-sfx")], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("MISMATCH in %s:\n%s" % (name, r.stdout + r.stderr))

# The wine server stays up between the runs, as it does on a desktop.
subprocess.run(["/usr/lib/wine/wineserver", "-p", "30"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
extractor("tiny")  # the first run after a new server is slow; not counted
start, native, sfx = [], [], []
for _ in range(reps):
    start.append(extractor("tiny")[0])
    native.append(unzip("speed")[0])
    sfx.append(extractor("speed")[0])
unzip("tiny")
same("tiny")
same("speed")
files = sum(len(f) for _, _, f in os.walk(os.path.join(work, "speed")))
mb = os.path.getsize(os.path.join(work, "speed.zip")) / 1e6
n, s, w = statistics.median(native), statistics.median(sfx), statistics.median(start)
print("speed archive: %d files, %.1f MB zip -6, %d repetitions, medians:" % (files, mb, reps))
print("  unzip -q -o             %7.3f s" % n)
print("  extractor (wine64)      %7.3f s   of which wine's start and a one-entry run %.3f s" % (s, w))
print("  ratio extractor/unzip   %7.2f     (goal at most 0.6; without wine's start %.2f)"
      % (s / n, (s - w) / n))
print("  all runs: unzip %s" % " ".join("%.3f" % x for x in native))
print("            sfx   %s" % " ".join("%.3f" % x for x in sfx))
print("            start %s" % " ".join("%.3f" % x for x in start))
for part, what in (("small", "5,000 small files"), ("large", "20 large files")):
    u, x = [], []
    for _ in range(reps):
        u.append(unzip(part)[0])
        x.append(extractor(part)[0])
    same(part)
    u, x = statistics.median(u), statistics.median(x)
    print("  %-17s unzip %6.3f s  extractor %6.3f s  ratio %5.2f" % (what, u, x, x / u))

print("peak resident set of the extractor's process (100 files each):")
for name in ("mem1", "mem200"):
    unzip(name)
    peaks = [extractor(name)[1] for _ in range(3)]
    same(name)
    mb = os.path.getsize(os.path.join(work, name + ".zip")) / 1e6
    print("  %-7s %7.1f MB zip   %7.1f MiB (runs: %s KiB)" % (name, mb, max(peaks) / 1024,
          " ".join(str(p) for p in peaks)))
for name in ("speed", "small", "large", "mem1", "mem200", "tiny"):
    for side in ("unzip", "sfx"):
        shutil.rmtree(os.path.join(work, name + "-" + side), ignore_errors=True)
PY
