"""Volume sets, driven as a person would: `parvane sfx create --volumes` splits an archive into
volume files and the extractor unpacks them in volume mode (silent runs: the main dialog is not
needed): five numbered volumes through the relaunch from a temporary copy; an unnumbered floppy
set whose disks are exchanged while the prompt is up; a missing volume (OK without it, Retry in
the error dialog, then Cancel or the volume put back); stored, deflated and encrypted entries and
an encryption header split across volume ends. Screenshots go to $PARVANE_BUILD/artifacts."""
import random
import shutil
import struct
import subprocess
import zipfile
from pathlib import Path

import pytest

import sfx_helpers as sx
import wdrive

PASSWORD = "Súbor je zaheslovaný"
ERROR = "Chyba"


def insert_disk(n: int) -> str:
    return f"Vložte prosím disketu číslo {n}.\na stlačte OK."


def make_set(zip_path: Path, out: Path, *options) -> list:
    """parvane sfx create for a volume set (silent, overwrite all, base folder: the current one);
    returns the volume files it wrote, in order."""
    args = [str(sx.parvane()), "sfx", "create", "--stub", str(sx.stub()), "--zip", str(zip_path),
            "--out", str(out), "--title", sx.TITLE, "--base", "current", "--silent", "--overwrite",
            *options]
    printed = subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()
    return [Path(line.strip()) for line in printed[1:]]


def end_record(volume: Path):
    """(this disk, directory's disk, directory's offset) of the end record at a volume's end."""
    data = volume.read_bytes()
    at = data.rfind(b"PK\x05\x06")
    this_disk, cd_disk = struct.unpack_from("<HH", data, at + 4)
    cd_offset, = struct.unpack_from("<I", data, at + 16)
    return this_disk, cd_disk, cd_offset


def local_header_at(archive: Path, name: str):
    """(offset of the local header, its size with name and extra field) of an entry."""
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(name)
    raw = archive.read_bytes()
    at = info.header_offset
    n, m = struct.unpack_from("<HH", raw, at + 26)
    return at, 30 + n + m


def prompt_text(box) -> str:
    return box.static_texts()[-1]


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    return sx.make_tree(tmp_path_factory.mktemp("tree") / "in")


def test_five_numbered_volumes_through_the_relaunch(tree, workdir):
    archive = sx.info_zip(tree, workdir / "a.zip", "-6")
    size = archive.stat().st_size // 4 - 100  # four full volumes and a fifth with the rest
    dist = sx.fresh(workdir / "dist")
    volumes = make_set(archive, dist / "setup.exe", "--volumes", str(size), "--numbered",
                       "--archive-name", "data.zip")
    assert [v.name for v in volumes] == [f"data0{n}.zip" for n in range(1, 6)]
    assert sorted(p.name for p in dist.iterdir()) == sorted(["setup.exe"] + [v.name for v in volumes])
    base = sx.fresh(workdir / "temp")
    out = sx.fresh(workdir / "out")
    # The program on the "first disk" copies itself into a new folder under -t and starts the
    # copy through sfx.bat, which unpacks the set and then removes the folder.
    proc = sx.start(dist / "setup.exe", out, ["-t", wdrive.unix_to_windows(base)])
    assert wdrive.wait_exit(proc) == 0
    folders = wdrive.poll(lambda: list(base.iterdir()), timeout=30)
    assert len(folders) == 1 and folders[0].name.upper().startswith("SFX")
    # The batch removes the folder once the copy has ended. Wine's command interpreter keeps
    # the running batch file open, so there the emptied folder itself stays behind.
    assert wdrive.poll(lambda: not any(p.is_file() for p in base.rglob("*")) and any(out.iterdir()),
                       timeout=180)
    sx.assert_same_tree(tree, out)
    assert sx.leftovers(out) == []


def test_unnumbered_set_prompts_for_every_disk(tree, workdir):
    archive = sx.info_zip(tree, workdir / "a.zip", "-6")
    size = archive.stat().st_size // 3 + 100
    dist = sx.fresh(workdir / "dist")
    volumes = make_set(archive, dist / "setup.exe", "--volumes", str(size), "--archive-name", "data.zip")
    assert [v.relative_to(dist).as_posix() for v in volumes] == [f"disk{n}/data.zip" for n in (1, 2, 3)]
    _, cd_disk, _ = end_record(volumes[-1])
    drive = sx.fresh(workdir / "drive")
    # The directory's disk already lies in the drive: without numbered names it is asked for all
    # the same (only a directory on disk 1 is opened without asking).
    shutil.copy(volumes[cd_disk], drive / "data.zip")
    out = sx.fresh(workdir / "out")
    proc = sx.start(dist / "setup.exe", out, ["-a", wdrive.unix_to_windows(drive / "data.zip")])
    asked = []
    while True:
        # The next prompt, or the program's end once every disk has been read.
        try:
            box = wdrive.wait_message_box(title=sx.TITLE, timeout=120, until_ended=proc)
        except wdrive.Ended:
            break
        text = prompt_text(box)
        n = int(text.split("číslo ")[1].split(".")[0])
        assert text == insert_disk(n)
        if not asked:
            wdrive.screenshot("extractor_volume_prompt")
        asked.append(n)
        shutil.copy(volumes[n - 1], drive / "data.zip")  # the disk is exchanged
        box.click(id=1)
        box.wait_gone()
    assert wdrive.wait_exit(proc) == 0
    # The directory's disk first, then every disk in order as the entries run on.
    assert asked[0] == cd_disk + 1
    assert asked[1:] == list(range(1, len(asked)))
    assert asked[-1] >= 2
    sx.assert_same_tree(tree, out)


