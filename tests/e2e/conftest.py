"""End-to-end test fixtures: an X display, a wine prefix and one window driver per test.

scripts/test provides the display and the prefix (DISPLAY, WINEPREFIX). Run alone
(python3 -m pytest tests/e2e), the session starts its own Xvfb (scripts/xvfb-start) and creates
the prefix under the build folder when missing.
"""
import os
import signal
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import wdrive  # noqa: E402


@pytest.fixture(scope="session", autouse=True)
def windows_session():
    xvfb = None
    if not os.environ.get("DISPLAY"):
        started = subprocess.run([str(wdrive.ROOT / "scripts" / "xvfb-start")], check=True,
                                 capture_output=True, text=True).stdout.split()
        os.environ["DISPLAY"], xvfb = started[0], int(started[1])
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
        os.kill(xvfb, signal.SIGTERM)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.call_failed = report.failed


@pytest.fixture(autouse=True)
def driver(request, windows_session):
    """The test's window driver (started when the test first needs it). Whatever programs the
    test started are ended afterwards; a test that passed but left windows of its programs
    open fails."""
    wdrive.close_driver()
    yield wdrive.driver
    left = wdrive.close_driver()
    if left and not getattr(request.node, "call_failed", True):
        shown = "; ".join(f"{cls} \"{caption}\" (process {pid})" for _, pid, cls, caption in left)
        pytest.fail(f"the test left windows of its programs open: {shown}")


@pytest.fixture
def build():
    return wdrive.build_dir()


@pytest.fixture
def workdir(tmp_path):
    """A scratch folder the Windows programs can reach (under Z:)."""
    return tmp_path
