"""The uninstaller end to end: started with a log, it shows the log's texts, asks once, removes
what the log names (its own program file too, through its copy in the temporary folder) and
ends with a summary; /s works without a window; a damaged log is refused before anything
changes; Cancel changes nothing; a file held open by another program stays with the log until
it is let go, a read-only one goes."""
import os
import shutil
import time
from pathlib import Path

import pytest

import wdrive

ROOT = wdrive.ROOT
REMOVE, CANCEL = 1, 2
TITLE, DATE, LOG, SUMMARY = 103, 104, 105, 302


def czech_texts():
    """Section 200 of language 2 (Czech) from the texts of Language.dll."""
    texts = {}
    for line in (ROOT / "tools" / "language" / "texts.txt").read_text(encoding="utf-8").splitlines():
        parts = line.split("\t")
        if len(parts) == 4 and parts[0] == "2" and parts[1] == "200":
            texts[int(parts[2])] = parts[3]
    assert len(texts) == 42
    return texts


TEXTS = czech_texts()


def win(path):
    return wdrive.unix_to_windows(path)


def make_installation(folder, unsetup_exe, with_program=True, extra=""):
    """An installation as setup leaves it: files in created folders, the uninstaller among
    them, and its log DelList.lst with the uninstaller's texts. Returns the log's path."""
    prog = folder / "Prog"
    (prog / "App").mkdir(parents=True)
    (prog / "a.txt").write_bytes(b"A")
    (prog / "App" / "b.txt").write_bytes(b"B")
    files = [prog / "a.txt", prog / "App" / "b.txt"]
    if with_program:
        shutil.copy(unsetup_exe, prog / "unsetup.exe")
        files.append(prog / "unsetup.exe")
    lines = ["[UnParvane]", "Title=Kalendář svátků 1.0", "InstallDate=7.3.2001",
             "InstallTime=9:5:0",
             "[UnDir]", "UnDirs=2", f"UnDir1={win(prog)}", f"UnDir2={win(prog / 'App')}",
             "[UnSections]", f"UnFiles={len(files)}"]
    for n, f in enumerate(files, 1):
        lines += [f"UnFile{n}Path={win(f)}", f"UnFile{n}BackUp="]
    lines += ["[UnSectionsBDE]", "UnFiles=0"]
    lines += [l for l in extra.splitlines() if l]
    log = prog / "DelList.lst"
    body = "\r\n".join(lines) + "\r\n"
    # The texts belong to the head section (setup adds them last).
    head_end = body.index("[UnDir]")
    body = body[:head_end] + "".join(f"Dialog{n}={TEXTS[n]}\r\n" for n in range(1, 43)) + body[head_end:]
    log.write_bytes(body.encode("cp1250"))
    # The installation's files were written before its log.
    past = time.time() - 60
    for f in files:
        os.utime(f, (past, past))
    return log


def tree(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))


def copies_in_temp():
    """The uninstaller's copies (unsetup-NNN.exe) in the temporary folders of the prefix."""
    users = Path(wdrive.wine_env()["WINEPREFIX"]) / "drive_c" / "users"
    return {str(p) for p in users.rglob("unsetup-*.exe")}


def test_the_window_asks_once_removes_everything_and_sums_up(workdir, build):
    log = make_installation(workdir, build / "win64" / "unsetup.exe")
    prog = log.parent
    copies_before = copies_in_temp()
    proc = wdrive.start(prog / "unsetup.exe", [win(log)], cwd=workdir)
    first = wdrive.wait_window(title=TEXTS[1], timeout=60)
    assert first.control(TITLE).text == "Kalendář svátků 1.0"
    assert first.control(DATE).text == "7.3.2001 9:5:0"
    assert first.control(LOG).text == win(log)
    statics = first.static_texts()
    assert TEXTS[2] in statics and TEXTS[5] in statics
    assert first.control(REMOVE).text == TEXTS[9]
    assert first.control(CANCEL).text == TEXTS[10]
    wdrive.screenshot("unsetup-first-page")
    first.click(id=REMOVE)

    last = wdrive.wait_window(title=TEXTS[29], timeout=60)
    assert last.control(SUMMARY).text == TEXTS[30]
    assert last.control(REMOVE).text == TEXTS[14]
    wdrive.screenshot("unsetup-summary")
    last.click(id=REMOVE)
    assert wdrive.wait_exit(proc) == 0
    # The copy, which showed the window, hands its exit code to the original before its window
    # is gone, and removes the original program file and its folders once the original ended.
    last.wait_gone(timeout=60)
    assert wdrive.poll(lambda: not prog.exists(), timeout=30), tree(workdir)
    assert tree(workdir) == []
    # Nothing of the uninstaller stays in the temporary folder once its copy has ended.
    assert wdrive.poll(lambda: copies_in_temp() <= copies_before, timeout=30), copies_in_temp()