@pytest.mark.parametrize("then", ["cancel", "put back"])
def test_missing_volume_retry_then(tree, workdir, then):
    archive = sx.info_zip(tree, workdir / "a.zip", "-0")
    size = archive.stat().st_size // 3 + 100
    dist = sx.fresh(workdir / "dist")
    volumes = make_set(archive, dist / "setup.exe", "--volumes", str(size), "--numbered",
                       "--archive-name", "data.zip")
    assert len(volumes) == 3
    kept = workdir / "kept.zip"
    shutil.move(volumes[1], kept)
    out = sx.fresh(workdir / "out")
    proc = sx.start(dist / "setup.exe", out, ["-a", wdrive.unix_to_windows(dist / "data.zip")])
    box = wdrive.wait_message_box(title=sx.TITLE)
    assert prompt_text(box) == insert_disk(2)
    box.click(id=1)  # OK, but the volume is still missing
    error = sx.wait_dialog(ERROR)
    labels = sx.labels(error)
    assert labels[116].lower() == wdrive.unix_to_windows(dist / "data02.zip").lower()
    assert labels[117].startswith("Nie je možné otvoriť archívny súbor: ")
    wdrive.screenshot("extractor_volume_missing")
    error.click(text="&Znovu")
    error.wait_gone()
    box = wdrive.wait_message_box(title=sx.TITLE)
    assert prompt_text(box) == insert_disk(2)  # asked again
    if then == "cancel":
        box.click(id=2)
        assert wdrive.wait_exit(proc) == 1
        # What was unpacked before stays; the entry that ran into the missing volume is gone.
        want, _ = sx.tree_files(tree)
        got, _ = sx.tree_files(out)
        assert got and len(got) < len(want)
        for name, data in got.items():
            assert want[name] == data, name
    else:
        shutil.move(kept, volumes[1])
        box.click(id=1)
        assert wdrive.wait_exit(proc) == 0
        sx.assert_same_tree(tree, out)
    assert sx.leftovers(out) == []


SPLITS = {
    # name: (Info-ZIP options, where the first volume ends: bytes into the entry's data)
    "stored entry": (("-0",), 1000),
    "deflated entry": (("-6",), 1000),
    "encrypted stored entry": (("-0", "-P", "heslo"), 700),
    "encrypted deflated entry": (("-6", "-P", "heslo"), 700),
    "encryption header": (("-0", "-P", "heslo"), 5),
    "encryption header at the volume end": (("-6", "-P", "heslo"), 0),
}


@pytest.mark.parametrize("case", sorted(SPLITS))
def test_entry_split_across_volumes(workdir, case):
    options, into = SPLITS[case]
    src = sx.fresh(workdir / "src")
    rnd = random.Random(7)
    words = [b"alfa", b"beta", b"gama", b"delta", b"epsilon", b"zeta", b"eta", b"theta"]
    (src / "big.txt").write_bytes(b" ".join(rnd.choice(words) + b"%d" % rnd.randrange(1000)
                                             for _ in range(20000)))
    (src / "small.txt").write_bytes(b"small file")
    archive = sx.info_zip(src, workdir / "a.zip", *options, names=("big.txt", "small.txt"))
    at, header = local_header_at(archive, "big.txt")
    # The first volume holds the spanning marker, the local header and `into` bytes of the data;
    # the rest of the data crosses several more volume ends.
    first = 4 + at + header + into
    dist = sx.fresh(workdir / "dist")
    volumes = make_set(archive, dist / "setup.exe", "--volume-sizes", f"{first},4000", "--volumes",
                       "8000", "--numbered", "--archive-name", "data.zip")
    assert len(volumes) >= 3
    out = sx.fresh(workdir / "out")
    proc = sx.start(dist / "setup.exe", out, ["-a", wdrive.unix_to_windows(dist / "data01.zip")])
    if "-P" in options:
        box = sx.wait_dialog(PASSWORD)
        box.set_text(127, "heslo")
        box.click(text="OK")
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, out)


def test_single_archive_started_as_a_volume_set(workdir):
    src = sx.fresh(workdir / "src")
    (src / "a.txt").write_bytes(b"a")
    archive = sx.info_zip(src, workdir / "a.zip", names=("a.txt",))
    exe = sx.wrap(archive, workdir / "single.exe", "--silent")
    out = sx.fresh(workdir / "out")
    # -a asks for volume mode, but behind this header lies an archive, not an end record.
    proc = sx.start(exe, out, ["-a", wdrive.unix_to_windows(archive)])
    box = wdrive.wait_message_box(title=sx.caption(ERROR))
    assert box.static_texts()[-1] == "Chyba v skomprimovaných dátach."
    box.click(id=1)
    assert wdrive.wait_exit(proc) == 1
    assert list(out.iterdir()) == []
