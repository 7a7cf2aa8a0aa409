"""`parvane check` and the check `parvane build` runs first, with the native tool on copies of the
sample project: the sample checks clean; each broken project (one defect each) prints its
diagnostic line (file and line number), exits 1 from both commands, and the build leaves its
output folder as it was; each doubtful one prints its warning and still builds. A script saved as
UTF-8, with or without its mark, builds into the same SETUP.ISS as the one in Windows-1250."""
import shutil
import subprocess
from pathlib import Path

import pytest

import wdrive

ROOT = wdrive.ROOT
LANGUAGE = ROOT / "tools" / "language"


def parvane():
    exe = wdrive.build_dir() / "native" / "parvane"
    assert exe.exists(), f"{exe} is not built"
    return exe


def sample_project(folder: Path) -> Path:
    """The sample as a project folder: its script, manifest and files, stand-ins for the two
    programs the build puts at program/, the pictures beside the script and the product's
    language folder."""
    samples = ROOT / "samples"
    shutil.copytree(samples, folder, ignore=lambda d, names: [
        n for n in names if Path(d) == samples and n in ("sample.cmake", "program")])
    (folder / "program").mkdir()
    for name in ["Svatky.exe", "unsetup.exe"]:
        (folder / "program" / name).write_bytes(b"MZ stand-in")
    for picture in ["uvod.jpg", "pozadi.jpg"]:
        shutil.copy(ROOT / "samples" / "pictures" / picture, folder / picture)
    shutil.copytree(LANGUAGE, folder / "language", ignore=shutil.ignore_patterns("*.txt.*", "*.py", "CMake*"))
    return folder


def run(*args):
    r = subprocess.run([str(parvane()), *map(str, args)], capture_output=True, timeout=300)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def build(project, out):
    programs = wdrive.build_dir() / "win64"
    return run("build", project, out, "--machine", "x64", "--setup", programs / "setup.exe",
               "--stub", programs / "extractor.exe", "--unsetup", programs / "unsetup.exe")


def script(project) -> str:
    return (project / "setup.iss").read_bytes().decode("cp1250")


def edit(project, old, new, name="setup.iss", count=1):
    path = project / name
    text = path.read_bytes().decode("cp1250")
    assert old in text, old
    path.write_bytes(text.replace(old, new, count).encode("cp1250"))


def line_of(project, needle, name="setup.iss"):
    """The number of the first line of a project file that holds needle."""
    for n, line in enumerate((project / name).read_bytes().decode("cp1250", "replace").splitlines(), 1):
        if needle in line:
            return n
    raise AssertionError(f"{needle!r} is not in {name}")


def drop_section(project, name):
    text = script(project)
    start = text.index(f"[{name}]")
    end = text.index("\r\n[", start + 1) + 2
    (project / "setup.iss").write_bytes((text[:start] + text[end:]).encode("cp1250"))


