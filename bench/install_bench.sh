#!/usr/bin/env bash
# Installation speed: installs two packages under wine64 with setup's own file installation
# and with the whole program, and compares each with `cp -r` of the same tree on this
# machine, in one run.
#   large: 2,000 files, 200 MiB in all (half incompressible, half text), 20 sections
#   small: 20,000 files of 200 to 2,000 bytes, 200 sections
# Goals: large within 3x the copy's time, small within 10x.
#
# The wine time is measured inside the driver (install_bench_driver.exe, around the
# installation alone, no window shown: "install s"); wine's own start is shown separately.
# The whole program, setup.exe, installs the same package from an installation set whose
# wizard shows only the pages that are always on; bench/install_bench_setup.py walks it and
# times setup from the click that starts the copy to its end, with the progress panel
# ("setup s") and with the script's Progress_Indicator off ("no panel s"). As a reference
# for what file creation alone costs under wine, the driver also copies the same tree with
# the platform's CopyFileA ("wine copy s"). These three run one after the other in each of
# several repetitions and their medians are compared (goals: setup at most 1.1x the copy,
# and the panel costing at most 10%); the quotients are also shown within each repetition,
# which a machine whose speed drifts between repetitions disturbs less. Files are hot in the page cache for
# every side: the trees are read right before the copy, the package right before each
# installation.
#
# Wine runs in a prefix of the bench's own ($out/install-bench-wine, a fresh copy of the
# prepared prefix each run: scripts/wine-prefix).
# The bench's X server has no window manager, and wine's X11 driver waits up to 2 s for one
# whenever it hides a top-level window that it handed to the window manager: setup's wizard
# when the copy starts and its main window when it ends. No user on Windows or on a desktop
# with a window manager waits for that, so the prefix tells wine not to hand windows to a
# window manager ("Managed" = "N" in its X11 driver settings) and setup's time is its own.
#
# Use: PARVANE_BUILD=build-<you> bench/install_bench.sh [REPETITIONS]   (default 5; builds the
# tools and win64 parts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${PARVANE_BUILD:-build}
work="$root/$out/install-bench"
reps=${1:-5}

scripts/build tools >/dev/null
cmake --build "$out/win64" --target install_bench_driver setup Language wdrive >/dev/null

rm -rf "$work"
mkdir -p "$work"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rnd = random.Random(1250)
words = [b"instalace", b"soubor", b"program", b"setup", b"Windows", b"knihovna", b"verze",
         b"data", b"okno", b"text", b"\r\n", b"=", b"<InstallDir>", b"1250"]
def text(n):
    out = bytearray()
    while len(out) < n:
        out += rnd.choice(words) + b" "
    return bytes(out[:n])
