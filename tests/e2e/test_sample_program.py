"""The sample product (Svatky.exe, build/win64) under wine64: it starts, shows today's date and
today's name day as the list shipped with it (samples/files/program/svatky.txt) gives it, shows
the people of a ".svatky" document by how soon their name day comes, and closes."""
import datetime

import pytest

import wdrive

DATE, TODAY, TOMORROW, HEADING, LIST, CLOSE = 101, 102, 103, 104, 105, 2
MONTHS = ["ledna", "února", "března", "dubna", "května", "června", "července", "srpna", "září",
          "října", "listopadu", "prosince"]


def shipped_list():
    """{(day, month): text} from the name-day list that the set installs beside the program."""
    path = wdrive.ROOT / "samples" / "files" / "program" / "svatky.txt"
    days = {}
    for line in path.read_bytes().decode("cp1250").splitlines():
        date, _, text = line.partition("\t")
        day, month = (int(n) for n in date.strip(".").split("."))
        days[(day, month)] = text
    return days


def program(build):
    exe = build / "win64" / "Svatky.exe"
    if not exe.exists():
        pytest.fail(f"{exe} is not built (scripts/build win64)")
    return exe


def start(build, workdir, *args):
    """Starts the program and returns (its window, the dates it may have taken as today)."""
    before = datetime.date.today()
    proc = wdrive.start(program(build), args, cwd=workdir)
    window = wdrive.wait_window(cls="TSvatky", pid=proc, timeout=60)
    return proc, window, {before, datetime.date.today()}


def close(proc, window, how):
    if how == "button":
        window.click(id=CLOSE)
    else:
        window.close()
    window.wait_gone(timeout=30)
    assert wdrive.wait_exit(proc, timeout=30) == 0


@pytest.mark.parametrize("how", ["button", "close box"])
def test_shows_today_and_closes(build, workdir, how):
    proc, window, days = start(build, workdir)
    assert window.title == "Kalendář svátků"
    shipped = shipped_list()
    assert len(shipped) == 366
    date_line = window.control(DATE).text
    today = [d for d in days if date_line.endswith(f" {d.day}. {MONTHS[d.month - 1]} {d.year}")]
    assert today, f"the date line {date_line!r} is not today"
    today = today[0]
    tomorrow = today + datetime.timedelta(days=1)
    today_line = window.control(TODAY).text
    assert today_line.startswith(("Dnes má svátek ", "Dnes je ")), today_line
    assert shipped[(today.day, today.month)] in today_line
    assert shipped[(tomorrow.day, tomorrow.month)] in window.control(TOMORROW).text
    assert window.control(HEADING).text == "Svátky příštího týdne:"
    week = window.control(LIST).text.split("|")
    assert week[0] == f"{tomorrow.day}. {tomorrow.month}.  " + shipped[(tomorrow.day, tomorrow.month)].split(" (")[0]
    assert len(week) == 7
    wdrive.screenshot(f"sample-program-{how.replace(' ', '-')}")
    close(proc, window, how)


def test_opens_a_list_of_people(build, workdir):
    today = datetime.date.today()
    tomorrow = today + datetime.timedelta(days=1)
    doc = workdir / "rodina.svatky"
    doc.write_bytes((f"# rodina\r\nXaver\r\nZítřek\t{tomorrow.day}.{tomorrow.month}.\r\n"
                     f"Dnešek\t{today.day}.{today.month}.\r\n").encode("cp1250"))
    proc, window, days = start(build, workdir, wdrive.unix_to_windows(doc))
    if days != {today}:
        pytest.skip("the day changed while the program started")
    assert window.title == "rodina.svatky - Kalendář svátků"
    assert window.control(HEADING).text == "Svátky ze seznamu rodina.svatky:"
    assert window.control(LIST).text.split("|") == [
        f"Dnešek - {today.day}. {today.month}., dnes",
        f"Zítřek - {tomorrow.day}. {tomorrow.month}., zítra",
        "Xaver - v kalendáři není",
    ]
    close(proc, window, "button")


@pytest.mark.parametrize("content, message, heading, first", [
    (None, "nelze otevřít", "Svátky příštího týdne:", None),
    ("Jana\t24.5.\r\nPetr\t31.2.\r\n", "na řádku 2", "Svátky ze seznamu chyba.svatky:",
     "Jana - 24. 5., "),
])
def test_reports_a_list_it_cannot_use(build, workdir, content, message, heading, first):
    """A missing list: the coming week instead; a line with a day no year has: the line left
    out, the rest shown."""
    doc = workdir / "chyba.svatky"
    if content is not None:
        doc.write_bytes(content.encode("cp1250"))
    proc = wdrive.start(program(build), [wdrive.unix_to_windows(doc)], cwd=workdir)
    box = wdrive.wait_message_box(title="Kalendář svátků", timeout=60)
    assert any(message in t for t in box.static_texts()), box.static_texts()
    box.click(text="OK")
    window = wdrive.wait_window(cls="TSvatky", pid=proc, timeout=60)
    assert window.control(HEADING).text == heading
    lines = window.control(LIST).text.split("|")
    assert len(lines) == (7 if first is None else 1), lines
    if first is not None:
        assert lines[0].startswith(first), lines
    close(proc, window, "button")