# Each case: what it spoils, then the diagnostic it must print as (file, line, text); a line
# given as a string is the line of the file that holds that string after the spoiling.
BROKEN = {
    "misspelt key": (lambda p: edit(p, "Title=", "Titel="),
                     ("setup.iss", "Titel=", "error: unknown key Titel in [Parvane]; setup never reads it; did you mean Title?")),
    "no title": (lambda p: edit(p, "Title=", "; Title="),
                 ("setup.iss", "[Parvane]", "error: [Parvane] has no Title: setup shows \"Application title not defined\" as the product's title")),
    "misspelt count": (lambda p: edit(p, "Items=8", "Itms=8"),
                       ("setup.iss", "Itms=8", "error: unknown key Itms in [Sections]; setup never reads it; did you mean Items?")),
    "misspelt section": (lambda p: edit(p, "[Dialogs]", "[Dialogz]"),
                         ("setup.iss", "[Dialogz]", "error: unknown section [Dialogz]; setup reads no key of it; did you mean [Dialogs]?")),
    "no main section": (lambda p: drop_section(p, "Parvane"),
                        ("setup.iss", 1, "error: no [Parvane] section: the product has no title")),
    "no page switches": (lambda p: drop_section(p, "Dialogs"),
                         ("setup.iss", 1, "error: no [Dialogs] section: the wizard shows only the destination, backup and start pages")),
    "no file sections": (lambda p: drop_section(p, "Sections"),
                         ("setup.iss", 1, "error: no [Sections] section: setup knows no file section, and refuses a package of 8")),
    "not a number": (lambda p: edit(p, "ScreenType=1", "ScreenType=one"),
                     ("setup.iss", "ScreenType=", "error: ScreenType=one is not a number; setup takes the default 1")),
    "a switch as a word": (lambda p: edit(p, "ViewTitle=1", "ViewTitle=TRUE"),
                           ("setup.iss", "ViewTitle=", "error: ViewTitle=TRUE is not a number; setup takes the default 1 (a switch is 0 or 1)")),
    "byte out of range": (lambda p: edit(p, "Color1B=160", "Color1B=300"),
                          ("setup.iss", "Color1B=", "error: Color1B=300 is out of range 0 to 255; setup keeps the low 8 bits (44)")),
    "unknown background": (lambda p: edit(p, "GroundType=8", "GroundType=3"),
                           ("setup.iss", "GroundType=", "error: GroundType=3 is none of the values setup knows (1 the first colour, 2 and 4 gradients, 8 the picture GroundImage)")),
    "picture background without a picture": (lambda p: edit(p, "GroundImage=pozadi.jpg", "GroundImage="),
                                             ("setup.iss", "GroundType=", "error: GroundType=8 paints the picture GroundImage, but GroundImage is empty")),
    "unknown section type": (lambda p: edit(p, "Item5Type=16", "Item5Type=12"),
                             ("setup.iss", "Item5Type=", "error: Item5Type=12 is none of the values setup knows")),
    "unknown value type": (lambda p: edit(p, "Reg3ValueDataType=2", "Reg3ValueDataType=9"),
                           ("setup.iss", "Reg3ValueDataType=", "error: Reg3ValueDataType=9 is none of the values setup knows")),
    "item beyond the count": (lambda p: edit(p, "Regs=4", "Regs=3"),
                              ("setup.iss", "Reg4Key=", "error: Reg4 is beyond Regs=3 in [Register]; setup never reads item 4")),
    "count beyond the items": (lambda p: edit(p, "Regs=4", "Regs=5"),
                               ("setup.iss", "Regs=5", "error: Regs=5 but item 5 has no keys (Reg5Key= ...); setup makes an empty entry of it")),
    "items without a count": (lambda p: edit(p, "Runs=1", "; Runs=1"),
                              ("setup.iss", "Run1CmdLine=", "error: [Last Running] has items but no count Runs=: setup reads none of them")),
    "misspelt field": (lambda p: edit(p, "Item1Prg=", "Item1Prog="),
                       ("setup.iss", "Item1Prog=", "error: unknown key Item1Prog in [Associate]; setup never reads it; did you mean Item1Prg?")),
    "unknown macro": (lambda p: edit(p, "szDir=<ProgramFilesDir>", "szDir=<ProgramFileDir>"),
                      ("setup.iss", "szDir=<ProgramFileDir>", "error: unknown macro <ProgramFileDir> in szDir; setup leaves it as it is; did you mean <ProgramFilesDir>?")),
    "registry key without a root": (lambda p: edit(p, "Reg1Key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Ukázková firma\\Kalendář svátků\r\n",
                                                   "Reg1Key=SOFTWARE\\Ukázková firma\\Kalendář svátků\r\n"),
                                    ("setup.iss", "Reg1Key=SOFTWARE", "error: Reg1Key=SOFTWARE\\Ukázková firma\\Kalendář svátků does not begin with a root")),
    "file beside setup missing": (lambda p: (p / "licence.txt").unlink(),
                                  ("setup.iss", "SoftwareLicenseTxt=", "error: SoftwareLicenseTxt=licence.txt: the file is missing")),
    "file beside setup in a folder": (lambda p: edit(p, "InformationTxt=readme.txt", "InformationTxt=docs\\readme.txt"),
                                      ("setup.iss", "InformationTxt=", "error: InformationTxt=docs\\readme.txt: the files beside setup are given by plain ASCII names")),
    "manifest names a missing file": (lambda p: (p / "files" / "docs" / "prirucka.txt").unlink(),
                                      ("setup.manifest", "file files/docs/prirucka.txt", "error: files/docs/prirucka.txt: the file is missing")),
    "manifest syntax": (lambda p: edit(p, "short CZE", "short CZE\nfrobnicate", name="setup.manifest"),
                        ("setup.manifest", "frobnicate", "error: ")),
    "sections and package differ": (lambda p: edit(p, "Items=8", "Items=7"),
                                    ("setup.iss", "Items=7", "error: Items=7, but ")),
    "uninstaller registration without its section": (
        lambda p: edit(p, "section type=4", "section type=0", name="setup.manifest"),
        ("setup.iss", "RegisterUninstaller=1", "error: RegisterUninstaller=1 needs an uninstaller section (type=4)")),
    "first language beyond the table": (lambda p: edit(p, "LangInit=2", "LangInit=5"),
                                        ("setup.iss", "LangInit=", "error: LangInit=5, but the language table has 2 languages (1 to 2)")),
    "no language table": (lambda p: (p / "language" / "texts.txt").unlink(),
                          ("language/texts.txt", 0, "error: the language table is missing; give the folder of texts.txt and its icons with --language DIR")),
    "UTF-8 character Windows-1250 lacks": (
        lambda p: (p / "setup.iss").write_bytes(script(p).replace("Version=1.0", "Version=1.0 ☃").encode("utf-8")),
        ("setup.iss", "Version=", "error: column 13: the character \"☃\" has no code in Windows-1250")),
}

