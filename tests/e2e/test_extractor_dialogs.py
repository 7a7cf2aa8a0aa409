"""The per-file dialogs of a silent run, driven as a person would: the overwrite question
(each answer, and the protected-file variant), the password dialog (wrong, then right), the
error dialog (Skip all on CRC errors, Cancel on damaged data) and names that would leave the
destination folder. Screenshots go to $PARVANE_BUILD/artifacts."""
import zipfile

import pytest

import sfx_helpers as sx
import wdrive

OVERWRITE = "Potvrďte prepísanie súboru"
PASSWORD = "Súbor je zaheslovaný"
ERROR = "Chyba"


def two_file_set(workdir):
    src = sx.fresh(workdir / "src")
    (src / "a.txt").write_bytes(b"new a")
    (src / "b.txt").write_bytes(b"new b")
    archive = sx.info_zip(src, workdir / "ab.zip", "-9", names=("a.txt", "b.txt"))
    return sx.wrap(archive, workdir / "ab.exe", "--silent")


@pytest.mark.parametrize("first, second, want_a, want_b, code", [
    ("&Ano", "&Preskočiť", b"new a", b"old b", 0),
    ("&Všetky", None, b"new a", b"new b", 0),
    ("&Preskočiť", "&Ano", b"old a", b"new b", 0),
    ("Pre&skakovať", None, b"old a", b"old b", 0),
    ("Storno", None, b"old a", b"old b", 1),
])
def test_overwrite_question_answers(workdir, first, second, want_a, want_b, code):
    exe = two_file_set(workdir)
    out = sx.fresh(workdir / "out")
    (out / "a.txt").write_bytes(b"old a")
    (out / "b.txt").write_bytes(b"old b")
    proc = sx.start(exe, out)
    box = sx.wait_dialog(OVERWRITE)
    texts = sx.labels(box)
    assert texts[109].endswith("\\a.txt")          # the existing file
    assert texts[107].endswith("ab.exe\\a.txt")    # the archive-side name
    assert texts[110].startswith("5, ") and texts[108].startswith("5, ")
    assert box.control(128).visible
    if first == "&Ano":
        wdrive.screenshot("extractor_overwrite_question")
    box.click(text=first)
    box.wait_gone()
    if second:
        box2 = sx.wait_dialog(OVERWRITE)
        assert sx.labels(box2)[109].endswith("\\b.txt")
        box2.click(text=second)
    assert wdrive.wait_exit(proc) == code
    assert (out / "a.txt").read_bytes() == want_a
    assert (out / "b.txt").read_bytes() == want_b
    assert sx.leftovers(out) == []


def test_protected_file_asks_again_after_all(workdir):
    src = sx.fresh(workdir / "src")
    for name in ("a.txt", "b.txt", "c.txt"):
        (src / name).write_bytes(b"new " + name.encode())
    archive = sx.info_zip(src, workdir / "p.zip", "-0", names=("a.txt", "b.txt", "c.txt"))
    exe = sx.wrap(archive, workdir / "p.exe", "--silent")
    out = sx.fresh(workdir / "out")
    for name in ("a.txt", "b.txt", "c.txt"):
        (out / name).write_bytes(b"old")
    (out / "b.txt").chmod(0o444)
    (out / "c.txt").chmod(0o444)
    proc = sx.start(exe, out)
    first = sx.wait_dialog(OVERWRITE)
    first.click(text="&Všetky")
    first.wait_gone()
    box = sx.wait_dialog(OVERWRITE)
    texts = sx.labels(box)
    assert texts[109].endswith("\\b.txt")
    assert texts[107] == ("Prajete si prepísať súbor s atribútom LEN PRE ČÍTANIE, SYSTÉMOVÝ alebo "
                          "SKRYTÝ?")
    assert not box.control(128).visible
    wdrive.screenshot("extractor_overwrite_protected")
    box.click(text="&Všetky")
    assert wdrive.wait_exit(proc) == 0
    for name in ("a.txt", "b.txt", "c.txt"):
        assert (out / name).read_bytes() == b"new " + name.encode()


def rejected_password(archive, name):
    """A wrong password that the entry's check byte rejects. The encryption header is random,
    so any one wrong password passes that one-byte check for one archive in 256, and is then
    found wrong only by the data (a data error, not the question again)."""
    with zipfile.ZipFile(archive) as z:
        for n in range(256):
            candidate = f"zle{n}" if n else "zle"
            try:
                z.open(name, pwd=candidate.encode()).close()
            except RuntimeError:  # the check byte differs
                return candidate
    raise AssertionError("no wrong password is rejected by the check byte")


