"""setup's wizard under wine64 and Xvfb, shown by the test host (setup_ui_host.exe) for an
installation set and driven through its windows like a person: buttons, radio buttons, the
check box, the check list's boxes and the language icon with the mouse, the directory chooser,
the conflict dialog, Cancel and the close box on every page. The test library's texts name
their ids ("L2 90.4"), so each caption shows which text it got."""
import getpass
import os
import subprocess
import uuid
from pathlib import Path

import pytest

import wdrive
import wizardhost as wh


@pytest.fixture(autouse=True)
def no_host_left():
    """A test that fails midway leaves no wizard behind for the next one to find."""
    yield
    wh.stop_all()

SECTIONS = [("Program", 0, True, True, "The program itself", b"p" * 300),
            ("Help", 0, False, True, "Help files", b"h" * 5000),
            ("Samples", 0, False, False, "Sample files", b"s" * 70)]
ENGINE = ("Engine", 8, False, False, "The database engine", b"e" * 40)
EVERY_PAGE = (10, 20, 30, 40, 70, 80, 90, 110, 120, 140)
WALK = [10, 20, 30, 40, 70, 80, 90, 110, 115, 120]


def full_set(folder, pages=EVERY_PAGE, language="lang3", main=""):
    """Every page that pages switches on has what it shows (page 10: its picture)."""
    return wh.make_set(folder, SECTIONS + [ENGINE], pages=pages, groups=["Program"],
                       licence="Licence\r\nSecond line", information="Read me\r\nfirst",
                       welcome=10 in pages, language=language, main=main)


def finish(proc, window, control=wh.CANCEL):
    window.click(id=control)
    assert wdrive.wait_exit(proc) == 0


def walk_forward(window, pages):
    for page in pages[1:]:
        wh.press(window, wh.NEXT, page)


@pytest.mark.parametrize("name,pages,walk", [
    ("only the pages that are always on", (), [70, 115, 120]),
    ("every page", EVERY_PAGE, WALK),
])
def test_next_and_back_follow_the_switches(workdir, name, pages, walk):
    folder = wh.make_set(workdir, SECTIONS + [ENGINE] if pages else SECTIONS, pages=pages,
                         groups=["Program"] if pages else None, licence="L" if pages else None,
                         information="I" if pages else None, welcome=bool(pages))
    proc, w = wh.start(folder)
    wh.wait_page(w, walk[0])
    assert w.control(wh.BACK).enabled == (walk[0] != 10)  # page 10 has no way back
    wh.press(w, wh.BACK, walk[0])  # nowhere to go back to
    walk_forward(w, walk)
    for page in reversed(walk[:-1]):
        wh.press(w, wh.BACK, page)
    finish(proc, w)
    assert wh.result(folder)[0]["WizardResult"] == "0"


def test_the_setup_type_buttons_decide_whether_page_100_comes(workdir):
    folder = wh.make_set(workdir, SECTIONS, pages=(90, 100))
    proc, w = wh.start(folder)
    wh.press(w, wh.NEXT, 90)
    assert w.control(wh.rb(3)).checked
    wh.press(w, wh.rb(5))
    wh.press(w, wh.NEXT, 100)
    wh.press(w, wh.BACK, 90)
    wh.press(w, wh.rb(4))
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.BACK, 90)
    wh.press(w, wh.rb(5))
    wh.press(w, wh.NEXT, 100)
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    finish(proc, w, wh.NEXT)
    stage = wh.result(folder)[0]
    assert stage["WizardResult"] == "1" and stage["SetupType"] == "2"
    assert stage["Summary"].split("|") == [
        "", "L1 120.3", "     L1 90.6 : L1 90.7", "", "L1 120.4",
        "     L1 120.5 : C:\\Program Files\\Parvane Test",
        "     L1 120.6 : ", ""]  # no engine here, none installed: its box is still checked


