"""Faults of a whole run, driven as a person would: Cancel at every question the extractor asks,
a destination that fills up, an existing file another program holds open, a temporary folder
whose parent is missing, an archive volume that goes away while it is read, and a temporary
folder that another program takes or swaps for a link. After each: no half-written file under
its final name, the files that were there before are intact (or wholly replaced), the temporary
folder is gone, and nothing outside it was written or deleted."""
import os
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest

import sfx_helpers as sx
import wdrive

OVERWRITE = "Potvrďte prepísanie súboru"
PASSWORD = "Súbor je zaheslovaný"
ERROR = "Chyba"
QUESTION = "Otázka"
CREATE_FAILED = "Nie je možné vytvoriť alebo otvoriť súbor: "
WRITE_FAILED = "Nie je možné zapísať do súboru: "
READ_FAULT = "Nie je možné čítať z archívneho súboru."
IDOK, IDCANCEL, IDRETRY, IDYES, IDNO = 1, 2, 4, 6, 7
TEMP_RUN = ("--silent", "--temp-folder", "--delete-temp", "--base", "temp")


def win(path) -> str:
    return wdrive.unix_to_windows(path)


def helper():
    exe = wdrive.build_dir() / "win64" / "extractor_launch_helper.exe"
    assert exe.exists(), f"{exe} is not built (scripts/build win64)"
    return exe


def zip_of(workdir, members, name="a.zip", compression=zipfile.ZIP_DEFLATED, password=None):
    """An archive of {name: bytes}; with a password made by Info-ZIP (zipfile cannot encrypt)."""
    if password is None:
        archive = workdir / name
        with zipfile.ZipFile(archive, "w", compression) as z:
            for n, data in members.items():
                z.writestr(n, data)
        return archive
    src = sx.fresh(workdir / "src")
    for n, data in members.items():
        (src / n).write_bytes(data)
    return sx.info_zip(src, workdir / name, "-P", password, names=tuple(members))


def box_text(box):
    return "\n".join(box.static_texts()).replace("\r", "")


def temp_folders(base):
    return sorted(p.name for p in base.iterdir() if p.name.upper().startswith("SFX"))


def no_partial_files(out, new, old):
    """Every file in out is wholly new or wholly as it was; none has a temporary name."""
    assert sx.leftovers(out) == []
    files, _ = sx.tree_files(out)
    for name, data in files.items():
        assert data in (new.get(name), old.get(name)), name
    for name, data in old.items():
        assert name in files, name


class Locker:
    """A program that holds a file open (extractor_launch_helper lock): share "none" or "read"."""

    def __init__(self, workdir, path, share):
        self.signal = sx.fresh(workdir / "lock signal")
        self.proc = sx.start(helper(), workdir, ["lock", win(path), share, win(self.signal)])
        assert wdrive.poll(lambda: (self.signal / "held").exists(), timeout=60)

    def release(self):
        (self.signal / "release").write_bytes(b"")
        assert wdrive.wait_exit(self.proc) == 0


# ---- Cancel at every question -------------------------------------------------------------

def cancel_overwrite(workdir, base):
    new = {"a.txt": b"new a" * 1000, "b.txt": b"new b" * 1000}
    exe = sx.wrap(zip_of(workdir, new), workdir / "a.exe", "--silent")
    out = sx.fresh(workdir / "out")
    old = {"b.txt": b"old b"}
    (out / "b.txt").write_bytes(old["b.txt"])
    proc = sx.start(exe, out)
    box = sx.wait_dialog(OVERWRITE)
    box.click(text="Storno")
    return proc, out, new, old


