"""scripts/demo-walk's report: it finds the installed product, the shortcuts and the uninstall
log through the wine prefix's drives, and fails the demo when one of them is missing."""
import importlib.machinery
import os
import types
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "demo-walk"


def load():
    module = types.ModuleType("demo_walk")
    module.__file__ = str(SCRIPT)
    importlib.machinery.SourceFileLoader("demo_walk", str(SCRIPT)).exec_module(module)
    return module


@pytest.fixture
def prefix(tmp_path, monkeypatch):
    """A wine prefix as far as the report looks: C: is drive_c."""
    (tmp_path / "drive_c").mkdir()
    (tmp_path / "dosdevices").mkdir()
    os.symlink("../drive_c", tmp_path / "dosdevices" / "c:")
    monkeypatch.setenv("WINEPREFIX", str(tmp_path))
    return tmp_path


INSTALL = "C:\\Program Files\\Kalendář svátků"
LINK = "C:\\users\\demo\\Desktop\\Kalendář svátků.lnk"


def product(prefix, program=True, link=True, log=True):
    target = prefix / "drive_c" / "Program Files" / "Kalendář svátků"
    target.mkdir(parents=True)
    if program:
        (target / "Svatky.exe").write_bytes(b"MZ")
    desktop = prefix / "drive_c" / "users" / "demo" / "Desktop"
    desktop.mkdir(parents=True)
    if link:
        (desktop / "Kalendář svátků.lnk").write_bytes(b"L")
    if log:
        (target / "DelList.lst").write_bytes(
            f"[UnFiles]\r\nUnFile1={INSTALL}\\Svatky.exe\r\n"
            f"[UnShortCuts]\r\nUnFiles=1\r\nUnFile1={LINK}\r\nUnDirs=0\r\n".encode("cp1250"))


@pytest.mark.parametrize("missing, error", [
    ({}, None),
    ({"program": False}, "Svatky.exe is not in the destination folder"),
    ({"link": False}, "the shortcut C:\\users\\demo\\Desktop\\Kalendář svátků.lnk is missing"),
    ({"log": False}, "no uninstall log"),
])
def test_report_checks_what_the_installation_left(prefix, capsys, missing, error):
    demo = load()
    product(prefix, **missing)
    walk = demo.Walk(prefix, prefix)
    walk.install_dir = INSTALL
    if error is None:
        demo.report(walk)
        out = capsys.readouterr().out
        assert f"the product went to {INSTALL}" in out
        assert "Svatky.exe" in out and f"{LINK}  (made)" in out
        assert "UnFile1=C:\\Program Files\\Kalendář svátků\\Svatky.exe" in out
    else:
        with pytest.raises(demo.DemoError, match=error.replace("\\", "\\\\").replace(".", "\\.")):
            demo.report(walk)


def test_windows_paths_go_through_the_prefix_drives(prefix):
    demo = load()
    assert demo.unix_path("C:\\Program Files\\A b") == prefix / "drive_c" / "Program Files" / "A b"
    assert demo.unix_path("c:\\x") == prefix / "drive_c" / "x"


@pytest.mark.parametrize("before, now, found", [
    ([], ["SFX0001.tmp"], "SFX0001.tmp"),
    (["SFX0001.tmp"], ["SFX0001.tmp", "sfx0002.TMP"], "sfx0002.TMP"),
    ([], [], None),                                  # the installer made none
    ([], ["SFX0001.tmp", "SFX0002.tmp"], None),      # which one is the installer's?
    (["SFX0001.tmp"], ["SFX0001.tmp"], None),        # an old one is not the installer's
])
def test_the_installers_temporary_folder_is_the_one_new_folder(tmp_path, before, now, found):
    demo = load()
    temp = tmp_path / "Temp"
    temp.mkdir()
    for name in now:
        (temp / name).mkdir()
    (temp / "SFX0009.tmp").write_bytes(b"a file, not a folder")
    (temp / "other").mkdir()
    if found:
        assert demo.new_temporary_folder(temp, before) == temp / found
    else:
        with pytest.raises(demo.DemoError, match="expected one new temporary folder"):
            demo.new_temporary_folder(temp, before)


@pytest.mark.parametrize("left, error", [
    (None, None),
    ([], "left its temporary folder .*SFX0001.tmp behind$"),
    (["SETUP.EXE", "sub/x"], "behind with SETUP.EXE, sub, sub/x$"),
])
def test_a_temporary_folder_left_behind_fails_the_demo(tmp_path, left, error):
    demo = load()
    folder = tmp_path / "SFX0001.tmp"
    if left is not None:
        folder.mkdir()
        for name in left:
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            (folder / name).write_bytes(b"x")
    if error is None:
        demo.check_removed(folder)
    else:
        with pytest.raises(demo.DemoError, match=error):
            demo.check_removed(folder)
