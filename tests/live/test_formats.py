"""Every format, live: the real `orro` under Xvfb with SDL's disk audio driver over one tone track of each
format (MP3, FLAC, Ogg Vorbis, Opus, AAC and ALAC in MP4, and a FLAC at 96 kHz), each at its own pitch. With
`player.continue: true` and the shipped `library.formats`, choosing the first plays them all in order, each
tone at its pitch for its length, with no silence between them."""

import sys
import tempfile
import time
from pathlib import Path

from orro_live import (DEADLINE, Program, Xvfb, build_dir, default_config_text, require_tools, run_tests, source_dir,
                       write_config)
from test_player import Sound, frequency, peak

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import FORMAT_SUFFIX, make_audio, tone_samples  # noqa: E402

# (format, rate, pitch): sorted by name, they play in this order.
TRACKS = [("mp3", 44100, 330.0), ("flac", 44100, 440.0), ("ogg", 44100, 550.0), ("opus", 48000, 660.0),
          ("aac", 44100, 770.0), ("alac", 44100, 880.0), ("flac", 96000, 990.0)]
SECONDS = 1.2  # each track
WINDOW = 0.1  # seconds of sound judged at a time


def library():
    music = Path(tempfile.mkdtemp(prefix="orro-formats-")) / "music"
    music.mkdir()
    for i, (fmt, rate, freq) in enumerate(TRACKS):
        samples = tone_samples(SECONDS, freq, rate=rate, fade_seconds=0.0)
        make_audio(music / f"{i + 1:02d} {fmt} {rate}{FORMAT_SUFFIX[fmt]}", samples, fmt, title=f"Tone {int(freq)}",
                   rate=rate)
    return music


def label(left):
    """A tone of the list, "silence", or None for a mix (a change inside the window)."""
    if peak(left) < 50:
        return "silence"
    got = frequency(left)
    for _, _, freq in TRACKS:
        if abs(got - freq) < 3.0:
            return freq
    return None


def test_each_format_plays_its_tone_at_its_pitch_for_its_length_and_the_list_plays_through():
    require_tools("flac", "oggenc", "opusenc", "ffmpeg", "lame")
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-formats-"))
    cfg = workdir / "config"
    # The shipped configuration lists every format.
    write_config(cfg, default_config_text(music_dir=str(library()), player="{continue: true}"))
    raw = workdir / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    with Xvfb() as x:
        p = Program(x, [build_dir() / "orro"], env=env, workdir=workdir)
        with p:
            p.wait_window("Orro Music Player")
            sound = Sound(raw)
            p.key("Return", "Return", pause=0)  # "Songs", then the first song
            # Stretches of one label and how long each lasted, up to a second of silence after the last tone.
            stretches = []
            deadline = time.monotonic() + DEADLINE
            while time.monotonic() < deadline:
                left = sound.next_window(WINDOW)
                assert left is not None, f"the sound output stopped; heard so far: {stretches}"
                what = label(left)
                if what == "silence" and not stretches:
                    continue
                if stretches and stretches[-1][0] == what:
                    stretches[-1][1] += WINDOW
                else:
                    stretches.append([what, WINDOW])
                if what == "silence" and stretches[-1][1] >= 1.0:
                    break
            # A window that holds a change reads as neither tone; nothing else comes between two tones.
            tones = [s for s in stretches if s[0] not in (None, "silence")]
            heard = [s[0] for s in tones]
            assert heard == [t[2] for t in TRACKS], stretches
            assert [s[0] for s in stretches if s[0] == "silence"] == ["silence"], f"a gap in the list: {stretches}"
            for freq, seconds in tones:
                # Each tone lasts its length, less the windows at either end that hold a change.
                assert SECONDS - 2 * WINDOW - 0.01 <= seconds <= SECONDS + 0.01, (freq, seconds, stretches)
            out = p.stdout()
            assert "Error loading track" not in out, out
            assert p.proc.poll() is None


if __name__ == "__main__":
    run_tests(globals())