def test_silent_mode_keeps_a_changed_file_and_says_so_in_its_exit_code(workdir, build):
    log = make_installation(workdir, build / "win64" / "unsetup.exe", with_program=False)
    prog = log.parent
    changed = prog / "App" / "b.txt"
    changed.write_bytes(b"my notes")
    later = time.time() + 60
    os.utime(changed, (later, later))
    r = wdrive.run(build / "win64" / "unsetup.exe", ["/s", win(log)], cwd=workdir)
    assert r.returncode == 1
    assert tree(workdir) == ["Prog", "Prog/App", "Prog/App/b.txt"]
    assert changed.read_bytes() == b"my notes"


def test_a_file_whose_backup_is_gone_is_kept(workdir, build):
    """The log says the installation replaced a.txt and kept the old one in BackUp, which is
    gone: the file stays in place (the old one cannot come back), the rest goes, exit 1."""
    log = make_installation(workdir, build / "win64" / "unsetup.exe", with_program=False)
    prog = log.parent
    text = log.read_bytes().decode("cp1250")
    backup = win(prog / "BackUp" / "a.txt")
    log.write_bytes(text.replace("UnFile1BackUp=\r\n", f"UnFile1BackUp={backup}\r\n", 1).encode("cp1250"))
    r = wdrive.run(build / "win64" / "unsetup.exe", ["/s", win(log)], cwd=workdir)
    assert r.returncode == 1
    assert tree(workdir) == ["Prog", "Prog/a.txt"]
    assert (prog / "a.txt").read_bytes() == b"A"


@pytest.mark.parametrize("damage, reason", [
    ("[UnRegs]\r\nUnRegKeys=2\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\\X\r\n", "UnReg2Key"),
    ("[UnAssociates]\r\nUnItems=1\r\nUnItem1=txt\r\n", "UnItem1"),
])
def test_a_damaged_log_is_refused_before_anything_changes(workdir, build, damage, reason):
    log = make_installation(workdir, build / "win64" / "unsetup.exe", with_program=False,
                            extra=damage)
    before = tree(workdir)
    proc = wdrive.start(build / "win64" / "unsetup.exe", [win(log)], cwd=workdir)
    box = wdrive.wait_message_box(title=TEXTS[37], timeout=60)
    text = "".join(box.static_texts())
    assert text.startswith(TEXTS[39] + "\r" + win(log) + "\r\r")
    assert reason in text
    wdrive.screenshot("unsetup-damaged-log")
    box.click(text="OK")
    assert wdrive.wait_exit(proc) == 3
    assert tree(workdir) == before


def test_cancel_changes_nothing(workdir, build):
    log = make_installation(workdir, build / "win64" / "unsetup.exe", with_program=False)
    before = tree(workdir)
    proc = wdrive.start(build / "win64" / "unsetup.exe", [win(log)], cwd=workdir)
    wdrive.wait_window(title=TEXTS[1], timeout=60).click(id=CANCEL)
    assert wdrive.wait_exit(proc) == 2
    assert tree(workdir) == before


def test_the_summary_names_what_stayed_and_why(workdir, build):
    """A log edited to name a system file: the file is left alone and the summary says so."""
    log = make_installation(workdir, build / "win64" / "unsetup.exe", with_program=False)
    text = log.read_bytes().decode("cp1250").replace(
        "UnFiles=2\r\n", "UnFiles=3\r\nUnFile3Path=C:\\windows\\win.ini\r\nUnFile3BackUp=\r\n", 1)
    log.write_bytes(text.encode("cp1250"))
    proc = wdrive.start(build / "win64" / "unsetup.exe", [win(log)], cwd=workdir)
    wdrive.wait_window(title=TEXTS[1], timeout=60).click(id=REMOVE)
    last = wdrive.wait_window(title=TEXTS[29], timeout=60)
    assert last.control(SUMMARY).text.split("|") == [TEXTS[31], TEXTS[25] + " C:\\windows\\win.ini"]
    wdrive.screenshot("unsetup-summary-kept")
    last.click(id=REMOVE)
    assert wdrive.wait_exit(proc) == 1
    assert tree(workdir) == []