@pytest.mark.parametrize("level", ["-0", "-6"])
def test_password_wrong_then_right(workdir, level):
    src = sx.fresh(workdir / "src")
    (src / "x.txt").write_bytes(b"secret x " * 500)
    (src / "y.txt").write_bytes(b"secret y " * 300)
    (src / "z.txt").write_bytes(b"plain z")
    archive = sx.info_zip(src, workdir / "e.zip", level, "-P", "heslo123", names=("x.txt", "y.txt"))
    sx.info_zip(src, archive, level, names=("z.txt",))  # mixed: a plain entry added
    with zipfile.ZipFile(archive) as z:
        assert [i.flag_bits & 1 for i in z.infolist()] == [1, 1, 0]
    exe = sx.wrap(archive, workdir / "e.exe", "--silent")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    box = sx.wait_dialog(PASSWORD)
    assert sx.labels(box)[116] == "x.txt"
    box.set_text(127, rejected_password(archive, "x.txt"))
    wdrive.screenshot(f"extractor_password_{level[1:]}")
    box.click(text="OK")
    box.wait_gone()
    box = sx.wait_dialog(PASSWORD)  # asked again: the password was wrong
    box.set_text(127, "heslo123")
    box.click(text="OK")
    assert wdrive.wait_exit(proc) == 0  # y.txt opened with the same password, z.txt is plain
    sx.assert_same_tree(src, out)


def test_password_skip_all_skips_every_encrypted_entry(workdir):
    src = sx.fresh(workdir / "src")
    (src / "x.txt").write_bytes(b"x")
    (src / "y.txt").write_bytes(b"y")
    (src / "z.txt").write_bytes(b"z")
    archive = sx.info_zip(src, workdir / "e.zip", "-P", "pw", names=("x.txt", "y.txt"))
    sx.info_zip(src, archive, names=("z.txt",))
    exe = sx.wrap(archive, workdir / "e.exe", "--silent")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    sx.wait_dialog(PASSWORD).click(text="Pre&skakovať")
    assert wdrive.wait_exit(proc) == 0
    assert sorted(p.name for p in out.iterdir()) == ["z.txt"]


def test_crc_errors_skip_all(workdir):
    src = sx.fresh(workdir / "src")
    for name in ("a.bin", "b.bin", "c.bin"):
        (src / name).write_bytes(name.encode() * 1000)
    archive = sx.info_zip(src, workdir / "c.zip", "-0", names=("a.bin", "b.bin", "c.bin"))
    sx.set_crc(archive, b"a.bin", 0x12345678)
    sx.set_crc(archive, b"b.bin", 0x9ABCDEF0)
    exe = sx.wrap(archive, workdir / "c.exe", "--silent", "--overwrite")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    box = sx.wait_dialog(ERROR)
    texts = sx.labels(box)
    assert texts[116] == "a.bin"
    assert texts[117] == "Chyba CRC."
    assert box.control(114).enabled is False          # no Retry for a data error
    wdrive.screenshot("extractor_error_dialog")
    box.click(text="Pre&skakovať")
    assert wdrive.wait_exit(proc) == 0                # b.bin's CRC error was skipped silently
    assert sorted(p.name for p in out.iterdir()) == ["c.bin"]


def test_damaged_deflate_data_cancel_leaves_nothing(workdir):
    src = sx.fresh(workdir / "src")
    (src / "big.txt").write_bytes(b"".join(b"line %d of the file\r\n" % i for i in range(20000)))
    (src / "after.txt").write_bytes(b"after")
    archive = sx.info_zip(src, workdir / "d.zip", "-9", names=("big.txt", "after.txt"))
    raw = bytearray(archive.read_bytes())
    for i in range(200, 260):
        raw[i] ^= 0x5A
    archive.write_bytes(bytes(raw))
    exe = sx.wrap(archive, workdir / "d.exe", "--silent", "--overwrite")
    out = sx.fresh(workdir / "out")
    (out / "big.txt").write_bytes(b"the user's file")
    proc = sx.start(exe, out)
    box = sx.wait_dialog(ERROR)
    assert sx.labels(box)[117] in ("Chyba v skomprimovaných dátach.", "Chyba CRC.")
    box.click(text="Storno")
    assert wdrive.wait_exit(proc) == 1
    # The existing file is untouched and nothing half-written is left.
    assert sorted(p.name for p in out.iterdir()) == ["big.txt"]
    assert (out / "big.txt").read_bytes() == b"the user's file"


