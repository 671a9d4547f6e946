#!/usr/bin/env python3
"""Makes the demo music library: eleven short tracks of synthesised music (5 to 30 seconds), encoded with
Debian's `lame`, tagged over three albums and three artists, with a long title that crawls, a non-Latin
title, a file without a tag, one with an empty album, and covers (a square JPEG, a non-square PNG and one
corrupt picture).

Usage: scripts/make_demo_library.py [OUT_DIR]     (default: Music-demo/ in the project root)

The output is deterministic. The script only writes into a folder that is new, empty or an earlier demo
library (it leaves a `.orro-demo` marker there), so it never touches a music folder of your own.
"""

import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_tone_mp3 import jpeg_bytes, make_mp3, mix, note_samples, png_bytes  # noqa: E402

MARKER = ".orro-demo"

# Semitone steps of a major pentatonic scale; melodies wander over two octaves of it.
PENTATONIC = [0, 2, 4, 7, 9]


def melody(seconds, root_hz, seed, tempo=100, bass=True):
    """A deterministic little tune: random walk over a pentatonic scale, with a slow bass under it."""
    rng = random.Random(seed)
    beat = 60.0 / tempo
    notes = []
    t = 0.0
    step = 5
    while t < seconds - 1e-9:
        step = max(0, min(9, step + rng.choice([-2, -1, -1, 1, 1, 2, 0])))
        octave, degree = divmod(step, 5)
        freq = root_hz * 2 ** ((PENTATONIC[degree] + 12 * octave) / 12)
        dur = min(beat * rng.choice([0.5, 0.5, 1, 1, 1.5, 2]), seconds - t)
        notes.append(note_samples(freq, dur))
        t += dur
    lead = [s for n in notes for s in n]
    if not bass:
        return lead
    low = []
    t = 0.0
    while t < seconds - 1e-9:
        dur = min(beat * 4, seconds - t)
        low.extend(note_samples(root_hz / 2 * rng.choice([1, 1.5, 4 / 3]), dur, amplitude=0.18,
                                harmonics=(1.0, 0.3)))
        t += dur
    return mix(lead, low)


def square_cover():
    """A 300x300 picture: a sunrise of bands and a disc."""
    def pixel(x, y):
        if (x - 150) ** 2 + (y - 190) ** 2 < 60 ** 2:
            return (255, 210, 90)
        band = y // 30
        return (40 + band * 18, 60 + band * 12, 140 - band * 8)
    return jpeg_bytes(300, 300, pixel)


def wide_cover():
    """A 320x200 picture (not square: the player stretches it): sine waves across stripes."""
    import math

    def pixel(x, y):
        wave = 100 + 40 * math.sin(x / 18.0)
        if abs(y - wave) < 4:
            return (250, 250, 250)
        return (20, 90 + (x * 120) // 320, 110 + (y * 100) // 200)
    return png_bytes(320, 200, pixel)


TRACKS = [
    # file, seconds, tag (title, artist, album, cover) or None, seed, root Hz, lame options
    ("01 Sunrise.mp3", 12, ("Sunrise", "Aurora Lane", "Morning Light", "jpeg"), 1, 261.63, ["-b", "128"]),
    ("02 Dew.mp3", 8, ("Dew", "Aurora Lane", "Morning Light", "jpeg"), 2, 293.66, ["-V", "4"]),
    ("03 Slow Road.mp3", 20, ("A Very Long Title That Keeps On Going Well Past The Edge Of The Little Screen",
                              "Aurora Lane", "Morning Light", "jpeg"), 3, 220.00, ["-b", "112"]),
    ("04 Lullaby.mp3", 15, ("Колыбельная для маленького экрана", "Aurora Lane", "Morning Light", "jpeg"), 4,
     196.00, ["-V", "5"]),
    ("05 Square One.mp3", 10, ("Square One", "The Sine Waves", "Sine Language", "png"), 5, 329.63, ["-b", "128"]),
    ("06 Harmonics.mp3", 30, ("Harmonics", "The Sine Waves", "Sine Language", "png"), 6, 246.94, ["-V", "3"]),
    ("07 Overtone.mp3", 6, ("Overtone", "The Sine Waves", "Sine Language", "png"), 7, 349.23, ["-b", "96"]),
    ("08 Night Drive.mp3", 18, ("Night Drive", "Mori Quartet", "Night Drives", "corrupt"), 8, 174.61,
     ["-b", "128"]),
    ("09 Streetlights.mp3", 9, ("Streetlights", "Mori Quartet", "Night Drives", None), 9, 207.65, ["-V", "4"]),
    ("10 B-Side.mp3", 7, ("B-Side", "The Sine Waves", "", None), 10, 277.18, ["-b", "128"]),
    ("untagged tune.mp3", 5, None, 11, 311.13, ["-b", "128"]),
]


def main(argv):
    root = Path(__file__).resolve().parent.parent
    out = Path(argv[1]) if len(argv) > 1 else root / "Music-demo"
    if out.exists():
        if not out.is_dir():
            print(f"make_demo_library: {out} is not a folder", file=sys.stderr)
            return 1
        if any(out.iterdir()) and not (out / MARKER).exists():
            print(f"make_demo_library: {out} holds files that are not a demo library; not writing there",
                  file=sys.stderr)
            return 1
    out.mkdir(parents=True, exist_ok=True)
    (out / MARKER).write_text("Made by scripts/make_demo_library.py; safe to delete.\n")

    covers = {"jpeg": square_cover(), "png": wide_cover(), "corrupt": b"\xff\xd8\xff\xe0 this is not a picture"}
    for name, seconds, tag, seed, root_hz, lame in TRACKS:
        samples = melody(seconds, root_hz, seed)
        if tag is None:
            make_mp3(out / name, samples, lame_options=lame, tagged=False)
        else:
            title, artist, album, cover = tag
            picture = covers[cover] if cover else None
            mime = {"jpeg": "image/jpeg", "png": "image/png", "corrupt": "image/jpeg"}.get(cover)
            make_mp3(out / name, samples, title, artist, album, picture, mime,
                     id3_version=4 if seed % 2 == 0 else 3, lame_options=lame)
        print(f"  {name}")
    print(f"demo library: {len(TRACKS)} tracks in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
