"""Writes installation sets for the end-to-end tests, independently of the product's own code:
a script (.iss, Windows-1250), a package (.pak, stored blocks only) and a language library.
"""
import struct
from pathlib import Path

BLOCK = 32768


def stored_blocks(data: bytes) -> bytes:
    """The file's data as stored blocks: full blocks of 32768 bytes, then a shorter last one
    (empty when the size is a multiple of 32768)."""
    out = bytearray()
    pos = 0
    while True:
        piece = data[pos:pos + BLOCK]
        out += struct.pack("<H", len(piece) + 1) + b"\x80" + piece
        pos += len(piece)
        if len(piece) < BLOCK:
            return bytes(out)


def package(sections, ident=b"PAK", version=(2, 0, 0), checksum_delta=0, count=None) -> bytes:
    """sections: list of (type, inst_must, inst_init, [(stored_name, data), ...])."""
    n = len(sections) if count is None else count
    head = bytearray(55)
    head[0:3] = ident.ljust(3, b"\0")[:3]
    head[3:6] = bytes(version)
    head[6:9] = b"CZE"
    head[9:19] = b"PARVANE-TS"
    head[20:54] = bytes(range(34))
    head[54] = n & 0xFF
    head[19] = (sum(head[:19]) + sum(head[20:]) + checksum_delta) & 0xFF
    files = [f for s in sections for f in s[3]]
    directory = b"".join(struct.pack("<HBBB", len(s[3]), s[0], s[1], s[2]) for s in sections)
    table_end = 55 + len(directory) + 8 * len(files)
    records = bytearray()
    table = bytearray()
    for name, data in files:
        table += struct.pack("<ii", table_end + len(records), len(data))
        raw = name.encode("cp1250")
        records += bytes([len(raw)]) + raw + stored_blocks(data)
    return bytes(head) + directory + bytes(table) + bytes(records)


def script(sections, title="Parvane Test", extra="") -> bytes:
    """A script naming the given sections: list of (name, szDir)."""
    lines = ["[Parvane]", f"Title={title}", "AppName=Test", "Company=Parvane", "Version=1.0",
             "[Dialogs]", "Welcome_Messages=1", "[Sections]", f"Items={len(sections)}"]
    for i, (name, folder) in enumerate(sections, 1):
        lines += [f"Item{i}Name={name}", f"Item{i}szDir={folder}"]
    text = "\r\n".join(lines) + "\r\n" + extra
    return text.encode("cp1250")


def write_set(folder: Path, setup_exe: Path, script_bytes=None, package_bytes=None,
              language=True, name="Setup"):
    """Copies setup.exe as NAME.exe and writes NAME.iss, NAME.pak and Language.dll beside it
    (each only when given). Language.dll is the one built beside setup.exe: a build without
    it is an error, not a reason to make one up."""
    folder.mkdir(parents=True, exist_ok=True)
    exe = folder / f"{name}.exe"
    exe.write_bytes(setup_exe.read_bytes())
    if script_bytes is not None:
        (folder / f"{name}.iss").write_bytes(script_bytes)
    if package_bytes is not None:
        (folder / f"{name}.pak").write_bytes(package_bytes)
    if language:
        lang = setup_exe.parent / "Language.dll"
        if not lang.exists():
            raise FileNotFoundError(f"{lang} is not built (scripts/build win64)")
        (folder / "Language.dll").write_bytes(lang.read_bytes())
    return exe
