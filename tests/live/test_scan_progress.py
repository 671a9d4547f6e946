"""A slow scan at start-up: the music folder is seen through a FUSE file system that waits in every call (as a
network share or a slow card does), so the scan takes seconds. The window then shows the files read of the
total and a bar until the menu comes; closing the window meanwhile ends the program with status 0."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from orro_live import (SKIP, Program, Xvfb, build_dir, default_config_text, run_tests, source_dir, wait_until,
                       write_config)

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402

CAPTION = "Orro Music Player"
BACKGROUND = (28, 32, 40)
TEXT = (210, 210, 210)
ACCENT = (100, 150, 255)
TRACK = (200, 200, 200)  # the lists' background: the part of the bar not yet read
WHITE = (255, 255, 255)
BAR = (40, 166, 400, 12)  # x, y, width, height in a 480x320 window
FILES = 400
DELAY_US = 5000  # in every call of the file system: a few hundred milliseconds a file, four files at a time


def skip(why, required_here=True):
    """Ends the file as skipped; as failed under ORRO_REQUIRE_LIVE=1 when what is missing is ours to install
    (a container without the FUSE device skips in any case)."""
    required = required_here and os.environ.get("ORRO_REQUIRE_LIVE") == "1"
    print(f"{'FAIL' if required else 'SKIPPED'}: {why}", flush=True)
    sys.exit(1 if required else SKIP)


class SlowFolder:
    """FILES tagged MP3 files seen through slow_fs at a mount point of their own. With `hang`, one more file,
    "hang.mp3", whose reads do not return while the folder holds them (until `release()`)."""

    def __init__(self, files=FILES, hang=False):
        self.root = Path(tempfile.mkdtemp(prefix="orro-slow-"))
        self.source = self.root / "source"
        self.mount = self.root / "mnt"
        self.source.mkdir()
        self.mount.mkdir()
        one = self.root / "one.mp3"
        make_tone_mp3(one, seconds=0.3, title="Slow", artist="Share", album="Network")
        for i in range(files):
            shutil.copyfile(one, self.source / f"{i:04d}.mp3")
        self.hold = None
        if hang:
            shutil.copyfile(one, self.source / "hang.mp3")
            self.hold = self.root / "hold"
            self.hold.write_text("held\n")
        self.proc = None

    def release(self):
        if self.hold is not None and self.hold.exists():
            self.hold.unlink()

    def __enter__(self):
        env = dict(os.environ)
        if self.hold is not None:
            env["SLOW_FS_HOLD"] = str(self.hold)
        self.proc = subprocess.Popen([str(build_dir() / "tests" / "slow_fs"), str(self.source), str(self.mount),
                                      str(DELAY_US), "-f"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     env=env)
        deadline = time.monotonic() + 20
        while not os.path.ismount(self.mount):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                out = self.proc.stdout.read().decode(errors="replace") if self.proc.poll() is not None else ""
                self.__exit__()
                skip(f"the FUSE folder cannot be mounted here: {out.strip()}", required_here=False)
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.release()
        subprocess.run(["fusermount3", "-u", "-z", str(self.mount)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def config_for(music):
    cfg = Path(tempfile.mkdtemp(prefix="orro-slow-cfg-")) / "config"
    write_config(cfg, default_config_text(music_dir=str(music)))
    return cfg


def filled(shot):
    """The bar's read part, in pixels along its middle row."""
    x, y, w, h = BAR
    return shot.count((x, y + h // 2, w, 1), lambda p: p == ACCENT)


def progress_shown(shot):
    x, y, w, h = BAR
    assert shot.pixel(240, 300) == BACKGROUND and shot.pixel(2, 2) == BACKGROUND, "the palette's background"
    assert shot.pixel(x - 1, y + h // 2) == BACKGROUND and shot.pixel(x + w, y + h // 2) == BACKGROUND, \
        "the bar's ends"
    row = [shot.pixel(px, y + h // 2) for px in range(x, x + w)]
    assert all(p in (ACCENT, TRACK) for p in row), "the bar: read part, then the rest"
    assert row == sorted(row, key=lambda p: p != ACCENT), "the read part comes first"
    assert shot.count((0, y - 40, 480, 36), lambda p: p == TEXT) > 0, "the line of text above the bar"


def partly_read(shot):
    progress_shown(shot)
    assert 0 < filled(shot) < BAR[2], f"the bar partly filled: {filled(shot)} of {BAR[2]} pixels"


def menu_shown(shot):
    assert shot.pixel(240, 300) == WHITE, f"the menu is drawn on white: {shot.pixel(240, 300)}"
    assert shot.pixel(5, 25) == ACCENT, "the first entry is outlined"


def songs_shown(shot):
    assert shot.pixel(240, 300) == BACKGROUND and shot.pixel(2, 2) == BACKGROUND, "the song list's background"
    assert shot.count((0, 0, 480, 40), lambda p: p == TEXT) > 0, "a title on the first row"


def require_fuse():
    if not (build_dir() / "tests" / "slow_fs").exists():
        skip("slow_fs is not built (libfuse3-dev missing when the build was configured)")
    if shutil.which("fusermount3") is None:
        skip("fusermount3 is missing (scripts/install-deps.sh installs fuse3)")
    if not os.path.exists("/dev/fuse"):
        skip("no FUSE device here (/dev/fuse)", required_here=False)


def test_slow_scan_shows_its_progress_then_the_menu():
    require_fuse()
    with SlowFolder() as folder, Xvfb() as x, \
            Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": config_for(folder.mount)}) as p:
        start = time.monotonic()
        p.wait_window(CAPTION)
        first = p.expect("progress", partly_read)
        assert time.monotonic() - start >= 0.5, "nothing is shown before the scan has run half a second"
        # It is drawn again while the files are read: the bar grows.
        p.expect("progress-later", lambda shot: (partly_read(shot), filled(shot) > filled(first)))
        p.expect("menu", menu_shown, timeout=120)
        p.key("Return", pause=0)
        p.expect("songs", songs_shown)
        p.key("Escape", pause=0)
        p.key("Escape", pause=0)
        assert p.wait_exit(20) == 0


def test_window_close_during_the_scan_ends_with_status_0():
    require_fuse()
    with SlowFolder() as folder, Xvfb() as x, \
            Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": config_for(folder.mount)}) as p:
        p.wait_window(CAPTION)
        p.expect("progress", partly_read)
        p.close_window()
        assert p.wait_exit(20) == 0
        assert p.stderr() == "", p.stderr()


def test_window_close_during_a_scan_held_by_a_hanging_read_ends_within_a_second():
    require_fuse()
    with SlowFolder(files=8, hang=True) as folder, Xvfb() as x, \
            Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": config_for(folder.mount)}) as p:
        p.wait_window(CAPTION)
        p.expect("progress", progress_shown)
        # The other files are read; the scan waits on the one whose read hangs, and the window still draws.
        time.sleep(3.0)
        p.expect("progress-held", progress_shown)
        start = time.monotonic()
        p.close_window()
        assert p.wait_exit(5) == 0
        # The hanging read answers only when the test lets go: an exit within 4 s (room for a loaded machine
        # over the program's own 0.5 s wait) is a close that did not wait for it.
        assert time.monotonic() - start < 4.0, f"the close took {time.monotonic() - start:.2f} s"


if __name__ == "__main__":
    run_tests(globals())
