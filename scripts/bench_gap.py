#!/usr/bin/env python3
"""The silence at each change of track when the list plays through (`player.continue: true`), measured on what
the real `orro` wrote through SDL's disk audio driver (raw S16LE stereo, 44100 Hz).

The library is TRACKS tone tracks of SECONDS each (a different pitch each, no fade: every track starts at its
first sample and runs at full strength to its last), encoded by lame, so that any silence at a change is added
by the player. The first is chosen; once all have played, the output is read back:

  change          where the tracks' own lengths put it (from the first sample of the first track)
  before, after   the pitch of the 100 ms on each side of that point: the earlier and the later tone when
                  no sample was added or dropped before it
  silence ms      the longest run of samples below SILENT (about -60 dB) within 100 ms of the change

and the whole list: the samples from the first track's first to the last track's last against the sum of their
lengths (+0: nothing added or dropped anywhere; a tone's first sample is sin(0), so -1 can be the tone itself). The encoder's delay and padding are dropped by libmpg123 through the LAME header that lame writes.

Usage: scripts/bench_gap.py [--build-dir build] [--tracks 4] [--seconds 2] [--runs 3]
Needs Xvfb, xdotool, ImageMagick and lame, as the live tests do.
"""

import argparse
import array
import math
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "live"))
sys.path.insert(0, str(ROOT / "scripts"))

RATE = 44100
SILENT = 32  # |sample| below this is silence: about -60 dB of full scale
NEAR = RATE // 10  # the change is looked for within 100 ms of where the lengths put it
PITCHES = [330.0, 440.0, 550.0, 660.0, 770.0, 880.0, 990.0, 1100.0]


def left_channel(path):
    samples = array.array("h")
    samples.frombytes(Path(path).read_bytes())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples[0::2]


def pitch(left):
    rises = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
    if len(rises) < 2:
        return 0.0
    return (len(rises) - 1) * RATE / (rises[-1] - rises[0])


def longest_quiet(left, start, end):
    best = run = 0
    for v in left[max(0, start):min(len(left), end)]:
        run = run + 1 if abs(v) < SILENT else 0
        best = max(best, run)
    return best


def one_run(build_dir, music, lengths, pitches):
    import orro_live
    from orro_live import Program, Xvfb, default_config_text, write_config

    orro_live.ARGS = argparse.Namespace(build_dir=Path(build_dir).resolve(), source_dir=ROOT, k="")
    work = Path(tempfile.mkdtemp(prefix="orro-gap-"))
    cfg = work / "config"
    write_config(cfg, default_config_text(music_dir=str(music), player="{continue: true}"))
    raw = work / "out.raw"
    total = sum(lengths)
    with Xvfb() as x:
        p = Program(x, [Path(build_dir) / "orro"],
                    env={"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}, workdir=work)
        with p:
            p.wait_window("Orro Music Player")
            p.key("Return", "Return", pause=0)
            # The disk driver writes in real time: wait for all the tracks and a second more.
            deadline = time.monotonic() + total / RATE + 60
            while time.monotonic() < deadline:
                left = left_channel(raw) if raw.exists() else []
                first = next((i for i, v in enumerate(left) if v != 0), None)
                if first is not None and len(left) > first + total + RATE:
                    break
                time.sleep(0.2)
            else:
                raise RuntimeError("the output did not reach the end of the list")
    left = left_channel(raw)
    first = next(i for i, v in enumerate(left) if v != 0)
    start = first  # a tone starts at sin(0) = 0, which may decode as 0 or as a sample near it
    last = max(i for i in range(start, min(len(left), start + total + RATE)) if abs(left[i]) >= SILENT)
    rows = []
    edge = start
    for i in range(len(lengths) - 1):
        edge += lengths[i]
        before = pitch(left[edge - NEAR:edge])
        after = pitch(left[edge:edge + NEAR])
        quiet = longest_quiet(left, edge - NEAR, edge + NEAR)
        rows.append((pitches[i], pitches[i + 1], before, after, quiet * 1000.0 / RATE, edge))
    whole = last - start + 1
    return rows, whole, total


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build-dir", default=str(ROOT / "build"))
    ap.add_argument("--tracks", type=int, default=4)
    ap.add_argument("--seconds", type=float, default=2.0)
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    from make_tone_mp3 import make_tone_mp3

    tracks = max(2, min(a.tracks, len(PITCHES)))
    pitches = PITCHES[:tracks]
    music = Path(tempfile.mkdtemp(prefix="orro-gap-music-")) / "music"
    music.mkdir()
    for i, f in enumerate(pitches):
        make_tone_mp3(music / f"{i + 1:02d} tone {int(f)}.mp3", seconds=a.seconds, freq=f, title=f"Tone {int(f)}",
                      fade_seconds=0.0)
    lengths = [int(round(a.seconds * RATE))] * tracks
    print(f"{tracks} tone tracks of {a.seconds:g} s (lame -b 128, no fade), disk audio driver, {a.runs} runs")
    print(f"{'run':>3} {'change':>14} {'before Hz':>10} {'after Hz':>9} {'silence ms':>11}")
    worst = 0.0
    for run in range(1, a.runs + 1):
        rows, whole, total = one_run(a.build_dir, music, lengths, pitches)
        for f0, f1, before, after, quiet_ms, _ in rows:
            ok = abs(before - f0) < 3 and abs(after - f1) < 3
            worst = max(worst, quiet_ms)
            print(f"{run:>3} {f'{int(f0)} -> {int(f1)}':>14} {before:>10.1f} {after:>9.1f} {quiet_ms:>11.2f}"
                  + ("" if ok else "   (pitch off: the change is not where the lengths put it)"))
        print(f"{run:>3} whole list: {whole} samples from the first track's first to the last one's last, "
              f"against {total} in the tracks ({whole - total:+d})")
    print(f"worst silence at a change: {worst:.2f} ms (goal: at most 5 ms)")
    return 0 if worst <= 5.0 and math.isfinite(worst) else 1


if __name__ == "__main__":
    sys.exit(main())