def cancel_password(workdir, base):
    new = {"a.txt": b"plain a" * 5000, "x.txt": b"secret" * 5000}
    src = sx.fresh(workdir / "src")
    for n, data in new.items():
        (src / n).write_bytes(data)
    archive = sx.info_zip(src, workdir / "e.zip", names=("a.txt",))
    sx.info_zip(src, archive, "-P", "heslo", names=("x.txt",))  # the second entry is encrypted
    exe = sx.wrap(archive, workdir / "e.exe", *TEMP_RUN)
    proc = sx.start(exe, workdir, ["-t", win(base)])
    box = sx.wait_dialog(PASSWORD)
    box.click(text="Storno")
    return proc, None, new, {}


def cancel_free_space(workdir, base):
    undo = sx.mount_small_drive(workdir / "small")
    if undo is None:
        pytest.skip("mounting a small file system is not permitted here")
    cancel_free_space.undo = undo
    new = {"big.bin": os.urandom(3 << 20)}
    exe = sx.wrap(zip_of(workdir, new), workdir / "s.exe", *TEMP_RUN)
    proc = sx.start(exe, workdir, ["-t", "R:\\"])
    box = wdrive.wait_message_box(title=sx.TITLE)
    assert box_text(box).startswith("Zdá sa, že na cieľovom disku nie je dostatok miesta.")
    box.click(id=IDCANCEL)
    return proc, workdir / "small", new, {}


