#!/usr/bin/env python3
"""Soak: the real `orro` under Xvfb with the disk audio driver (into /dev/null) for a long time, driven by
scripted input: browsing the three lists, choosing songs, pausing, skipping, the wheel and clicks on the
player's icons. The library holds short tagged tones with covers (so tracks end and the next one starts) and
a few broken files.

Every INTERVAL seconds, between two scenes, at the menu, it samples:
  - responsiveness: the process runs, its CPU time advances, `xdotool getwindowname` answers with the caption,
    and a key (Down) changes what the window shows within RESPONSE_SECONDS (5 s);
  - resident memory (VmRSS from /proc/PID/status) and open file descriptors (entries of /proc/PID/fd).
Pass: always responsive; VmRSS after the first minute grows by at most --max-growth-mb (default 4) over its
value at one minute; after the first minute the least descriptor count of the second half of the run is at
most one above that of the first half (a leak raises it), and no sample is more than MOMENTARY_FILES (4) above the least
(the track played, the next one, a cover being read, the saved state being written: each open or not at the
moment of the sample).

Usage: scripts/soak.py [--build-dir build] [--duration 1800] [--interval 10] [--seed 1] [--max-growth-mb 4]
Prints one line per sample and a summary; exits 1 on a failure.
"""

import argparse
import os
import random
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "live"))
sys.path.insert(0, str(SOURCE / "scripts"))

import orro_live  # noqa: E402
from orro_live import Program, Xvfb, default_config_text, write_config  # noqa: E402

CAPTION = "Orro Music Player"
CLK_TCK = os.sysconf("SC_CLK_TCK")
# Centres of the player's icons at 480x320 (prev, play/pause, next).
ICONS = [(283, 208), (339, 208), (395, 208)]
OUTSIDE = (470, 312)  # over no list row or icon: no hover mark
# Responsive: a key changes the window's frame within this time (screenshots are taken until it does).
RESPONSE_SECONDS = 5.0
MOMENTARY_FILES = 4  # files open for a moment at most at once, besides those always open


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise KeyError("VmRSS")


