"""`parvane build --sign-command`: SETUP.EXE, the uninstaller inside the package and the
installer are each signed (here with osslsigncode and a test certificate made with openssl);
osslsigncode verifies all three, a byte changed afterwards fails the verification, and the signed
installer, whose signature lies behind its archive, unpacks and installs under wine64. A signing
command that fails stops the build and leaves the output folder as it was."""
import shutil
import subprocess
from pathlib import Path

import pytest

import sfx_helpers as sx
import wdrive
import wizardhost as wh

LANGUAGE = wdrive.ROOT / "tools" / "language"
PROGRAM = b"the product's program\r\n" * 50


def need(tool):
    if shutil.which(tool) is None:
        pytest.fail(f"{tool} is missing (scripts/bootstrap installs it)")


@pytest.fixture
def certificate(workdir):
    """A self-signed code-signing certificate and its key: (cert.pem, key.pem)."""
    need("openssl")
    need("osslsigncode")
    cert, key = workdir / "cert.pem", workdir / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key),
                    "-out", str(cert), "-days", "2", "-subj", "/CN=Parvane Test Signer",
                    "-addext", "extendedKeyUsage=codeSigning"], check=True, capture_output=True)
    return cert, key


def sign_command(certificate):
    cert, key = certificate
    return f"osslsigncode sign -certs '{cert}' -key '{key}' -n 'Parvane Test' -in {{in}} -out {{out}}"


def make_project(folder: Path, target: Path) -> Path:
    """A project installing one file into target, with the uninstaller in its uninstall
    section; the wizard shows the destination, program folder and backup pages and the start
    of the copy, and ends after the copy."""
    folder.mkdir(parents=True)
    lines = ["[Parvane]", "Title=Sign test", "AppName=Sign", "Company=Parvane", "Version=1.0",
             f"szDir={wdrive.unix_to_windows(target)}", "[Dialogs]"]
    lines += [f"{key}={1 if code == 120 else 0}" for code, key in wh.DIALOG_KEYS.items()]
    lines += ["[Sections]", "Items=2", "Item1Name=Program", "Item1szDir=<InstallDir>",
              "Item2Name=Uninstall", "Item2szDir=<InstallDir>"]
    (folder / "setup.iss").write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1250"))
    (folder / "files").mkdir()
    (folder / "files" / "program.txt").write_bytes(PROGRAM)
    shutil.copy(wdrive.build_dir() / "win64" / "unsetup.exe", folder / "files" / "unsetup.exe")
    (folder / "setup.manifest").write_bytes(
        b"version 2.0.0\nshort CZE\nlong \"Sign 1.0\"\n"
        b"section type=0 must=1 init=1\nfile files/program.txt\n"
        b"section type=4 must=1 init=1\nfile files/unsetup.exe\n")
    (folder / "language").mkdir()
    shutil.copy(LANGUAGE / "texts.txt", folder / "language" / "texts.txt")
    return folder


def build(project, out, *options):
    b = wdrive.build_dir() / "win64"
    return subprocess.run([str(sx.parvane()), "build", str(project), str(out), "--machine", "x64",
                           "--setup", str(b / "setup.exe"), "--stub", str(b / "extractor.exe"),
                           *options], capture_output=True, timeout=300)


def verify(certificate, path):
    cert, _ = certificate
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(path)],
                          capture_output=True, text=True)


