"""End-to-end test fixtures: an X display, a wine prefix and one window driver per test.

scripts/test runs the tests in parallel (pytest-xdist): every worker process starts an Xvfb of
its own (scripts/xvfb-start) and makes a wine prefix of its own, a copy of the prepared one
(scripts/wine-prefix, under $PARVANE_BUILD/e2e-wine/WORKER), with a wine server of its own, so
the tests of one worker never meet the windows, drives, registry or files of another. Run alone
(python3 -m pytest tests/e2e), the session uses DISPLAY and WINEPREFIX when they are set, and
otherwise starts its own Xvfb and makes the prefix under the build folder when it is missing.
"""
import os
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import wdrive  # noqa: E402

WINESERVER = "/usr/lib/wine/wineserver"
SHELL_FOLDER_WINDOWS = {"ExplorerWClass", "CabinetWClass"}


@pytest.fixture(scope="session", autouse=True)
def windows_session():
    worker = os.environ.get("PYTEST_XDIST_WORKER")
    xvfb = None
    if worker or not os.environ.get("DISPLAY"):
        started = subprocess.run([str(wdrive.ROOT / "scripts" / "xvfb-start")], check=True,
                                 capture_output=True, text=True).stdout.split()
        os.environ["DISPLAY"], xvfb = started[0], int(started[1])
    if worker:
        os.environ["WINEPREFIX"] = str(wdrive.build_dir() / "e2e-wine" / worker)
    env = wdrive.wine_env()
    os.environ["WINEPREFIX"] = env["WINEPREFIX"]
    if worker or not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        subprocess.run([str(wdrive.ROOT / "scripts" / "wine-prefix"), env["WINEPREFIX"]],
                       check=True, stdin=subprocess.DEVNULL)
    if worker:
        # One wine server for the worker's whole session: a server that is shutting down after
        # one test while the next test starts can make that test fail before it shows anything.
        subprocess.run([WINESERVER, "-p"], env=env, check=False)
    # The first program of a session starts the prefix's services, which live on and keep
    # whatever output they inherited: started here with no output to hold, they never keep a
    # test that reads a wine program's output (capture_output) waiting for its end.
    subprocess.run([wdrive.WINE, "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, timeout=300)
    yield
    if worker or xvfb:
        subprocess.run([WINESERVER, "-k"], env=env, check=False)
        subprocess.run([WINESERVER, "-w"], env=env, check=False)
    if worker:  # the worker's copy goes with it (the next session makes a new one)
        shutil.rmtree(env["WINEPREFIX"], ignore_errors=True)
    if xvfb:
        os.kill(xvfb, signal.SIGTERM)


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "speed: the test measures speed or is sensitive to the machine's load; all "
        "such tests run on one worker, one after the other (scripts/test: --dist loadgroup)")


def pytest_collection_modifyitems(items):
    for item in items:
        if item.get_closest_marker("speed"):
            item.add_marker(pytest.mark.xdist_group("speed"))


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
    # A folder window that the shell opened for a new program group is the shell's (wine's
    # explorer, started on the program's behalf), not the program's: it may still be closing
    # after an uninstallation removed the group.
    left = [w for w in wdrive.close_driver() if w[2] not in SHELL_FOLDER_WINDOWS]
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