@pytest.mark.parametrize("fault", ["held open", "read-only"])
def test_a_file_the_system_will_not_let_go(workdir, build, fault):
    """A file another program holds open without sharing stays, with the log, and exit code 4
    says so; once it is let go, the same log finishes the job. A read-only file is removed like
    any other."""
    log = make_installation(workdir, build / "win64" / "unsetup.exe", with_program=False)
    prog = log.parent
    unsetup = build / "win64" / "unsetup.exe"
    if fault == "read-only":
        (prog / "a.txt").chmod(0o444)  # wine shows it read-only
        assert wdrive.run(unsetup, ["/s", win(log)], cwd=workdir).returncode == 0
        assert tree(workdir) == []
        return
    ready, release = workdir / "held", workdir / "release"
    holder = wdrive.start(build / "win64" / "hold" / "hold_file.exe",
                          [win(prog / "App" / "b.txt"), win(ready), win(release)], cwd=workdir)
    try:
        assert wdrive.poll(ready.exists, timeout=60)
        r = wdrive.run(unsetup, ["/s", win(log)], cwd=workdir)
    finally:
        release.write_bytes(b"")
        wdrive.wait_exit(holder, timeout=60)
    assert r.returncode == 4
    assert tree(workdir) == ["Prog", "Prog/App", "Prog/App/b.txt", "Prog/DelList.lst", "held", "release"]
    ready.unlink()
    release.unlink()
    assert wdrive.run(unsetup, ["/s", win(log)], cwd=workdir).returncode == 0
    assert tree(workdir) == []


ENGLISH_ERROR = "Uninstall Error"  # the caption without a log's texts


@pytest.mark.parametrize("case, code", [("no log named", 6), ("missing log", 3)])
def test_no_usable_log_is_refused_with_its_text_and_exit_code(workdir, build, case, code):
    """Without a log named, the usage and exit code 6; with a log that is not there, its path
    under "not found" and 3; the same codes without a window (/s)."""
    unsetup = build / "win64" / "unsetup.exe"
    missing = workdir / "gone" / "DelList.lst"
    args = [] if case == "no log named" else [win(missing)]
    proc = wdrive.start(unsetup, args, cwd=workdir)
    box = wdrive.wait_message_box(title=ENGLISH_ERROR, timeout=60)
    text = "".join(box.static_texts())
    if case == "no log named":
        assert text == "Usage: unsetup [/s] <path of the uninstall log>"
    else:
        assert text == "The uninstall log was not found:\r" + win(missing)
    box.click(text="OK")
    assert wdrive.wait_exit(proc) == code
    assert wdrive.run(unsetup, ["/s", *args], cwd=workdir).returncode == code
    assert not missing.parent.exists()


def test_a_second_uninstaller_is_refused_while_one_runs(workdir, build):
    """While one uninstaller shows its window, another (of the same or any log) says that one
    runs already and ends with 5, changing nothing; /s the same without a window."""
    log = make_installation(workdir, build / "win64" / "unsetup.exe", with_program=False)
    before = tree(workdir)
    unsetup = build / "win64" / "unsetup.exe"
    first = wdrive.start(unsetup, [win(log)], cwd=workdir)
    window = wdrive.wait_window(title=TEXTS[1], timeout=60)
    second = wdrive.start(unsetup, [win(log)], cwd=workdir)
    box = wdrive.wait_message_box(title=TEXTS[37], timeout=60)
    assert "".join(box.static_texts()) == TEXTS[42]
    box.click(text="OK")
    assert wdrive.wait_exit(second) == 5
    assert wdrive.run(unsetup, ["/s", win(log)], cwd=workdir).returncode == 5
    assert tree(workdir) == before
    window.click(id=CANCEL)
    assert wdrive.wait_exit(first) == 2
    assert tree(workdir) == before
