"""Archives made by real tools extract completely: the extractor, wrapped with
`parvane sfx create`, runs silently with overwrite-all and the extracted tree equals the input
name for name, size for size and byte for byte."""
import random
import zipfile

import pytest

import sfx_helpers as sx

SILENT = ("--silent", "--overwrite")


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    return sx.make_tree(tmp_path_factory.mktemp("tree") / "in")


MAKERS = {
    "infozip_stored": lambda src, z: sx.info_zip(src, z, "-0"),
    "infozip_fastest": lambda src, z: sx.info_zip(src, z, "-1"),
    "infozip_best": lambda src, z: sx.info_zip(src, z, "-9"),
    "infozip_no_folder_entries": lambda src, z: sx.info_zip(src, z, "-D", "-6"),
    "python_deflated": lambda src, z: sx.python_zip(src, z),
    "python_stored": lambda src, z: sx.python_zip(src, z, zipfile.ZIP_STORED),
    "7z_deflate": lambda src, z: sx.seven_zip(src, z),
    "7z_ultra": lambda src, z: sx.seven_zip(src, z, "-mx=9"),
    "7z_stored": lambda src, z: sx.seven_zip(src, z, "-mx=0"),
    "bsdtar": lambda src, z: sx.bsdtar_zip(src, z),
}


@pytest.mark.parametrize("maker", sorted(MAKERS))
def test_archive_extracts_identically(maker, tree, workdir):
    archive = MAKERS[maker](tree, workdir / "a.zip")
    exe = sx.wrap(archive, workdir / "a.exe", *SILENT)
    out = sx.fresh(workdir / "out")
    assert sx.run(exe, out) == 0
    sx.assert_same_tree(tree, out, folders=maker != "infozip_no_folder_entries")
    assert sx.leftovers(out) == []


def test_streamed_archive_with_data_descriptor(workdir):
    data = bytes(range(256)) * 900 + b"tail"
    archive = sx.info_zip_pipe(data, workdir / "p.zip")
    with zipfile.ZipFile(archive) as z:
        assert z.infolist()[0].flag_bits & 0x08  # really a data-descriptor entry
    exe = sx.wrap(archive, workdir / "p.exe", *SILENT)
    out = sx.fresh(workdir / "out")
    assert sx.run(exe, out) == 0
    assert (out / "-").read_bytes() == data


def test_entries_across_read_windows(workdir):
    # The archive is read a window of about a megabyte at a time: entries larger than the
    # window, and many small ones whose local headers and data fall at all kinds of places
    # around the windows' ends, stored and deflated, extract whole.
    rnd = random.Random(96)
    words = [b"okno", b"archiv", b"data", b"soubor", b"\r\n", b"1250"]
    src = sx.fresh(workdir / "src")
    files = {"big/stored.bin": rnd.randbytes(2_600_000),
             "big/deflated.txt": b" ".join(rnd.choice(words) for _ in range(700_000))}
    for i in range(500):
        data = rnd.randbytes(rnd.randint(0, 9000))
        files["small/%03d.%s" % (i, "bin" if i % 2 else "txt")] = data if i % 2 else data.hex().encode()
    archive = workdir / "w.zip"
    with zipfile.ZipFile(archive, "w") as z:
        for name, data in files.items():
            (src / name).parent.mkdir(exist_ok=True)
            (src / name).write_bytes(data)
            method = zipfile.ZIP_STORED if name.endswith(".bin") else zipfile.ZIP_DEFLATED
            z.writestr(name, data, compress_type=method)
    exe = sx.wrap(archive, workdir / "w.exe", *SILENT)
    out = sx.fresh(workdir / "out")
    assert sx.run(exe, out) == 0
    sx.assert_same_tree(src, out, folders=False)


def test_overwrite_all_replaces_existing_and_read_only_files(tree, workdir):
    archive = sx.info_zip(tree, workdir / "a.zip", "-6")
    exe = sx.wrap(archive, workdir / "a.exe", *SILENT)
    out = sx.fresh(workdir / "out")
    (out / "readme.txt").write_bytes(b"old")
    (out / "data").mkdir()
    (out / "data" / "random.bin").write_bytes(b"old")
    (out / "data" / "random.bin").chmod(0o444)
    assert sx.run(exe, out) == 0
    sx.assert_same_tree(tree, out)


