"""`parvane build`: a project folder made into an installation set and one installer, by the
native tool and by its Windows build under wine64 on the same cases: the set and the installer
as described (the archive holds the set, the header runs SETUP.EXE in a deleted temporary
folder), byte-identical output from two runs and from both tools, a clear error for every bad
input with the output folder left as it was, and usage errors. The installer made from a test
project unpacks, starts its setup, waits for it and removes its folder."""
import os
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest

import installset
import sfx_helpers as sx
import wdrive

SET = ["SETUP.EXE", "SETUP.ISS", "SETUP.PAK", "Language.dll", "readme.txt", "licence.txt"]
LANGUAGE = wdrive.ROOT / "tools" / "language"


class Tool:
    """One build of the tool: paths are given to it in its own form."""

    def __init__(self, kind):
        self.kind = kind
        self.exe = (wdrive.build_dir() / "native" / "parvane" if kind == "native"
                    else wdrive.build_dir() / "win64" / "parvane.exe")
        assert self.exe.exists(), f"{self.exe} is not built"

    def path(self, p) -> str:
        return str(p) if self.kind == "native" else wdrive.unix_to_windows(p)

    def run(self, *args, cwd=None):
        if self.kind == "native":
            return subprocess.run([str(self.exe), *map(str, args)], cwd=cwd, capture_output=True,
                                  timeout=300)
        return wdrive.run(self.exe, args, cwd=cwd, timeout=300)

    def build(self, project, out, *options, programs=True, arch="win64"):
        """parvane build with the win64 setup and extractor named (or, for the Windows tool
        with programs=False, taken from beside it)."""
        args = ["build", self.path(project), self.path(out), "--machine", "x64"]
        if programs:
            b = wdrive.build_dir() / arch
            args += ["--setup", self.path(b / "setup.exe"), "--stub", self.path(b / "extractor.exe")]
        return self.run(*args, *options)  # an option given again takes the last value


@pytest.fixture(params=["native", "win64"])
def tool(request):
    return Tool(request.param)


def make_project(folder: Path, sections=1) -> Path:
    """A small project: a script with `sections` sections, a manifest packing one file into each
    of one section, and the product's language table and icons."""
    folder.mkdir(parents=True)
    (folder / "setup.iss").write_bytes(installset.script(
        [(f"Part {i}", "<InstallDir>") for i in range(1, sections + 1)], title="Build test")
        .replace(b"[Dialogs]", b"InformationTxt=readme.txt\r\nSoftwareLicenseTxt=licence.txt\r\n[Dialogs]"))
    (folder / "readme.txt").write_bytes(b"About this product.\r\n")
    (folder / "licence.txt").write_bytes(b"Use it well.\r\n")
    (folder / "files").mkdir()
    (folder / "files" / "readme.txt").write_bytes(b"Hello from the project.\r\n" * 100)
    (folder / "setup.manifest").write_bytes(
        b"version 2.0.0\nshort CZE\nlong \"Test 1.0\"\n"
        b"section type=0 must=1 init=1\nfile files/readme.txt\n")
    (folder / "language").mkdir()
    shutil.copy(LANGUAGE / "texts.txt", folder / "language" / "texts.txt")
    shutil.copy(LANGUAGE / "english.ico", folder / "language" / "1.ico")
    shutil.copy(LANGUAGE / "czech.ico", folder / "language" / "2.ico")
    return folder


def contents(folder: Path):
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir())}