def fd_count(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def make_library(root):
    from make_tone_mp3 import jpeg_bytes, make_tone_mp3, png_bytes

    music = root / "music"
    music.mkdir()
    albums = ["Morning", "Evening", "Night"]
    artists = ["The Oscillators", "Sine Qua Non", "Ünïcode Ørchestra"]
    for i in range(9):
        if i % 3 == 0:
            cover = png_bytes(300, 300, lambda x, y, i=i: ((x + 40 * i) % 256, y % 256, 90))
        elif i % 3 == 1:
            cover = jpeg_bytes(600, 600, lambda x, y, i=i: (x % 256, (y + 30 * i) % 256, 200))
        else:
            cover = None
        title = f"Tone {i + 1}" + (" with a title far too long to fit on its line, so it slides" if i % 2 else "")
        make_tone_mp3(music / f"{i + 1:02d} tone.mp3", seconds=8.0 + 2 * i, freq=330.0 + 55 * i, title=title,
                      artist=artists[i % 3], album=albums[i // 3], cover=cover)
    (music / "10 broken.mp3").write_bytes(b"ID3\x03\x00\x00\x7f\x7f\x7f\x7f" + b"\x00" * 300)
    (music / "11 noise.mp3").write_bytes(random.Random(3).randbytes(50_000))
    (music / "12 empty.mp3").write_bytes(b"")
    return music


class Soak:
    def __init__(self, program, rng):
        self.p = program
        self.rng = rng
        self.player_made = False  # "Now Playing" does nothing before the first song was chosen

    def keys(self, *keys, pause=0.15):
        self.p.key(*keys, pause=pause)

    def to_menu_top(self):
        self.keys("Up", "Up", "Up", "Up")

    def in_player(self):
        """What a listener does in the player: pause, resume, skip both ways, click the icons."""
        for _ in range(self.rng.randint(2, 6)):
            action = self.rng.choice(["space", "Right", "Left", "Return", "click", "wait"])
            if action == "click":
                x, y = self.rng.choice(ICONS)
                self.p.click(x, y, pause=0.2)
            elif action == "wait":
                time.sleep(self.rng.uniform(0.5, 2.0))
            else:
                self.keys(action, pause=0.3)
        self.p.move(*OUTSIDE, pause=0.05)

    def browse_list(self):
        for _ in range(self.rng.randint(1, 6)):
            if self.rng.random() < 0.3:
                self.p.wheel(self.rng.choice([-2, -1, 1, 2]), pause=0.1)
            else:
                self.keys(self.rng.choice(["Down", "Down", "Up"]))
        self.p.move(*OUTSIDE, pause=0.05)

    def scene(self):
        """One scene from the menu back to the menu (Escape anywhere but the menu returns to it)."""
        self.to_menu_top()
        kind = self.rng.choice(["songs", "albums", "artists", "now playing", "menu"])
        if not self.player_made:
            kind = "songs"
        self.player_made = True
        if kind == "songs":
            self.keys("Return", pause=0.3)
            self.browse_list()
            self.keys("Return", pause=0.5)
            self.in_player()
        elif kind in ("albums", "artists"):
            self.keys(*(["Down"] if kind == "albums" else ["Down", "Down"]), "Return", pause=0.3)
            self.browse_list()
            self.keys("Return", pause=0.3)
            self.browse_list()
            self.keys("Return", pause=0.5)
            self.in_player()
        elif kind == "now playing":
            self.keys("Down", "Down", "Down", "Return", pause=0.3)
            self.in_player()
        else:
            self.keys("Down", "Down", "Up", "Up")
            self.p.wheel(1, pause=0.1)
            return
        self.keys("Escape", pause=0.3)


def frame_of(program, name):
    return program.screenshot(name).data


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default="build")
    ap.add_argument("--source-dir", default=str(SOURCE))
    ap.add_argument("--duration", type=float, default=1800.0, help="seconds (default 30 minutes)")
    ap.add_argument("--interval", type=float, default=10.0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--max-growth-mb", type=float, default=4.0)
    args = ap.parse_args()
    build = Path(args.build_dir).resolve()
    orro_live.ARGS = argparse.Namespace(build_dir=build, source_dir=Path(args.source_dir).resolve(), k="")

    root = Path(tempfile.mkdtemp(prefix="orro-soak-"))
    music = make_library(root)
    cfg = root / "config"
    write_config(cfg, default_config_text(music_dir=str(music)))
    audio = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null", "XDG_CONFIG_HOME": cfg}

    failures = []
    samples = []  # (seconds since start, rss KiB, fds, cpu seconds)
    scenes = 0
    with Xvfb() as x, Program(x, [build / "orro"], env=audio, workdir=root) as p:
        wid = p.wait_window(CAPTION)
        p.move(*OUTSIDE)
        soak = Soak(p, random.Random(args.seed))
        start = time.time()
        next_sample = start
        last_cpu = -1.0
        while True:
            now = time.time()
            if now >= next_sample:
                if p.proc.poll() is not None:
                    failures.append(f"the program ended with {p.proc.returncode}")
                    break
                soak.to_menu_top()
                name = x.run("xdotool", "getwindowname", wid, check=False, timeout=10).stdout.strip()
                before = frame_of(p, "before")
                p.key("Down", pause=0)
                after = before
                deadline = time.monotonic() + RESPONSE_SECONDS
                while after == before and time.monotonic() < deadline:
                    after = frame_of(p, "after")
                p.key("Up", pause=0.1)
                cpu = cpu_seconds(p.proc.pid)
                rss, fds = rss_kib(p.proc.pid), fd_count(p.proc.pid)
                t = now - start
                samples.append((t, rss, fds, cpu))
                answered = name == CAPTION and before != after and cpu > last_cpu
                print(f"{t:7.0f} s  rss {rss / 1024:6.1f} MB  fds {fds:3d}  cpu {cpu:7.2f} s  scenes {scenes:5d}"
                      f"  {'responsive' if answered else 'NOT RESPONSIVE'}", flush=True)
                if not answered:
                    failures.append(f"at {t:.0f} s: window name {name!r}, key changed the frame: "
                                    f"{before != after}, cpu advanced: {cpu > last_cpu}")
                last_cpu = cpu
                next_sample += args.interval
                if t >= args.duration:
                    break
            soak.scene()
            scenes += 1
        if p.proc.poll() is not None and not failures:
            failures.append(f"the program ended with {p.proc.returncode}")
        stderr = p.stderr()

    later = [s for s in samples if s[0] >= 60.0]
    if len(later) >= 2:
        base_rss, base_fds = later[0][1], later[0][2]
        growth = (max(s[1] for s in later) - base_rss) / 1024
        fd_range = (min(s[2] for s in later), max(s[2] for s in later))
        print(f"summary: {len(samples)} samples over {samples[-1][0]:.0f} s, {scenes} scenes; "
              f"rss at 1 min {base_rss / 1024:.1f} MB, at the end {samples[-1][1] / 1024:.1f} MB, "
              f"largest growth after 1 min {growth:+.1f} MB; fds {fd_range[0]}..{fd_range[1]} "
              f"(at 1 min {base_fds}); cpu {samples[-1][3]:.1f} s")
        if growth > args.max_growth_mb:
            failures.append(f"resident memory grew by {growth:.1f} MB after the first minute")
        # Files open for a moment come and go between samples: the track played, the next one (playing
        # through), a cover being read, the saved state being written. A leak raises the least count: that of
        # the second half of the run may pass that of the first by one at most (a track open at every sample
        # of one half, none at one of the other), and no sample holds more than those four above the least.
        half = len(later) // 2
        first_least = min(s[2] for s in later[:half])
        second_least = min(s[2] for s in later[half:])
        if second_least > first_least + 1:
            failures.append(f"open descriptors leak: at least {first_least} open in the first half of the run "
                            f"after 1 min, at least {second_least} in the second")
        if fd_range[1] > fd_range[0] + MOMENTARY_FILES:
            failures.append(f"open descriptors moved from {base_fds} to {fd_range}")
    else:
        failures.append("too short a run to judge growth (needs samples after the first minute)")
    for f in failures:
        print("FAIL:", f)
    if failures:
        print("stderr of the program (tail):", stderr[-2000:])
    print("soak passed" if not failures else "soak FAILED", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