def test_temporary_subfolder_and_header_subfolder(tree, workdir):
    archive = sx.info_zip(tree, workdir / "a.zip", "-9")
    exe = sx.wrap(archive, workdir / "a.exe", *SILENT, "--subfolder", "x\\..\\target\\.",
                  "--temp-folder")
    out = sx.fresh(workdir / "out")
    (out / "target").mkdir()
    assert sx.run(exe, out) == 0
    made = [p for p in (out / "target").iterdir()]
    assert len(made) == 1 and made[0].name.upper().startswith("SFX") and made[0].is_dir()
    sx.assert_same_tree(tree, made[0])


def test_temporary_subfolder_deleted_when_flagged(tree, workdir):
    archive = sx.info_zip(tree, workdir / "a.zip", "-1")
    exe = sx.wrap(archive, workdir / "a.exe", *SILENT, "--temp-folder", "--delete-temp")
    out = sx.fresh(workdir / "out")
    assert sx.run(exe, out) == 0
    assert list(out.iterdir()) == []


# Entries no archiver writes by default, each in one archive unpacked in one run: what each
# entry is, and what it must become under the destination (bytes of a file, None a folder).
ODD_ENTRIES = [
    # A name ending in "/" with attributes 0 is a folder all the same; a file entry whose low
    # attribute bits are 0 becomes a normal file.
    ({"name": b"only/", "data": b"", "attributes": 0}, "only", None),
    ({"name": b"only/inner/", "data": b"", "attributes": 0}, "only/inner", None),
    ({"name": b"only/file.txt", "data": b"content", "attributes": 0}, "only/file.txt", b"content"),
    # Empty files, one in a folder that has no entry of its own.
    ({"name": b"one.txt", "data": b""}, "one.txt", b""),
    ({"name": b"sub/two.txt", "data": b""}, "sub/two.txt", b""),
    # An MS-DOS host (0) writes names in the OEM code page (852 under the Czech locale):
    # "čaj" in 852 is 9F 61 6A; in the ANSI code page (1250) the name is E8 61 6A.
    ({"name": b"\x9faj" + b"_" * 10 + b".t", "data": b"tea", "made_by": 0x0014}, "čaj" + "_" * 10 + ".t", b"tea"),
    # A name marked as UTF-8 (flag bit 11), as Python's zipfile writes non-ASCII names.
    ({"name": "Žltý kôň/čaj.txt".encode(), "data": b"tea", "flags": 0x800}, "Žltý kôň/čaj.txt", b"tea"),
]


def test_odd_entries_extract_as_their_kind_and_names_become_ansi(workdir):
    archive = sx.raw_zip(workdir / "odd.zip", [entry for entry, _, _ in ODD_ENTRIES])
    exe = sx.wrap(archive, workdir / "odd.exe", *SILENT)
    out = sx.fresh(workdir / "out")
    assert sx.run(exe, out) == 0
    for entry, path, data in ODD_ENTRIES:
        if data is None:
            assert (out / path).is_dir(), path
        else:
            assert (out / path).is_file() and (out / path).read_bytes() == data, path
    made = {p.relative_to(out).as_posix() for p in out.rglob("*")}
    assert made == {path for _, path, _ in ODD_ENTRIES} | {"sub", "Žltý kôň"}


def test_times_and_attributes(workdir):
    import os
    import time
    src = sx.fresh(workdir / "src")
    (src / "old.txt").write_bytes(b"old times")
    stamp = time.mktime((2009, 6, 15, 10, 30, 20, 0, 0, -1))
    os.utime(src / "old.txt", (stamp, stamp))
    (src / "locked.txt").write_bytes(b"read only")
    (src / "locked.txt").chmod(0o444)
    archive = sx.info_zip(src, workdir / "t.zip", "-9", names=("old.txt", "locked.txt"))
    exe = sx.wrap(archive, workdir / "t.exe", *SILENT)
    out = sx.fresh(workdir / "out")
    assert sx.run(exe, out) == 0
    # The entry's MS-DOS time (2-second steps) comes back as the file's time.
    assert abs((out / "old.txt").stat().st_mtime - stamp) <= 2
    # The read-only attribute is applied (wine shows it as a file without write permission).
    assert (out / "locked.txt").stat().st_mode & 0o222 == 0
    assert (out / "old.txt").stat().st_mode & 0o200
