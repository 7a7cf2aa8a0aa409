"""Start-up of the extractor: the help text, the header checks behind the image, the start-up
question, a missing destination folder, the summary, the run that shows the main dialog, and
DLLs planted beside the program (never loaded)."""
import shutil
import struct

import pytest

import sfx_helpers as sx
import wdrive

DEFAULT_TITLE = "Self-Extracting ZIP Archive"
HELP_START = "Parametre pre spustenie z príkazového riadku:\n\n-s\t\tBezpečný mód."


@pytest.fixture
def small_sfx(workdir):
    src = sx.fresh(workdir / "src")
    (src / "one.txt").write_bytes(b"1" * 1500)
    (src / "two.txt").write_bytes(b"22")
    archive = sx.info_zip(src, workdir / "s.zip", "-9", names=("one.txt", "two.txt"))
    return src, archive


def box_text(box):
    return "\n".join(box.static_texts())


@pytest.mark.parametrize("args", [["-?"], ["-l", "x.zip"], ["extra"], ["-t"]])
def test_help_text_and_exit_code_1(workdir, small_sfx, args):
    exe = sx.wrap(small_sfx[1], workdir / "s.exe", "--silent")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out, args)
    box = wdrive.wait_message_box(title=DEFAULT_TITLE)
    assert HELP_START in box_text(box).replace("\r", "")
    if args == ["-?"]:
        wdrive.screenshot("extractor_help")
    box.click(id=1)
    assert wdrive.wait_exit(proc) == 1
    assert list(out.iterdir()) == []


def header_damage(kind, exe_bytes, stub_size):
    if kind == "stub_only":
        return exe_bytes[:stub_size]
    if kind == "wrong_magic":
        return exe_bytes[:stub_size] + b"KvTX" + exe_bytes[stub_size + 4:]
    if kind == "truncated_archive":
        return exe_bytes[:-30]
    raise AssertionError(kind)


@pytest.mark.parametrize("kind, message", [
    ("stub_only", "Chyba v dátach - nekompletný súbor."),
    ("wrong_magic", "Nebola nájdená signatura self-extractoru."),
    ("truncated_archive", "Chyba v dátach - nekompletný súbor."),
])
def test_header_checks(workdir, small_sfx, kind, message):
    exe = sx.wrap(small_sfx[1], workdir / "s.exe", "--silent")
    stub_size = sx.stub().stat().st_size
    bad = workdir / "bad.exe"
    bad.write_bytes(header_damage(kind, exe.read_bytes(), stub_size))
    out = sx.fresh(workdir / "out")
    proc = sx.start(bad, out)
    box = wdrive.wait_message_box(title=f"{DEFAULT_TITLE} - Chyba")
    assert box_text(box) == message
    if kind == "wrong_magic":
        wdrive.screenshot("extractor_no_signature")
    box.click(id=1)
    assert wdrive.wait_exit(proc) == 1
    assert list(out.iterdir()) == []


@pytest.mark.parametrize("answer, code", [(6, 0), (7, 1)])
def test_start_up_question(workdir, small_sfx, answer, code):
    src, archive = small_sfx
    exe = sx.wrap(archive, workdir / "s.exe", "--silent", "--question-style", "0x24",
                  "--question-caption", "Otázka inštalátora", "--question-text", "Rozbaliť súbory?")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    box = wdrive.wait_message_box(title="Otázka inštalátora")
    assert box_text(box) == "Rozbaliť súbory?"
    if answer == 6:
        wdrive.screenshot("extractor_start_question")
    box.click(id=answer)
    assert wdrive.wait_exit(proc) == code
    if code == 0:
        sx.assert_same_tree(src, out)
    else:
        assert list(out.iterdir()) == []


@pytest.mark.parametrize("answer, code", [(6, 0), (7, 1)])
def test_missing_destination_is_created_on_request(workdir, small_sfx, answer, code):
    src, archive = small_sfx
    exe = sx.wrap(archive, workdir / "s.exe", "--silent", "--subfolder", "new\\deeper")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    box = wdrive.wait_message_box(title=sx.TITLE)
    assert box_text(box) == "Cieľový adresár neexistuje, prajete si ho vytvoriť?"
    if answer == 6:
        wdrive.screenshot("extractor_create_destination")
    box.click(id=answer)
    assert wdrive.wait_exit(proc) == code
    if code == 0:
        sx.assert_same_tree(src, out / "new" / "deeper")
    else:
        assert list(out.iterdir()) == []


def test_summary_after_success(workdir, small_sfx):
    exe = sx.wrap(small_sfx[1], workdir / "s.exe", "--silent", "--summary")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    box = wdrive.wait_message_box(title=sx.TITLE)
    text = box_text(box).replace("\r", "")
    assert text.startswith("Rozbaľovanie bolo úspešne dokončené.\n\nPočet vybalených sůborů: 2\n")
    assert text.replace("\xa0", " ").endswith("Celková veľkosť: 1 502 B")
    wdrive.screenshot("extractor_summary")
    box.click(id=1)
    assert wdrive.wait_exit(proc) == 0


