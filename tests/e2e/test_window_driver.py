"""The window driver itself: its line protocol carries any bytes, windows are matched to the
programs the test started (never to another program's), and the per-test fixture ends what a
test left running and reports the windows it left open."""
import shutil
import subprocess

import pytest

import installset
import wdrive

FIELDS = [
    "plain",
    "",
    "tab\there",
    "lines\r\nand\nmore\r",
    "back\\slash\\",
    "\\x41 is not an escape",
    "record\x1eseparator",
    "čeština: Žluťoučký kůň",
    "\x01\x7f",
]


def test_protocol_round_trip():
    rows = wdrive.driver().call("echo", *FIELDS)
    assert rows == [FIELDS]


def test_refused_command_raises_and_the_driver_goes_on():
    with pytest.raises(LookupError, match="unknown command"):
        wdrive.driver().call("no-such-command", "0001")
    assert wdrive.driver().call("echo", "still here") == [["still here"]]


def missing_script_set(folder, build):
    return installset.write_set(folder, build / "win64" / "setup.exe", None, None, language=False)


def test_window_of_another_program_is_never_taken(workdir, build):
    stray_exe = missing_script_set(workdir / "stray", build)
    stray = subprocess.Popen([wdrive.WINE, str(stray_exe)], cwd=stray_exe.parent,
                             env=wdrive.wine_env(), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        seen = wdrive.driver().call("wait", "--any", "--class", "#32770", "--timeout", 60000,
                                    timeout=120)
        with pytest.raises(LookupError):
            wdrive.wait_message_box(timeout=2)
        proc = wdrive.start(missing_script_set(workdir / "ours", build), cwd=workdir / "ours")
        box = wdrive.wait_message_box(timeout=60)
        assert box.handle != seen[0][0]
        assert any(h == box.handle and pid == proc.pid for h, pid, *_ in wdrive.top_windows())
        box.click(text="OK")
        assert wdrive.wait_exit(proc) == 0
    finally:
        stray.kill()
        stray.wait()


def test_fixture_ends_programs_and_reports_their_windows(workdir, build):
    proc = wdrive.start(missing_script_set(workdir, build), cwd=workdir)
    box = wdrive.wait_message_box(timeout=60)
    left = wdrive.close_driver()
    assert [(h, pid, cls) for h, pid, cls, _ in left] == [(box.handle, str(proc.pid), "#32770")]
    # A fresh driver no longer sees the program's window.
    assert all(h != box.handle for h, *_ in wdrive.top_windows())


def test_started_program_gets_the_environment_and_folder_it_is_given(workdir, build):
    # A DLL override reaches the program only through its environment: wine's user32 imports
    # version.dll, so a window program loads a planted copy when the override says so.
    shutil.copy(build / "win64" / "planted" / "planted.dll", workdir / "version.dll")
    shutil.copy(build / "win64" / "wdrive.exe", workdir / "bare.exe")
    runs = [("plain", {}, []),
            ("planted", {"WINEDLLOVERRIDES": "mscoree,mshtml=;version=n,b"}, ["version.dll.loaded"])]
    for name, env, markers in runs:
        proc = wdrive.start(workdir / "bare.exe", ["echo", name], cwd=workdir, env=env)
        assert wdrive.wait_exit(proc) == 0, name
        assert sorted(p.name for p in workdir.glob("*.loaded")) == markers, name
