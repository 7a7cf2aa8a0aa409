"""End-to-end test fixtures: an X display and a wine prefix.

scripts/test provides both (DISPLAY, WINEPREFIX). Run alone (python3 -m pytest tests/e2e), the
session starts its own Xvfb and creates the prefix under the build folder when missing.
"""
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import wdrive  # noqa: E402


def _free_display():
    for n in range(150, 250):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display")


@pytest.fixture(scope="session", autouse=True)
def windows_session():
    xvfb = None
    if not os.environ.get("DISPLAY"):
        n = _free_display()
        xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = f":{n}"
        wdrive.poll(lambda: os.path.exists(f"/tmp/.X11-unix/X{n}"), timeout=10)
    env = wdrive.wine_env()
    os.environ["WINEPREFIX"] = env["WINEPREFIX"]
    if not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        subprocess.run([wdrive.WINE, "wineboot", "-i"], env=env, check=False,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, check=False)
    yield
    if xvfb:
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, check=False)
        xvfb.terminate()
        xvfb.wait()


@pytest.fixture
def build():
    return wdrive.build_dir()


@pytest.fixture
def workdir(tmp_path):
    """A scratch folder the Windows programs can reach (under Z:)."""
    return tmp_path