def test_custom_choice_without_page_90_keeps_a_required_section(workdir):
    folder = wh.make_set(workdir, SECTIONS, pages=(100,))
    proc, w = wh.start(folder)
    wh.press(w, wh.NEXT, 100)  # no page 90: the custom choice from the start
    wdrive.screenshot("wizard-custom-before")
    wh.click_check_box(w, 0)  # the required section: stays grey
    wh.click_check_box(w, 1)  # Help off
    wh.click_check_box(w, 2)  # Samples on
    wdrive.poll(lambda: wh.text(w, wh.lb(27)) == "Sample files")
    wdrive.screenshot("wizard-custom-after")
    assert wh.text(w, wh.lb(27)) == "Sample files"
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    finish(proc, w, wh.NEXT)
    stage = wh.result(folder)[0]
    assert stage["SetupType"] == "2"
    assert stage["Section0"] == "Program|InstInit=0|Selected=1"
    assert stage["Section1"] == "Help|InstInit=0|Selected=0"
    assert stage["Section2"] == "Samples|InstInit=1|Selected=1"


@pytest.mark.parametrize("present,click,install", [
    (False, False, True), (False, True, False), (True, False, False), (True, True, True)])
def test_the_database_engine_follows_its_check_box(workdir, present, click, install):
    folder = wh.make_set(workdir, SECTIONS + [ENGINE], pages=())
    proc, w = wh.start(folder, *(["--bde-present"] if present else []))
    wh.press(w, wh.NEXT, 80)
    assert w.control(wh.CHB1).checked == (not present)
    assert wh.text(w, wh.lb(15)) == ("L1 80.2" if present else "L1 80.3")
    assert wh.text(w, wh.lb(16)) == "The database engine"
    if click:
        wh.press(w, wh.CHB1)
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    finish(proc, w, wh.NEXT)
    stage = wh.result(folder)[0]
    lines = stage["Summary"].split("|")
    assert any(l.startswith("     L1 120.6 : ") for l in lines) == install
    assert stage["InstallBDE"] == str(int(install))
    assert stage["Section3"].endswith(f"Selected={int(install)}")


def test_the_language_icon_cycles_and_page_30_keeps_its_buttons(workdir):
    folder = full_set(workdir)
    proc, w = wh.start(folder)
    wh.press(w, wh.NEXT, 20)
    wh.press(w, wh.NEXT, 30)
    for language in (2, 3, 1):
        wh.click_language_icon(w)
        assert wdrive.poll(lambda: w.title == f"L{language} 900.1", timeout=15), w.title
        assert wh.text(w, wh.NEXT) == f"&Yes L{language} 900.6"
        assert wh.text(w, wh.CANCEL) == f"N&o L{language} 900.7"
        assert wh.text(w, wh.BACK) == f"&Back L{language} 900.2"
        assert wh.text(w, wh.lb(4)) == f"L{language} 30.1"
        assert wh.text(w, wh.lb(2)) == f"L{language} 20.2\r\rL{language} 20.3"
        assert wh.text(w, wh.rb(5)) == f"L{language} 90.6"
        assert wh.text(w, wh.lb(15)) == f"L{language} 80.3"
    wh.press(w, wh.NEXT, 40)
    assert wh.text(w, wh.NEXT) == "&Next L1 900.3"
    finish(proc, w)


def chooser():
    return wdrive.wait_window(cls="TSetDirectory", timeout=30)


def test_chooser_with_a_start_folder_that_does_not_exist(workdir):
    folder = wh.make_set(workdir, SECTIONS, main="szDir=X:\\Nothing")
    proc, w = wh.start(folder)
    wh.wait_page(w, 70)
    assert wh.text(w, wh.lb(13)) == "X:\\Nothing"
    wh.press(w, wh.BROWSE)
    d = chooser()
    assert d.title == "L1 900.9"
    shown = wh.texts_by_id(d)
    assert [shown[i] for i in (wh.ACCEPT, wh.REFUSE)] == ["&Yes L1 900.6", "N&o L1 900.7"]
    wdrive.screenshot("wizard-chooser-missing-start")  # the tree shows the first fixed drive
    d.click(id=wh.ACCEPT)
    wh.wait_hidden(d)
    assert wh.text(w, wh.lb(13)) == "X:\\Nothing"
    finish(proc, w)
    assert wh.result(folder)[0]["InstallDir"] == "X:\\Nothing"


