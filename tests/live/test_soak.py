"""Soak, two minutes: the real `orro` under scripted browsing, playing, pausing and skipping with the disk audio
driver; it stays responsive, its resident memory stays flat after the first minute and it keeps no descriptors
(scripts/soak.py; run it alone for the 30-minute version)."""

import subprocess
import sys

from orro_live import build_dir, run_tests, source_dir


def test_two_minutes_of_scripted_use():
    r = subprocess.run([sys.executable, str(source_dir() / "scripts" / "soak.py"), "--build-dir", str(build_dir()),
                        "--source-dir", str(source_dir()), "--duration", "120", "--interval", "10"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=400)
    print(r.stdout)
    assert r.returncode == 0, r.stdout[-3000:]
    assert "soak passed" in r.stdout


run_tests(globals())