def tree(name, folders, per_folder, size_of):
    lines = ["version 2.0.0"]
    sections = []
    for d in range(folders):
        lines.append("section type=0 must=1 init=1")
        sections += ["Item%dName=d%03d" % (d + 1, d), "Item%dszDir=<InstallDir>\\s%d" % (d + 1, d),
                     "Item%dFilesCount=%d" % (d + 1, per_folder), "Item%dInstMust=1" % (d + 1),
                     "Item%dInstInit=1" % (d + 1), "Item%dType=0" % (d + 1)]
        path = os.path.join(work, name, "d%03d" % d)
        os.makedirs(path)
        for i in range(per_folder):
            f = os.path.join(path, "f%05d.bin" % i)
            n = size_of(i)
            data = os.urandom(n) if i % 2 == 0 else text(n)
            with open(f, "wb") as fh:
                fh.write(data)
            lines.append("file %s" % f)
    with open(os.path.join(work, name + ".manifest"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    # setup's scripts for the whole-program runs, with and without the progress panel: only
    # the pages that are always on, each run into a folder of its own.
    dest = "Z:" + os.path.join(work, name + "-setup-inst").replace("/", "\\")
    for panel in (1, 0):
        script = ["[Parvane]", "Title=Bench", "AppName=Bench", "Company=Parvane", "Version=1.0",
                  "szDir=%s%d" % (dest, panel), "ScreenType=1", "GroundType=0", "LangInit=1",
                  "[Dialogs]"]
        script += ["%s=0" % k for k in ("Welcome_Image", "Welcome_Messages",
                   "Software_License_Agreement", "Readme_Information",
                   "Choose_BDE_Destination_Location", "Setup_Type", "Custom_Setup",
                   "Select_Program_Folder", "Setup_Complete")]
        script += ["Choose_Destination_Location=1", "Start_Copying_Files=1",
                   "Progress_Indicator=%d" % panel, "[Sections]", "Items=%d" % folders] + sections
        with open(os.path.join(work, "%s-panel%d.iss" % (name, panel)), "wb") as fh:
            fh.write(("\r\n".join(script) + "\r\n").encode("cp1250"))
tree("large", 20, 100, lambda i: 200 * 1024 * 1024 // 2000)
tree("small", 200, 100, lambda i: rnd.randint(200, 2000))
PY

for set in large small; do
  "$out/tools/parvane" pak create "$work/$set.manifest" "$work/$set.pak" >/dev/null
  for panel in 1 0; do
    s="$work/$set-set$panel"
    mkdir -p "$s"
    cp "$out/win64/setup.exe" "$out/win64/Language.dll" "$s/"
    cp "$work/$set-panel$panel.iss" "$s/setup.iss"
    ln -s "$work/$set.pak" "$s/setup.pak"
  done
done

# A private X server unless one is given.
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  xvfb=$(scripts/xvfb-start)
  read -r DISPLAY xvfb_pid <<<"$xvfb"
  export DISPLAY
fi
export WINEPREFIX="$root/$out/install-bench-wine"
cleanup() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
scripts/wine-prefix "$WINEPREFIX"
scripts/wine-run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null

driver="$root/$out/win64/install_bench_driver.exe"
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
now() { date +%s.%N; }
diff() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
# The median of the numbers given ("failed" when any run failed).
median() {
  case " $* " in *" failed "*) echo failed; return ;; esac
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
quotient() {
  case "$1 $2" in *failed*) echo "-"; return ;; esac
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# Wine's start, measured with an installation of nothing useful (an empty destination
# that the driver refuses: no arguments).
t0=$(now); scripts/wine-run "$driver" >/dev/null 2>&1 || true; t1=$(now)
wine_start=$(diff "$t1" "$t0")

failures=(); runs=(); ratios=()
printf "%-6s %7s %5s %9s %10s %12s %12s %9s %11s %7s %5s\n" set files MiB "cp -r s" "install s" \
  "with wine s" "wine copy s" "setup s" "no panel s" ratio goal
for set in large small; do
  src="$work/$set"
  files=$(find "$src" -type f | wc -l)
  mib=$(du -sm "$src" | cut -f1)
  cat "$src"/*/* >/dev/null
  sync
  t0=$(now); cp -r "$src" "$work/$set-copy"; t1=$(now)
  cp_s=$(diff "$t1" "$t0")
  cat "$work/$set.pak" >/dev/null
  sync
  t0=$(now)
  line=$(scripts/wine-run "$driver" "$(winpath "$work/$set.pak")" "$(winpath "$work/$set-inst")" | tr -d "\r")
  t1=$(now)
  inst_s=$(echo "$line" | sed -n 's/.* in \([0-9.]*\) s/\1/p')
  wall_s=$(diff "$t1" "$t0")
  # The installed tree must equal the source tree.
  for d in "$src"/*; do
    s=$(basename "$d"); n=$((10#${s#d}))
    cmp -s <(cat "$d"/*) <(cat "$work/$set-inst/s$n"/*) || { echo "MISMATCH in $set/$s"; exit 1; }
  done
  rm -rf "$work/$set-inst"
  # Wine's CopyFileA and the whole program with the progress panel (set1) and without it
  # (set0), one after the other in each repetition, each into a fresh folder that is removed
  # again before the next run: every contender sees the same machine state, and the medians
  # are compared.
  wcopy_runs=(); panel_runs=(); nopanel_runs=(); panel_ratios=(); nopanel_ratios=(); cost_ratios=()
  for ((rep = 0; rep < reps; rep++)); do
    sync
    wcopy=$(scripts/wine-run "$driver" --copy "$(winpath "$src")" "$(winpath "$work/$set-wcopy")" | tr -d "\r")
    wcopy_runs+=("$(echo "$wcopy" | sed -n 's/.* in \([0-9.]*\) s/\1/p')")
    rm -rf "$work/$set-wcopy"
    # The two whole-program runs take turns at going first, so that neither always follows
    # the removal of the copy's tree.
    order="1 0"; [ $((rep % 2)) = 1 ] && order="0 1"
    for panel in $order; do
      cat "$work/$set.pak" >/dev/null
      sync
      line=$(python3 bench/install_bench_setup.py "$work/$set-set$panel" 2>&1 | tr -d "\r") || true
      t=$(echo "$line" | sed -n 's/^installed in \([0-9.]*\) s$/\1/p')
      if [ -z "$t" ]; then
        failures+=("setup.exe, $set set, panel $panel: $line")
        t=failed
      else
        for d in "$src"/*; do
          s=$(basename "$d"); n=$((10#${s#d}))
          cmp -s <(cat "$d"/*) <(cat "$work/$set-setup-inst$panel/s$n"/*) ||
            { echo "MISMATCH in $set/$s after setup"; exit 1; }
        done
      fi
      rm -rf "$work/$set-setup-inst$panel"
      if [ $panel = 1 ]; then panel_runs+=("$t"); else nopanel_runs+=("$t"); fi
    done
    panel_ratios+=("$(quotient "${panel_runs[-1]}" "${wcopy_runs[-1]}")")
    nopanel_ratios+=("$(quotient "${nopanel_runs[-1]}" "${wcopy_runs[-1]}")")
    cost_ratios+=("$(quotient "${panel_runs[-1]}" "${nopanel_runs[-1]}")")
  done
  wcopy_s=$(median "${wcopy_runs[@]}")
  setup_s[1]=$(median "${panel_runs[@]}")
  setup_s[0]=$(median "${nopanel_runs[@]}")
  runs+=("$set: wine copy ${wcopy_runs[*]}; setup ${panel_runs[*]}; no panel ${nopanel_runs[*]}")
  ratios+=("$(printf "%-6s setup / wine copy %s, no panel / wine copy %s, setup / no panel %s" $set \
    "$(quotient "${setup_s[1]}" "$wcopy_s")" "$(quotient "${setup_s[0]}" "$wcopy_s")" \
    "$(quotient "${setup_s[1]}" "${setup_s[0]}")")")
  # The same quotients taken within each repetition, whose contenders ran back to back: a
  # machine that slows down or speeds up between repetitions moves both sides of each.
  ratios+=("$(printf "%-6s within each repetition, setup / wine copy: %s (median %s); no panel / wine copy: %s (median %s)" \
    $set "${panel_ratios[*]}" "$(median "${panel_ratios[@]/-/failed}")" \
    "${nopanel_ratios[*]}" "$(median "${nopanel_ratios[@]/-/failed}")")")
  ratios+=("$(printf "%-6s within each repetition, setup / no panel: %s (median %s)" \
    $set "${cost_ratios[*]}" "$(median "${cost_ratios[@]/-/failed}")")")
  ratio=$(awk -v a="$inst_s" -v b="$cp_s" 'BEGIN { printf "%.2f", a / b }')
  goal=$([ $set = large ] && echo 3 || echo 10)
  printf "%-6s %7d %5d %9.3f %10.3f %12.3f %12.3f %9s %11s %7.2f %5s\n" $set "$files" "$mib" \
    "$cp_s" "$inst_s" "$wall_s" "$wcopy_s" "${setup_s[1]}" "${setup_s[0]}" "$ratio" "${goal}x"
  rm -rf "$work/$set-copy"
done
echo "wine start alone: ${wine_start} s; ratio = install s / cp -r s"
echo "setup s: setup.exe with its progress panel, from the click that starts the copy to its end;"
echo "no panel s: the same with Progress_Indicator off; wine copy s: the driver's CopyFileA loop."
echo "Those three are medians of $reps repetitions, run one after the other in each:"
printf '  %s\n' "${runs[@]}"
echo "Goals: setup / wine copy at most 1.10; setup / no panel at most 1.10."
printf '  %s\n' "${ratios[@]}"
if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