def test_chooser_pick_then_cancel_gives_the_start_folder(workdir):
    start = workdir / "start"
    start.mkdir()
    start_win = wdrive.unix_to_windows(start)
    folder = wh.make_set(workdir / "set", SECTIONS, main=f"szDir={start_win}")
    proc, w = wh.start(folder)
    for button, expected in ((wh.REFUSE, start_win), (wh.ACCEPT, "Z:\\")):
        wh.press(w, wh.BROWSE)
        d = chooser()
        # A double click on the tree's first line, the drive's root, opens it.
        wh.click_at(d.title, 233, 265, 8 + 2 + 30, 34 + 2 + 8, double=True)
        wdrive.screenshot("wizard-chooser-picked")
        d.click(id=button)
        wh.wait_hidden(d)
        assert wh.text(w, wh.lb(13)) == expected
    finish(proc, w)
    assert wh.result(folder)[0]["InstallDir"] == "Z:\\"


@pytest.mark.parametrize("change_drive", [False, True])
def test_chooser_typed_folder_then_another_drive(workdir, change_drive):
    folder = wh.make_set(workdir, SECTIONS)
    proc, w = wh.start(folder)
    wh.press(w, wh.BROWSE)
    d = chooser()
    d.set_text(wh.NEW_DIR, "C:\\Typed")
    if change_drive:
        drives = sorted(p.name.upper() for p in (Path(os.environ["WINEPREFIX"]) / "dosdevices").iterdir()
                        if len(p.name) == 2 and p.name.endswith(":"))
        d.select(wh.DRIVES, drives.index("Z:"))
    d.click(id=wh.ACCEPT)
    wh.wait_hidden(d)
    chosen = wh.text(w, wh.lb(13))
    if change_drive:
        assert chosen.upper().startswith("Z:\\")  # the tree's folder replaced the typed one
    else:
        assert chosen == "C:\\Typed"
    finish(proc, w)
    assert wh.result(folder)[0]["InstallDir"] == chosen


@pytest.mark.parametrize("page", WALK)
def test_cancel_on_any_page_changes_nothing(workdir, page):
    folder = full_set(workdir / "set")
    proc, w = wh.start(folder)
    walk_forward(w, WALK[:WALK.index(page) + 1])
    if page == 30:
        finish(proc, w, wh.CANCEL)  # the refusing button
    elif page == 115:
        w.close()  # the close box
        assert wdrive.wait_exit(proc) == 0
    else:
        finish(proc, w, wh.CANCEL)
    stages = wh.result(folder)
    assert len(stages) == 1 and stages[0]["WizardResult"] == "0"
    assert sorted(p.name for p in folder.iterdir()) == [
        "Language.dll", "Setup.iss", "Setup.pak", "licence.txt", "readme.txt", "welcome.bmp",
        "wizard-result.txt"]
    assert not (workdir / "Program Files").exists()


@pytest.mark.parametrize("last,result", [("RB7", "3"), ("RB6", "2"), ("close", "1")])
def test_copy_start_two_conflicts_and_the_completion_page(workdir, last, result):
    folder = wh.make_set(workdir, SECTIONS, pages=(140,))
    proc, w = wh.start(folder, "--conflict", "app.exe|Example application|2.1.0.0",
                       "--conflict", "help.hlp|Help & more|1, 0, 0, 3")
    wh.wait_page(w, 70)
    wh.click_language_icon(w)  # the conflicts come in the language chosen here
    assert wdrive.poll(lambda: w.title == "L2 900.1", timeout=15)
    wh.press(w, wh.NEXT, 115)
    wh.press(w, wh.NEXT, 120)
    w.click(id=wh.NEXT)
    for n, (name, description, version) in enumerate(
            [("app.exe", "Example application", "2.1.0.0"), ("help.hlp", "Help & more", "1, 0, 0, 3")]):
        c = wdrive.wait_window(cls="TViewConflict", timeout=30)
        ids = wh.CONFLICT_IDS
        assert c.title == "L2 130.1"
        shown = wh.texts_by_id(c)
        assert shown[ids["L1"]] == "L2 130.2\rL2 130.3"
        assert [shown[ids[k]] for k in ("L2", "L3", "L4", "L5")] == [
            "L2 130.4", "L2 130.5", "L2 130.6", "L2 130.7"]
        assert [shown[ids[k]] for k in ("LO1", "LO2", "LO3")] == [name, description, version]
        assert [shown[ids[k]] for k in ("B1", "B2")] == ["&Yes L2 900.6", "N&o L2 900.7"]
        wdrive.screenshot(f"wizard-conflict-{n + 1}")
        if n == 0:
            c.click(id=ids["B2"])  # use the new file
        else:
            c.close()  # the close box keeps the file on disk
        wh.wait_hidden(c)
    wh.wait_page(w, 140)
    assert not w.control(wh.BACK).enabled and not w.control(wh.CANCEL).visible
    assert not w.control(wh.image(3)).visible
    assert wh.text(w, wh.NEXT) == "&Finish L2 900.5"
    if last == "close":
        w.close()
    else:
        w.click(id=wh.rb(int(last[2:])))
        w.click(id=wh.NEXT)
    assert wdrive.wait_exit(proc) == 0
    wizard, end = wh.result(folder)
    assert wizard["WizardResult"] == "1"
    assert end["Conflict1"] == "2" and end["Conflict2"] == "1"
    assert end["WizardResult"] == result