def cancel_disk_prompt(workdir, base):
    tree = sx.make_tree(sx.fresh(workdir / "tree"))
    archive = sx.info_zip(tree, workdir / "v.zip", "-0")
    dist = sx.fresh(workdir / "dist")
    args = [str(sx.parvane()), "sfx", "create", "--stub", str(sx.stub()), "--zip", str(archive),
            "--out", str(dist / "setup.exe"), "--title", sx.TITLE, "--base", "current", "--silent",
            "--overwrite", "--volumes", str(archive.stat().st_size // 3 + 100), "--numbered",
            "--archive-name", "data.zip"]
    subprocess.run(args, check=True, capture_output=True)
    (dist / "data02.zip").unlink()
    out = sx.fresh(workdir / "out")
    new, _ = sx.tree_files(tree)
    old = {name: b"old " + name.encode() for name in new}
    for name, data in old.items():
        (out / name).parent.mkdir(parents=True, exist_ok=True)
        (out / name).write_bytes(data)
    proc = sx.start(dist / "setup.exe", out, ["-a", win(dist / "data.zip")])
    box = wdrive.wait_message_box(title=sx.TITLE)
    assert box_text(box) == "Vložte prosím disketu číslo 2.\na stlačte OK."
    box.click(id=IDCANCEL)
    return proc, out, new, old


def cancel_error_report(workdir, base):
    new = {"a.txt": b"new a" * 1000, "b.txt": b"new b" * 1000, "c.txt": b"new c"}
    exe = sx.wrap(zip_of(workdir, new), workdir / "a.exe", "--silent", "--overwrite")
    out = sx.fresh(workdir / "out")
    old = {"b.txt": b"old b"}
    (out / "b.txt").write_bytes(old["b.txt"])
    locker = Locker(workdir, out / "b.txt", "none")
    proc = sx.start(exe, out)
    box = sx.wait_dialog(ERROR)
    assert sx.labels(box)[117].startswith(CREATE_FAILED)
    box.click(text="Storno")
    assert wdrive.wait_exit(proc) == 1
    locker.release()
    shutil.rmtree(workdir / "lock signal")
    return proc, out, new, old


def cancel_damaged_data(workdir, base):
    new = {"a.txt": b"a" * 5000, "b.bin": os.urandom(100000)}
    archive = zip_of(workdir, new, compression=zipfile.ZIP_STORED)
    sx.set_crc(archive, b"b.bin", 0x12345678)
    exe = sx.wrap(archive, workdir / "d.exe", *TEMP_RUN)
    proc = sx.start(exe, workdir, ["-t", win(base)])
    box = sx.wait_dialog(ERROR)
    assert sx.labels(box)[117] == "Chyba CRC."
    box.click(text="Storno")
    return proc, None, new, {}


def cancel_confirmation(workdir, base):
    # The run is held in the middle of its second file (the extractor's write seam) while
    # Cancel is pressed and answered.
    archive = workdir / "big.zip"
    size = 4 << 20
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for i in range(4):
            z.writestr(f"part{i:02}.bin", bytes(size))
    exe = sx.wrap(archive, workdir / "big.exe", "--temp-folder", "--delete-temp", "--base", "temp")
    held = sx.HeldWrite(workdir)
    proc = sx.start(exe, workdir, ["-t", win(base)], env=held.env)
    dialog = wdrive.wait_window(title=sx.TITLE, pid=proc)
    dialog.click(id=1)
    assert wdrive.poll(lambda: temp_folders(base), timeout=60)
    folder = base / temp_folders(base)[0]
    held.wait_held(folder / "part01.bin")
    dialog.click(id=2)
    box = wdrive.wait_message_box(title=QUESTION)
    assert box_text(box) == "Prajete si prerušiť vybaľovanie súborov?"
    assert (folder / "part00.bin").stat().st_size == size
    assert 0 < (folder / "part01.bin").stat().st_size < size
    box.click(id=IDYES)
    held.release()
    # A run that went on would unpack the rest and end with 0.
    return proc, None, {}, {}


CANCELS = {
    "overwrite question": cancel_overwrite,
    "password": cancel_password,
    "free space question": cancel_free_space,
    "disk prompt": cancel_disk_prompt,
    "error report with Retry": cancel_error_report,
    "error report of damaged data": cancel_damaged_data,
    "cancel confirmation": cancel_confirmation,
}


@pytest.mark.parametrize("question", sorted(CANCELS))
def test_cancel_at_every_question(workdir, question):
    base = sx.fresh(workdir / "temp base")
    try:
        proc, out, new, old = CANCELS[question](workdir, base)
        assert wdrive.wait_exit(proc) == 1
        if out is not None:
            no_partial_files(out, new, old)
        # The temporary folder (made by the temporary-folder runs) is gone again.
        assert temp_folders(base) == []
        if question == "free space question":
            assert list((workdir / "small").iterdir()) == []
    finally:
        undo = getattr(CANCELS[question], "undo", None)
        if undo:
            undo()
            CANCELS[question].undo = None


# ---- A destination that fills up -----------------------------------------------------------

@pytest.mark.parametrize("existing", [False, True])
def test_destination_fills_up(workdir, existing):
    undo = sx.mount_small_drive(workdir / "small", size="1m")
    if undo is None:
        pytest.skip("mounting a small file system is not permitted here")
    try:
        small = workdir / "small"
        new = {"first.txt": b"first", "big.bin": os.urandom(3 << 20)}
        exe = sx.wrap(zip_of(workdir, new), workdir / "f.exe", "--silent", "--overwrite", "--base",
                      "temp")
        old = {}
        if existing:  # a file of the user's that the big entry would replace
            old["big.bin"] = b"the user's file"
            (small / "big.bin").write_bytes(old["big.bin"])
        proc = sx.start(exe, workdir, ["-t", "R:\\"])
        # The free-space question comes first: the user goes on anyway.
        box = wdrive.wait_message_box(title=sx.TITLE)
        box.click(id=IDYES)
        error = sx.wait_dialog(ERROR)
        labels = sx.labels(error)
        assert labels[116].endswith("big.bin")
        assert labels[117].startswith(WRITE_FAILED)
        assert error.control(114).enabled       # Retry is offered
        wdrive.screenshot("extractor_disk_full")
        error.click(text="&Preskočiť")
        assert wdrive.wait_exit(proc) == 0
        files, _ = sx.tree_files(small)
        assert files == {"first.txt": b"first", **old}
        assert sx.leftovers(small) == []
    finally:
        undo()


# ---- An existing file held open by another program -----------------------------------------

@pytest.mark.parametrize("share", ["none", "read"])
def test_locked_existing_file_retry_after_release(workdir, share):
    # Without sharing the file cannot even be looked at; shared for reading it can, and the
    # replacement at the end of the entry is what fails. Both offer Retry.
    new = {"a.txt": b"new a" * 3000, "b.txt": b"new b"}
    exe = sx.wrap(zip_of(workdir, new), workdir / "l.exe", "--silent", "--overwrite")
    out = sx.fresh(workdir / "out")
    (out / "a.txt").write_bytes(b"old a")
    locker = Locker(workdir, out / "a.txt", share)
    proc = sx.start(exe, out)
    error = sx.wait_dialog(ERROR)
    labels = sx.labels(error)
    assert labels[116].endswith("a.txt")
    assert labels[117].startswith(CREATE_FAILED)
    assert error.control(114).enabled
    assert (out / "a.txt").read_bytes() == b"old a"
    locker.release()
    error.click(text="&Znovu")
    assert wdrive.wait_exit(proc) == 0
    files, _ = sx.tree_files(out)
    assert files == new
    assert sx.leftovers(out) == []


# ---- A temporary folder whose parent is missing --------------------------------------------

@pytest.mark.parametrize("missing, want", [
    ("parent", "message"),   # TEMP\..\ does not exist either: the user is told
    ("folder", "current"),   # only the folder is missing: the current directory is used
])
def test_missing_temporary_folder(workdir, missing, want):
    src = {"one.txt": b"one"}
    exe = sx.wrap(zip_of(workdir, src), workdir / "t.exe", "--silent", "--base", "temp")
    temp = workdir / "gone" / "temp" if missing == "parent" else workdir / "temp"
    out = sx.fresh(workdir / "out")
    # The temporary folder comes from TMP/TEMP; wine sets both from its registry for a program
    # started from Unix, so a batch sets them for the extractor it starts.
    batch = workdir / "run.bat"
    batch.write_bytes((f'@set TMP={win(temp)}\r\n@set TEMP={win(temp)}\r\n'
                       f'@"{win(exe)}"\r\n@exit /b %ERRORLEVEL%\r\n').encode())
    cmd = Path(os.environ["WINEPREFIX"]) / "drive_c" / "windows" / "system32" / "cmd.exe"
    proc = sx.start(cmd, out, ["/c", win(batch)])
    if want == "message":
        box = wdrive.wait_message_box(title=sx.caption(ERROR))
        assert box_text(box).startswith("Nie je možné získať atribúty súboru: ")
        box.click(id=IDOK)
        assert wdrive.wait_exit(proc) == 1
        assert list(out.iterdir()) == []
    else:
        assert wdrive.wait_exit(proc) == 0
        assert (out / "one.txt").read_bytes() == b"one"
    assert not (workdir / "gone").exists()


# ---- A volume that goes away while it is read ----------------------------------------------

@pytest.mark.parametrize("answer", ["retry", "cancel"])
def test_volume_removed_mid_read(workdir, answer):
    # One volume holding an encrypted stored entry: while the password is asked, only the
    # entry's first page has been read. The volume is then cut short (the disk was taken out),
    # so reading on faults; the read-fault message offers Retry (the disk put back) or Cancel.
    data = os.urandom(2 << 20)
    archive = zip_of(workdir, {"big.bin": data, "after.txt": b"after"}, password="heslo")
    dist = sx.fresh(workdir / "dist")
    args = [str(sx.parvane()), "sfx", "create", "--stub", str(sx.stub()), "--zip", str(archive),
            "--out", str(dist / "setup.exe"), "--title", sx.TITLE, "--base", "temp", "--silent",
            "--overwrite", "--temp-folder", "--delete-temp", "--volumes", "16M", "--numbered",
            "--archive-name", "data.zip"]
    subprocess.run(args, check=True, capture_output=True)
    volume = dist / "data01.zip"
    whole = volume.read_bytes()
    base = sx.fresh(workdir / "temp base")
    proc = sx.start(dist / "setup.exe", workdir, ["-t", win(base), "-a", win(volume)])
    box = sx.wait_dialog(PASSWORD)
    os.truncate(volume, 64 << 10)  # the disk is gone: its pages past this cannot be read
    box.set_text(127, "heslo")
    box.click(text="OK")
    fault = wdrive.wait_message_box(title=sx.TITLE)
    assert box_text(fault) == READ_FAULT
    wdrive.screenshot("extractor_read_fault")
    if answer == "retry":
        volume.write_bytes(whole)  # put back
        fault.click(id=IDRETRY)
        assert wdrive.wait_exit(proc) == 0
        made = temp_folders(base)
        assert made == []          # unpacked into the temporary folder, which is gone again
    else:
        fault.click(id=IDCANCEL)
        assert wdrive.wait_exit(proc) == 1
        assert temp_folders(base) == []


# ---- The temporary folder taken or swapped by another program ------------------------------

def plant(kind, where, victim):
    if kind == "folder":
        where.mkdir()
        (where / "theirs.txt").write_bytes(b"theirs")
    else:
        where.symlink_to(victim, target_is_directory=True)


@pytest.mark.parametrize("kind", ["folder", "symlink"])
def test_temporary_name_taken_first(workdir, kind):
    # The seam holds the run between the unique name and the folder's creation while the
    # placeholder file is there: the name is taken by a folder or a link meanwhile.
    victim = sx.fresh(workdir / "victim")
    (victim / "keep.txt").write_bytes(b"keep me")
    members = {"a.txt": b"a" * 1000, "sub/b.txt": b"b"}
    exe = sx.wrap(zip_of(workdir, members), workdir / "r.exe", *TEMP_RUN)
    base = sx.fresh(workdir / "temp base")
    proc = sx.start(exe, workdir, ["-t", win(base)], env={"PARVANE_TEST_TEMP_RACE": "1"})
    seen = wdrive.poll(lambda: [p for p in base.iterdir() if p.is_file()], timeout=60)
    assert seen, "the placeholder file never appeared"
    name = seen[0]
    name.unlink()
    plant(kind, name, victim)
    assert wdrive.wait_exit(proc, timeout=120) == 0
    # Nothing went through the planted name, and nothing of it was deleted.
    assert sorted(p.name for p in victim.iterdir()) == ["keep.txt"]
    if kind == "folder":
        assert sorted(p.name for p in name.iterdir()) == ["theirs.txt"]
    else:
        assert name.is_symlink()
    # The run used a folder of its own (another name) and removed it.
    assert [p.name for p in base.iterdir()] == [name.name]


def test_temporary_folder_swapped_for_a_link(workdir):
    # While the command runs, the folder is renamed away and a link to another folder put in
    # its place: at the end nothing behind the link is deleted.
    victim = sx.fresh(workdir / "victim")
    (victim / "keep.txt").write_bytes(b"keep me")
    (victim / "a.txt").write_bytes(b"a file of the same name")
    code = helper().read_bytes()
    archive = zip_of(workdir, {"launch.exe": code, "a.txt": b"a"})
    exe = sx.wrap(archive, workdir / "w.exe", *TEMP_RUN, "--command", f'launch.exe hold "{win(workdir)}"')
    base = sx.fresh(workdir / "temp base")
    proc = sx.start(exe, workdir, ["-t", win(base)])
    assert wdrive.poll(lambda: (workdir / "held").exists(), timeout=60)
    folder = base / temp_folders(base)[0]
    moved = workdir / "moved away"
    folder.rename(moved)
    folder.symlink_to(victim, target_is_directory=True)
    (workdir / "release").write_bytes(b"")
    assert wdrive.wait_exit(proc) == 0
    assert sorted(p.name for p in victim.iterdir()) == ["a.txt", "keep.txt"]
    assert (victim / "a.txt").read_bytes() == b"a file of the same name"
