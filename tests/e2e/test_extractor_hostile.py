"""Hostile archives: entry names that would reach outside the destination folder or name
something else than they show, names marked UTF-8 that are not, local headers that tell another
story than the directory, entries that share their compressed data (zip bombs) and sizes that
lie. The whole program runs silently (overwrite all) and is driven through its windows: every
such entry is refused in the error dialog with the entry's name, or the whole archive in a
warning box, nothing is written outside the destination folder, nothing of a refused entry is
left, and the program ends by itself (no crash, no runaway output).

The archives are written byte by byte (sx.raw_zip) and put behind a header of their own
(sx.wrap_raw): the builder refuses such input."""
import zlib

import pytest

import sfx_helpers as sx
import wdrive

DAMAGED = "Chyba v skomprimovaných dátach."
GOOD = {"name": b"good.txt", "data": b"good"}


def stored(name: bytes, data: bytes = b"x", **more):
    return dict(name=name, data=data, **more)


def utf8(name: bytes, data: bytes = b"x"):
    return dict(name=name, data=data, flags=0x800)


def deflated(name: bytes, plain: bytes, **more):
    return dict(name=name, data=sx.deflate(plain), plain=plain, method=8, **more)


ZEROS = bytes(8 << 20)  # 8 MiB of zeros deflate to about 8 KiB

# name: (entries, the refused entry's name as the error dialog shows it, or None when the whole
# archive is refused, files the destination must hold at the end besides good.txt)
CASES = {
    # An alternate data stream of a file ("name:stream") - any ":" is refused.
    "data stream": ([stored(b"good.txt:evil"), GOOD], "good.txt:evil", {}),
    # Short 8.3 aliases: of a folder the system has (PROGRA~1), and of a long-named folder in
    # the destination (see the test: "Long folder name" exists there).
    "alias of a system folder": ([stored(b"PROGRA~1/x.txt"), GOOD], "PROGRA~1/x.txt", {}),
    "alias in the destination": ([stored(b"LONGFO~1/x.txt"), GOOD], "LONGFO~1/x.txt", {}),
    # Trailing dots and blanks: "dir." and "dir " are the existing folder "dir".
    "trailing dot": ([stored(b"dir./x.txt"), GOOD], "dir./x.txt", {}),
    "trailing blank": ([stored(b"dir /x.txt"), GOOD], "dir /x.txt", {}),
    "dotted parent": ([stored(b"a/.. /../x.txt"), GOOD], "a/.. /../x.txt", {}),
    "dots and blanks": ([stored(b"... /x.txt"), GOOD], "... /x.txt", {}),
    "mixed separators up": ([stored(b"a\\../..\\x.txt"), GOOD], "a\\../..\\x.txt", {}),
    # Mixed separators that stay inside are fine.
    "mixed separators inside": ([stored(b"sub\\inner/ok.txt", b"ok"), GOOD], "", {"sub/inner/ok.txt": b"ok"}),
    # The UTF-8 flag: an overlong "." and "/" ("../x.txt" in disguise), and bytes that are no
    # UTF-8 at all.
    "overlong UTF-8": ([utf8(b"\xc0\xae\xc0\xae\xc0\xafx.txt"), GOOD], None, {}),
    "invalid UTF-8": ([utf8(b"bad\xff\xfe.txt"), GOOD], None, {}),
    # Local headers that disagree with the directory.
    "local name differs": ([stored(b"inside.txt", local={"name": b"../x.txt"}), GOOD], "inside.txt", {}),
    "local sizes differ": ([stored(b"sizes.txt", b"12345", local={"csize": 1, "usize": 1}), GOOD],
                           "sizes.txt", {}),
    "local method differs": ([deflated(b"method.txt", b"abc" * 100, local={"method": 0}), GOOD],
                             "method.txt", {}),
    # Stored sizes that disagree with each other.
    "stored size above the real one": ([stored(b"big.txt", b"12345", usize=1 << 30), GOOD], "big.txt", {}),
    # Deflated sizes that lie: far above the real size, and far below it (the stream is stopped
    # at the declared size: the output is bounded by what the directory says).
    "deflated size above the real one": ([deflated(b"above.bin", b"a" * 1000, usize=50 << 20), GOOD],
                                         "above.bin", {}),
    "deflated size below the real one": ([deflated(b"below.bin", ZEROS, usize=1000,
                                                   crc=zlib.crc32(ZEROS[:1000])), GOOD],
                                         "below.bin", {}),
}

# Entries sharing one compressed stream: the whole archive is refused before anything is written.
BOMB = deflated(b"bomb0.bin", ZEROS)
BOMBS = {
    "many directory entries, one local header": [BOMB] + [
        dict(BOMB, name=b"bomb%d.bin" % i, at=("same", 0)) for i in range(1, 20)] + [GOOD],
    "overlapping records": "overlap",
}


def run_silent(workdir, entries, prepare=None):
    archive = sx.raw_zip(workdir / "h.zip", entries)
    exe = sx.wrap_raw(archive, workdir / "h.exe", "--silent", "--overwrite")
    base = sx.fresh(workdir / "base")
    out = sx.fresh(base / "out")
    if prepare:
        prepare(out)
    return sx.start(exe, out), base, out


def outside_untouched(workdir, base):
    assert sorted(p.name for p in base.iterdir()) == ["out"]
    assert sorted(p.name for p in workdir.iterdir()) == ["base", "h.exe", "h.zip"]


@pytest.mark.parametrize("case", sorted(CASES))
def test_hostile_entry_is_refused(workdir, case):
    entries, shown, extra = CASES[case]

    def prepare(out):
        (out / "dir").mkdir()
        (out / "Long folder name").mkdir()
    proc, base, out = run_silent(workdir, entries, prepare)
    if shown != "":
        box = sx.wait_dialog("Chyba")
        texts = sx.labels(box)
        if shown is not None:
            assert texts[116] == shown
        assert texts[117] == DAMAGED
        box.click(text="&Preskočiť")
    assert wdrive.wait_exit(proc) == 0
    files, _ = sx.tree_files(out)
    assert files == {"good.txt": b"good", **extra}
    assert sorted(p.name for p in (out / "dir").iterdir()) == []
    assert sorted(p.name for p in (out / "Long folder name").iterdir()) == []
    outside_untouched(workdir, base)


def overlapping_records():
    """Two entries whose local records overlap: the second's local header lies inside the
    first's stored data, which quotes it - both expand the same deflated stream."""
    import struct
    inner = sx.deflate(ZEROS)
    crc = zlib.crc32(ZEROS)
    second = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x5021, crc, len(inner),
                         len(ZEROS), 9, 0) + b"inner.bin" + inner
    # The first entry is stored: its data is the second's whole local record.
    return [dict(name=b"outer.bin", data=second), dict(name=b"inner.bin", data=inner, plain=ZEROS,
                                                       method=8, at=30 + 9 + 0)]


@pytest.mark.parametrize("case", sorted(BOMBS))
def test_entries_sharing_data_refuse_the_archive(workdir, case):
    entries = overlapping_records() if BOMBS[case] == "overlap" else BOMBS[case]
    proc, base, out = run_silent(workdir, entries)
    box = wdrive.wait_message_box(title=sx.caption("Chyba"))
    assert box.static_texts()[-1] == DAMAGED
    box.click(id=1)
    assert wdrive.wait_exit(proc) == 1
    assert list(out.iterdir()) == []
    outside_untouched(workdir, base)