def test_signed_programs_verify_and_the_signed_installer_installs(workdir, certificate):
    target = workdir / "Target"
    project = make_project(workdir / "project", target)
    out = workdir / "out"
    r = build(project, out, "--sign-command", sign_command(certificate))
    assert r.returncode == 0, r.stderr

    unpacked = workdir / "unpacked"
    x = subprocess.run([str(sx.parvane()), "pak", "extract", str(out / "SETUP.PAK"), str(unpacked)],
                       capture_output=True)
    assert x.returncode == 0, x.stderr
    uninstaller = next(unpacked.rglob("unsetup.exe"))
    for program in (out / "SETUP.EXE", uninstaller, out / "Install.exe"):
        v = verify(certificate, program)
        assert v.returncode == 0, f"{program.name}: {v.stdout} {v.stderr}"
    # Signed copies, not the programs as built: the package's program file is untouched.
    assert (out / "SETUP.EXE").read_bytes() != (wdrive.build_dir() / "win64" / "setup.exe").read_bytes()
    assert uninstaller.read_bytes() != (project / "files" / "unsetup.exe").read_bytes()
    assert (unpacked.rglob("program.txt").__next__()).read_bytes() == PROGRAM

    # One byte changed anywhere (the header, the archive) and the signature no longer holds.
    data = (out / "Install.exe").read_bytes()
    for at in (0x80, len(data) // 2):
        changed = workdir / f"changed-{at}.exe"
        spoilt = bytearray(data)
        spoilt[at] ^= 0x01
        changed.write_bytes(bytes(spoilt))
        assert verify(certificate, changed).returncode != 0, at

    # The signed installer finds its archive before the signature, unpacks, runs setup, which
    # installs the files and the signed uninstaller, and removes its folder.
    base = sx.fresh(workdir / "tmp")
    proc = sx.start(out / "Install.exe", workdir, ["-t", wdrive.unix_to_windows(base)])
    wizard = wdrive.wait_window(cls="TSetInstall", timeout=90)
    wh.next_to_the_copy(wizard)
    assert wdrive.wait_exit(proc, timeout=120) == 0
    assert (target / "program.txt").read_bytes() == PROGRAM
    assert (target / "unsetup.exe").read_bytes() == uninstaller.read_bytes()
    assert list(base.iterdir()) == []


@pytest.mark.parametrize("command, message", [
    ("false {in} {out}", "ended with exit code 1"),
    ("cp {in} {in}.copy", "must name the unsigned program as {in} and the signed one as {out}"),
    ("true {in} {out}", "wrote no signed program"),
    ("sh -c 'head -c 100 \"$0\" > \"$1\"' {in} {out}", "changed the program beyond its headers"),
])
def test_a_failing_signing_command_stops_the_build_and_leaves_the_output(workdir, command, message):
    project = make_project(workdir / "project", workdir / "Target")
    out = workdir / "out"
    out.mkdir()
    (out / "SETUP.ISS").write_bytes(b"an earlier set")
    r = build(project, out, "--sign-command", command)
    assert r.returncode == 1
    err = r.stderr.decode("utf-8", "replace")
    # The check's warnings on the project may come first; the failure is the last line.
    assert err.splitlines()[-1].startswith("parvane build: ") and message in err, err
    assert {p.name: p.read_bytes() for p in out.iterdir()} == {"SETUP.ISS": b"an earlier set"}


def test_the_windows_tool_runs_the_command_through_cmd_with_quoted_paths(workdir):
    """The Windows tool (under wine64) runs the template through cmd: a path with a space stays
    one word, and a command that copies instead of signing gives the unsigned installer."""
    project = make_project(workdir / "my project", workdir / "Target")
    b = wdrive.build_dir() / "win64"
    common = ["build", wdrive.unix_to_windows(project), None, "--machine", "x64",
              "--setup", wdrive.unix_to_windows(b / "setup.exe"),
              "--stub", wdrive.unix_to_windows(b / "extractor.exe")]
    outs = {}
    for name, extra in [("plain out", []), ("copied out", ["--sign-command", "copy /y {in} {out}"]),
                        ("failed out", ["--sign-command", "cmd /c exit 3 {in} {out}"])]:
        out = workdir / name
        args = list(common)
        args[2] = wdrive.unix_to_windows(out)
        outs[name] = (out, wdrive.run(b / "parvane.exe", args + extra, timeout=300))
    for name in ("plain out", "copied out"):
        assert outs[name][1].returncode == 0, outs[name][1].stderr
    plain, copied = outs["plain out"][0], outs["copied out"][0]
    assert {p.name: p.read_bytes() for p in copied.iterdir()} == {p.name: p.read_bytes() for p in plain.iterdir()}
    failed, r = outs["failed out"]
    assert r.returncode == 1
    assert b"signing SETUP.EXE ended with exit code 3" in r.stderr
    assert not failed.exists() or list(failed.iterdir()) == []
