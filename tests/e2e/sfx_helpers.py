"""Helpers for the extractor's end-to-end tests: input trees, ZIP archives made by real tools
(Info-ZIP, Python's zipfile, 7-Zip, bsdtar), self-extracting files made with
`parvane sfx create`, and tree comparison."""
import os
import random
import shutil
import subprocess
import zipfile
from pathlib import Path

import wdrive

TITLE = "Test archívu"  # the header's title: captions are "title - text" in a silent run


def parvane() -> Path:
    return wdrive.build_dir() / "native" / "parvane"


def stub() -> Path:
    return wdrive.build_dir() / "win64" / "extractor.exe"


def make_tree(root: Path, seed: int = 1) -> Path:
    """A small tree: text, random binary, an empty file, nested folders, an empty folder."""
    rnd = random.Random(seed)
    root.mkdir(parents=True, exist_ok=True)
    (root / "readme.txt").write_bytes(b"Hello from the archive.\r\n" * 40)
    (root / "empty.dat").write_bytes(b"")
    (root / "data").mkdir()
    (root / "data" / "random.bin").write_bytes(bytes(rnd.getrandbits(8) for _ in range(70000)))
    (root / "data" / "deep").mkdir()
    text = " ".join(rnd.choice(["alfa", "beta", "gama", "delta", "x" * 7]) for _ in range(30000))
    (root / "data" / "deep" / "words.txt").write_bytes(text.encode())
    (root / "data" / "deep" / "window.bin").write_bytes(bytes(range(256)) * 128)  # 32768 bytes
    (root / "empty folder").mkdir()
    return root


def tree_files(root: Path):
    """{relative path: bytes} of every file, and the set of every folder."""
    files, folders = {}, set()
    for p in sorted(root.rglob("*")):
        rel = p.relative_to(root).as_posix()
        if p.is_dir():
            folders.add(rel)
        else:
            files[rel] = p.read_bytes()
    return files, folders


def assert_same_tree(expected: Path, actual: Path, ignore=(), folders=True):
    """Same files (names, sizes, bytes); with folders, every input folder exists too (an archive
    without folder entries cannot hold an empty folder)."""
    want_files, want_folders = tree_files(expected)
    got_files, got_folders = tree_files(actual)
    for name in ignore:
        got_files.pop(name, None)
    assert sorted(got_files) == sorted(want_files)
    for name, data in want_files.items():
        assert len(got_files[name]) == len(data), name
        assert got_files[name] == data, name
    if folders:
        assert want_folders <= got_folders | {""}


def info_zip(src: Path, out: Path, *options, names=(".",)):
    """Info-ZIP `zip -r` run inside src (options such as -0, -9, -P secret)."""
    subprocess.run(["zip", "-q", "-r", *options, str(out.resolve()), *names], cwd=src, check=True)
    return out


def info_zip_pipe(data: bytes, out: Path):
    """A streamed archive (`... | zip - -`): one entry "-" with a data descriptor."""
    # Both ends are pipes, so zip can neither seek back nor know the size in advance.
    subprocess.run(f"zip -q - - | cat > '{out}'", shell=True, input=data, check=True)
    return out


