"""Installation sets for the wizard's test host (setup_ui_host.exe) and the ways a person works
the wizard: buttons by their ids, the language icon and the check list's boxes with the mouse
(xdotool on the X display), keys on the keyboard, and the host's record of the choices."""
import os
import subprocess
from pathlib import Path

import installset
import wdrive

# Window ids of the wizard's controls (setup/ui/Wizard.h, namespace wizard_id).
def button(n): return 100 + n
def image(n): return 110 + n
def lb(n): return 200 + n
def rb(n): return 300 + n
CHB1, CHLB, LISTBOX1, EDIT2 = 401, 402, 403, 404
def memo(n): return 410 + n
def gb(n): return 420 + n

BACK, NEXT, CANCEL, BROWSE, BROWSE_BDE = button(1), button(2), button(3), button(4), button(5)

# The control that only page c shows.
PAGE_MARKERS = {10: image(1), 20: lb(1), 30: memo(1), 40: memo(2), 70: lb(12), 80: lb(14),
                90: lb(18), 100: CHLB, 110: EDIT2, 115: lb(38), 120: memo(3), 140: lb(35)}

# The directory chooser's controls.
NEW_DIR, TREE, DRIVES, ACCEPT, REFUSE = 101, 102, 103, 104, 105
# The conflict dialog's.
CONFLICT_IDS = {"L1": 101, "L2": 102, "LO1": 103, "L3": 104, "LO2": 105, "L4": 106, "LO3": 107,
                "L5": 108, "B1": 111, "B2": 112}

DIALOG_KEYS = {10: "Welcome_Image", 20: "Welcome_Messages", 30: "Software_License_Agreement",
               40: "Readme_Information", 70: "Choose_Destination_Location",
               80: "Choose_BDE_Destination_Location", 90: "Setup_Type", 100: "Custom_Setup",
               110: "Select_Program_Folder", 120: "Start_Copying_Files", 130: "Progress_Indicator",
               140: "Setup_Complete"}


def host_exe():
    return wdrive.build_dir() / "win64" / "setup_ui_host.exe"


def write_bmp(path: Path, width=453, height=261):
    """A 24-bit picture: horizontal bands of colour."""
    import struct
    row = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height):
        band = (y * 6) // height
        colour = [(200, 80, 30), (30, 150, 200), (60, 180, 60), (220, 200, 40), (150, 60, 160),
                  (90, 90, 90)][band]
        line = bytes(colour) * width
        pixels += line + bytes(row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + bytes(pixels))


def make_set(folder: Path, sections, pages=(), main="", groups=None, licence=None, information=None,
             welcome=False, language="lang3"):
    """An installation set for the host. sections: (name, type, must, init, info_line, data);
    pages: the page codes switched on in "Dialogs"; groups: program-group item names (None:
    no "Program Manager" section); language: "lang3" (the three-language test library) or
    "product" (build/win64/Language.dll)."""
    folder.mkdir(parents=True, exist_ok=True)
    lines = ["[Parvane]", "Title=Parvane Test", "AppName=Test", "Company=Parvane", "Version=1.0"]
    if licence is not None:
        lines.append("SoftwareLicenseTxt=licence.txt")
        (folder / "licence.txt").write_bytes(licence.encode("cp1250"))
    if information is not None:
        lines.append("InformationTxt=readme.txt")
        (folder / "readme.txt").write_bytes(information.encode("cp1250"))
    if welcome:
        lines.append("WelcomeImage=welcome.bmp")
        write_bmp(folder / "welcome.bmp")
    lines += [l for l in main.splitlines() if l]
    lines.append("[Dialogs]")
    lines += [f"{key}={1 if code in pages else 0}" for code, key in DIALOG_KEYS.items()]
    lines += ["[Sections]", f"Items={len(sections)}"]
    for i, s in enumerate(sections, 1):
        folder_macro = "<BDEInstallDir>" if s[1] == 8 else "<InstallDir>"
        lines += [f"Item{i}Name={s[0]}", f"Item{i}szDir={folder_macro}", f"Item{i}InfoLine={s[4]}"]
    if groups is not None:
        lines += ["[Program Manager]", "GroupName=<AppTitle> Group", f"Items={len(groups)}"]
        for i, g in enumerate(groups, 1):
            lines += [f"Item{i}Name={g}", f"Item{i}Path=<InstallDir>\\{g}.exe"]
    (folder / "Setup.iss").write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1250"))
    pak = [(s[1], int(s[2]), int(s[3]), [(f"f{i}.txt", s[5])]) for i, s in enumerate(sections)]
    (folder / "Setup.pak").write_bytes(installset.package(pak))
    source = "setup_ui_lang3.dll" if language == "lang3" else "Language.dll"
    (folder / "Language.dll").write_bytes((wdrive.build_dir() / "win64" / source).read_bytes())
    return folder


