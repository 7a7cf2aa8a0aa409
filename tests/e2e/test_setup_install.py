"""setup.exe from start to end under wine64 and Xvfb, driven through its windows like a person:
the main window over the whole display with its painted background and title, the wizard, the
copy with its progress panel and the conflict dialog, the uninstall log with the uninstaller's
texts, the completion page, cancelling, a damaged package, and the background variants checked
on pixels of screenshots (build/artifacts/setup-*.png).

The sets use the test language library, whose texts name their ids ("L2 200.7"), so the log
shows which language's uninstaller texts it got."""
import math
import re
import subprocess
import uuid
from pathlib import Path

import pytest

import installset
import wdrive
import wizardhost as wh

SCREEN = (1024, 768)  # scripts/xvfb-start
SILVER = (192, 192, 192)
RESTART_SEAM = {"PARVANE_NO_RESTART": "1"}


# ---- installation sets ----

def setup_exe():
    return wdrive.build_dir() / "win64" / "setup.exe"


def make_set(folder: Path, target: Path, sections, pages=(), main="", extra="", title="Parvane E2E"):
    """Setup.exe, Setup.iss, Setup.pak and the test language library in folder, installing into
    target. sections: (name, type, must, init, szDir, [(stored name, data), ...]); pages: the
    page codes switched on in "Dialogs"; main: more lines of the main section; extra: more
    sections of the script."""
    folder.mkdir(parents=True, exist_ok=True)
    lines = ["[Parvane]", f"Title={title}", "AppName=E2E", "Company=Parvane", "Version=1.0",
             f"szDir={wdrive.unix_to_windows(target)}"]
    lines += [l for l in main.splitlines() if l]
    lines.append("[Dialogs]")
    lines += [f"{key}={1 if code in pages else 0}" for code, key in wh.DIALOG_KEYS.items()]
    lines += ["[Sections]", f"Items={len(sections)}"]
    for i, s in enumerate(sections, 1):
        lines += [f"Item{i}Name={s[0]}", f"Item{i}szDir={s[4]}", f"Item{i}InfoLine={s[0]} files"]
    text = "\r\n".join(lines) + "\r\n" + extra.replace("\n", "\r\n")
    exe = installset.write_set(folder, setup_exe(), text.encode("cp1250"),
                               installset.package([(s[1], int(s[2]), int(s[3]), s[5]) for s in sections]),
                               language=False)
    (folder / "Language.dll").write_bytes((wdrive.build_dir() / "win64" / "setup_ui_lang3.dll").read_bytes())
    return exe


def start(exe, env=None):
    """Starts setup; returns the process, its main window and its wizard."""
    proc = wdrive.start(exe, cwd=exe.parent, env=env)
    main = wdrive.wait_window(cls="TInstall", timeout=90)
    wizard = wdrive.wait_window(cls="TSetInstall", timeout=90)
    return proc, main, wizard


def win(path: Path) -> str:
    return wdrive.unix_to_windows(path)


def read_log(path: Path):
    """The uninstall log: [(section, [(key, value), ...]), ...] in the order of the file."""
    sections = []
    for line in path.read_bytes().decode("cp1250").split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            sections.append((line[1:-1], []))
        elif "=" in line:
            key, _, value = line.partition("=")
            sections[-1][1].append((key, value))
    return sections


def head(log, texts_language=None):
    """The log's head with its date and time checked by form and the uninstaller's texts
    (language texts_language, none when None) checked and removed."""
    name, keys = log[0]
    assert name == "UnParvane"
    assert [k for k, _ in keys[:3]] == ["Title", "InstallDate", "InstallTime"]
    assert re.fullmatch(r"\d{1,2}\.\d{1,2}\.\d{4}", keys[1][1]), keys[1]
    assert re.fullmatch(r"\d{1,2}:\d{1,2}:\d{1,2}", keys[2][1]), keys[2]
    dialogs = keys[3:]
    if texts_language is None:
        assert dialogs == []
    else:
        assert dialogs == [(f"Dialog{n}", f"L{texts_language} 200.{n}") for n in range(1, 43)]
    return keys[0][1]


