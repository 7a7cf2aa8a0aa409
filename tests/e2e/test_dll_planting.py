"""A program started from a downloads folder must never load a DLL planted beside it: setup
and extractor import only DLLs that Windows always takes from its system folder and load any
other from the system folder by full path.

WINEDLLOVERRIDES asks wine to prefer a native DLL found beside the program, as Windows does for
any DLL that is not one of its known system DLLs."""
import shutil

import pytest

import installset
import wdrive

PLANTED = ["version", "comctl32", "comdlg32", "msimg32", "winmm", "dwmapi", "shfolder", "cabinet"]


def plant(folder, build):
    for name in PLANTED:
        shutil.copy(build / "win64" / "planted" / "planted.dll", folder / f"{name}.dll")
    return {"WINEDLLOVERRIDES": "mscoree,mshtml=;" + ",".join(PLANTED) + "=n,b"}


def loaded(folder):
    return sorted(p.name for p in folder.glob("*.loaded"))


def test_setup_start_up_loads_no_planted_dll(workdir, build):
    sections = [(0, 1, 1, [("readme.txt", b"hello")])]
    exe = installset.write_set(workdir, build / "win64" / "setup.exe",
                               installset.script([("Program", "<InstallDir>")]),
                               installset.package(sections))
    env = plant(workdir, build)
    proc = wdrive.start(exe, cwd=workdir, env=env)
    main = wdrive.wait_window(cls="TInstall", timeout=60)
    main.close()
    assert wdrive.wait_exit(proc) == 0
    assert loaded(workdir) == []


def test_setup_error_path_loads_no_planted_dll(workdir, build):
    exe = installset.write_set(workdir, build / "win64" / "setup.exe", None, None)
    env = plant(workdir, build)
    proc = wdrive.start(exe, cwd=workdir, env=env)
    box = wdrive.wait_message_box(timeout=60)
    box.click(text="OK")
    assert wdrive.wait_exit(proc) == 0
    assert loaded(workdir) == []