_running = []


def start(folder: Path, *args):
    proc = wdrive.start(host_exe(), [wdrive.unix_to_windows(folder), *args], cwd=folder)
    _running.append(proc)
    window = wdrive.wait_window(cls="TSetInstall", pid=None, timeout=90)
    return proc, window


def stop_all():
    """Ends every host this module started that is still running."""
    while _running:
        proc = _running.pop()
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def visible_ids(window):
    return {c.id for c in window.texts()[1:] if c.visible}


def current_page(window):
    shown = visible_ids(window)
    pages = [p for p, marker in PAGE_MARKERS.items() if marker in shown]
    return pages[0] if len(pages) == 1 else None


def wait_page(window, page, timeout=20):
    found = wdrive.poll(lambda: current_page(window) == page, timeout=timeout)
    assert found, f"page {page} expected, page {current_page(window)} shown"


def press(window, control_id, then_page=None):
    window.click(id=control_id)
    if then_page is not None:
        wait_page(window, then_page)


def next_to_the_copy(window, most=20):
    """Presses Next on every page, taking its defaults, up to and including the page that
    starts the copy (120)."""
    page = None
    for _ in range(most):
        assert wdrive.poll(lambda: current_page(window) not in (None, page), timeout=60)
        page = current_page(window)
        window.click(id=NEXT)
        if page == 120:
            return
    raise AssertionError(f"the wizard did not reach the page that starts the copy (last: {page})")


def wait_hidden(window, timeout=20):
    """Waits until a dialog that is kept for reuse is hidden again."""
    gone = wdrive.poll(lambda: not any(h == window.handle and visible
                                       for h, _, visible, _, _ in wdrive.top_windows()),
                       timeout=timeout)
    assert gone, "the dialog is still shown"


def texts_by_id(window):
    """Every control's text, read at once."""
    return {c.id: c.text for c in window.texts()[1:]}


def text(window, control_id):
    return texts_by_id(window)[control_id]


def result(folder: Path):
    """The host's record: one dict a showing ("wizard", then "end" after the copy)."""
    stages = []
    path = folder / "wizard-result.txt"
    if not path.exists():
        return stages
    for line in path.read_bytes().decode("cp1250").splitlines():
        key, _, value = line.partition("=")
        if key == "stage":
            stages.append({})
        stages[-1][key] = value
    return stages


# ---- the mouse and the keyboard, through the X display ----

def _xdotool(*args):
    r = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=30,
                       env=dict(os.environ))
    return r.stdout.strip()


def client_origin(title, client_width, client_height):
    """Screen position of the client area of the top-level window titled title: its X window
    has equal borders left, right and below, the caption on top."""
    ids = _xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
    assert ids, f"no X window titled {title!r}"
    geometry = dict(line.split("=") for line in _xdotool("getwindowgeometry", "--shell", ids[-1]).splitlines())
    x, y, w, h = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    border = (w - client_width) // 2
    return x + border, y + h - border - client_height


def click_at(title, client_width, client_height, x, y, double=False):
    ox, oy = client_origin(title, client_width, client_height)
    _xdotool("mousemove", ox + x, oy + y)
    _xdotool("click", "--repeat", 2 if double else 1, "--delay", 80, 1)


def click_language_icon(window):
    click_at(window.title, 469, 312, 3 + 16, 280 + 16)


def click_check_box(window, item):
    """The box of check-list item (page 100): panel (3, 3) + page (128, 6) + list (8, 47),
    inside the list's 2-pixel edge, 13 pixels an item."""
    click_at(window.title, 469, 312, 139 + 2 + 6, 56 + 2 + 13 * item + 6)


def keys(*names):
    """Keys typed on the keyboard into the window that has the focus."""
    for name in names:
        _xdotool("key", "--delay", 60, name)
