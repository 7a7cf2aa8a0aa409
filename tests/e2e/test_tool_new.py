"""`parvane new` makes a project that builds, installs and uninstalls as it is: new, then build
with the native tool, then its installer under wine64 through every page of the wizard, then
the uninstaller as the list of installed programs registers it: drive C and the registry are
as they were before. The registration is the build's (its quiet command is run) or written by
hand as docs/uninstall.md shows it (wine's list of installed programs runs it, with the
uninstaller's window). A folder that is not empty is refused."""
import subprocess

import pytest

import wdrive
import wizardhost as wh
from test_tool_check import build, edit, run
from test_uninstall_registration import drive_c, start_command
from test_unsetup import REMOVE, TEXTS

TITLE = "Můj produkt 1.0"
ENTRY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + TITLE
REGISTRY = ["HKLM\\SOFTWARE", "HKCU\\Software", "HKCR"]


def registry(workdir, tag):
    """The registry's trees the installation writes into, as text, one block a key; wine's own
    keys (which it changes by itself, e.g. its temporary system parameters) and the view
    settings the shell makes when it first shows a folder (a new group's folder window, in a
    fresh prefix) left out."""
    texts = []
    for n, key in enumerate(REGISTRY):
        target = workdir / f"{tag}-{n}.reg"
        r = subprocess.run([wdrive.WINE, "reg", "export", key, wdrive.unix_to_windows(target), "/y"],
                           env=wdrive.wine_env(), capture_output=True, timeout=120)
        assert r.returncode == 0, r.stderr
        blocks = target.read_bytes().decode("utf-16").split("\r\n\r\n")
        texts += [b for b in blocks if not b.upper().startswith((
            "[HKEY_CURRENT_USER\\SOFTWARE\\WINE", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WINE",
            "[HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\ADVANCED"))]
    return texts


def registry_value(key, name):
    r = subprocess.run([wdrive.WINE, "reg", "query", key, "/v", name], env=wdrive.wine_env(),
                       capture_output=True, timeout=120)
    for line in r.stdout.decode("cp852", "replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[0] == name:
            return parts[2]
    return None


# The registration as docs/uninstall.md writes it by hand: the command quoted twice.
BY_HAND = """Regs=2
Reg1Key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\<AppTitle>
Reg1ValueName=DisplayName
Reg1ValueData=<AppTitle>
Reg1ValueDataType=1
Reg2Key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\<AppTitle>
Reg2ValueName=UninstallString
Reg2ValueData=""<InstallDir>\\unsetup.exe" "<DelListFile>""
Reg2ValueDataType=1
""".replace("\n", "\r\n")


def register_by_hand(project):
    """The project with the registration written into the script and unsetup.exe in its manifest."""
    edit(project, "RegisterUninstaller=1", "RegisterUninstaller=0")
    edit(project, "LangInit=1", "LangInit=2")  # the uninstaller's window in Czech, as TEXTS
    edit(project, "Regs=0\r\n\r\n[UserScript Register]", BY_HAND + "\r\n[UserScript Register]")
    unsetup = wdrive.build_dir() / "win64" / "unsetup.exe"
    edit(project, "(parvane build adds unsetup.exe)\n", f"(parvane build adds unsetup.exe)\nfile {unsetup}\n",
         name="setup.manifest")


@pytest.mark.parametrize("registration", ["by the build", "by hand"])
def test_a_new_project_builds_installs_and_uninstalls_leaving_nothing(workdir, registration):
    project, out = workdir / "project", workdir / "out"
    code, said, err = run("new", project, "--title", TITLE)
    assert code == 0, err
    assert "Next:" in said and f"parvane check {project}" in said
    if registration == "by hand":
        register_by_hand(project)
    code, said, err = run("check", project)
    assert (code, err) == (0, ""), err
    code, _, err = build(project, out)
    assert code == 0, err

    files_before, registry_before = drive_c(), registry(workdir, "before")
    installer = wdrive.start(out / "Install.exe", cwd=out)
    window = wdrive.wait_window(cls="TSetInstall", timeout=120)
    wh.next_to_the_copy(window)
    assert wdrive.poll(lambda: wh.current_page(window) == 140, timeout=120)
    window.click(id=wh.NEXT)
    assert wdrive.wait_exit(installer, timeout=120) == 0
    assert drive_c() != files_before

    if registration == "by the build":
        quiet = registry_value(ENTRY, "QuietUninstallString")
        assert quiet and quiet.endswith('DelList.lst"'), quiet
        uninstaller = start_command(quiet, quiet.split('"')[1])
    else:
        # As the list of installed programs runs it: wine's uninstaller starts the command.
        uninstaller = start_command(f'uninstaller.exe --remove "{TITLE}"', "C:\\windows\\system32\\uninstaller.exe")
        wdrive.wait_window(title=TEXTS[1], timeout=120).click(id=REMOVE)
        wdrive.wait_window(title=TEXTS[29], timeout=120).click(id=REMOVE)
    assert wdrive.wait_exit(uninstaller, timeout=120) == 0
    assert wdrive.poll(lambda: drive_c() == files_before, timeout=60), \
        (sorted(drive_c() - files_before), sorted(files_before - drive_c()))
    assert registry(workdir, "after") == registry_before


def test_a_folder_that_is_not_empty_is_refused(workdir):
    (workdir / "project").mkdir()
    (workdir / "project" / "mine.txt").write_bytes(b"keep")
    code, said, err = run("new", workdir / "project")
    assert code == 1 and said == ""
    assert err == f"parvane new: {workdir / 'project'}: the folder is not empty; give a new one\n"
    assert [p.name for p in (workdir / "project").iterdir()] == ["mine.txt"]