def reg_value(key, name):
    r = wdrive.run("reg", ["query", key, "/v", name])
    out = r.stdout.decode("cp1250", "replace")
    return out if r.returncode == 0 else None


# ---- screenshots ----

def screen_pixels(name):
    """The whole display as a screenshot build/artifacts/NAME.png; returns a function that
    gives the (r, g, b) of a pixel."""
    shot = wdrive.screenshot(name)
    raw = subprocess.run(["convert", str(shot), "-depth", "8", "rgb:-"], check=True,
                         capture_output=True, timeout=60).stdout
    width = SCREEN[0]
    assert len(raw) == width * SCREEN[1] * 3, "the screenshot is not the whole display"

    def at(x, y):
        i = (y * width + x) * 3
        return tuple(raw[i:i + 3])
    return at


def near(got, want, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


def check_gauge(at, left, top, percent):
    """A gauge of the progress panel (392 x 20 at left, top on the screen) painted for percent:
    blue up to that part of its inside, white beyond (the percentage's text in the middle left
    out)."""
    for part in (0.05, 0.3, 0.7, 0.95):
        if abs(part * 100 - percent) < 3:
            continue
        want = (0, 0, 255) if part * 100 < percent else (255, 255, 255)
        x, y = left + 1 + int(390 * part), top + 4
        assert near(at(x, y), want), (percent, part, at(x, y))


# ---- the whole road of an installation ----

FILES = [("a.txt", b"alpha\r\n"), ("big.bin", bytes(range(256)) * 300)]  # the second: 3 blocks
CONF = [("conf.ini", b"dir=<InstallDir>\r\ntitle=<AppTitle>\r\n")]


def full_extra(key, ext):
    return (f"[Register]\nRegs=1\nReg1Key={key}\nReg1ValueName=Dir\nReg1ValueDataType=1\n"
            f"Reg1ValueData=<InstallDir>\n"
            "[Program Manager]\nGroupName=<AppTitle> Group\nItems=1\nItem1Name=Alpha\n"
            "Item1Path=<InstallDir>\\a.txt\n"
            "[ShortCuts]\nItems=1\nItem1Name=Alpha link\nItem1Path=<InstallDir>\\Links\n"
            "Item1FileName=<InstallDir>\\a.txt\n"
            f"[Associate]\nItems=1\nItem1Ext={ext}\nItem1Desc=E2E file\nItem1Prg=<InstallDir>\\a.txt\n")


def test_full_installation_through_the_wizard(workdir):
    target = workdir / "Target"
    tag = uuid.uuid4().hex[:8]
    key = f"HKEY_CURRENT_USER\\Software\\ParvaneE2E\\{tag}"
    ext = "p" + tag[:5]
    sections = [("Program", 0, True, True, "<InstallDir>", FILES),
                ("Config", 16, True, True, "<InstallDir>\\Conf", CONF)]
    exe = make_set(workdir / "set", target, sections, pages=(130, 140), extra=full_extra(key, ext))
    # The log names the highest key the installation created above its key, when it made one.
    parent = key.rsplit("\\", 1)[0]
    top = [] if wdrive.run("reg", ["query", parent]).returncode == 0 else [("UnRegs.UnReg1Top", parent)]
    proc, main, w = start(exe, RESTART_SEAM)
    assert main.title == "Parvane 2.0"
    wh.wait_page(w, 70)
    assert wh.text(w, wh.lb(13)) == win(target)
    wh.click_language_icon(w)  # the uninstaller's texts come in the language chosen here
    assert wdrive.poll(lambda: w.title == "L2 900.1", timeout=15), w.title
    wh.press(w, wh.NEXT, 110)
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    assert not target.exists()  # nothing is touched before the copy starts
    w.click(id=wh.NEXT)
    wh.wait_page(w, 140, timeout=120)
    wdrive.screenshot("setup-install-complete")
    # The panel is hidden again and was left showing the end of the copy: its last file whole.
    panel = {ctl.id: ctl for ctl in main.texts()[1:]}
    assert not panel[10].visible
    assert [panel[i].text for i in (11, 12, 13)] == [win(target / "Conf" / "conf.ini"), "100%", "100%"]
    w.click(id=wh.rb(7))  # no restart
    w.click(id=wh.NEXT)
    assert wdrive.wait_exit(proc, timeout=60) == 0

    t = win(target)
    assert (target / "a.txt").read_bytes() == FILES[0][1]
    assert (target / "big.bin").read_bytes() == FILES[1][1]
    assert (target / "Conf" / "conf.ini").read_bytes() == f"dir={t}\r\ntitle=Parvane E2E\r\n".encode("cp1250")
    assert (target / "Links" / "Alpha link.lnk").is_file()
    assert t in (reg_value(key, "Dir") or "")

    log = read_log(target / "DelList.lst")
    assert head(log, texts_language=2) == "Parvane E2E"
    # The folders the copy made, outermost first; the shortcut's folder is its own action's.
    assert log[1:] == [
        ("UnDir", [("UnDirs", "3"), ("UnDir1", t), ("UnDir2", t + "\\BackUp"), ("UnDir3", t + "\\Conf")]),
        ("UnSections", [("UnFiles", "3"),
                        ("UnFile1Path", t + "\\a.txt"), ("UnFile1BackUp", ""),
                        ("UnFile2Path", t + "\\big.bin"), ("UnFile2BackUp", ""),
                        ("UnFile3Path", t + "\\Conf\\conf.ini"), ("UnFile3BackUp", "")]),
        ("UnSectionsBDE", [("UnFiles", "0")]),
        ("UnRegs", [("UnRegKeys", "1"), ("UnReg1Key", key)]),
        ("UnGroups", [("UnGroupName", "Parvane E2E Group")]),
        ("UnShortCuts", [("UnFiles", "1"), ("UnDirs", "1"), ("UnFile1", t + "\\Links\\Alpha link.lnk"),
                         ("UnDir1", t + "\\Links")]),
        ("UnAssociates", [("UnItems", "1"), ("UnItem1", "." + ext)]),
        # The uninstaller's own section, after the sections of fixed layout.
        ("UnDetails", top + [("UnAssociates.UnItem1Type", ext + "_auto_file")]),
    ]


def test_a_key_under_an_unknown_root_is_installed_and_uninstalled(workdir, build):
    """A key whose root setup does not know goes under HKEY_CURRENT_USER, and the log names it
    as the script wrote it: the uninstaller reads it by the same rule, removes it with the
    parents made for it and the rest of the installation, and ends with exit code 0."""
    target = workdir / "Target"
    tag = uuid.uuid4().hex[:8]
    written = f"HKEY_FOO\\Software\\ParvaneE2E{tag}\\Unknown root"
    actual = f"HKEY_CURRENT_USER\\Software\\ParvaneE2E{tag}"
    extra = (f"[Register]\nRegs=2\nReg1Key={written}\nReg1ValueName=Dir\nReg1ValueDataType=1\n"
             "Reg1ValueData=<InstallDir>\n"
             f"Reg2Key=hkey_local_machine\\Software\\ParvaneE2E{tag}\nReg2ValueDataType=0\n")
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", FILES)],
                   pages=(140,), extra=extra)
    proc, main, w = start(exe, RESTART_SEAM)
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    w.click(id=wh.NEXT)
    wh.wait_page(w, 140, timeout=120)
    w.click(id=wh.NEXT)
    assert wdrive.wait_exit(proc, timeout=60) == 0
    assert win(target) in (reg_value(actual + "\\Unknown root", "Dir") or "")
    log = read_log(target / "DelList.lst")
    assert ("UnRegs", [("UnRegKeys", "2"), ("UnReg1Key", written),
                       ("UnReg2Key", f"hkey_local_machine\\Software\\ParvaneE2E{tag}")]) in log
    assert ("UnDetails", [("UnRegs.UnReg1Top", f"HKEY_FOO\\Software\\ParvaneE2E{tag}")]) == log[-1]

    r = wdrive.run(build / "win64" / "unsetup.exe", ["/s", win(target / "DelList.lst")], cwd=workdir)
    assert r.returncode == 0
    assert wdrive.run("reg", ["query", actual]).returncode != 0
    assert wdrive.run("reg", ["query", f"HKEY_LOCAL_MACHINE\\Software\\ParvaneE2E{tag}"]).returncode != 0
    assert wdrive.poll(lambda: not target.exists(), timeout=30), list(target.rglob("*"))