def python_zip(src: Path, out: Path, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(out, "w", compression) as z:
        for p in sorted(src.rglob("*")):
            z.write(p, p.relative_to(src).as_posix())
    return out


def seven_zip(src: Path, out: Path, *options):
    subprocess.run(["7z", "a", "-tzip", *options, str(out.resolve()), "."], cwd=src, check=True,
                   stdout=subprocess.DEVNULL)
    return out


def bsdtar_zip(src: Path, out: Path):
    subprocess.run(["bsdtar", "--format", "zip", "-cf", str(out.resolve()), "."], cwd=src, check=True)
    return out


def wrap(zip_path: Path, out: Path, *options, title=TITLE) -> Path:
    """parvane sfx create with the given header options; the base folder is the current one."""
    args = [str(parvane()), "sfx", "create", "--stub", str(stub()), "--zip", str(zip_path),
            "--out", str(out), "--title", title]
    if "--base" not in options:
        args += ["--base", "current"]
    subprocess.run(args + list(options), check=True)
    return out


def run(exe: Path, cwd: Path, args=(), timeout=120, env=None) -> int:
    return wdrive.run(exe, args, cwd=cwd, timeout=timeout, env=env).returncode


def fresh(folder: Path) -> Path:
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    return folder


def caption(text: str) -> str:
    """Caption of a dialog shown without the main dialog."""
    return f"{TITLE} - {text}"


def leftovers(folder: Path):
    """Temporary or partial files the extractor may have left behind."""
    return sorted(p.name for p in folder.rglob("*") if p.name.upper().startswith("SFX")
                  or p.suffix.lower() == ".tmp")


class HeldWrite:
    """The extractor's write seam: armed by `env`, a run holds right after the first piece it
    has written of its second file (so that file holds part of its data) until release()."""

    def __init__(self, workdir: Path):
        self.signal = workdir / "release the write"
        self.env = {"PARVANE_TEST_HOLD_WRITE": wdrive.unix_to_windows(self.signal)}

    @staticmethod
    def wait_held(second: Path):
        """Waits until the run has begun its second file, `second`: it is held there."""
        assert wdrive.poll(lambda: second.exists() and second.stat().st_size > 0, timeout=60), \
            f"the run never began {second.name}"

    def release(self):
        self.signal.write_bytes(b"")


def start(exe: Path, cwd: Path, args=(), env=None):
    return wdrive.start(exe, args, cwd=cwd, env=env)


def wait_dialog(text: str, timeout=60):
    """A dialog of the silent run, by its caption ("title - text")."""
    return wdrive.wait_window(title=caption(text), timeout=timeout)


def labels(window):
    """{control id: text} of a dialog's controls."""
    return {c.id: c.text for c in window.texts()[1:]}


def set_crc(archive: Path, name: bytes, crc: int):
    """Overwrites the CRC of an entry in the central directory (and its local header)."""
    import struct
    raw = bytearray(archive.read_bytes())
    at = 0
    while True:
        at = raw.find(b"PK\x01\x02", at)
        if at < 0:
            break
        n = struct.unpack_from("<H", raw, at + 28)[0]
        if bytes(raw[at + 46:at + 46 + n]) == name:
            struct.pack_into("<I", raw, at + 16, crc)
            local = struct.unpack_from("<I", raw, at + 42)[0]
            struct.pack_into("<I", raw, local + 14, crc)
        at += 4
    archive.write_bytes(bytes(raw))


def raw_zip(out: Path, entries) -> Path:
    """An archive written byte by byte, for input no archiver would make. Each entry is a dict:
    name (bytes), data (the stored bytes as they are, compressed or not), and optionally
    method (0), crc (of `plain`, else of data), plain (the contents, for the CRC and the
    uncompressed size), usize (declared uncompressed size), flags (0), made_by (0x0314),
    attributes (the external attributes: 0x10 for a name ending in "/", else 0x20), and
    local: a dict of local-header fields that differ from the directory's (name, method,
    flags, crc, csize, usize), and at: the local header offset the directory gives (an index
    of an earlier entry whose local header it shares, as ("same", i), or a byte offset)."""
    import struct
    import zlib
    raw = bytearray()
    offsets = []
    records = []
    for e in entries:
        plain = e.get("plain", e["data"])
        fields = {"name": e["name"], "method": e.get("method", 0), "flags": e.get("flags", 0),
                  "crc": e.get("crc", zlib.crc32(plain)), "csize": len(e["data"]),
                  "usize": e.get("usize", len(plain))}
        local = dict(fields, **e.get("local", {}))
        offsets.append(len(raw))
        raw += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, local["flags"], local["method"], 0,
                           0x5021, local["crc"], local["csize"], local["usize"],
                           len(local["name"]), 0)
        raw += local["name"] + e["data"]
        records.append(fields)
    cd = len(raw)
    for i, (e, f) in enumerate(zip(entries, records)):
        at = e.get("at", offsets[i])
        if isinstance(at, tuple):
            at = offsets[at[1]]
        attributes = e.get("attributes", 0x10 if f["name"].endswith(b"/") else 0x20)
        raw += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, e.get("made_by", 0x0314), 20,
                           f["flags"], f["method"], 0, 0x5021, f["crc"], f["csize"], f["usize"],
                           len(f["name"]), 0, 0, 0, 0, attributes, at)
        raw += f["name"]
    size = len(raw) - cd
    raw += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), size, cd, 0)
    out.write_bytes(bytes(raw))
    return out


def deflate(data: bytes, level=9) -> bytes:
    """Raw Deflate (no zlib header), as ZIP method 8 stores it."""
    import zlib
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def mount_small_drive(mount: Path, letter="r", size="1m"):
    """Mounts a small tmpfs at `mount` and maps drive LETTER: of the wine prefix to it; returns
    an undo function, or None when mounting is not permitted here (the tests run as root)."""
    import os
    mount.mkdir(parents=True, exist_ok=True)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mount)],
                      stderr=subprocess.DEVNULL).returncode != 0:
        return None
    link = Path(os.environ["WINEPREFIX"]) / "dosdevices" / f"{letter}:"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(mount)

    def undo():
        link.unlink()
        if subprocess.run(["umount", str(mount)], stderr=subprocess.DEVNULL).returncode != 0:
            # The wine server may still hold the drive open: detached now, freed when let go,
            # so no mount outlives the test.
            subprocess.run(["umount", "-l", str(mount)], check=False)
    return undo


def wrap_raw(zip_path: Path, out: Path, *options) -> Path:
    """A self-extracting file around an archive the builder would refuse: the header comes from
    wrapping a harmless archive with `options`, then the archive behind it is swapped for
    zip_path's bytes and the header's end-record offset set to match."""
    import struct
    import zipfile as zf
    harmless = out.with_suffix(".harmless.zip")
    with zf.ZipFile(harmless, "w") as z:
        z.writestr("x", b"x")
    wrap(harmless, out, *options)
    data = out.read_bytes()
    header = stub().stat().st_size  # the stub ends exactly at its image end
    assert data[header:header + 4] == b"KvTr"
    start = header + struct.unpack_from("<h", data, header + 4)[0]
    archive = zip_path.read_bytes()
    head = bytearray(data[:start])
    struct.pack_into("<I", head, header + 10, archive.rfind(b"PK\x05\x06"))
    out.write_bytes(bytes(head) + archive)
    harmless.unlink()
    return out
