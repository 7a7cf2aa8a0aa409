"""The sample product installed from its single-file installer registers its uninstaller in the
system's list of installed programs (the build adds the entry: RegisterUninstaller=1), and the
registered commands work as that list runs them: UninstallString through wine's own
`uninstaller --remove KEY` (which starts the command as it stands, with the uninstaller's
window), QuietUninstallString started exactly as it stands, without a window. Afterwards the
product's files, group, shortcut, association, registry keys and the entry itself are gone,
and drive C holds what it held before."""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess

import pytest

import wdrive
from test_unsetup import REMOVE, TEXTS

KEY = "Kalendář svátků"
ENTRY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + KEY
PRODUCT_KEYS = ["HKLM\\SOFTWARE\\Ukázková firma", "HKCU\\Software\\Ukázková firma",
                "HKCR\\.svatky", "HKCR\\KalendarSvatku.Seznam", ENTRY]


def demo_walk():
    """scripts/demo-walk, which installs the sample from its installer through every page."""
    path = str(wdrive.ROOT / "scripts" / "demo-walk")
    loader = importlib.machinery.SourceFileLoader("demo_walk", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("demo_walk", loader))
    loader.exec_module(module)
    return module


def drive_c():
    """Every file and folder of drive C but the system's own and the temporary ones."""
    root = os.path.realpath(os.path.join(wdrive.wine_env()["WINEPREFIX"], "drive_c"))
    found = set()
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if not (rel == "." and d.lower() == "windows") and d.lower() != "temp"]
        found.update(os.path.join(rel, name) for name in dirs + files)
    return found


def key_exists(key):
    r = subprocess.run([wdrive.WINE, "reg", "query", key], env=wdrive.wine_env(), capture_output=True,
                       timeout=120)
    return r.returncode == 0


def remove_leftovers(walk_module):
    """What an earlier failed run of this test may have left in the shared prefix."""
    for key in PRODUCT_KEYS:
        subprocess.run([wdrive.WINE, "reg", "delete", key, "/f"], env=wdrive.wine_env(),
                       capture_output=True, timeout=120)
    folder = walk_module.unix_path("C:\\Program Files\\" + KEY)
    shutil.rmtree(folder, ignore_errors=True)


def start_command(command_line, program):
    """Starts a command line as it stands (the program named by its first token)."""
    rows = wdrive.driver().call("start", "--program", program, "--cmdline", command_line,
                                "--cwd", "C:\\")
    return wdrive.Program(program, int(rows[0][0]), wdrive.driver())


@pytest.mark.parametrize("how", ["list of installed programs", "quiet"])
def test_the_registered_uninstaller_removes_the_whole_installation(workdir, build, how):
    walk_module = demo_walk()
    remove_leftovers(walk_module)
    before = drive_c()
    run = workdir / "run"
    run.mkdir()
    shutil.copy(build / "win64" / "sample-installer" / "Install.exe", run / "Install.exe")
    walk = walk_module.Walk(run, workdir / "shots")
    (workdir / "shots").mkdir()
    walk.walk()
    target = walk.install_dir
    assert target, "the destination page never showed a folder"
    installed = walk_module.unix_path(target)
    assert (installed / "unsetup.exe").is_file()
    assert drive_c() != before

    value = walk_module.registry_value
    assert value(ENTRY, "DisplayName") == "Kalendář svátků 1.0"
    assert value(ENTRY, "DisplayVersion") == "1.0"
    assert value(ENTRY, "Publisher") == "Ukázková firma s.r.o."
    assert value(ENTRY, "InstallLocation") == target
    assert value(ENTRY, "DisplayIcon") == target + "\\unsetup.exe"
    assert int(value(ENTRY, "EstimatedSize"), 16) > 0
    assert value(ENTRY, "NoModify") == "0x1" and value(ENTRY, "NoRepair") == "0x1"
    log = target + "\\DelList.lst"
    program = target + "\\unsetup.exe"
    assert value(ENTRY, "UninstallString") == f'"{program}" "{log}"'
    quiet = value(ENTRY, "QuietUninstallString")
    assert quiet == f'"{program}" /s "{log}"'

    if how == "quiet":
        proc = start_command(quiet, program)
        # No window shows while it runs.
        while proc.poll() is None:
            shown = [w for w in wdrive.top_windows() if w[1] == proc.pid and w[2]]
            assert not shown, shown
        assert proc.returncode == 0
    else:
        uninstaller = "C:\\windows\\system32\\uninstaller.exe"
        proc = start_command(f'uninstaller.exe --remove "{KEY}"', uninstaller)
        first = wdrive.wait_window(title=TEXTS[1], timeout=120)
        first.click(id=REMOVE)
        last = wdrive.wait_window(title=TEXTS[29], timeout=120)
        wdrive.screenshot("uninstall-registration-summary")
        last.click(id=REMOVE)
        assert wdrive.wait_exit(proc, timeout=120) == 0

    # The uninstaller's copy removes its original program and the folder once it has ended.
    assert wdrive.poll(lambda: not installed.exists(), timeout=60), sorted(installed.rglob("*"))
    for key in PRODUCT_KEYS:
        assert not key_exists(key), key
    assert wdrive.poll(lambda: drive_c() == before, timeout=30), \
        (sorted(drive_c() - before), sorted(before - drive_c()))