@pytest.mark.parametrize("last", ["RB6", "RB7"])
def test_completion_page_with_or_without_restart(workdir, last):
    """Either answer ends the program after a complete log; the restart itself is left out by
    the test seam, which leaves a file in its place: there for RB6 (restart), not for RB7."""
    target = workdir / "Target"
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", FILES)],
                   pages=(140,), main="Restart=0")
    trace = workdir / "restart requested"
    proc, main, w = start(exe, {"PARVANE_NO_RESTART": win(trace)})
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    w.click(id=wh.NEXT)
    wh.wait_page(w, 140, timeout=120)
    assert w.control(wh.rb(7)).checked and not w.control(wh.rb(6)).checked  # Restart=0
    w.click(id=wh.rb(int(last[2:])))
    w.click(id=wh.NEXT)
    assert wdrive.wait_exit(proc, timeout=60) == 0
    assert trace.exists() == (last == "RB6")
    head(read_log(target / "DelList.lst"), texts_language=1)


@pytest.mark.parametrize("page", [70, 120])
def test_cancel_on_the_first_and_the_last_page_touches_nothing(workdir, page):
    target = workdir / "Target"
    folder = workdir / "set"
    exe = make_set(folder, target, [("Program", 0, True, True, "<InstallDir>", FILES)], pages=(140,))
    before = sorted(p.name for p in folder.iterdir())
    proc, main, w = start(exe)
    wh.wait_page(w, 70)
    if page == 120:
        wh.press(w, wh.NEXT, 115)
        wh.press(w, wh.NEXT, 120)
    w.click(id=wh.CANCEL)
    assert wdrive.wait_exit(proc, timeout=60) == 0
    assert not target.exists()
    assert sorted(p.name for p in folder.iterdir()) == before


