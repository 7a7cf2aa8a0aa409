"""The extractor's main dialog, driven as a person would: its controls folded and unfolded (the
about toggle), the folder field's modes, a folder typed relative, the system's folder browser,
starting by itself, the progress bar while unpacking, Cancel answered No and then Yes, and the
question about free space on a drive that is too small. Screenshots go to
$PARVANE_BUILD/artifacts."""
import os
import re
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest

import sfx_helpers as sx
import wdrive

QUESTION = "Otázka"
CANCEL_ASK = "Prajete si prerušiť vybaľovanie súborov?"
IDYES, IDNO, IDCANCEL = 6, 7, 2

DESCRIPTION = "Tento archív obsahuje skúšobné súbory."
ABOUT = "O archíve: skúšobný text sekcie o programe."
START = "&Rozbaliť"


def make_sfx(workdir, *options, name="m"):
    src = sx.make_tree(sx.fresh(workdir / "src"))
    archive = sx.info_zip(src, workdir / f"{name}.zip", "-9")
    exe = sx.wrap(archive, workdir / f"{name}.exe", "--description", DESCRIPTION, "--about", ABOUT,
                  "--start-caption", START, *options)
    return src, exe


def main_dialog(proc):
    return wdrive.wait_window(title=sx.TITLE, pid=proc)


def height(window):
    left, top, right, bottom = window.rect()
    return bottom - top


def box_text(box):
    return "\n".join(box.static_texts()).replace("\r", "")


def test_folded_dialog_its_controls_and_the_about_toggle(workdir):
    src, exe = make_sfx(workdir)
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    dialog = main_dialog(proc)
    texts = sx.labels(dialog)
    assert texts[120] == "&Zložka pre rozbalenie súborov:"
    assert texts[101] == wdrive.unix_to_windows(out)
    assert texts[1] == START
    assert texts[2] == "Zavrieť"
    assert texts[122] == "&O programe>>"
    assert texts[121] == DESCRIPTION
    assert texts[123] == ABOUT
    for hidden in (103, 105, 116):
        assert not dialog.control(hidden).visible, hidden
    assert dialog.control(102).visible
    folded = height(dialog)
    separator_top = dialog.rect(124)[1]
    assert dialog.rect()[1] + folded == separator_top + 1  # the folded dialog ends at the line
    wdrive.screenshot("extractor_main_folded")

    dialog.click(id=122)
    wdrive.poll(lambda: height(dialog) > folded)
    assert sx.labels(dialog)[122] == "<<&O programe"
    unfolded = height(dialog)
    assert unfolded > folded
    assert dialog.rect(123)[3] <= dialog.rect()[3]  # the about text lies inside the window
    wdrive.screenshot("extractor_main_unfolded")

    dialog.click(id=122)
    wdrive.poll(lambda: height(dialog) == folded)
    assert sx.labels(dialog)[122] == "&O programe>>"
    assert height(dialog) == folded

    dialog.click(id=2)  # Zavrieť before unpacking
    assert wdrive.wait_exit(proc) == 1
    assert list(out.iterdir()) == []


@pytest.mark.parametrize("options, args, read_only, label", [
    ((), [], False, "&Zložka pre rozbalenie súborov:"),
    (("--fixed-folder",), [], True, "&Zložka pre rozbalenie súborov:"),
    (("--fixed-folder",), ["-s"], False, "&Zložka pre rozbalenie súborov:"),
    (("--temp-folder",), [], False, "&Zložka pre uloženie dočasných súborov:"),
    (("--silent",), ["-s"], False, "&Zložka pre rozbalenie súborov:"),  # safe mode shows it
])
def test_folder_field_modes(workdir, options, args, read_only, label):
    src, exe = make_sfx(workdir, *options)
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out, args)
    dialog = main_dialog(proc)
    assert sx.labels(dialog)[120] == label
    assert dialog.control(102).visible != read_only
    field = dialog.rect(101)
    bar = dialog.rect(105)
    if read_only:
        assert field[2] - field[0] == bar[2] - bar[0]  # as wide as the progress bar
    else:
        assert field[2] - field[0] < bar[2] - bar[0]   # room for the browse button
    dialog.click(id=1)
    assert wdrive.wait_exit(proc) == 0
    if "--temp-folder" in options:
        made = [p for p in out.iterdir() if p.name.upper().startswith("SFX")]
        assert len(made) == 1
        sx.assert_same_tree(src, made[0])
    else:
        sx.assert_same_tree(src, out)


@pytest.mark.parametrize("args, starts_by_itself", [([], True), (["-s"], False)])
def test_auto_start(workdir, args, starts_by_itself):
    src, exe = make_sfx(workdir, "--auto-start")
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out, args)
    if not starts_by_itself:
        dialog = main_dialog(proc)
        assert sx.labels(dialog)[101] == wdrive.unix_to_windows(out)
        dialog.click(id=1)
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, out)


