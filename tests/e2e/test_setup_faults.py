"""setup.exe when the installation goes wrong, the whole program under wine64 and Xvfb: a drive
that fills up mid-copy, a read-only target folder, an installed file made read-only before the
same set is installed again, a file another program holds open, a package damaged in a later
file, a refused version conflict, and the process killed mid-copy and the installation run
again.

Every case ends with the same checks of the machine: no user file lost (each file that was in
the target before is there unchanged, or is the backup the log names for it), no file left under
a staging or aside name, every item a log names exists and every item in the target is named by
a log, and the user read the program's own message.

The drive cases mount a small tmpfs (the tests run as root) and map a wine drive letter to it;
they are skipped when mounting is not permitted."""
import os
import random
import re
import signal
import subprocess
import time
from pathlib import Path

import pytest

import wdrive
import wizardhost as wh
from test_setup_install import make_set, start, versions, win

BLOCK = 32768
SEED = int(os.environ.get("PARVANE_FAULT_SEED", "20261213"))


def data(name, size):
    """Content of its own for each file."""
    rnd = random.Random(name)
    pattern = bytes(rnd.getrandbits(8) for _ in range(4096))
    return (pattern * (size // 4096 + 1))[:size]


def go(w):
    """Walks the wizard to the copy."""
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    w.click(id=wh.NEXT)


def logged(log_path: Path):
    """What a log names, read as the uninstaller reads it:
    (folders, [(file, backup), ...])."""
    sections = {}
    current = None
    for line in log_path.read_bytes().decode("cp1250").split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            key, _, value = line.partition("=")
            current.setdefault(key, value)
    folders = [sections["UnDir"][f"UnDir{n}"] for n in range(1, int(sections.get("UnDir", {}).get("UnDirs", "0")) + 1)]
    files = []
    for name in ("UnSections", "UnSectionsBDE"):
        s = sections.get(name, {})
        n = 1
        # Entries past the counter are an installation's that was stopped mid-copy.
        while n <= int(s.get("UnFiles", "0")) or (f"UnFile{n}Path" in s and f"UnFile{n}BackUp" in s):
            files.append((s[f"UnFile{n}Path"], s[f"UnFile{n}BackUp"]))
            n += 1
    return folders, files


def unix(path: str, drives) -> Path:
    """The Unix path of a Windows path the program logged (Z: is /, other letters as mapped)."""
    letter, rest = path[0].lower(), path[2:].replace("\\", "/")
    root = Path("/") if letter == "z" else drives[letter]
    return root / rest.lstrip("/")


def check_machine(target: Path, before: dict, package: dict, drives=None):
    """The checks every case ends with. before: {relative path: bytes} of the target before;
    package: {stored name: bytes} of the set."""
    drives = drives or {}
    on_disk = {p.relative_to(target).as_posix(): p for p in target.rglob("*")} if target.exists() else {}
    leftovers = [p for p in on_disk if re.match(r"~?IVI\d*_", Path(p).name)]
    assert leftovers == [], "staging or aside files left behind"
    named = set()
    backups = {}
    logs = sorted(p for p in on_disk if Path(p).name.lower().startswith("dellist"))
    for rel in logs:
        named.add(rel)
        folders, files = logged(on_disk[rel])
        for folder in folders:
            assert unix(folder, drives).is_dir(), f"{rel} names a missing folder {folder}"
            named.add(unix(folder, drives).relative_to(target).as_posix() if unix(folder, drives) != target else ".")
        for path, backup in files:
            p = unix(path, drives)
            assert p.is_file(), f"{rel} names a missing file {path}"
            named.add(p.relative_to(target).as_posix())
            if backup:
                b = unix(backup, drives)
                assert b.is_file(), f"{rel} names a missing backup {backup}"
                named.add(b.relative_to(target).as_posix())
                backups.setdefault(p.relative_to(target).as_posix(), []).append(b)
    # Every item in the target is the user's or named by a log.
    for rel, p in on_disk.items():
        if rel in before or rel in named:
            continue
        if p.is_dir() and any(b.startswith(rel + "/") for b in before):
            continue
        pytest.fail(f"{rel} is in the target but no log names it")
    # No user file lost: in its place unchanged, or the backup a log names for it.
    for rel, content in before.items():
        here = target / rel
        kept = here.is_file() and here.read_bytes() == content
        saved = any(b.read_bytes() == content for b in backups.get(rel, []))
        assert kept or saved, f"the user's file {rel} is lost"
    # Every file a log names is whole: the package's file, or (a backup) the user's or an
    # earlier installation's.
    for rel in named:
        p = target / rel
        if p.is_file() and not p.name.lower().startswith("dellist"):
            assert p.read_bytes() in set(package.values()) | set(before.values()), f"{rel} is not whole"


def user_files(target: Path, files: dict):
    for rel, content in files.items():
        (target / rel).parent.mkdir(parents=True, exist_ok=True)
        (target / rel).write_bytes(content)
    return dict(files)


def error_box(proc, main):
    """The message box the copy ended with: its text; the main window is closed after it."""
    box = wdrive.wait_message_box(timeout=180)
    text = "".join(box.static_texts())
    box.click(text="OK")
    wdrive.poll(lambda: not box.exists(), timeout=20)
    assert main.exists() and proc.poll() is None
    main.close()
    assert wdrive.wait_exit(proc, timeout=60) == 0
    return text


# ---- drives of their own: a small tmpfs behind a wine drive letter ----

class Drive:
    def __init__(self, mount: Path, letter: str):
        self.mount, self.letter = mount, letter
        self.link = Path(wdrive.wine_env()["WINEPREFIX"]) / "dosdevices" / f"{letter}:"

    def remount_read_only(self):
        subprocess.run(["mount", "-o", "remount,ro", str(self.mount)], check=True)


@pytest.fixture
def drive(workdir):
    """A tmpfs of the size asked for, as drive Y:."""
    made = []

    def make(size):
        mount = workdir / "drive"
        mount.mkdir()
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mount)],
                           capture_output=True, text=True)
        if r.returncode != 0:
            pytest.skip(f"a tmpfs cannot be mounted here ({r.stderr.strip()}): the drive cases need root")
        d = Drive(mount, "y")
        if d.link.is_symlink() or d.link.exists():
            d.link.unlink()
        d.link.symlink_to(mount)
        made.append(d)
        return d
    yield make
    for d in made:
        wdrive.close_driver()
        d.link.unlink()
        subprocess.run(["umount", "-l", str(d.mount)], check=False)