def test_without_the_completion_page_the_program_ends_after_the_copy(workdir):
    target = workdir / "Target"
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", FILES)],
                   pages=(), main="Restart=1")  # restart preselected, but no page to choose it
    proc, main, w = start(exe)  # no seam: a restart here would end the test's wine session
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    w.click(id=wh.NEXT)
    assert wdrive.wait_exit(proc, timeout=120) == 0
    assert (target / "big.bin").read_bytes() == FILES[1][1]
    head(read_log(target / "DelList.lst"), texts_language=1)


# ---- during the copy: the progress panel and the conflict dialog ----

def versions():
    return wdrive.build_dir() / "win64" / "versions"


@pytest.mark.parametrize("progress,answer", [(True, "B2"), (False, "B1")])
def test_conflict_midway_shows_the_progress_and_the_question(workdir, progress, answer):
    """The package brings an older lib.dll than the one on disk: the copy stops at the question,
    and the main window shows (or, without Progress_Indicator, hides) the panel with the file's
    name and both gauges as they stand."""
    target = workdir / "Target"
    target.mkdir()
    newer = (versions() / "v2000.dll").read_bytes()
    older = (versions() / "v1000.dll").read_bytes()
    (target / "lib.dll").write_bytes(newer)
    files = [("lib.dll", older), ("big.bin", bytes(range(256)) * 300)]
    exe = make_set(workdir / "set", target, [("Program", 0, True, True, "<InstallDir>", files)],
                   pages=(130,) if progress else ())
    proc, main, w = start(exe)
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    w.click(id=wh.NEXT)
    c = wdrive.wait_window(cls="TViewConflict", timeout=120)
    shown = wh.texts_by_id(c)
    ids = wh.CONFLICT_IDS
    assert [shown[ids[k]] for k in ("LO1", "LO2", "LO3")] == ["lib.dll", "Test library v2000", "2.0.0.0"]
    panel = {ctl.id: ctl for ctl in main.texts()[1:]}
    assert panel[10].visible == progress
    total = len(older) + len(files[1][1])
    copied = round(len(older) / total * 100)
    assert panel[11].text == win(target / "lib.dll")
    assert panel[12].text == "100%"  # the new file is written before the question
    assert panel[13].text == f"{copied}%"
    at = screen_pixels(f"setup-conflict-progress-{'on' if progress else 'off'}")
    if progress:  # painted as the texts say, not as an earlier report left it
        left, top = main.rect(id=10)[:2]
        check_gauge(at, left + 8, top + 26, 100)
        check_gauge(at, left + 8, top + 52, copied)
    c.click(id=ids[answer])
    assert wdrive.wait_exit(proc, timeout=120) == 0

    t = win(target)
    log = read_log(target / "DelList.lst")
    head(log, texts_language=1)
    if answer == "B1":  # keep the file on disk: it is not the installation's
        assert (target / "lib.dll").read_bytes() == newer
        assert log[2] == ("UnSections", [("UnFiles", "1"), ("UnFile1Path", t + "\\big.bin"),
                                         ("UnFile1BackUp", "")])
    else:  # the new file, the old one kept as its backup
        assert (target / "lib.dll").read_bytes() == older
        assert (target / "BackUp" / "lib.dll").read_bytes() == newer
        assert log[2] == ("UnSections", [("UnFiles", "2"), ("UnFile1Path", t + "\\lib.dll"),
                                         ("UnFile1BackUp", t + "\\BackUp\\lib.dll"),
                                         ("UnFile2Path", t + "\\big.bin"), ("UnFile2BackUp", "")])


