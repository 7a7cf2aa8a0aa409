"""The header's command after a good unpacking, and the temporary folder's removal: the
extractor unpacks into a new SFXnnnn.tmp folder under the -t base, runs the command there, waits
for it and for one follow-up process of the header's process name, and deletes the folder with
everything in it, read-only files included, without following a junction out of it. An .inf
command goes to the system's INF installer; a command too long to start is refused; a log-off
while the extractor waits ends the programs it waits for and removes the folder.

The command is tests/win/extractor_launch_helper.cpp, packed under the names the cases need."""
import shutil
import subprocess
import zipfile

import pytest

import sfx_helpers as sx
import wdrive

WINESERVER = "/usr/lib/wine/wineserver"
TEMP_RUN = ("--silent", "--temp-folder", "--delete-temp", "--base", "temp")


def helper():
    exe = wdrive.build_dir() / "win64" / "extractor_launch_helper.exe"
    assert exe.exists(), f"{exe} is not built (scripts/build win64)"
    return exe


def installer(workdir, members, command, *options):
    """A self-extracting file of {name: bytes} whose header runs `command` in a temporary folder."""
    archive = workdir / "a.zip"
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)
    return sx.wrap(archive, workdir / "a.exe", *TEMP_RUN, "--command", command, *options)


def temp_folders(base):
    return sorted(p.name for p in base.iterdir() if p.name.upper().startswith("SFX"))


def win(path) -> str:
    return wdrive.unix_to_windows(path)


def running(*fragments: str) -> bool:
    """Whether a process whose command line holds every one of `fragments` runs (wine keeps a
    Windows program's command line in its Unix process)."""
    from pathlib import Path
    for cmdline in Path("/proc").glob("[0-9]*/cmdline"):
        try:
            line = cmdline.read_bytes().replace(b"\0", b" ").decode(errors="replace")
            if all(fragment in line for fragment in fragments):
                return True
        except OSError:
            pass
    return False


def test_folder_outlives_the_follow_up_the_command_starts(workdir):
    code = helper().read_bytes()
    exe = installer(workdir, {"launch.exe": code, "follow.exe": code},
                    f'launch.exe spawn follow.exe "{win(workdir)}"', "--wait-process", "follow.exe")
    base = sx.fresh(workdir / "tmp")
    proc = sx.start(exe, workdir, ["-t", win(base)])
    assert wdrive.poll(lambda: (workdir / "held").exists(), timeout=60)
    # launch.exe has ended; the follow-up it started still runs from the folder.
    assert wdrive.poll(lambda: not running("launch.exe spawn"), timeout=60)
    assert proc.poll() is None
    assert len(temp_folders(base)) == 1
    assert (base / temp_folders(base)[0] / "follow.exe").exists()
    (workdir / "release").write_bytes(b"")
    assert wdrive.wait_exit(proc) == 0
    assert temp_folders(base) == []


def test_a_process_of_that_name_running_before_is_not_waited_for(workdir):
    code = helper().read_bytes()
    earlier = workdir / "earlier"
    earlier.mkdir()
    shutil.copy(helper(), earlier / "follow.exe")
    held = sx.start(earlier / "follow.exe", earlier, ["hold", win(earlier)])
    assert wdrive.poll(lambda: (earlier / "held").exists(), timeout=60)
    exe = installer(workdir, {"launch.exe": code}, "launch.exe exit", "--wait-process", "follow.exe")
    base = sx.fresh(workdir / "tmp")
    assert sx.run(exe, workdir, ["-t", win(base)]) == 0
    assert temp_folders(base) == []
    assert held.poll() is None  # still running: it was never the follow-up
    (earlier / "release").write_bytes(b"")
    assert wdrive.wait_exit(held) == 0


def test_batch_command_runs_and_the_folder_goes_after_it(workdir):
    marker = workdir / "batch ran.txt"
    batch = f'@echo off\r\necho %1> "{win(marker)}"\r\n'.encode()
    exe = installer(workdir, {"run.bat": batch}, "run.bat parameter")
    base = sx.fresh(workdir / "tmp")
    assert sx.run(exe, workdir, ["-t", win(base)]) == 0
    assert marker.read_bytes().strip() == b"parameter"
    assert temp_folders(base) == []