# ---- the cases ----

def test_a_drive_that_fills_up_mid_copy(workdir, drive):
    d = drive("1m")
    target = d.mount / "App"
    before = user_files(target, {"f2.bin": b"the user's f2"})
    files = [(f"f{i}.bin", data(f"f{i}", 300000)) for i in range(5)]
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,),
                   main="")
    # The set installs to Y:\App.
    iss = exe.with_suffix(".iss")
    iss.write_bytes(iss.read_bytes().replace(win(target).encode("cp1250"), b"Y:\\App"))
    proc, main, w = start(exe)
    go(w)
    text = error_box(proc, main)
    assert text.startswith("The file Y:\\App\\f") and text.endswith(" cannot be written (is the disk full?)."), text
    check_machine(target, before, dict(files), drives={"y": d.mount})
    assert (target / "f2.bin").read_bytes() == b"the user's f2" or (target / "BackUp" / "f2.bin").exists()


def test_a_read_only_target_folder(workdir, drive):
    """A folder on a drive mounted read-only: wine refuses every creation there (the Unix
    permissions would not stop root)."""
    d = drive("1m")
    target = d.mount / "App"
    before = user_files(target, {"a.txt": b"the user's a"})
    d.remount_read_only()
    files = [("a.txt", b"new a"), ("b.txt", b"new b")]
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,))
    iss = exe.with_suffix(".iss")
    iss.write_bytes(iss.read_bytes().replace(win(target).encode("cp1250"), b"Y:\\App"))
    proc, main, w = start(exe)
    go(w)
    text = error_box(proc, main)
    assert text == "The file Y:\\App\\a.txt cannot be created.", text
    check_machine(target, before, dict(files), drives={"y": d.mount})
    assert sorted(p.name for p in target.iterdir()) == ["a.txt"]


def install(exe, expect_exit=0):
    proc, main, w = start(exe)
    go(w)
    assert wdrive.wait_exit(proc, timeout=180) == expect_exit


def test_an_installed_file_made_read_only_is_replaced_on_the_next_installation(workdir):
    target = workdir / "Target"
    files = [("a.txt", b"alpha"), ("b.txt", b"beta")]
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,))
    install(exe)
    ro = target / "a.txt"
    ro.chmod(0o444)  # wine shows it read-only
    before = {p.relative_to(target).as_posix(): p.read_bytes() for p in target.rglob("*") if p.is_file()}
    install(exe)
    assert ro.read_bytes() == b"alpha"
    assert (target / "BackUp" / "a.txt").read_bytes() == b"alpha"
    assert (target / "DelList1.lst").exists()
    check_machine(target, before, dict(files))


def test_a_file_held_open_by_another_program(workdir, build):
    target = workdir / "Target"
    before = user_files(target, {"a.dll": b"the user's a"})
    files = [("0.txt", b"zero"), ("a.dll", b"new a"), ("z.txt", b"zed")]
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,))
    ready, release = workdir / "held", workdir / "release"
    holder = wdrive.start(build / "win64" / "hold" / "hold_file.exe",
                          [win(target / "a.dll"), win(ready), win(release)], cwd=workdir)
    try:
        assert wdrive.poll(ready.exists, timeout=60)
        proc, main, w = start(exe)
        go(w)
        text = error_box(proc, main)
    finally:
        release.write_bytes(b"")
        wdrive.wait_exit(holder, timeout=60)
    assert text == (f"The file {win(target)}\\a.dll cannot be replaced: another program is using it, "
                    "or it cannot be moved."), text
    check_machine(target, before, dict(files))
    assert (target / "a.dll").read_bytes() == b"the user's a"
    assert not (target / "z.txt").exists()


