"""What every user downloads stays small: each shipped 32-bit program within its goal (read by
bench/sizes.py, which also names what takes the room when one is over), and the sample's
single-file installer within a megabyte."""
import subprocess
import sys

import wdrive

INSTALLER_GOAL = 1000 * 1024


def test_each_program_is_within_its_goal(build):
    r = subprocess.run([sys.executable, str(wdrive.ROOT / "bench" / "sizes.py"), "--top", "8",
                        str(build / "win32")], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr


def test_the_sample_installer_is_within_its_goal(build):
    exe = build / "sample-installer" / "Install.exe"
    assert exe.exists(), f"{exe} is not built (scripts/build win32)"
    assert exe.stat().st_size <= INSTALLER_GOAL, f"{exe}: {exe.stat().st_size} bytes"