# The start-up check of `parvane check` (the build runs it on the package it makes, in its words).
STARTUP = {
    "package version setup refuses": (lambda p: edit(p, "version 2.0.0", "version 3.1.1", name="setup.manifest"),
                                      ("setup.manifest", "version 3.1.1", "error: setup refuses the package: File version incorrect: / Neodpovídá verze souboru: / SETUP.PAK")),
}

DOUBTFUL = {
    "value the quote rule changes": (
        lambda p: edit(p, "Reg1ValueData=Kalendář svátků se seznamem jmen", 'Reg1ValueData="a b" "c"'),
        ("setup.iss", 'Reg1ValueData="a b"', 'warning: Reg1ValueData: setup takes the enclosing quotes away and reads a b" "c; '
                                              'to keep them, quote the whole value once more: Reg1ValueData=""a b" "c""')),
    "key given twice": (lambda p: edit(p, "Version=1.0", "Version=1.0\r\nVersion=2.0"),
                        ("setup.iss", "Version=2.0", "warning: Version again in [Parvane]: the first one (line 8) is the one setup reads")),
    "page setup always shows": (lambda p: edit(p, "Start_Copying_Files=1", "Start_Copying_Files=0"),
                                ("setup.iss", "Start_Copying_Files=", "warning: Start_Copying_Files=0: setup shows this page all the same")),
    "restart without the completion page": (lambda p: (edit(p, "Setup_Complete=1", "Setup_Complete=0"),
                                                       edit(p, "Restart=0", "Restart=1")),
                                            ("setup.iss", "Setup_Complete=", "warning: Restart=1 only preselects the restart on the completion page")),
    "switch of 2": (lambda p: edit(p, "Run1Wait=1", "Run1Wait=2"),
                    ("setup.iss", "Run1Wait=", "warning: Run1Wait=2: a switch is 0 or 1; setup takes any other number as 1")),
    "a line before the first section": (lambda p: edit(p, "[Parvane]", "Title=Lost\r\n[Parvane]"),
                                        ("setup.iss", "Title=Lost", "warning: \"Title\" stands before the first section and is never read")),
}


def expected(project, where):
    name, line, text = where
    if isinstance(line, str):
        line = line_of(project, line, name.split("/")[-1] if name != "language/texts.txt" else name)
    path = str(project / name)
    return (f"{path}:{line}: " if line else f"{path}: ") + text