def test_read_only_files_and_folders_are_deleted(workdir):
    exe = installer(workdir, {"launch.exe": helper().read_bytes()}, f'launch.exe readonly "{win(workdir)}"')
    base = sx.fresh(workdir / "tmp")
    proc = sx.start(exe, workdir, ["-t", win(base)])
    # The command made them and holds: they are there, read-only, before the clean-up.
    assert wdrive.poll(lambda: (workdir / "held").exists(), timeout=60)
    folder = base / temp_folders(base)[0]
    for made in (folder / "locked.txt", folder / "locked folder" / "inner.txt"):
        assert made.is_file() and not made.stat().st_mode & 0o222, made
    (workdir / "release").write_bytes(b"")
    assert wdrive.wait_exit(proc) == 0
    assert temp_folders(base) == []


def test_a_link_is_removed_but_what_it_points_to_stays(workdir):
    # The link is made while the command runs from the folder: a Unix symbolic link, which wine
    # shows to the program as a reparse point (a folder with FILE_ATTRIBUTE_REPARSE_POINT), as
    # Windows shows a junction. Wine removes no such link through the Windows calls, so the
    # link (and with it the folder) may stay here; everything else goes, and nothing behind
    # the link is entered or changed.
    target = workdir / "outside"
    target.mkdir()
    (target / "keep.txt").write_bytes(b"keep me")
    (target / "inner").mkdir()
    (target / "inner" / "deep.txt").write_bytes(b"and me")
    (target / "inner" / "deep.txt").chmod(0o444)
    code = helper().read_bytes()
    exe = installer(workdir, {"launch.exe": code, "a.txt": b"a", "sub/b.txt": b"b"},
                    f'launch.exe hold "{win(workdir)}"')
    base = sx.fresh(workdir / "tmp")
    proc = sx.start(exe, workdir, ["-t", win(base)])
    assert wdrive.poll(lambda: (workdir / "held").exists(), timeout=60)
    folder = base / temp_folders(base)[0]
    (folder / "link").symlink_to(target, target_is_directory=True)
    (workdir / "release").write_bytes(b"")
    assert wdrive.wait_exit(proc) == 0
    left = [] if not folder.exists() else sorted(p.name for p in folder.iterdir())
    assert left in ([], ["link"])
    if not left:
        assert temp_folders(base) == []
    assert sorted(p.name for p in target.rglob("*")) == ["deep.txt", "inner", "keep.txt"]
    assert (target / "keep.txt").read_bytes() == b"keep me"
    assert (target / "inner" / "deep.txt").read_bytes() == b"and me"
    assert not (target / "inner" / "deep.txt").stat().st_mode & 0o200  # still read-only


def test_a_command_that_cannot_start_is_reported_and_the_folder_goes(workdir):
    """A program that is not there, and a document no program opens while the folder is to be
    deleted (no Open With dialog then): the error names the command's file and the system's
    reason, offers neither Retry nor Skip, the run ends with 1 and the temporary folder is
    deleted all the same."""
    for command, name, reason in [("missing.exe /x", "missing.exe", "Soubor nebyl nalezen."),
                                  ("notes.pvnone", "notes.pvnone", "Žádná přiřazená aplikace.")]:
        exe = installer(workdir, {"notes.pvnone": b"no program opens this"}, command)
        base = sx.fresh(workdir / "tmp")
        proc = sx.start(exe, workdir, ["-t", win(base)])
        box = sx.wait_dialog("Chyba")
        labels = sx.labels(box)
        folder = base / temp_folders(base)[0]
        assert labels[116] == win(folder / name)
        assert labels[117] == "Nie je možné spustiť príkaz: " + reason
        assert not any(box.control(i).visible and box.control(i).enabled for i in (114, 112, 113))
        box.click(id=2)
        assert wdrive.wait_exit(proc) == 1, command
        assert temp_folders(base) == [], command


INF = (b'[Version]\r\nSignature="$Windows NT$"\r\n\r\n'
       b'[DefaultInstall]\r\nAddReg=Marker\r\n\r\n'
       b'[Marker]\r\nHKCU,"Software\\ParvaneInfCommand","Source",,"%01%"\r\n'
       b'HKCU,"Software\\ParvaneInfCommand","Parameters",,"not passed"\r\n')
INF_KEY = "HKEY_CURRENT_USER\\Software\\ParvaneInfCommand"


def registry_value(key, name):
    r = wdrive.run("reg", ["query", key, "/v", name])
    if r.returncode != 0:
        return None
    for line in r.stdout.decode("cp1250", "replace").splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[0] == name:
            return fields[2]
    return None