def test_a_package_damaged_in_a_later_file(workdir):
    target = workdir / "Target"
    before = user_files(target, {"c.bin": b"the user's c"})
    files = [("a.bin", data("a", 70000)), ("b.bin", data("b", 70000)), ("c.bin", data("c", 100000)),
             ("d.bin", b"D")]
    folder = workdir / "set"
    exe = make_set(folder, target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,))
    pak = folder / "Setup.pak"
    raw = bytearray(pak.read_bytes())
    # The second block of c.bin claims 65535 bytes.
    start_c = raw.index(bytes([5]) + b"c.bin") + 6
    second = start_c + 2 + 1 + BLOCK
    raw[second:second + 2] = b"\xff\xff"
    pak.write_bytes(bytes(raw))
    proc, main, w = start(exe)
    go(w)
    text = error_box(proc, main)
    assert text.startswith(f"The package {win(pak).upper()} is damaged: "), text
    check_machine(target, before, dict(files))
    assert (target / "c.bin").read_bytes() == b"the user's c"
    assert (target / "b.bin").read_bytes() == files[1][1]
    assert not (target / "d.bin").exists()


def test_a_refused_conflict_keeps_the_file_on_disk(workdir):
    """The question closed with its close box: the file on disk stays, untouched."""
    target = workdir / "Target"
    newer = (versions() / "v2000.dll").read_bytes()
    older = (versions() / "v1000.dll").read_bytes()
    before = user_files(target, {"lib.dll": newer})
    files = [("lib.dll", older), ("z.txt", b"zed")]
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,))
    proc, main, w = start(exe)
    go(w)
    c = wdrive.wait_window(cls="TViewConflict", timeout=120)
    c.close()
    assert wdrive.wait_exit(proc, timeout=120) == 0
    assert (target / "lib.dll").read_bytes() == newer
    assert (target / "z.txt").read_bytes() == b"zed"
    check_machine(target, before, dict(files))
    _, logged_files = logged(target / "DelList.lst")
    assert [Path(p.replace("\\", "/")).name for p, _ in logged_files] == ["z.txt"]


def setup_processes(exe: Path):
    """Unix process ids of the wine process running exe."""
    want = win(exe).lower().encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            cmd = (entry / "cmdline").read_bytes().lower()
        except OSError:
            continue
        if want in cmd.replace(b"/", b"\\") or str(exe).lower().encode() in cmd:
            found.append(int(entry.name))
    return found


def test_killed_mid_copy_then_installed_again(workdir, build):
    """The process dies inside a file, at a block chosen from the seed (SIGKILL, as a sudden
    restart), then the same installation runs again and completes; uninstalling both, the later
    first, leaves the user's file alone in the folder. setup's copy seam holds the run right
    after the chosen block, so the kill lands there however fast the machine is."""
    target = workdir / "Target"
    per_file = 64
    names = [f"f{i}.bin" for i in range(6)]
    # Each file is per_file whole blocks and a short one.
    files = [(n, data(n, per_file * BLOCK + 100)) for n in names]
    before = user_files(target, {"f3.bin": b"the user's f3"})
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", files)], pages=(130,))
    rnd = random.Random(SEED)
    index, block = rnd.randrange(len(names)), rnd.randrange(1, per_file + 1)
    staged = target / f"~IVI_{names[index]}"
    print(f"seed {SEED}: killed after block {block} of {names[index]}")
    proc, main, w = start(exe, {"PARVANE_TEST_HOLD_BLOCK": str(index * (per_file + 1) + block)})
    pids = setup_processes(exe)
    assert pids, "the setup process is not found"
    go(w)
    # Held right after that block: the staged file stays at its size.
    assert wdrive.poll(lambda: staged.exists() and staged.stat().st_size == block * BLOCK,
                       timeout=180, interval=0.05), f"the copy never held in {names[index]}"
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    wdrive.poll(lambda: proc.poll() is not None, timeout=60)
    # It died inside the file: the staged part is there, the files before it are whole, none
    # after it was begun.
    assert staged.stat().st_size == block * BLOCK
    for n, content in files[:index]:
        assert (target / n).read_bytes() == content
    for n, _ in files[index + 1:]:
        assert not (target / f"~IVI_{n}").exists()
    # What the sudden end left: whole files only, the user's file in place or set aside.
    for n, content in files:
        p = target / n
        if p.exists() and n != "f3.bin":
            assert p.read_bytes() == content, f"{n} is half-written under its own name"
    install(exe)
    for n, content in files:
        assert (target / n).read_bytes() == content
    check_machine(target, before, dict(files))
    for log in ("DelList1.lst", "DelList.lst"):
        r = wdrive.run(build / "win64" / "unsetup.exe", ["/s", win(target / log)], cwd=workdir)
        assert r.returncode == 0, (log, r.returncode)
    assert [p.relative_to(target).as_posix() for p in target.rglob("*")] == ["f3.bin"]
    assert (target / "f3.bin").read_bytes() == b"the user's f3"