def test_temp_option_with_missing_folder(workdir, small_sfx):
    exe = sx.wrap(small_sfx[1], workdir / "s.exe", "--silent", "--base", "temp")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out, ["-t", wdrive.unix_to_windows(workdir / "missing")])
    box = wdrive.wait_message_box(title=f"{sx.TITLE} - Chyba")
    assert box_text(box).startswith("Nie je možné získať atribúty súboru: ")
    box.click(id=1)
    assert wdrive.wait_exit(proc) == 1


def test_temp_option_is_the_destination(workdir, small_sfx):
    src, archive = small_sfx
    exe = sx.wrap(archive, workdir / "s.exe", "--silent", "--base", "temp")
    target = sx.fresh(workdir / "my temp")
    assert sx.run(exe, workdir, ["-t", wdrive.unix_to_windows(target)]) == 0
    sx.assert_same_tree(src, target)


@pytest.mark.parametrize("options, args", [((), []), (("--silent",), ["-s"])])
def test_run_needing_the_main_dialog_shows_it(workdir, small_sfx, options, args):
    # Not silent, or silent but in safe mode: the main dialog is shown; closing it unpacks
    # nothing and ends with 1.
    exe = sx.wrap(small_sfx[1], workdir / "s.exe", *options)
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out, args)
    dialog = wdrive.wait_window(title=sx.TITLE, pid=proc)
    assert sx.labels(dialog)[101] == wdrive.unix_to_windows(out)
    dialog.close()
    assert wdrive.wait_exit(proc) == 1
    assert list(out.iterdir()) == []


PLANTED = ["version", "comctl32", "comdlg32", "msimg32", "winmm", "dwmapi", "shfolder",
           "cabinet", "uxtheme", "userenv"]


def plant(folder):
    for name in PLANTED:
        shutil.copy(wdrive.build_dir() / "win64" / "planted" / "planted.dll", folder / f"{name}.dll")
    return {"WINEDLLOVERRIDES": "mscoree,mshtml=;" + ",".join(PLANTED) + "=n,b"}


def loaded(folder):
    return {p.name for p in folder.glob("*.loaded")}


def baseline(workdir):
    """Markers left by a program that imports nothing but user32, gdi32 and kernel32: wine's
    own user32 imports version.dll, so under wine (unlike Windows) every window program loads
    a planted version.dll before its first instruction. Only what goes beyond that is ours."""
    folder = sx.fresh(workdir / "baseline")
    env = plant(folder)
    shutil.copy(wdrive.build_dir() / "win64" / "wdrive.exe", folder / "bare.exe")
    wdrive.run(folder / "bare.exe", ["list"], cwd=folder, env=env)
    return loaded(folder)


def test_planted_dlls_are_never_loaded(workdir, small_sfx):
    src, archive = small_sfx
    exe = sx.wrap(archive, workdir / "s.exe", "--silent", "--summary")
    env = plant(workdir)
    out = sx.fresh(workdir / "out")
    # The whole run: extraction, an overwrite question and the summary box; then a run that
    # ends with the help text.
    (out / "two.txt").write_bytes(b"old")
    proc = sx.start(exe, out, env=env)
    wdrive.wait_window(title=sx.caption("Potvrďte prepísanie súboru")).click(text="&Ano")
    wdrive.wait_message_box(title=sx.TITLE).click(id=1)
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, out)
    proc = sx.start(exe, workdir, ["-?"], env=env)
    wdrive.wait_message_box(title=DEFAULT_TITLE).click(id=1)
    assert wdrive.wait_exit(proc) == 1
    assert loaded(workdir) <= baseline(workdir)
    assert "comctl32.dll.loaded" not in loaded(workdir)


def image_end(data: bytes) -> int:
    """SizeOfHeaders + every section's SizeOfRawData, the section table found through the COFF
    header's SizeOfOptionalHeader (PE32 and PE32+ alike)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    end = struct.unpack_from("<I", data, pe + 24 + 60)[0]
    table = pe + 24 + optional_size
    for i in range(sections):
        end += struct.unpack_from("<I", data, table + i * 40 + 16)[0]
    return end


@pytest.mark.parametrize("kind", ["win64", "win32"])
def test_stub_ends_exactly_at_its_image_end(kind):
    exe = wdrive.build_dir() / kind / "extractor.exe"
    if not exe.exists():
        pytest.skip(f"{kind} build not present")
    data = exe.read_bytes()
    assert image_end(data) == len(data)


def test_volume_mode_without_its_volume_asks_for_the_disk(workdir, small_sfx):
    exe = sx.wrap(small_sfx[1], workdir / "v.exe", "--silent", "--volumes", "1M")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out, ["-a", "x.zip"])  # no such volume here
    box = wdrive.wait_message_box(title=sx.TITLE)
    assert box_text(box) == "Vložte prosím disketu číslo 1.\na stlačte OK."
    box.click(id=2)
    assert wdrive.wait_exit(proc) == 1
    assert list(out.iterdir()) == []
