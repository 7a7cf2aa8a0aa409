"""setup and unsetup never load a DLL planted beside them, through a whole installation and a
whole uninstallation: a copy of the marker DLL (build/win64/planted) lies under the name of every
DLL the two programs import or load while they run, in the installation set's folder (setup's
own), in the installation folder (where unsetup is installed) and in the current folder.

For the DLLs Windows does not always take from its system folder, WINEDLLOVERRIDES asks wine to
prefer a native DLL found beside the program, as Windows does. The DLLs Windows always takes from
its system folder (known DLLs) are planted too, without that request, as Windows never looks
beside the program for them. Three cannot be planted under wine, which loads a planted copy
whatever the program does: version.dll (wine's own user32 imports it before the program runs),
shcore.dll (wine's shlwapi imports it before the program runs; a known DLL on Windows) and
msimg32.dll (wine's uxtheme delay-loads it from the program's folder, ignoring the search order
the program set; Windows' uxtheme does not). That the programs never import them is checked on
their import tables (tests/e2e/test_dll_planting.py). uxtheme.dll itself, which wine's user32 loads by bare name, is taken from
the system folder once the program has restricted the search order, and is planted.

setup loads Language.dll from the set's folder on purpose, by its full path and as data only."""
import shutil

import wdrive
import wizardhost as wh
from test_setup_install import make_set, start, win

# DLLs Windows always takes from its own folder (known DLLs): the only ones the programs import.
KNOWN = ["kernel32", "user32", "gdi32", "advapi32", "shell32", "ole32", "oleaut32", "msvcrt",
         "comdlg32", "shlwapi", "imm32", "rpcrt4", "combase", "sechost", "setupapi"]
# DLLs the programs or the system's DLLs on their behalf load while an installation and an
# uninstallation run (wine's +loaddll trace of both, besides the known ones), and the usual
# targets of a planting attack.
LOADED = ["comctl32", "uxtheme", "propsys", "dwmapi", "winmm", "shfolder", "cabinet",
          "userenv", "profapi", "netapi32", "winspool", "mpr", "cryptbase", "dbghelp", "wtsapi32",
          "iphlpapi", "secur32", "ntmarta", "explorerframe", "linkinfo", "ntshrui", "srvcli",
          "cscapi", "apphelp", "msctf", "textshaping", "windowscodecs", "riched20", "dwrite"]


def plant(build, *folders):
    for folder in folders:
        folder.mkdir(parents=True, exist_ok=True)
        for name in KNOWN + LOADED:
            shutil.copy(build / "win64" / "planted" / "planted.dll", folder / f"{name}.dll")
    return {"WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d;" + ",".join(LOADED) + "=n,b"}


def markers(*folders):
    return sorted(str(p) for f in folders for p in f.glob("*.loaded"))


def test_a_whole_installation_and_uninstallation_load_no_planted_dll(workdir, build):
    target = workdir / "Target"
    folder = workdir / "set"
    key = "HKEY_CURRENT_USER\\Software\\ParvanePlanted"
    files = [("a.txt", b"alpha"), ("unsetup.exe", (build / "win64" / "unsetup.exe").read_bytes())]
    extra = (f"[Register]\nRegs=1\nReg1Key={key}\nReg1ValueName=Dir\nReg1ValueDataType=1\n"
             "Reg1ValueData=<InstallDir>\n"
             "[Program Manager]\nGroupName=Planted Group\nItems=1\nItem1Name=Alpha\n"
             "Item1Path=<InstallDir>\\a.txt\n"
             "[ShortCuts]\nItems=1\nItem1Name=Alpha link\nItem1Path=<InstallDir>\\Links\n"
             "Item1FileName=<InstallDir>\\a.txt\n")
    exe = make_set(folder, target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,),
                   extra=extra)
    # Planted where the installed uninstaller will lie, too: the installation leaves them alone.
    env = plant(build, folder, target)
    proc, main, w = start(exe, env=env)
    # Through whatever pages the set shows (the folder exists: its page comes first) to the
    # last one before the copy.
    for _ in range(5):
        if wh.current_page(w) == 120:
            break
        shown = wh.current_page(w)
        w.click(id=wh.NEXT)
        wdrive.poll(lambda: wh.current_page(w) != shown, timeout=20)
    assert wh.current_page(w) == 120
    w.click(id=wh.NEXT)
    assert wdrive.wait_exit(proc, timeout=180) == 0
    assert (target / "DelList.lst").exists() and (target / "Links").is_dir()
    assert markers(folder, target) == []

    r = wdrive.run(target / "unsetup.exe", ["/s", win(target / "DelList.lst")], cwd=target, env=env)
    assert r.returncode == 0, r
    # The original ends before its copy in the temporary folder has removed it.
    assert wdrive.poll(lambda: not (target / "unsetup.exe").exists(), timeout=60)
    assert not (target / "a.txt").exists()
    assert markers(folder, target) == []