@pytest.mark.parametrize("chosen", [False, True])
def test_group_name_follows_the_edit_and_the_list(workdir, chosen):
    """The typed name stands until a group of the list is chosen; then the group's name. The
    list holds the prefix's program groups, among them one the test makes."""
    programs = (Path(os.environ["WINEPREFIX"]) / "drive_c" / "users" / getpass.getuser() / "AppData"
                / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs")
    assert programs.is_dir(), programs
    mine = programs / f"Parvane Group {uuid.uuid4().hex[:8]}"
    mine.mkdir()
    try:
        folder = wh.make_set(workdir, SECTIONS, pages=(110,), groups=["Program"])
        proc, w = wh.start(folder)
        wh.press(w, wh.NEXT, 110)
        w.set_text(wh.EDIT2, "My Tools")
        groups = wh.text(w, wh.LISTBOX1).split("|")  # the list's lines as the wizard holds them
        assert mine.name in groups
        if chosen:
            w.select(wh.LISTBOX1, groups.index(mine.name))
        finish(proc, w)
    finally:
        mine.rmdir()
    stage = wh.result(folder)[0]
    assert stage["GroupName"] == stage["Edit2"] == stage["AppGroupName"] == (mine.name if chosen else "My Tools")


def test_keyboard_only_from_the_first_page_to_the_copy(workdir):
    folder = full_set(workdir, pages=(20, 30, 40, 90, 110))
    proc, w = wh.start(folder)
    wh.wait_page(w, 20)
    # Give the window the keyboard: a click on an empty spot of the page.
    wh.click_at(w.title, 469, 312, 300, 270)
    steps = [(["Return"], 30), (["Return"], 40), (["Return"], 70),
             (["Tab"] * 4 + ["space"], 80),   # Cancel, Browse, Back, Next: Space presses it
             (["Return"], 90), (["Return"], 110), (["Return"], 115),
             (["Tab"] * 4 + ["space"], 120)]  # Cancel, the radio group, Back, Next
    for keys, page in steps:
        wh.keys(*keys)
        wh.wait_page(w, page)
    wh.keys("Return")
    assert wdrive.wait_exit(proc) == 0
    stage = wh.result(folder)[0]
    assert stage["WizardResult"] == "1" and stage["SetupType"] == "0"


@pytest.mark.parametrize("language", [1, 2])
def test_screenshots_of_every_page(workdir, language):
    folder = full_set(workdir, language="product", main=f"LangInit={language}")
    proc, w = wh.start(folder)
    shots = {}
    for page in WALK:
        wh.wait_page(w, page)
        shots[page] = wdrive.screenshot(f"wizard-L{language}-page-{page}")
        if page != WALK[-1]:
            w.click(id=wh.NEXT)
    w.click(id=wh.NEXT)
    wh.wait_page(w, 140)
    shots[140] = wdrive.screenshot(f"wizard-L{language}-page-140")
    w.click(id=wh.NEXT)
    assert wdrive.wait_exit(proc) == 0
    assert wh.result(folder)[-1]["LanguageNo"] == str(language)
    # Each screenshot shows its own page: it differs from the one before it.
    pages = list(shots)
    for before, after in zip(pages, pages[1:]):
        assert differing_pixels(shots[before], shots[after]) > 0, (before, after)


def differing_pixels(a, b) -> int:
    """How many pixels two pictures of the same size differ in (ImageMagick's compare)."""
    r = subprocess.run(["compare", "-metric", "AE", str(a), str(b), "null:"],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode in (0, 1), r.stderr  # 2: the pictures could not be compared
    return int(float(r.stderr.split()[0]))