def test_damaged_package_midway_shows_the_error_and_keeps_the_window(workdir):
    target = workdir / "Target"
    folder = workdir / "set"
    exe = make_set(folder, target, [("Program", 0, True, True, "<InstallDir>", FILES)], pages=(130, 140))
    pak = folder / "Setup.pak"
    pak.write_bytes(pak.read_bytes()[:-100])  # the last block of big.bin is cut short
    proc, main, w = start(exe)
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    w.click(id=wh.NEXT)
    box = wdrive.wait_message_box(timeout=120)
    package = win(pak).upper()
    assert box.static_texts() == [f"The package {package} is damaged: it ends inside a block."]
    # The panel stays as the copy left it: big.bin with two of its three blocks written.
    panel = {ctl.id: ctl for ctl in main.texts()[1:]}
    assert panel[10].visible
    done = 65536
    assert [panel[i].text for i in (11, 12, 13)] == [
        win(target / "big.bin"), f"{round(done / 76800 * 100)}%", f"{round((7 + done) / 76807 * 100)}%"]
    wdrive.screenshot("setup-damaged-package")
    box.click(text="OK")
    wdrive.poll(lambda: not box.exists(), timeout=20)
    assert main.exists() and proc.poll() is None  # the window stays until the user closes it
    t = win(target)
    log = read_log(target / "DelList.lst")
    head(log, texts_language=None)  # the sequence ended before the uninstaller's texts
    assert log[1:] == [("UnDir", [("UnDirs", "2"), ("UnDir1", t), ("UnDir2", t + "\\BackUp")]),
                       ("UnSections", [("UnFiles", "1"), ("UnFile1Path", t + "\\a.txt"),
                                       ("UnFile1BackUp", "")]),
                       ("UnSectionsBDE", [("UnFiles", "0")])]
    assert sorted(p.name for p in target.iterdir()) == ["BackUp", "DelList.lst", "a.txt"]
    main.close()
    assert wdrive.wait_exit(proc, timeout=60) == 0


# ---- the main window and its background ----

GREEN = (20, 120, 40)


def colours(first, second=(0, 0, 0)):
    return (f"Color1R={first[0]}\nColor1G={first[1]}\nColor1B={first[2]}\n"
            f"Color2R={second[0]}\nColor2G={second[1]}\nColor2B={second[2]}\n")


def show_background(workdir, main, name):
    """Starts setup with the main-section lines main, screenshots the display once the wizard
    is up, cancels; returns the pixel reader."""
    exe = make_set(workdir / "set", workdir / "Target", [("Program", 0, True, True, "<InstallDir>", FILES)],
                   main=main)
    proc, window, w = start(exe)
    wh.wait_page(w, 70)
    at = screen_pixels(name)
    w.click(id=wh.CANCEL)
    assert wdrive.wait_exit(proc, timeout=60) == 0
    return at


