"""The extractor never loads a DLL planted beside it or in its current directory: a
self-extracting file usually runs from a downloads folder, where anybody may leave a DLL named
like a system one.

A DLL that leaves a marker when it is loaded (tests/win/planted_dll.c) is planted under the name
of every DLL the extractor imports (objdump -p, both builds) or loads while it runs (wine's
+loaddll trace of the same runs), except the known DLLs Windows always takes from its system
folder, beside the program and in the current directory. WINEDLLOVERRIDES makes wine prefer a
DLL found there for those names, as Windows does for any DLL that is not a known one. The runs
cover every path that loads something: the main dialog with the folder browser, the overwrite
question and the summary; a silent run into a temporary folder that starts a command and waits
for it; the relaunch of a volume set from its temporary copy through sfx.bat; and the help
text. Wine's own libraries load some DLLs by name before the program's first instruction (its
user32 imports version.dll): what a bare program loads under the same planting is the baseline,
and only what goes beyond it counts."""
import shutil
import subprocess

import pytest

import sfx_helpers as sx
import wdrive
from pe_imports import imports

# Known DLLs: Windows loads them from its system folder whatever the search order says.
KNOWN = {"advapi32", "clbcatq", "combase", "comdlg32", "coml2", "difxapi", "gdi32", "gdiplus",
         "imagehlp", "imm32", "kernel32", "msctf", "msvcrt", "normaliz", "nsi", "ole32",
         "oleaut32", "psapi", "rpcrt4", "sechost", "setupapi", "shcore", "shell32", "shlwapi",
         "user32", "wldap32", "ws2_32", "ntdll", "kernelbase"}
# Wine's own parts that have no Windows counterpart to plant, and the C runtime pieces wine
# loads for itself.
WINE_ONLY = {"win32u", "winex11", "winex11.drv", "ucrtbase", "api-ms-win-core-synch-l1-2-0",
             "wineboot", "explorer", "conhost", "services", "winedevice", "plugplay", "rpcss",
             "start", "cmd", "rundll32", "sfx", "setup", "extractor", "extractor_launch_helper",
             "launch", "bare", "wdrive"}
# Always planted, whether this wine happens to load them or not: the DLLs a shell call of a
# Windows program typically pulls in that are not known DLLs.
ALWAYS = {"comctl32", "version", "dwmapi", "propsys", "profapi", "userenv", "winmm",
          "msimg32", "cryptbase", "windows.storage", "dbghelp", "wininet", "urlmon", "mpr",
          "netapi32", "secur32", "cabinet", "shfolder", "ntmarta", "sspicli", "apphelp"}

# Not planted: wine's own user32 loads uxtheme.dll by its bare name when it themes a window
# (the folder browser's), from wherever wine's loader finds it first, whatever the program
# does; Windows takes it from its system folder once the search is restricted. Wine's
# uxtheme in turn delay-loads msimg32.dll from the program's folder, ignoring the search
# order the program set (Windows' uxtheme does not); the extractor never imports it.
WINE_LOADS_ITSELF = {"uxtheme", "msimg32"}

OVERWRITE = "Potvrďte prepísanie súboru"


def imported_names(exe):
    """The DLLs exe imports, without ".dll"."""
    return {n.removesuffix(".dll") for n in imports(exe)}


def win(path) -> str:
    return wdrive.unix_to_windows(path)


def helper():
    return wdrive.build_dir() / "win64" / "extractor_launch_helper.exe"