def test_writes_the_set_and_an_installer_that_carries_it(tool, workdir, build):
    project = make_project(workdir / "project")
    out = workdir / "out"
    r = tool.build(project, out, "--exe", "Product.exe", "--title", "Produkt Svátky")
    assert r.returncode == 0, r.stderr
    assert sorted(os.listdir(out)) == sorted(SET + ["Product.exe"])
    assert (out / "SETUP.EXE").read_bytes() == (build / "win64" / "setup.exe").read_bytes()
    assert (out / "SETUP.ISS").read_bytes() == (project / "setup.iss").read_bytes()
    check = subprocess.run([str(sx.parvane()), "pak", "check", str(out / "SETUP.ISS"),
                            str(out / "SETUP.PAK")], capture_output=True)
    assert check.returncode == 0, check.stderr
    listing = subprocess.run([str(sx.parvane()), "lang", "list", str(out / "Language.dll")],
                             capture_output=True, text=True)
    assert listing.returncode == 0 and "x64 library" in listing.stdout
    with zipfile.ZipFile(out / "Product.exe") as z:  # the archive behind the extractor
        assert z.namelist() == SET
        assert z.testzip() is None
        for name in SET:
            assert z.read(name) == (out / name).read_bytes(), name
    info = subprocess.run([str(sx.parvane()), "sfx", "info", str(out / "Product.exe")],
                          capture_output=True, text=True)
    assert info.returncode == 0, info.stderr
    lines = info.stdout.splitlines()
    for line in ["  temp-folder", "  delete-temp", "  silent", "base folder: temp (0x1000)",
                 "command: SETUP.EXE", "title: Produkt Svátky", "start caption: &Inštalovať"]:
        assert line in lines
    stub = (build / "win64" / "extractor.exe").read_bytes()
    assert (out / "Product.exe").read_bytes()[:len(stub)] == stub


def test_same_project_same_bytes_from_two_runs_and_both_tools(tool, workdir):
    project = make_project(workdir / "project")
    first, second = workdir / "first", workdir / "second"
    assert tool.build(project, first).returncode == 0
    assert tool.build(project, second).returncode == 0
    assert contents(first) == contents(second)
    # Building over an earlier output replaces it with the same bytes.
    assert tool.build(project, first).returncode == 0
    assert contents(first) == contents(second)
    other = Tool("win64" if tool.kind == "native" else "native")
    third = workdir / "third"
    assert other.build(project, third).returncode == 0
    assert contents(third) == contents(first)


def test_windows_tool_takes_the_programs_beside_it(workdir, build):
    tool = Tool("win64")
    project = make_project(workdir / "project")
    r = tool.build(project, workdir / "out", programs=False)
    assert r.returncode == 0, r.stderr
    assert (workdir / "out" / "SETUP.EXE").read_bytes() == (build / "win64" / "setup.exe").read_bytes()
    stub = (build / "win64" / "extractor.exe").read_bytes()
    assert (workdir / "out" / "Install.exe").read_bytes()[:len(stub)] == stub


def test_language_icons_by_number_or_by_their_name(tool, workdir):
    # The product's own language folder names its icons english.ico and czech.ico, after the
    # icon names ENGLISH and CZECH; the project's names them 1.ico and 2.ico.
    project = make_project(workdir / "project")
    assert tool.build(project, workdir / "numbered").returncode == 0
    assert tool.build(project, workdir / "named", "--language", tool.path(LANGUAGE)).returncode == 0
    dll = (workdir / "numbered" / "Language.dll").read_bytes()
    assert (workdir / "named" / "Language.dll").read_bytes() == dll
    _remove(project / "language" / "2.ico")
    assert tool.build(project, workdir / "one icon").returncode == 0
    assert (workdir / "one icon" / "Language.dll").read_bytes() != dll
    listing = subprocess.run([str(sx.parvane()), "lang", "list", str(workdir / "one icon" / "Language.dll")],
                             capture_output=True, text=True).stdout
    assert "# icon ENGLISH" in listing and "# icon CZECH" not in listing


def _remove(path):
    path.unlink()


