"""setup's start-up: the installation set beside the program is checked, every defect is shown
in one error box with the exact English and Czech texts, and only a complete, consistent set
gets as far as the main window."""
import pytest

import installset
import wdrive

TWO_SECTIONS = [("Program", "<InstallDir>"), ("Help", "<InstallDir>\\Help")]
PAK_SECTIONS = [(0, 1, 1, [("a.txt", b"alpha")]), (0, 0, 1, [("b.txt", b"beta" * 9000)])]


def run_to_message_box(exe, shot):
    proc = wdrive.start(exe, cwd=exe.parent)
    box = wdrive.wait_message_box(timeout=60)
    texts = box.static_texts()
    wdrive.screenshot(shot)
    box.click(text="OK")
    assert wdrive.wait_exit(proc) == 0
    return texts


def upper_win(path):
    return wdrive.unix_to_windows(path).upper()


@pytest.fixture
def setup_exe(build):
    return build / "win64" / "setup.exe"


# Which file of the set is missing (the ones before it are there) and the path the message
# names: the script first, then the package, then the language library (whose path keeps the
# folder's case; the others come upper-case).
MISSING = {
    "script": (None, None, "setup-missing-script",
               lambda folder: upper_win(folder / "Setup.iss")),
    "package": (TWO_SECTIONS, None, "setup-missing-package",
                lambda folder: upper_win(folder / "Setup.pak")),
    "language library": (TWO_SECTIONS, PAK_SECTIONS, "setup-missing-language",
                         lambda folder: wdrive.unix_to_windows(folder) + "\\Language.dll"),
}


@pytest.mark.parametrize("missing", list(MISSING))
def test_the_first_missing_file_is_reported(workdir, setup_exe, missing):
    sections, pak_sections, shot, path = MISSING[missing]
    folder = workdir / "Sets" / "Example"
    exe = installset.write_set(folder, setup_exe,
                               installset.script(sections) if sections else None,
                               installset.package(pak_sections) if pak_sections else None,
                               language=False)
    texts = run_to_message_box(exe, shot)
    assert texts == ["File not found:\r\r" + path(folder)]


def test_program_without_extension_appends_iss(workdir, setup_exe):
    exe = installset.write_set(workdir, setup_exe, None, None, name="install")
    plain = exe.with_suffix("")
    exe.rename(plain)
    texts = run_to_message_box(plain, "setup-no-extension")
    assert texts == ["File not found:\r\r" + upper_win(workdir / "install") + ".ISS"]


ID = "File identifier corrupt:\r\u0160patn\u00fd identifik\u00e1tor souboru:\r{pak}\r\r"
HEAD = "File head can't loaded:\rNemohu na\u010d\u00edst hlavi\u010dku souboru:\r{pak}\r\r"
SUM = "File head not correct:\rPo\u0161kozena hlavi\u010dka souboru:\r{pak}\r\r"
VERSION = "File version incorrect:\rNeodpov\u00edd\u00e1 verze souboru:\r{pak}\r\r"
COMPAT = "Files not compatible:\rNeodpov\u00edd\u00e1 slu\u010ditelnost soubor\u016f:\r{iss}\r{pak}"

BROKEN = [
    ("identifier", dict(ident=b"PAX"), ID),
    ("checksum", dict(checksum_delta=1), SUM),
    ("version", dict(version=(3, 1, 4)), VERSION),
    ("section-count", dict(count=3), COMPAT),
    ("identifier-and-count", dict(ident=b"pak", count=1), ID + COMPAT),
    ("all-at-once", dict(ident=b"XYZ", version=(9, 9, 9), checksum_delta=7, count=5),
     ID + SUM + VERSION + COMPAT),
]


@pytest.mark.parametrize("name,broken,expected", BROKEN, ids=[b[0] for b in BROKEN])
def test_broken_package_lists_every_defect(workdir, setup_exe, name, broken, expected):
    exe = installset.write_set(workdir, setup_exe, installset.script(TWO_SECTIONS),
                               installset.package(PAK_SECTIONS, **broken))
    texts = run_to_message_box(exe, f"setup-broken-{name}")
    assert texts == [expected.format(iss=upper_win(workdir / "Setup.iss"),
                                     pak=upper_win(workdir / "Setup.pak"))]


def test_package_too_short_to_hold_a_header(workdir, setup_exe):
    exe = installset.write_set(workdir, setup_exe, installset.script(TWO_SECTIONS),
                               installset.package(PAK_SECTIONS)[:55])
    texts = run_to_message_box(exe, "setup-broken-short")
    # Nothing could be read, so nothing else about the header is judged.
    assert texts == [HEAD.format(pak=upper_win(workdir / "Setup.pak"))]


def test_consistent_set_opens_the_main_window(workdir, setup_exe):
    exe = installset.write_set(workdir, setup_exe, installset.script(TWO_SECTIONS),
                               installset.package(PAK_SECTIONS))
    proc = wdrive.start(exe, cwd=workdir)
    main = wdrive.wait_window(cls="TInstall", timeout=60)
    assert main.title == "Parvane 2.0"
    wizard = wdrive.wait_window(cls="TSetInstall", timeout=60)
    wdrive.screenshot("setup-main-window")
    wizard.click(id=103)  # Cancel: the program ends without touching anything
    assert wdrive.wait_exit(proc) == 0