def checked(tmp_path, case, exit_code):
    """A sample project spoilt by the case and checked: (project, the diagnostic it must print,
    stdout, stderr) once the exit code and the diagnostic are as expected."""
    spoil, where = case
    project = sample_project(tmp_path / "project")
    spoil(project)
    code, out, err = run("check", project)
    assert code == exit_code, err
    want = expected(project, where)
    assert any(line.startswith(want) for line in err.splitlines()), f"{want}\nnot in\n{err}"
    return project, want, out, err


def test_the_sample_checks_clean(tmp_path):
    project = sample_project(tmp_path / "project")
    code, out, err = run("check", project)
    assert (code, err) == (0, "")
    assert out == f"{project}: no errors, 0 warnings\n"


@pytest.mark.parametrize("case", sorted(BROKEN) + sorted(STARTUP))
def test_a_broken_project_is_refused_with_its_line_and_nothing_is_written(tmp_path, case):
    project, want, out, err = checked(tmp_path, BROKEN.get(case) or STARTUP[case], exit_code=1)
    assert err.splitlines()[-1].startswith("parvane check: ") and out == ""

    out_dir = tmp_path / "out"
    out_dir.mkdir()
    (out_dir / "SETUP.ISS").write_bytes(b"an earlier set")
    code, _, err = build(project, out_dir)
    assert code == 1, err
    if case in BROKEN:
        assert any(line.startswith(want) for line in err.splitlines()), err
        assert err.splitlines()[-1] == "parvane build: nothing written"
    assert sorted(p.name for p in out_dir.iterdir()) == ["SETUP.ISS"]
    assert (out_dir / "SETUP.ISS").read_bytes() == b"an earlier set"


@pytest.mark.parametrize("case", sorted(DOUBTFUL))
def test_a_doubtful_project_is_warned_of_and_builds(tmp_path, case):
    project, want, _, _ = checked(tmp_path, DOUBTFUL[case], exit_code=0)
    code, _, err = build(project, tmp_path / "out")
    assert code == 0, err
    assert want in err
    assert (tmp_path / "out" / "Install.exe").is_file()


def test_a_utf8_script_builds_into_the_same_bytes_as_the_windows_1250_one(tmp_path):
    outputs = {}
    for encoding, mark in [("cp1250", b""), ("utf-8", b""), ("utf-8", b"\xef\xbb\xbf")]:
        name = f"{encoding}{'-mark' if mark else ''}"
        project = sample_project(tmp_path / name)
        (project / "setup.iss").write_bytes(mark + script(project).encode(encoding))
        code, _, err = build(project, tmp_path / f"out-{name}")
        assert code == 0, err
        outputs[name] = (tmp_path / f"out-{name}" / "SETUP.ISS").read_bytes()
    assert outputs["utf-8"] == outputs["cp1250"] == outputs["utf-8-mark"]
    assert "Kalendář svátků".encode("cp1250") in outputs["cp1250"]


def test_a_windows_1250_script_without_the_switch_is_copied_byte_for_byte(tmp_path):
    project = sample_project(tmp_path / "project")
    edit(project, "RegisterUninstaller=1", "RegisterUninstaller=0")
    code, _, err = build(project, tmp_path / "out")
    assert code == 0, err
    assert (tmp_path / "out" / "SETUP.ISS").read_bytes() == (project / "setup.iss").read_bytes()


def test_pak_check_warns_of_a_utf8_script(tmp_path):
    project = sample_project(tmp_path / "project")
    code, _, err = build(project, tmp_path / "out")
    assert code == 0, err
    set_script = tmp_path / "out" / "SETUP.ISS"
    code, out, err = run("pak", "check", set_script, tmp_path / "out" / "SETUP.PAK")
    assert (code, err) == (0, "") and out.startswith("ok: ")
    set_script.write_bytes(set_script.read_bytes().decode("cp1250").encode("utf-8"))
    code, out, err = run("pak", "check", set_script, tmp_path / "out" / "SETUP.PAK")
    assert code == 0 and out.startswith("ok: ")
    assert err == f"{set_script}: warning: the script is UTF-8 text, but setup reads it as Windows-1250 " \
                  "and would show its other letters garbled (parvane build converts a project's script)\n"


