"""scripts/apt-source-entries: the deb-src entries bootstrap writes follow the machine's own
binary package entries (deb822 and one-line files) and leave other vendors' entries out."""
import subprocess
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "apt-source-entries"
OS_RELEASE = 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nVERSION_CODENAME=bookworm\n'

DEBIAN_822 = """Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""
VENDOR_822 = """Types: deb
URIs: https://deb.vendor.example/node_20.x
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg
"""

CASES = {
    "deb822_files": (
        {"sources.list.d/debian.sources": DEBIAN_822, "sources.list.d/vendor.sources": VENDOR_822},
        "Types: deb-src\nURIs: http://mirror.example/debian\nSuites: bookworm bookworm-updates\n"
        "Components: main contrib\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n"
        "Types: deb-src\nURIs: http://mirror.example/debian-security\nSuites: bookworm-security\n"
        "Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"),
    "one_line_entries": (
        {"sources.list":
            "# deb http://old.example/debian bookworm main\n"
            "deb [arch=amd64 signed-by=/etc/apt/keys/d.gpg] http://ftp.example/debian bookworm main non-free\n"
            "deb-src http://ftp.example/debian bookworm main\n"
            "deb http://security.example/debian-security bookworm-security main # trailing\n",
         "sources.list.d/cloud.list": "deb https://packages.example/apt cloud-sdk-bookworm main\n"},
        "Types: deb-src\nURIs: http://ftp.example/debian\nSuites: bookworm\n"
        "Components: main non-free\nSigned-By: /etc/apt/keys/d.gpg\n\n"
        "Types: deb-src\nURIs: http://security.example/debian-security\nSuites: bookworm-security\n"
        "Components: main\n"),
    "other_releases_and_disabled_stanzas_left_out": (
        {"sources.list.d/mixed.sources":
            "Types: deb deb-src\nURIs: http://a.example/debian\nSuites: bookworm trixie\n"
            "Components: main\n\n"
            "Enabled: no\nTypes: deb\nURIs: http://b.example/debian\nSuites: bookworm\n"
            "Components: main\n\n"
            "Types: deb-src\nURIs: http://c.example/debian\nSuites: bookworm\nComponents: main\n"},
        "Types: deb-src\nURIs: http://a.example/debian\nSuites: bookworm\nComponents: main\n"),
    "embedded_key_kept_whole": (
        {"sources.list.d/k.sources":
            "Types: deb\nURIs: http://k.example/debian\nSuites: bookworm\nComponents: main\n"
            "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL\n"
            " -----END PGP PUBLIC KEY BLOCK-----\n"},
        "Types: deb-src\nURIs: http://k.example/debian\nSuites: bookworm\nComponents: main\n"
        "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL\n"
        " -----END PGP PUBLIC KEY BLOCK-----\n"),
    "nothing_of_the_distribution": (
        {"sources.list.d/vendor.sources": VENDOR_822}, ""),
}


@pytest.mark.parametrize("name", sorted(CASES))
def test_entries(tmp_path, name):
    files, expected = CASES[name]
    (tmp_path / "etc" / "apt" / "sources.list.d").mkdir(parents=True)
    (tmp_path / "etc" / "os-release").write_text(OS_RELEASE)
    for rel, text in files.items():
        (tmp_path / "etc" / "apt" / rel).write_text(text)
    out = subprocess.run([str(SCRIPT), str(tmp_path)], capture_output=True, text=True, check=True)
    assert out.stdout == expected