def test_names_outside_the_destination_are_refused(workdir):
    archive = workdir / "evil.zip"
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("../evil1.txt", b"x")
        z.writestr("good.txt", b"good")
        z.writestr("sub/../../evil2.txt", b"x")
        z.writestr("C:/evil3.txt", b"x")
        z.writestr("//server/share/evil4.txt", b"x")
        z.writestr("..\\evil5.txt", b"x")
        z.writestr("nul.txt", b"x")
    exe = sx.wrap(archive, workdir / "evil.exe", "--silent", "--overwrite")
    base = sx.fresh(workdir / "base")
    out = sx.fresh(base / "out")
    proc = sx.start(exe, out)
    box = sx.wait_dialog(ERROR)
    texts = sx.labels(box)
    assert texts[116] == "../evil1.txt"
    assert texts[117] == "Chyba v skomprimovaných dátach."
    wdrive.screenshot("extractor_name_refused")
    box.click(text="Pre&skakovať")
    assert wdrive.wait_exit(proc) == 0
    assert sorted(p.name for p in out.iterdir()) == ["good.txt"]
    assert sorted(p.name for p in base.iterdir()) == ["out"]
    assert not list(workdir.glob("evil*.txt"))


def test_destination_and_name_over_260_characters_end_the_extraction(workdir):
    name = "n" * 120 + "/" + "m" * 120 + ".txt"
    archive = workdir / "long.zip"
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr(name, b"x")
        z.writestr("after.txt", b"after")
    exe = sx.wrap(archive, workdir / "long.exe", "--silent", "--overwrite")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    box = sx.wait_dialog(ERROR)
    texts = sx.labels(box)
    assert texts[116] == name[-100:]          # the name's last 100 characters
    assert texts[117] == "Chyba v skomprimovaných dátach."
    box.click(text="&Preskočiť")
    assert wdrive.wait_exit(proc) == 1        # the extraction ends whatever the answer
    assert list(out.iterdir()) == []


@pytest.mark.parametrize("damage", ["directory_signature", "directory_offset", "local_offset"])
def test_damaged_directory_is_reported_not_a_crash(workdir, damage):
    import struct
    src = sx.fresh(workdir / "src")
    (src / "a.txt").write_bytes(b"a" * 100)
    (src / "b.txt").write_bytes(b"b" * 100)
    archive = sx.info_zip(src, workdir / "d.zip", "-0", names=("a.txt", "b.txt"))
    # The builder refuses a damaged archive, so the damage is done to the finished file.
    exe = sx.wrap(archive, workdir / "d.exe", "--silent", "--overwrite")
    raw = bytearray(exe.read_bytes())
    stub = sx.stub().stat().st_size  # the program's code holds the signatures too
    cd = raw.index(b"PK\x01\x02", stub)
    end = raw.index(b"PK\x05\x06", stub)
    if damage == "directory_signature":
        second = raw.index(b"PK\x01\x02", cd + 4)
        raw[second + 3] = 0x09
    elif damage == "directory_offset":
        struct.pack_into("<I", raw, end + 16, len(raw))
    else:
        struct.pack_into("<I", raw, cd + 42, 0x7FFFFFF0)
    exe.write_bytes(bytes(raw))
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    if damage == "local_offset":
        box = sx.wait_dialog(ERROR)               # error dialog naming the entry
        assert sx.labels(box)[116] == "a.txt"
        assert sx.labels(box)[117] == "Chyba v skomprimovaných dátach."
        box.click(text="&Preskočiť")
        assert wdrive.wait_exit(proc) == 0
        assert sorted(p.name for p in out.iterdir()) == ["b.txt"]
    else:
        box = wdrive.wait_message_box(title=sx.caption(ERROR))
        assert box.static_texts()[-1] == "Chyba v skomprimovaných dátach."
        box.click(id=1)
        assert wdrive.wait_exit(proc) == 1
        # The whole directory is measured before anything is written.
        assert list(out.iterdir()) == []
