"""Runs Windows programs under wine64 and drives their windows the way a person would.

Wraps tests/wdrive/wdrive.exe (find a window, read its controls, click, type) and ImageMagick's
`import` (screenshots of the X display). Texts travel as the windows hold them, in the ANSI
code page (Windows-1250 under the Czech locale the tests use), and come back as str.
"""
import os
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CODEPAGE = "cp1250"
WINE = "/usr/lib/wine/wine64"


def build_dir() -> Path:
    return ROOT / os.environ.get("PARVANE_BUILD", "build")


def artifacts_dir() -> Path:
    d = build_dir() / "artifacts"
    d.mkdir(parents=True, exist_ok=True)
    return d


def wine_env(extra=None):
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", str(build_dir() / "wine"))
    env["WINEDEBUG"] = env.get("WINEDEBUG", "-all")
    env["LC_ALL"] = "cs_CZ.UTF-8"
    env["LANG"] = "cs_CZ.UTF-8"
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    if extra:
        env.update(extra)
    return env


def unix_to_windows(path) -> str:
    """Z:\\... form of a Unix path (wine maps Z: to /)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def start(exe, args=(), cwd=None, env=None) -> subprocess.Popen:
    """Starts a Windows program in the background. Its output is not captured: wine's own
    helper processes may inherit a pipe and keep it open long after the program has ended."""
    return subprocess.Popen([WINE, str(exe), *map(str, args)], cwd=cwd, env=wine_env(env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def run(exe, args=(), cwd=None, env=None, timeout=120) -> subprocess.CompletedProcess:
    """Runs a Windows program to its end; its output is collected through files (see start)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        r = subprocess.run([WINE, str(exe), *map(str, args)], cwd=cwd, env=wine_env(env),
                           stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(r.args, r.returncode, out.read(), err.read())


def _wdrive(*args, check=True) -> str:
    exe = build_dir() / "win64" / "wdrive.exe"
    r = run(exe, args)
    if check and r.returncode != 0:
        raise LookupError(f"wdrive {' '.join(map(str, args))}: "
                          f"{r.stderr.decode(CODEPAGE, 'replace').strip()}")
    return r.stdout.decode(CODEPAGE, "replace")


@dataclass
class Control:
    id: int
    cls: str
    visible: bool
    enabled: bool
    checked: bool
    text: str  # carriage returns and line feeds restored


class Window:
    def __init__(self, handle: str):
        self.handle = handle

    def texts(self):
        """The window itself (id 0, first) and every control below it."""
        out = []
        for line in _wdrive("texts", self.handle).splitlines():
            parts = line.split("\t", 3)
            if len(parts) < 4:
                continue
            state = parts[2]
            text = parts[3].replace("\x01", "\r").replace("\x02", "\n")
            out.append(Control(int(parts[0]), parts[1], state[:1] == "v",
                               state[1:2] == "e", state[2:3] == "x", text))
        return out

    @property
    def title(self) -> str:
        return self.texts()[0].text

    def control(self, id: int) -> Control:
        for c in self.texts():
            if c.id == id and c.cls != self.texts()[0].cls:
                return c
        raise LookupError(f"no control {id}")

    def static_texts(self):
        return [c.text for c in self.texts()[1:] if c.cls.lower() == "static" and c.text]

    def click(self, text=None, id=None):
        _wdrive("click", self.handle, *(["--id", id] if id is not None else ["--text", text]))

    def set_text(self, id: int, text: str):
        _wdrive("settext", self.handle, "--id", id, text)

    def check(self, id: int, on: bool = True):
        _wdrive("check", self.handle, "--id", id, "1" if on else "0")

    def select(self, id: int, index: int):
        _wdrive("select", self.handle, "--id", id, index)

    def close(self):
        _wdrive("close", self.handle)

    def wait_gone(self, timeout=20):
        _wdrive("gone", self.handle, "--timeout", int(timeout * 1000))

    def exists(self) -> bool:
        try:
            _wdrive("gone", self.handle, "--timeout", 0)
            return False
        except LookupError:
            return True


def wait_window(cls=None, title=None, pid=None, timeout=30) -> Window:
    args = ["wait", "--timeout", int(timeout * 1000)]
    if cls:
        args += ["--class", cls]
    if title is not None:
        args += ["--title", title]
    if pid:
        args += ["--pid", pid]
    return Window(_wdrive(*args).strip())


def wait_message_box(title=None, timeout=30) -> Window:
    """A message box or any dialog of the standard dialog class."""
    return wait_window(cls="#32770", title=title, timeout=timeout)


def top_windows():
    """(handle, pid, visible, class, caption) of every top-level window."""
    rows = []
    for line in _wdrive("list").splitlines():
        p = line.split("\t", 4)
        if len(p) == 5:
            rows.append((p[0], int(p[1]), p[2] == "visible", p[3], p[4]))
    return rows


def screenshot(name: str) -> Path:
    """Saves the whole X display as build/artifacts/NAME.png."""
    target = artifacts_dir() / f"{name}.png"
    subprocess.run(["import", "-window", "root", "-display", os.environ["DISPLAY"], str(target)],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return target


def wait_exit(proc: subprocess.Popen, timeout=60) -> int:
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise


def poll(predicate, timeout=20, interval=0.2):
    """Waits until predicate() is true; returns its last value."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)