# Each case spoils one input; the message must say what is wrong with which file.
BAD_INPUTS = {
    "no project folder": (lambda p, w: shutil.rmtree(p), "the project folder does not exist"),
    "no script": (lambda p, w: _remove(p / "setup.iss"), "setup.iss: error: the installation script is missing"),
    "no manifest": (lambda p, w: _remove(p / "setup.manifest"), "setup.manifest: error: the package manifest is missing"),
    "no language table": (lambda p, w: _remove(p / "language" / "texts.txt"), "texts.txt: error: the language table is missing; give the folder of texts.txt and its icons with --language DIR"),
    "manifest syntax": (lambda p, w: (p / "setup.manifest").write_bytes(b"version 2.0.0\nfrobnicate\n"), "setup.manifest:2"),
    "manifest names a missing file": (lambda p, w: _remove(p / "files" / "readme.txt"), "setup.manifest:5: error: "),
    "script and package differ": (lambda p, w: (p / "setup.iss").write_bytes(installset.script(
        [("A", "<InstallDir>"), ("B", "<InstallDir>")])), "Items=2, but"),
    "file beside setup missing": (lambda p, w: _remove(p / "licence.txt"),
                                  "SoftwareLicenseTxt=licence.txt: the file is missing"),
    "file beside setup in a folder": (lambda p, w: (p / "setup.iss").write_bytes(
        (p / "setup.iss").read_bytes().replace(b"=licence.txt", b"=docs\\licence.txt")),
        "SoftwareLicenseTxt=docs/licence.txt: the files beside setup are given by plain ASCII names"),
    "language table syntax": (lambda p, w: (p / "language" / "texts.txt").write_bytes(b"1\tx\n"), "texts.txt:1"),
    "damaged icon": (lambda p, w: (p / "language" / "2.ico").write_bytes(b"not an icon"), "2.ico"),
}


@pytest.mark.parametrize("case", sorted(BAD_INPUTS))
def test_bad_input_is_refused_and_the_output_folder_stays(tool, workdir, case):
    spoil, message = BAD_INPUTS[case]
    project = make_project(workdir / "project")
    spoil(project, workdir)
    out = workdir / "out"
    out.mkdir()
    (out / "SETUP.ISS").write_bytes(b"an earlier set")
    r = tool.build(project, out)
    assert r.returncode == 1
    err = r.stderr.decode("utf-8", "replace").replace("\\", "/")
    assert err.splitlines()[-1].startswith("parvane build: ")
    assert message in err
    assert contents(out) == {"SETUP.ISS": b"an earlier set"}


BAD_OPTIONS = {
    "setup missing": (["--setup", "missing.exe"], "the installer runtime (give it with --setup) is missing"),
    "stub not a program": (["--stub", "project/setup.iss"], "not an extractor program"),
    "setup not a program": (["--setup", "project/setup.iss"], "not a Windows program"),
    "installer in a folder": (["--exe", "sub/x.exe"], "must be a plain file name ending in .exe"),
    "installer not an exe": (["--exe", "x.txt"], "must be a plain file name ending in .exe"),
    "installer named like the set": (["--exe", "setup.exe"], "belongs to a file of the installation set"),
}


@pytest.mark.parametrize("case", sorted(BAD_OPTIONS))
def test_bad_programs_and_names_are_refused(tool, workdir, case):
    options, message = BAD_OPTIONS[case]
    project = make_project(workdir / "project")
    out = workdir / "out"
    # Relative paths are taken from the current directory, as the user typed them.
    options = [tool.path(workdir / o) if o.startswith(("missing", "project/")) else o for o in options]
    r = tool.build(project, out, *options)
    assert r.returncode == 1
    assert message in r.stderr.decode("utf-8", "replace")
    assert not out.exists() or contents(out) == {}


def test_output_folder_that_is_a_file(tool, workdir):
    project = make_project(workdir / "project")
    out = workdir / "out"
    out.write_bytes(b"a file")
    r = tool.build(project, out)
    assert r.returncode == 1
    assert "the output folder is a file" in r.stderr.decode()
    assert out.read_bytes() == b"a file"


@pytest.mark.parametrize("args", [["build"], ["build", "project"], ["build", "project", "out", "--machine", "arm"],
                                  ["build", "project", "out", "--nonsense"]])
def test_usage_errors(tool, workdir, args):
    r = tool.run(*args, cwd=workdir)
    assert r.returncode == 2
    assert b"parvane build --help" in r.stderr
    assert not (workdir / "out").exists()


