"""A program started from a downloads folder must never load a DLL planted beside it: setup
and extractor import only DLLs that Windows always takes from its system folder and load any
other from the system folder by full path.

WINEDLLOVERRIDES asks wine to prefer a native DLL found beside the program, as Windows does for
any DLL that is not one of its known system DLLs. version.dll and uxtheme.dll cannot be planted
here: wine's own user32 imports the one and loads the other by bare name, so wine would load a
planted copy whatever the program does (Windows takes them from the system folder). That the programs themselves never import it, nor any
other DLL outside the system set, is checked here on the import tables of both builds of setup,
unsetup and the extractor (one table for the three)."""
import shutil

import pytest

import installset
from pe_imports import imports
import wdrive
from test_setup_dll_search import KNOWN as KNOWN_TO_UNSETUP

PLANTED = ["comctl32", "comdlg32", "msimg32", "winmm", "dwmapi", "shfolder", "cabinet"]
# DLLs Windows always takes from its own folder (known DLLs).
SYSTEM_SET = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
              "ole32.dll", "oleaut32.dll", "msvcrt.dll"}


# What each program may import: DLLs Windows always takes from its system folder. The
# extractor keeps to the fewest (it runs first, from a downloads folder); unsetup may use the
# other known DLLs of tests/e2e/test_setup_dll_search.py.
IMPORTS = {
    "setup.exe": SYSTEM_SET,
    "unsetup.exe": {f"{n}.dll" for n in KNOWN_TO_UNSETUP},
    "extractor.exe": {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll"},
}


@pytest.mark.parametrize("arch", ["win64", "win32"])
def test_programs_import_only_system_dlls(build, arch):
    for program, allowed in IMPORTS.items():
        exe = build / arch / program
        assert exe.exists(), f"{exe} is not built (scripts/build {arch})"
        assert imports(exe) <= allowed, program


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
    wdrive.wait_window(cls="TInstall", timeout=60)
    wizard = wdrive.wait_window(cls="TSetInstall", timeout=60)
    wizard.click(id=103)  # Cancel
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