@pytest.mark.parametrize("typed, target", [
    ("nový", "nový"),                       # relative to the current folder, created on request
    ("a\\..\\b\\.\\c", "b/c"),
    ("..\\vedľa", "../vedľa"),
])
def test_typed_relative_folder(workdir, typed, target):
    src, exe = make_sfx(workdir)
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    dialog = main_dialog(proc)
    dialog.set_text(101, typed)
    dialog.click(id=1)
    box = wdrive.wait_message_box(title=QUESTION)
    assert box_text(box) == "Cieľový adresár neexistuje, prajete si ho vytvoriť?"
    box.click(id=IDYES)
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, (out / target).resolve())


def test_folder_not_created_returns_to_the_dialog(workdir):
    src, exe = make_sfx(workdir)
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    dialog = main_dialog(proc)
    dialog.set_text(101, "nie")
    dialog.click(id=1)
    box = wdrive.wait_message_box(title=QUESTION)
    box.click(id=IDNO)
    box.wait_gone()
    assert not (out / "nie").exists()
    assert dialog.control(1).enabled and dialog.control(102).visible  # back, folder editable
    dialog.set_text(101, wdrive.unix_to_windows(out))
    dialog.click(id=1)
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, out)


def test_folders_over_260_characters(workdir):
    """A header sub-folder that makes the destination too long puts the run in safe mode: the
    main dialog is shown although the header asks for a silent run. A typed folder that
    resolves too long is refused with its message, and the user stays in the dialog."""
    src, exe = make_sfx(workdir, "--silent", "--subfolder", "\\".join(["d" * 100] * 3))
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    dialog = main_dialog(proc)
    assert dialog.control(102).visible  # safe mode: the folder may be changed
    dialog.set_text(101, "n" * 240)     # relative: the current folder comes before it
    dialog.click(id=1)
    box = wdrive.wait_message_box(title="Chyba")
    assert box_text(box) == "Meno súboru je príliš dlhé."
    box.click(id=1)
    box.wait_gone()
    assert list(out.iterdir()) == []
    assert dialog.control(1).enabled and dialog.control(102).visible
    dialog.set_text(101, wdrive.unix_to_windows(out))
    dialog.click(id=1)
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, out)


@pytest.fixture
def browse_target():
    """A folder on the prefix's drive C: (wine's folder browser finds folders of C: by path,
    not those of the drive Z: that maps the whole Unix tree)."""
    folder = sx.fresh(Path(os.environ["WINEPREFIX"]) / "drive_c" / "vybraný")
    yield folder, "C:\\vybraný"
    shutil.rmtree(folder, ignore_errors=True)


@pytest.mark.parametrize("typed, button, want", [
    ("{pick}\\", 1, "{pick}"),        # OK: the folder it opened on, without the backslash
    ("{pick}", 2, "{pick}"),          # Cancel leaves the field as it was
])
def test_folder_browser(workdir, browse_target, typed, button, want):
    src, exe = make_sfx(workdir)
    out = sx.fresh(workdir / "out")
    pick, windows_pick = browse_target
    proc = sx.start(exe, out)
    dialog = main_dialog(proc)
    dialog.set_text(101, typed.format(pick=windows_pick))
    dialog.click(id=102)
    browser = wdrive.wait_window(title="Vyberte adresár.", pid=proc)
    assert "Vyberte adresár pre rozbalenie súborov." in browser.static_texts()
    if button == 1:
        wdrive.screenshot("extractor_folder_browser")
    browser.click(id=button)
    browser.wait_gone()
    assert sx.labels(dialog)[101] == want.format(pick=windows_pick)
    dialog.click(id=1)
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, pick)


def big_sfx(workdir, files=4, size=4 << 20):
    """Large entries of zeros: small to store, many pieces to unpack."""
    archive = workdir / "big.zip"
    data = bytes(size)
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for i in range(files):
            z.writestr(f"part{i:02}.bin", data)
    return sx.wrap(archive, workdir / "big.exe", "--start-caption", START), files, size


def percent(dialog):
    text = dialog.control(105).text
    match = re.fullmatch(r"(\d+) %", text)
    return int(match.group(1)) if match else None