def test_installer_unpacks_runs_setup_and_removes_its_folder(workdir):
    project = make_project(workdir / "project")
    out = workdir / "out"
    assert Tool("native").build(project, out).returncode == 0
    base = sx.fresh(workdir / "tmp")
    proc = sx.start(out / "Install.exe", workdir, ["-t", wdrive.unix_to_windows(base)])
    wdrive.wait_window(cls="TInstall", timeout=90)
    folders = [p for p in base.iterdir() if p.name.upper().startswith("SFX")]
    assert len(folders) == 1
    assert sorted(os.listdir(folders[0])) == sorted(SET)
    wizard = wdrive.wait_window(cls="TSetInstall", timeout=60)
    wdrive.screenshot("build_installer_setup")
    wizard.click(id=103)  # Cancel: setup ends without touching anything, then the installer
    assert wdrive.wait_exit(proc, timeout=90) == 0
    assert list(base.iterdir()) == []


def test_installer_options_and_the_pictures_reach_the_installer(workdir):
    """--dialog, --description, --about and --wait-process land in the installer's header; the
    installer shows its main dialog with both texts before it runs setup; the welcome and
    background pictures the script names are copied into the set and carried in the archive."""
    project = make_project(workdir / "project")
    script = project / "setup.iss"
    script.write_bytes(script.read_bytes().replace(
        b"[Dialogs]", b"WelcomeImage=uvod.jpg\r\nGroundImage=pozadi.jpg\r\n[Dialogs]"))
    pictures = wdrive.ROOT / "samples" / "pictures"
    for picture in ["uvod.jpg", "pozadi.jpg"]:
        shutil.copy(pictures / picture, project / picture)
    description = "Inštalátor skúšobného produktu."
    about = "O inštalátore: skúšobný text."
    out = workdir / "out"
    r = Tool("native").build(project, out, "--title", "Build test", "--dialog", "--description", description,
                             "--about", about, "--wait-process", "follow.exe")
    assert r.returncode == 0, r.stderr
    with_pictures = SET + ["uvod.jpg", "pozadi.jpg"]
    assert sorted(os.listdir(out)) == sorted(with_pictures + ["Install.exe"])
    with zipfile.ZipFile(out / "Install.exe") as z:
        assert sorted(z.namelist()) == sorted(with_pictures)
        for picture in ["uvod.jpg", "pozadi.jpg"]:
            assert (out / picture).read_bytes() == (project / picture).read_bytes(), picture
            assert z.read(picture) == (project / picture).read_bytes(), picture

    info = subprocess.run([str(sx.parvane()), "sfx", "info", str(out / "Install.exe")],
                          capture_output=True, text=True)
    assert info.returncode == 0, info.stderr
    lines = info.stdout.splitlines()
    for line in ["  temp-folder", "  delete-temp", f"description: {description}", f"about: {about}",
                 "wait process: follow.exe", "command: SETUP.EXE"]:
        assert line in lines
    assert "  silent" not in lines

    base = sx.fresh(workdir / "tmp")
    proc = sx.start(out / "Install.exe", workdir, ["-t", wdrive.unix_to_windows(base)])
    dialog = wdrive.wait_window(title="Build test", pid=proc, timeout=60)
    texts = sx.labels(dialog)
    assert (texts[121], texts[123], texts[1]) == (description, about, "&Inštalovať")
    assert texts[120] == "&Zložka pre uloženie dočasných súborov:"
    assert list(base.iterdir()) == []  # nothing is unpacked before the user starts
    wdrive.screenshot("build_installer_dialog")
    dialog.click(id=1)
    wizard = wdrive.wait_window(cls="TSetInstall", timeout=90)
    folders = [p for p in base.iterdir() if p.name.upper().startswith("SFX")]
    assert len(folders) == 1 and sorted(os.listdir(folders[0])) == sorted(with_pictures)
    wizard.click(id=103)
    assert wdrive.wait_exit(proc, timeout=90) == 0
    assert list(base.iterdir()) == []
