"""Runs Windows programs under wine64 and drives their windows the way a person would.

Talks to one tests/wdrive/wdrive.exe per test (it starts the test's programs, finds their
windows, reads their controls, clicks, types) and uses ImageMagick's `import` (screenshots of
the X display). Texts travel as the windows hold them, in the ANSI code page (Windows-1250
under the Czech locale the tests use), and come back as str.
"""
import os
import select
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
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d")
    if extra:
        env.update(extra)
    return env


def unix_to_windows(path) -> str:
    """Z:\\... form of a Unix path (wine maps Z: to /)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def run(exe, args=(), cwd=None, env=None, timeout=120) -> subprocess.CompletedProcess:
    """Runs a Windows program to its end on its own (no driver); its output is collected
    through files: wine's own helper processes may inherit a pipe and keep it open long after
    the program has ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        r = subprocess.run([WINE, str(exe), *map(str, args)], cwd=cwd, env=wine_env(env),
                           stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(r.args, r.returncode, out.read(), err.read())


# The driver's line protocol (tests/wdrive/wdrive_protocol.h): fields escaped and joined by
# TAB; an answer is "ok" followed by rows joined by RS, or "error" and a message.
FIELD = b"\t"
ROW = b"\x1e"
_HEX = b"0123456789ABCDEF"


def escape(raw: bytes) -> bytes:
    out = bytearray()
    for b in raw:
        if b == 0x5C:
            out += b"\\\\"
        elif b < 0x20 or b == 0x7F:
            out += b"\\x" + _HEX[b >> 4:(b >> 4) + 1] + _HEX[b & 15:(b & 15) + 1]
        else:
            out.append(b)
    return bytes(out)


def unescape(text: bytes) -> bytes:
    out = bytearray()
    i = 0
    while i < len(text):
        b = text[i]
        if b != 0x5C:
            out.append(b)
            i += 1
        elif text[i + 1:i + 2] == b"\\":
            out.append(0x5C)
            i += 2
        elif text[i + 1:i + 2] == b"x" and len(text) - i >= 4:
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            raise DriverError(f"malformed answer field {text!r}")
    return bytes(out)


class DriverError(RuntimeError):
    """The driver broke the protocol, ended or stopped answering."""


class StillRunning(LookupError):
    pass


class Driver:
    """One wdrive.exe process that serves a whole test: it starts the test's programs and
    answers every window lookup, matching windows to those programs only. The programs it
    starts get its environment (wine_env(env)). It runs in its own folder, where no test
    plants a DLL."""

    def __init__(self, env=None):
        exe = build_dir() / "win64" / "wdrive.exe"
        if not exe.exists():
            raise FileNotFoundError(f"{exe} is not built (scripts/build win64)")
        # What wine says about a driver that dies is kept for the error that reports it.
        self._stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([WINE, str(exe), "serve"], env=wine_env(env), cwd=exe.parent,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self._stderr)
        self._pending = b""
        self._broken = None

    def _stderr_tail(self) -> str:
        self._stderr.seek(0)
        lines = self._stderr.read().decode("utf-8", "replace").strip().splitlines()
        return " | ".join(lines[-5:])

    def call(self, *fields, timeout=60):
        """Sends one command; returns the answer's rows (lists of str). A refused command
        raises LookupError with the driver's message."""
        if self._broken:
            raise DriverError(self._broken)
        line = FIELD.join(escape(str(f).encode(CODEPAGE)) for f in fields) + b"\n"
        try:
            self.proc.stdin.write(line)
            self.proc.stdin.flush()
            answer = self._read_line(timeout)
        except (OSError, DriverError) as e:
            self._broken = f"wdrive {fields[0]}: {e}"
            self.proc.kill()
            raise DriverError(self._broken) from None
        status, sep, rest = answer.partition(FIELD)
        if status == b"ok":
            if not sep:
                return []
            return [[unescape(f).decode(CODEPAGE, "replace") for f in row.split(FIELD)]
                    for row in rest.split(ROW)]
        message = unescape(rest).decode(CODEPAGE, "replace")
        if status == b"error" and message == "still running":
            raise StillRunning(message)
        if status == b"error":
            raise LookupError(f"wdrive {' '.join(map(str, fields))}: {message}")
        raise DriverError(f"wdrive {fields[0]}: unexpected answer {answer!r}")

    def _read_line(self, timeout) -> bytes:
        fd = self.proc.stdout.fileno()
        end = None if timeout is None else time.monotonic() + timeout
        while b"\n" not in self._pending:
            left = None if end is None else max(0.0, end - time.monotonic())
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                raise DriverError(f"no answer within {timeout} s")
            chunk = os.read(fd, 65536)
            if not chunk:
                try:
                    self.proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
                said = self._stderr_tail()
                raise DriverError(f"the driver ended (exit code {self.proc.returncode})"
                                  + (f"; wine said: {said}" if said else ""))
            self._pending += chunk
        line, _, self._pending = self._pending.partition(b"\n")
        return line.rstrip(b"\r")

    def close(self):
        """Ends the driver (the programs it started are left as they are)."""
        if self.proc.poll() is None:
            try:
                if not self._broken:
                    self.call("quit", timeout=20)
                self.proc.wait(timeout=20)
            except (DriverError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()
        self._stderr.close()


# The current test's drivers: the main one (key ()) answers every window lookup; a program
# that needs other environment settings is started by a driver of its own, started with those
# settings (wine hands its own variables, such as WINEDLLOVERRIDES, from a Windows parent to
# its child only through the parent's Unix environment), and adopted by the main one.
_drivers = {}


def _key(env):
    return tuple(sorted((env or {}).items()))


def driver(env=None) -> Driver:
    """The current test's driver (for env: the one whose programs get env), started on first
    use; the test fixture ends them all with close_driver."""
    key = _key(env)
    if key not in _drivers:
        _drivers[key] = _started_driver(env)
    return _drivers[key]


def _started_driver(env, attempts=3) -> Driver:
    """A driver that has answered once. Wine now and then fails to bring up a process at all
    (the same failure that the driver's own start of a program retries); a driver that ends
    before its first answer is started again."""
    for attempt in range(1, attempts + 1):
        d = Driver(env)
        try:
            d.call("echo", "ready")
            return d
        except DriverError:
            d.close()
            if attempt == attempts:
                raise


def close_driver():
    """Ends every program the test's drivers started and the drivers themselves. Returns the
    windows the programs still showed: (handle, pid, class, caption) each."""
    drivers = list(_drivers.values())
    main = _drivers.get(())
    _drivers.clear()
    left = []
    if main:
        try:
            left = [tuple(r) for r in main.call("leftovers")]
        except (DriverError, LookupError):
            pass
    for d in drivers:
        try:
            d.call("cleanup", timeout=120)
        except (DriverError, LookupError):
            pass
        d.close()
    return left


class Program:
    """A program a driver started (in the manner of subprocess.Popen)."""

    def __init__(self, exe, pid: int, starter: Driver):
        self.args = str(exe)
        self.pid = pid
        self.returncode = None
        self._starter = starter

    def wait(self, timeout=None) -> int:
        if self.returncode is None:
            ms = 0xFFFFFFFF if timeout is None else int(timeout * 1000)
            try:
                rows = self._starter.call("exitcode", self.pid, "--timeout", ms,
                                          timeout=None if timeout is None else timeout + 60)
            except StillRunning:
                raise subprocess.TimeoutExpired(self.args, timeout) from None
            self.returncode = int(rows[0][0])
        return self.returncode

    def poll(self):
        try:
            return self.wait(timeout=0)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        self._starter.call("kill", self.pid)


def start(exe, args=(), cwd=None, env=None) -> Program:
    """Starts a Windows program through a driver; env holds variables to set or replace."""
    program = unix_to_windows(exe)
    main = driver()
    starter = driver(env)
    rows = starter.call("start", "--program", program,
                        "--cmdline", subprocess.list2cmdline([program, *map(str, args)]),
                        "--cwd", unix_to_windows(cwd if cwd is not None else os.getcwd()))
    pid = int(rows[0][0])
    if starter is not main:
        main.call("adopt", pid)
    return Program(exe, pid, starter)


def _wdrive(*args, timeout=60):
    return driver().call(*args, timeout=timeout)


@dataclass
class Control:
    id: int
    cls: str
    visible: bool
    enabled: bool
    checked: bool
    text: str  # as the control holds it, line ends and tabs included


class Window:
    def __init__(self, handle: str):
        self.handle = handle

    def texts(self):
        """The window itself (id 0, first) and every control below it."""
        return [Control(int(r[0]), r[1], r[2][:1] == "v", r[2][1:2] == "e", r[2][2:3] == "x",
                        r[3]) for r in _wdrive("texts", self.handle)]

    @property
    def title(self) -> str:
        return self.texts()[0].text

    def control(self, id: int) -> Control:
        texts = self.texts()
        for c in texts[1:]:
            if c.id == id and c.cls != texts[0].cls:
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

    def rect(self, id: int = None):
        """(left, top, right, bottom) on the screen of the window, or of its control `id`."""
        row = _wdrive("rect", self.handle, *(["--id", id] if id is not None else []))[0]
        return tuple(int(v) for v in row)

    def wait_gone(self, timeout=20):
        _wdrive("gone", self.handle, "--timeout", int(timeout * 1000), timeout=timeout + 60)

    def exists(self) -> bool:
        try:
            _wdrive("gone", self.handle, "--timeout", 0)
            return False
        except LookupError:
            return True


class Ended(LookupError):
    """The program a wait watched ended without showing the window."""


def wait_window(cls=None, title=None, pid=None, timeout=30, until_ended=None) -> Window:
    """A visible top-level window of the programs the test started (or of the one program
    pid, a Program or its process id). With until_ended (a Program), the wait ends as soon as
    that program has ended without the window: Ended is raised."""
    args = ["wait", "--timeout", int(timeout * 1000)]
    if until_ended is not None:
        args += ["--until-ended", until_ended.pid]
    if cls:
        args += ["--class", cls]
    if title is not None:
        args += ["--title", title]
    if pid:
        args += ["--pid", getattr(pid, "pid", pid)]
    try:
        return Window(_wdrive(*args, timeout=timeout + 60)[0][0])
    except LookupError as e:
        if until_ended is not None and str(e).endswith(": ended"):
            raise Ended(str(e)) from None
        raise


def wait_message_box(title=None, timeout=30, until_ended=None) -> Window:
    """A message box or any dialog of the standard dialog class."""
    return wait_window(cls="#32770", title=title, timeout=timeout, until_ended=until_ended)


def top_windows():
    """(handle, pid, visible, class, caption) of every top-level window of every program."""
    return [(r[0], int(r[1]), r[2] == "visible", r[3], r[4]) for r in _wdrive("list")]


def screenshot(name: str) -> Path:
    """Saves the whole X display as build/artifacts/NAME.png."""
    target = artifacts_dir() / f"{name}.png"
    subprocess.run(["import", "-window", "root", "-display", os.environ["DISPLAY"], str(target)],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return target


def wait_exit(proc: Program, timeout=60) -> int:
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
