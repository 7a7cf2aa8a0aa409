#!/usr/bin/env python3
"""The whole-program half of bench/install_bench.sh: runs setup.exe of an installation set
under wine64, walks its wizard (the pages that are always on: destination, backups, start of
the copy) with the window driver, and prints how long setup took from the click that starts
the copy to its end, e.g. "installed in 12.345 s".

Use: install_bench_setup.py SET_DIR   (DISPLAY and WINEPREFIX set)"""
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import wdrive  # noqa: E402
import wizardhost as wh  # noqa: E402


def main():
    folder = Path(sys.argv[1]).resolve()
    try:
        proc = wdrive.start(folder / "setup.exe", cwd=folder)
        window = wdrive.wait_window(cls="TSetInstall", timeout=180)
        wh.wait_page(window, 70, timeout=120)
        wh.press(window, wh.NEXT, 115)
        wh.press(window, wh.NEXT, 120)
        t0 = time.monotonic()
        window.click(id=wh.NEXT)
        code = wdrive.wait_exit(proc, timeout=3600)
        t1 = time.monotonic()
    finally:
        wdrive.close_driver()
    if code != 0:
        sys.exit(f"setup ended with exit code {code}")
    print(f"installed in {t1 - t0:.3f} s")


if __name__ == "__main__":
    main()
