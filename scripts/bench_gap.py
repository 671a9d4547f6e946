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

With --rate R the tracks are made at R Hz (48000, 32000, 22050 or 8000; the output stays at 44100 Hz, so each
track is resampled and the changes stand where its length in output frames, rounded up, puts them). With --cut
the tracks are parts of one tone (440 Hz), so that each change is judged by the tone running on: the phase column
is the tone's phase over the 100 ms after the change less its phase over the 100 ms before, in degrees (0: the
tone runs on; each frame lost or added at a change turns it by 3.6 degrees). With --one-frame the second
track is a single MPEG frame (1,152 samples), shorter than an audio buffer.

With --mixer-hook BUFFER the same tracks play instead through SDL2_mixer's own music stream, each next one
started from its "music finished" callback (bench/mixer_gap_bench, built with ORRO_BUILD_BENCH=ON): the way
not taken, for comparison.

Usage: scripts/bench_gap.py [--build-dir build] [--tracks 4] [--seconds 2] [--runs 3] [--rate 44100] [--cut]
                            [--one-frame] [--mixer-hook BUFFER]
Needs Xvfb, xdotool, ImageMagick and lame, as the live tests do.
"""

import argparse
import array
import math
import os
import subprocess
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


def record_orro(build_dir, music, seconds):
    """Plays the library through in `orro` with `player.continue: true`; returns the disk driver's file."""
    import orro_live
    from orro_live import Program, Xvfb, default_config_text, write_config

    orro_live.ARGS = argparse.Namespace(build_dir=Path(build_dir).resolve(), source_dir=ROOT, k="")
    work = Path(tempfile.mkdtemp(prefix="orro-gap-"))
    cfg = work / "config"
    write_config(cfg, default_config_text(music_dir=str(music), player="{continue: true}"))
    raw = work / "out.raw"
    with Xvfb() as x:
        p = Program(x, [Path(build_dir) / "orro"],
                    env={"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}, workdir=work)
        with p:
            p.wait_window("Orro Music Player")
            p.key("Return", "Return", pause=0)
            # The disk driver writes in real time: wait for all the tracks and a second more.
            deadline = time.monotonic() + seconds + 60
            while time.monotonic() < deadline:
                left = left_channel(raw) if raw.exists() else []
                first = next((i for i, v in enumerate(left) if v != 0), None)
                if first is not None and len(left) > first + (seconds + 1) * RATE:
                    return raw
                time.sleep(0.2)
    raise RuntimeError("the output did not reach the end of the list")


def record_mixer_hook(build_dir, music, buffer):
    """Plays the library through the mixer's own stream, each next track started from its finished callback."""
    work = Path(tempfile.mkdtemp(prefix="orro-gap-"))
    raw = work / "out.raw"
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=str(raw))
    files = sorted(str(f) for f in Path(music).iterdir())
    subprocess.run([str(Path(build_dir) / "bench" / "mixer_gap_bench"), str(buffer), *files], env=env, check=True,
                   timeout=600)
    return raw


def phase_deg(left, start, end, origin, freq):
    """The phase of the `freq` tone over [start, end), counted from the sample `origin`, in degrees."""
    w = 2.0 * math.pi * freq / RATE
    re = im = 0.0
    for n in range(max(0, start), min(len(left), end)):
        re += left[n] * math.cos(w * (n - origin))
        im -= left[n] * math.sin(w * (n - origin))
    return math.degrees(math.atan2(im, re))


def analyse(raw, lengths, pitches):
    """`lengths` are the tracks' lengths in output frames (at 44100 Hz)."""
    left = left_channel(raw)
    total = sum(lengths)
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
        step = phase_deg(left, edge, edge + NEAR, start, pitches[i + 1]) - phase_deg(left, edge - NEAR, edge, start,
                                                                                   pitches[i])
        step = (step + 180.0) % 360.0 - 180.0
        rows.append((pitches[i], pitches[i + 1], before, after, quiet * 1000.0 / RATE, step))
    return rows, last - start + 1, total


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build-dir", default=str(ROOT / "build"))
    ap.add_argument("--tracks", type=int, default=4)
    ap.add_argument("--seconds", type=float, default=2.0)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--rate", type=int, default=RATE, help="the tracks' sample rate (the output stays at 44100 Hz)")
    ap.add_argument("--cut", action="store_true", help="the tracks are parts of one 440 Hz tone")
    ap.add_argument("--one-frame", action="store_true", help="the second track is one MPEG frame (1,152 samples)")
    ap.add_argument("--formats", default="mp3",
                    help="the tracks' formats, in turn (mp3, flac, ogg, opus, aac, alac; comma-separated): "
                         "a list of mixed formats plays through")
    ap.add_argument("--mixer-hook", type=int, metavar="BUFFER", default=0,
                    help="measure instead the mixer's own stream with the next track started from its finished "
                         "callback, at this audio buffer size in frames (bench/mixer_gap_bench)")
    a = ap.parse_args()
    from make_tone_mp3 import FORMAT_SUFFIX, make_audio, tone_samples

    tracks = max(2, min(a.tracks, len(PITCHES)))
    pitches = [440.0] * tracks if a.cut else PITCHES[:tracks]
    music = Path(tempfile.mkdtemp(prefix="orro-gap-music-")) / "music"
    music.mkdir()
    frames = [int(round(a.seconds * a.rate))] * tracks
    if a.one_frame:
        frames[1] = 1152
    start = 0
    ends = []
    formats = a.formats.split(",")
    for i, f in enumerate(pitches):
        samples = tone_samples(0, f, rate=a.rate, fade_seconds=0.0, start=start if a.cut else 0, frames=frames[i])
        fmt = formats[i % len(formats)]
        make_audio(music / f"{i + 1:02d} tone {int(f)}{FORMAT_SUFFIX[fmt]}", samples, fmt, title=f"Tone {i + 1}",
                   rate=a.rate)
        start += frames[i]
        ends.append(start)
    # Where each change stands at 44100 Hz: the output frame of each track's end, rounded up.
    out_ends = [(e * RATE + a.rate - 1) // a.rate for e in ends]
    lengths = [b - e for e, b in zip([0] + out_ends[:-1], out_ends)]
    how = (f"the mixer's finished callback, buffer {a.mixer_hook} frames" if a.mixer_hook
           else "orro with player.continue: true")
    what = "parts of one 440 Hz tone" if a.cut else "tone tracks"
    sizes = f"{a.seconds:g} s" + (" (the second one MPEG frame)" if a.one_frame else "")
    print(f"{tracks} {what} of {sizes} at {a.rate} Hz ({a.formats}; lame -b 128, no fade), disk audio driver, {how}, "
          f"{a.runs} runs")
    print(f"{'run':>3} {'change':>14} {'before Hz':>10} {'after Hz':>9} {'silence ms':>11}"
          + (f" {'phase':>6}" if a.cut else ""))
    worst = 0.0
    for run in range(1, a.runs + 1):
        if a.mixer_hook:
            raw = record_mixer_hook(a.build_dir, music, a.mixer_hook)
        else:
            raw = record_orro(a.build_dir, music, sum(lengths) / RATE)
        rows, whole, total = analyse(raw, lengths, pitches)
        for f0, f1, before, after, quiet_ms, step in rows:
            ok = abs(before - f0) < 3 and abs(after - f1) < 3
            worst = max(worst, quiet_ms)
            print(f"{run:>3} {f'{int(f0)} -> {int(f1)}':>14} {before:>10.1f} {after:>9.1f} {quiet_ms:>11.2f}"
                  + (f" {step:>6.1f}" if a.cut else "")
                  + ("" if ok else "   (pitch off: the change is not where the lengths put it)"))
        print(f"{run:>3} whole list: {whole} samples from the first track's first to the last one's last, "
              f"against {total} in the tracks ({whole - total:+d})")
    print(f"worst silence at a change: {worst:.2f} ms (goal: at most 5 ms)")
    return 0 if worst <= 5.0 and math.isfinite(worst) else 1


if __name__ == "__main__":
    sys.exit(main())