def test_an_inf_command_is_installed_by_the_systems_inf_installer(workdir):
    """An .inf command runs the system's INF installer on the file's full path, section
    DefaultInstall; the header's parameters are dropped; the folder goes after it."""
    wdrive.run("reg", ["delete", INF_KEY, "/f"])
    exe = installer(workdir, {"driver.inf": INF}, "driver.inf /ignored")
    base = sx.fresh(workdir / "tmp")
    try:
        assert sx.run(exe, workdir, ["-t", win(base)]) == 0
        # The installer read the section from the unpacked file: its source folder is the
        # temporary folder the extractor made.
        source = registry_value(INF_KEY, "Source")
        assert source is not None, "the INF's DefaultInstall section did not run"
        assert source.rstrip("\\").upper().startswith((win(base) + "\\SFX").upper()), source
        assert registry_value(INF_KEY, "Parameters") == "not passed"
        assert temp_folders(base) == []
    finally:
        wdrive.run("reg", ["delete", INF_KEY, "/f"])


def test_a_command_path_over_260_characters_is_refused_and_the_folder_goes(workdir):
    """The unpacked folder, the program's name and two more characters exceed 260: the command
    is not started; the message says so, the run ends with 1 and the folder is deleted."""
    base = sx.fresh(workdir / "tmp")
    # The folder is BASE\SFXnnnn.tmp: with it, the program's name and two more characters
    # come to 270.
    program = "p" * (252 - len(win(base))) + ".exe"
    exe = installer(workdir, {"short.txt": b"x"}, f"{program} /x")
    proc = sx.start(exe, workdir, ["-t", win(base)])
    box = wdrive.wait_message_box(title=sx.caption("Chyba"), until_ended=proc)
    assert box.static_texts()[-1] == "Nie je možné spustiť príkaz: meno súboru je príliš dlhé."
    box.click(id=1)
    assert wdrive.wait_exit(proc) == 1
    assert temp_folders(base) == []


@pytest.fixture
def own_session(workdir):
    """A wine prefix and server of the test's own: ending its session ends no program of the
    worker's other tests (nor the worker's desktop)."""
    env = {"WINEPREFIX": str(workdir / "prefix")}
    subprocess.run([str(wdrive.ROOT / "scripts" / "wine-prefix"), env["WINEPREFIX"]], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    yield env
    wdrive.close_driver()
    for option in ("-k", "-w"):
        subprocess.run([WINESERVER, option], env=wdrive.wine_env(env), check=False)


@pytest.mark.parametrize("command, waits_for", [
    ('launch.exe hold "{dir}"', "launch.exe"),        # the started program itself
    ('launch.exe spawn follow.exe "{dir}"', "follow.exe"),  # the follow-up it started
])
def test_log_off_while_waiting_ends_the_programs_and_removes_the_folder(workdir, own_session, command,
                                                                         waits_for):
    code = helper().read_bytes()
    exe = installer(workdir, {"launch.exe": code, "follow.exe": code},
                    command.format(dir=win(workdir)), "--wait-process", "follow.exe")
    base = sx.fresh(workdir / "tmp")
    proc = subprocess.Popen([wdrive.WINE, str(exe), "-t", win(base)], cwd=workdir,
                            env=wdrive.wine_env(own_session), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        assert wdrive.poll(lambda: (workdir / "held").exists(), timeout=60)
        # The extractor waits: its hidden window is there to hear of the end of the session.
        windows = wdrive.driver(own_session)
        assert wdrive.poll(lambda: [r for r in windows.call("list") if r[3] == "MainWindowWndClass"],
                           timeout=60)
        assert running(f"{waits_for} hold", win(workdir))
        assert len(temp_folders(base)) == 1
        # The session ends: every program's windows are asked and then told (wine's log-off).
        # Wine ends the session's console programs itself; that the folder goes is the
        # extractor's doing (without its hidden window's handling of the end, the folder stays).
        ended = wdrive.run("wineboot", ["--end-session"], env=own_session, timeout=120)
        assert ended.returncode == 0, ended.stderr
        assert wdrive.poll(lambda: not running(f"{waits_for} hold", win(workdir)), timeout=60)
        assert wdrive.poll(lambda: temp_folders(base) == [], timeout=60)
        assert not (workdir / "release").exists()  # ended from outside, not released
        assert proc.wait(timeout=120) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