def spoil_head(offset, value, keep_sum=False):
    """Sets one byte of the package's 55-byte head; with keep_sum, the checksum byte (19) is
    set again so that only that byte's own rule breaks."""
    def spoil(package):
        raw = bytearray(package.read_bytes())
        raw[offset] = value
        if keep_sum:
            raw[19] = sum(raw[i] for i in range(55) if i != 19) % 256
        package.write_bytes(bytes(raw))
    return spoil


def head_block(english, czech, package):
    return f"{english}\n{czech}\n{package}\n\n"


# Each case: what breaks the set (given the script and the package), then what pak check
# prints on stderr (given the two paths), exit code 1 each time.
BROKEN_SETS = {
    "no script": (lambda s, p: s.unlink(), lambda s, p: f"File not found:\n\n{s}\n"),
    "no package": (lambda s, p: p.unlink(), lambda s, p: f"File not found:\n\n{p}\n"),
    "package shorter than its head": (lambda s, p: p.write_bytes(p.read_bytes()[:40]),
                                      lambda s, p: head_block("File head can't loaded:", "Nemohu načíst hlavičku souboru:", p) + "\n"),
    "identifier damaged": (lambda s, p: spoil_head(1, ord("X"), keep_sum=True)(p),
                           lambda s, p: head_block("File identifier corrupt:", "Špatný identifikátor souboru:", p) + "\n"),
    "head checksum wrong": (lambda s, p: spoil_head(19, (p.read_bytes()[19] + 1) % 256)(p),
                            lambda s, p: head_block("File head not correct:", "Poškozena hlavička souboru:", p) + "\n"),
    "identifier and checksum": (lambda s, p: spoil_head(0, ord("Q"))(p),
                                lambda s, p: head_block("File identifier corrupt:", "Špatný identifikátor souboru:", p)
                                + head_block("File head not correct:", "Poškozena hlavička souboru:", p) + "\n"),
    "package of fewer sections than the script": (
        lambda s, p: spoil_head(54, p.read_bytes()[54] - 1, keep_sum=True)(p),
        lambda s, p: f"Files not compatible:\nNeodpovídá slučitelnost souborů:\n{s}\n{p}\n"),
    "script of more sections than the package": (
        lambda s, p: s.write_bytes(s.read_bytes().replace(b"Items=8", b"Items=9")),
        lambda s, p: f"Files not compatible:\nNeodpovídá slučitelnost souborů:\n{s}\n{p}\n"),
    "file table with a negative size": (
        lambda s, p: p.write_bytes(p.read_bytes()[:55 + 5 * 8 + 4] + b"\xff\xff\xff\xff" + p.read_bytes()[55 + 5 * 8 + 8:]),
        lambda s, p: f"The package {p} is damaged: file 0 has a negative size.\n"),
}


def test_pak_check_reports_a_broken_set_as_setup_would(tmp_path):
    """The sample's script and package pass; each broken set fails with exit 1 and the text
    setup's start-up shows for it (line breaks as lines)."""
    project = sample_project(tmp_path / "project")
    good = tmp_path / "good"
    good.mkdir()
    shutil.copy(project / "setup.iss", good / "SETUP.ISS")
    code, _, err = run("pak", "create", project / "setup.manifest", good / "SETUP.PAK")
    assert code == 0, err
    code, out, err = run("pak", "check", good / "SETUP.ISS", good / "SETUP.PAK")
    assert (code, err) == (0, "") and out.startswith("ok: "), err
    assert (good / "SETUP.PAK").read_bytes()[54] == 8  # the sample's eight sections
    for name, (spoil, message) in BROKEN_SETS.items():
        folder = tmp_path / name.replace(" ", "-")
        shutil.copytree(good, folder)
        script, package = folder / "SETUP.ISS", folder / "SETUP.PAK"
        spoil(script, package)
        code, out, err = run("pak", "check", script, package)
        assert (code, out, err) == (1, "", message(script, package)), name