class Runs:
    """The runs that cover every path of the extractor that loads a DLL, each in folders of its
    own under `root` (the program's folder and the current directory), with the planting
    (env) given."""

    def __init__(self, root):
        self.root = root
        src = sx.fresh(root / "src")
        (src / "one.txt").write_bytes(b"1" * 1500)
        (src / "two.txt").write_bytes(b"22")
        self.archive = sx.info_zip(src, root / "s.zip", "-9", names=("one.txt", "two.txt"))
        launch = root / "launch.zip"
        shutil.copy(helper(), root / "launch.exe")
        sx.info_zip(root, launch, names=("launch.exe",))
        self.launch = launch

    def folders(self, name):
        program = sx.fresh(self.root / name / "program")
        cwd = sx.fresh(self.root / name / "current")
        return program, cwd

    def main_dialog(self, env, plant):
        program, cwd = self.folders("dialog")
        exe = sx.wrap(self.archive, program / "s.exe", "--summary")
        plant(program), plant(cwd)
        (cwd / "two.txt").write_bytes(b"old")
        proc = sx.start(exe, cwd, env=env)
        dialog = wdrive.wait_window(title=sx.TITLE, pid=proc)
        dialog.click(id=102)  # "..." opens the system's folder browser
        browser = wdrive.wait_window(title="Vyberte adresár.", timeout=60)
        browser.close()
        browser.wait_gone()
        dialog.click(id=1)
        wdrive.wait_window(title=OVERWRITE).click(text="&Ano")
        dialog.wait_gone(timeout=60)  # the summary has the main dialog's caption
        wdrive.wait_message_box(title=sx.TITLE).click(id=1)
        assert wdrive.wait_exit(proc) == 0
        return [program, cwd]

    def command(self, env, plant):
        program, cwd = self.folders("command")
        base = sx.fresh(self.root / "command" / "temp")
        exe = sx.wrap(self.launch, program / "c.exe", "--silent", "--temp-folder", "--delete-temp",
                      "--base", "temp", "--command", "launch.exe exit")
        plant(program), plant(cwd)
        proc = sx.start(exe, cwd, ["-t", win(base)], env=env)
        assert wdrive.wait_exit(proc) == 0
        assert list(base.iterdir()) == []
        return [program, cwd]

    def relaunch(self, env, plant):
        program, cwd = self.folders("relaunch")
        base = sx.fresh(self.root / "relaunch" / "temp")
        out = subprocess.run([str(sx.parvane()), "sfx", "create", "--stub", str(sx.stub()),
                              "--zip", str(self.archive), "--out", str(program / "setup.exe"),
                              "--title", sx.TITLE, "--base", "current", "--silent", "--overwrite",
                              "--volumes", "1M", "--numbered", "--archive-name", "data.zip"],
                             check=True, capture_output=True)
        assert out.returncode == 0
        plant(program), plant(cwd)
        proc = sx.start(program / "setup.exe", cwd, ["-t", win(base)], env=env)
        assert wdrive.wait_exit(proc) == 0
        # The copy unpacks from its own new folder under -t into the current directory.
        assert wdrive.poll(lambda: (cwd / "two.txt").exists() and not any(
            p.is_file() for p in base.rglob("*")), timeout=180)
        return [program, cwd]

    def help(self, env, plant):
        program, cwd = self.folders("help")
        exe = sx.wrap(self.archive, program / "h.exe", "--silent")
        plant(program), plant(cwd)
        proc = sx.start(exe, cwd, ["-?"], env=env)
        wdrive.wait_message_box(title="Self-Extracting ZIP Archive").click(id=1)
        assert wdrive.wait_exit(proc) == 1
        return [program, cwd]

    ALL = ("main_dialog", "command", "relaunch", "help")


def planted_names(build):
    names = set(ALWAYS)
    for arch in ("win64", "win32"):
        exe = build / arch / "extractor.exe"
        if exe.exists():
            names |= imported_names(exe)
    return sorted(names - KNOWN - WINE_ONLY - WINE_LOADS_ITSELF)


@pytest.mark.parametrize("run", Runs.ALL)
def test_no_planted_dll_is_loaded(workdir, build, run):
    names = planted_names(build)
    env = {"WINEDLLOVERRIDES": "mscoree,mshtml=;" + ",".join(names) + "=n,b"}
    dll = build / "win64" / "planted" / "planted.dll"

    def plant(folder):
        for name in names:
            shutil.copy(dll, folder / f"{name}.dll")

    folders = getattr(Runs(workdir), run)(env, plant)
    marked = set()
    for folder in folders:
        marked |= {p.name for p in folder.glob("*.loaded")}
    assert marked <= baseline(workdir, plant, env)


def baseline(workdir, plant, env):
    """Markers left by a program that imports nothing but user32, gdi32 and kernel32."""
    folder = sx.fresh(workdir / "baseline")
    plant(folder)
    shutil.copy(wdrive.build_dir() / "win64" / "wdrive.exe", folder / "bare.exe")
    wdrive.run(folder / "bare.exe", ["list"], cwd=folder, env=env)
    return {p.name for p in folder.glob("*.loaded")}
