"""scripts/fuzz: wrong usage is refused before anything is built (exit code 2, a message that
names what is wrong), and every fuzz target has a committed corpus to continue from."""
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "fuzz"
TARGETS = sorted(p.stem for p in (ROOT / "fuzz").glob("*_fuzz.cpp"))


@pytest.mark.parametrize("args, message", [
    (["no_such_fuzz"], "no fuzz target 'no_such_fuzz'"),
    (["--time", "ten"], "--time needs a number of seconds"),
    (["--time", "0"], "--time needs a number of seconds"),
    (["--jobs", "0"], "--jobs needs a number from 1"),
    (["--merge-later"], "unknown option '--merge-later'"),
])
def test_wrong_usage_builds_nothing(tmp_path, args, message):
    build = tmp_path / "build"
    r = subprocess.run([str(SCRIPT), *args], cwd=ROOT, capture_output=True, text=True,
                       env={"PATH": "/usr/bin:/bin", "PARVANE_BUILD": str(build)})
    assert r.returncode == 2
    assert message in r.stderr
    assert not build.exists()


def test_every_target_has_a_corpus():
    assert TARGETS
    for t in TARGETS:
        corpus = ROOT / "fuzz" / "corpus" / t
        assert corpus.is_dir() and any(corpus.iterdir()), t