@pytest.mark.parametrize("screen_type", [1, 2])
def test_the_maximised_window_covers_the_display(workdir, screen_type):
    at = show_background(workdir, f"ScreenType={screen_type}\nGroundType=1\nViewTitle=0\n" + colours(GREEN),
                         f"setup-screen-type-{screen_type}")
    w, h = SCREEN
    for x, y in [(2, h - 2), (w - 2, h - 2), (w - 2, 60), (2, 60), (w // 2, h - 2)]:
        assert at(x, y) == GREEN, (x, y)
    # Without a border the client area starts at the display's corner; with one, the caption
    # bar lies across the top.
    assert (at(2, 2) == GREEN) == (screen_type == 2)
    assert (at(w - 2, 2) == GREEN) == (screen_type == 2)


def test_the_title_is_white_over_a_black_shadow(workdir):
    at = show_background(workdir, "ScreenType=2\nGroundType=1\nViewTitle=1\n" + colours(GREEN),
                         "setup-title")
    area = [at(x, y) for x in range(8, 330) for y in range(8, 56)]
    assert (255, 255, 255) in area and (0, 0, 0) in area
    assert at(600, 30) == GREEN  # the title ends long before


def blend(first, second, t):
    return tuple(round(t * a + (1 - t) * b) for a, b in zip(first, second))  # halves to even


FIRST, SECOND = (200, 40, 10), (11, 100, 255)


@pytest.mark.parametrize("ground,t", [
    (2, lambda y, h: 1 - y / h),
    (4, lambda y, h: math.cos(math.radians(y * 90 / h))),
])
def test_blended_backgrounds(workdir, ground, t):
    at = show_background(workdir, f"ScreenType=2\nViewTitle=0\nGroundType={ground}\n" + colours(FIRST, SECOND),
                         f"setup-ground-{ground}")
    h = SCREEN[1]
    assert at(5, 0) == FIRST
    for y in (1, 100, 384, 500, 767):
        assert at(5, y) == blend(FIRST, SECOND, t(y, h)), y
        assert at(SCREEN[0] - 5, y) == at(5, y)
    if ground == 2:
        assert at(5, 384) == (106, 70, 132)  # 105.5 and 132.5: halves to even


def quadrants(path: Path, width, height):
    """A JPEG picture in four colours: red top left, blue top right, green bottom left,
    yellow bottom right."""
    w, h = width // 2, height // 2
    subprocess.run(["convert", "(", "-size", f"{w}x{h}", "xc:#c81e14", "xc:#0a28e6", "+append", ")",
                    "(", "-size", f"{w}x{h}", "xc:#1ec83c", "xc:#f0dc28", "+append", ")", "-append",
                    "-quality", "95", str(path)], check=True, timeout=60)
    return path


RED, BLUE, GREEN_Q, YELLOW = (0xC8, 0x1E, 0x14), (0x0A, 0x28, 0xE6), (0x1E, 0xC8, 0x3C), (0xF0, 0xDC, 0x28)


@pytest.mark.parametrize("name,view,size,samples", [
    # 100 x 100 tiles: 11 columns and 8 rows, the last ones cut at the display's edges.
    ("tiles", 1, (100, 100), [((10, 10), RED), ((90, 10), BLUE), ((110, 60), GREEN_Q), ((190, 90), YELLOW),
                              ((1010, 710), RED), ((1023, 767), GREEN_Q), ((1010, 760), GREEN_Q),
                              ((960, 740), BLUE), ((960, 760), YELLOW)]),
    # 1216 x 896 centred on 1024 x 768: drawn at (-96, -64), cut on every side.
    ("centred", 2, (1216, 896), [((0, 0), RED), ((505, 100), RED), ((519, 100), BLUE), ((1023, 0), BLUE),
                                 ((0, 767), GREEN_Q), ((100, 380), RED), ((100, 388), GREEN_Q),
                                 ((1023, 767), YELLOW)]),
    ("stretched", 4, (64, 48), [((100, 100), RED), ((900, 100), BLUE), ((100, 700), GREEN_Q),
                                ((900, 700), YELLOW), ((250, 370), RED), ((800, 400), YELLOW)]),
    ("unknown view type", 3, (64, 48), [((100, 100), SILVER), ((900, 700), SILVER)]),
])
def test_picture_backgrounds(workdir, name, view, size, samples):
    picture = quadrants(workdir / "ground.jpg", *size)
    at = show_background(workdir, f"ScreenType=2\nViewTitle=0\nGroundType=8\nViewType={view}\n"
                                  f"GroundImage={win(picture)}\n",
                         f"setup-ground-picture-{name.replace(' ', '-')}")
    for (x, y), colour in samples:
        assert near(at(x, y), colour), ((x, y), at(x, y), colour)


@pytest.mark.parametrize("name,main", [
    ("missing picture", "GroundType=8\nViewType=4\nGroundImage=Z:\\no\\such\\picture.jpg\n"),
    ("unknown ground type", "GroundType=3\n"),
])
def test_silver_when_nothing_else_is_painted(workdir, name, main):
    at = show_background(workdir, "ScreenType=2\nViewTitle=0\n" + main + colours(GREEN),
                         f"setup-ground-{name.replace(' ', '-')}")
    for x, y in [(5, 5), (1000, 20), (5, 760), (1000, 760)]:
        assert at(x, y) == SILVER, (x, y)


# ---- what the main window prepares the wizard with ----

@pytest.mark.parametrize("name,welcome,licence,information,group_items,walk", [
    ("everything there", "good", True, True, 1, [10, 30, 40, 70, 110, 115, 120]),
    ("nothing there", "missing", False, False, 0, [70, 115, 120]),
    ("damaged welcome picture", "damaged", True, False, 1, [30, 70, 110, 115, 120]),
    ("no welcome picture named", None, False, True, 0, [40, 70, 115, 120]),
])
def test_the_files_beside_setup_decide_the_wizard_pages(workdir, name, welcome, licence, information,
                                                        group_items, walk):
    """Page 10 shows only with a welcome picture that loads, pages 30 and 40 only with their
    text files, page 110 only with program-group items, whatever the script's switches say."""
    folder = workdir / "set"
    folder.mkdir()
    main = ""
    if welcome is not None:
        main += "WelcomeImage=welcome.jpg\n"
        if welcome != "missing":
            picture = quadrants(folder / "welcome.jpg", 96, 64)
            if welcome == "damaged":
                picture.write_bytes(picture.read_bytes()[:200])
    main += "SoftwareLicenseTxt=licence.txt\nInformationTxt=readme.txt\n"
    if licence:
        (folder / "licence.txt").write_bytes(b"Licence\r\nline two")
    if information:
        (folder / "readme.txt").write_bytes(b"Read me")
    extra = "[Program Manager]\nGroupName=<AppTitle>\n" + (
        "Items=1\nItem1Name=Alpha\nItem1Path=<InstallDir>\\a.txt\n" if group_items else "Items=0\n")
    exe = make_set(folder, workdir / "Target", [("Program", 0, True, True, "<InstallDir>", FILES)],
                   pages=(10, 30, 40, 110), main=main, extra=extra)
    proc, window, w = start(exe)
    wh.wait_page(w, walk[0])
    if walk[0] == 10:
        # The picture is stretched over Image1 (453 x 261 at 7, 7 of the window's client area).
        at = screen_pixels(f"setup-welcome-{name.replace(' ', '-')}")
        ox, oy = wh.client_origin(w.title, 469, 312)
        for (x, y), colour in [((20, 20), RED), ((440, 20), BLUE), ((20, 255), GREEN_Q), ((440, 255), YELLOW)]:
            assert near(at(ox + x, oy + y), colour), ((x, y), at(ox + x, oy + y))
    for page in walk[1:]:
        wh.press(w, wh.NEXT, page)
    w.click(id=wh.CANCEL)
    assert wdrive.wait_exit(proc, timeout=60) == 0
    assert not (workdir / "Target").exists()