@pytest.mark.parametrize("answer", [IDNO, IDYES])
def test_cancel_mid_run(workdir, answer):
    """Cancel while unpacking asks first; the question holds the unpacking.
    No goes on from there to a whole tree, Yes stops and keeps only complete files. The run is
    held in the middle of its second file (the extractor's write seam), so Cancel lands there
    however fast the machine is."""
    exe, files, size = big_sfx(workdir)
    out = sx.fresh(workdir / "out")
    held = sx.HeldWrite(workdir)
    proc = sx.start(exe, out, env=held.env)
    dialog = main_dialog(proc)
    dialog.click(id=1)
    second = out / "part01.bin"
    held.wait_held(second)
    dialog.click(id=2)
    box = wdrive.wait_message_box(title=QUESTION)
    assert box_text(box) == CANCEL_ASK
    # Where the run stands: the first file whole, the second begun.
    assert (out / "part00.bin").stat().st_size == size
    assert 0 < second.stat().st_size < size
    assert 0 < percent(dialog) < 100 * 2 // files
    texts = sx.labels(dialog)
    assert texts[2] == "Skončiť"
    assert not dialog.control(1).enabled
    assert not dialog.control(121).visible
    assert dialog.control(116).visible and dialog.control(103).visible
    assert texts[116] == "part01.bin"
    assert not dialog.control(102).visible  # the folder is read-only while unpacking
    if answer == IDNO:
        wdrive.screenshot("extractor_main_progress")

    box.click(id=answer)
    held.release()
    if answer == IDNO:
        assert wdrive.wait_exit(proc) == 0
        assert sorted(p.name for p in out.iterdir()) == [f"part{i:02}.bin" for i in range(files)]
    else:
        assert wdrive.wait_exit(proc) == 1
        # It stopped in the second file, which was removed: only the first one stays.
        assert sorted(p.name for p in out.iterdir()) == ["part00.bin"]
    for p in out.iterdir():  # every file left is complete
        assert p.stat().st_size == size, p.name
    assert sx.leftovers(out) == []


@pytest.fixture
def small_drive(workdir):
    """Drive R: of the wine prefix on a file system of 1 MB (needs root to mount)."""
    mount = workdir / "small"
    mount.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(mount)],
                      stderr=subprocess.DEVNULL).returncode != 0:
        pytest.skip("cannot mount a small file system here")
    link = Path(os.environ["WINEPREFIX"]) / "dosdevices" / "r:"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(mount)
    yield mount
    link.unlink()
    subprocess.run(["umount", str(mount)], check=False)


def space_sfx(workdir, *options):
    src = sx.fresh(workdir / "src")
    blob = os.urandom(3 << 20)  # does not compress: 3 MB on any disk
    (src / "big.bin").write_bytes(blob)
    (src / "small.txt").write_bytes(b"x" * 10)
    archive = sx.info_zip(src, workdir / "space.zip", "-9")
    return src, sx.wrap(archive, workdir / "space.exe", "--start-caption", START, *options)


def numbers(text):
    """The required and the free bytes of the free-space question, separators removed."""
    found = re.search(r"Požadované miesto: (.+) bytov\.\nVoľné miesto: (.+) bytov\.", text)
    return tuple(int(re.sub(r"\D", "", g)) for g in found.groups())


def test_free_space_question_in_the_dialog(workdir, small_drive):
    src, exe = space_sfx(workdir)
    out = sx.fresh(workdir / "out")
    proc = sx.start(exe, out)
    dialog = main_dialog(proc)
    dialog.set_text(101, "R:\\")
    dialog.click(id=1)
    box = wdrive.wait_message_box(title=QUESTION)
    text = box_text(box)
    assert text.startswith("Zdá sa, že na cieľovom disku nie je dostatok miesta.\n"
                           "Prajete si pokračovať?\n\nPožadované miesto: ")
    required, free = numbers(text)
    assert required >= (3 << 20) + 10 and free <= 1 << 20
    assert required % 512 == 0          # whole clusters
    assert "Poznámka" not in text       # no note while the dialog is shown
    wdrive.screenshot("extractor_free_space")
    box.click(id=IDNO)
    box.wait_gone()
    assert list(small_drive.iterdir()) == []
    assert dialog.control(1).enabled and dialog.control(102).visible  # back in the dialog
    dialog.set_text(101, wdrive.unix_to_windows(out))
    dialog.click(id=1)
    assert wdrive.wait_exit(proc) == 0
    sx.assert_same_tree(src, out)


@pytest.mark.parametrize("answer", [IDNO, IDCANCEL])
def test_free_space_question_without_the_dialog(workdir, small_drive, answer):
    src, exe = space_sfx(workdir, "--silent", "--base", "temp")
    proc = sx.start(exe, workdir, ["-t", "R:\\"])
    box = wdrive.wait_message_box(title=sx.TITLE)
    text = box_text(box)
    assert text.endswith("\nPoznámka: Selfextractor môžete spustiť s parametrom '-s', ktorý "
                         "umožní výber zložky pre rozbalenie súborov")
    required, free = numbers(text)
    assert required > free
    box.click(id=answer)
    assert wdrive.wait_exit(proc) == 1
    assert list(small_drive.iterdir()) == []
