"""A collection as people keep it, live: the real `orro` under Xvfb with SDL's disk audio driver, over tone
tracks whose pitch tells which one plays. Two songs of one title each play when their own row is chosen, and a
two-disc album in folders plays through in the order of its tags."""

import sys
import tempfile
from pathlib import Path

import time

from orro_live import DEADLINE, Program, Xvfb, build_dir, default_config_text, run_tests, source_dir, write_config
from test_player import Sound, expect_tone, frequency, peak

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402


def start(x, workdir, music, **config):
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(music), **config))
    raw = workdir / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    p = Program(x, [build_dir() / "orro"], env=env, workdir=workdir)
    p.wait_window("Orro Music Player")
    return p, Sound(raw)


def test_the_second_of_two_equal_titles_plays_its_own_tone():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-collection-"))
    music = workdir / "music"
    music.mkdir()
    # Two albums' "Intro" at 440 and 660 Hz, and another song between them in the list.
    make_tone_mp3(music / "a1 intro.mp3", seconds=30.0, freq=440.0, title="Intro", album="First")
    make_tone_mp3(music / "a2 song.mp3", seconds=30.0, freq=550.0, title="Song", album="First")
    make_tone_mp3(music / "b1 intro.mp3", seconds=30.0, freq=660.0, title="Intro", album="Second")
    with Xvfb() as x:
        p, sound = start(x, workdir, music)
        with p:
            p.key("Return", pause=0)  # "Songs"
            p.key("Down", "Down", "Return", pause=0)  # the third row: the second "Intro"
            expect_tone(sound, 660.0, "the second Intro, chosen by its row")
            p.key("Escape", "Down", "Return", pause=0)  # back to the menu, "Albums"
            p.key("Down", "Return", pause=0)  # "Second"
            p.key("Return", pause=0)  # its only song, the second "Intro"
            expect_tone(sound, 660.0, "the second Intro, from its album")
            p.key("Escape", "Return", pause=0)  # back to the menu, "Albums" again, its selection on "Second"
            p.key("Up", "Return", pause=0)  # "First"
            p.key("Return", pause=0)  # its first song, the first "Intro"
            expect_tone(sound, 440.0, "the first Intro, from its album")



def heard_in_order(sound, tones, window=0.15, silence_after=2.0):
    """The tones heard from the start of the output, each once per stretch, until `silence_after` seconds of
    silence follow one."""
    heard = []
    quiet = 0.0
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        left = sound.next_window(window)
        assert left is not None, f"the sound output stopped; heard so far: {heard}"
        if peak(left) < 50:
            if heard:
                quiet += window
                if quiet >= silence_after:
                    return heard
            continue
        quiet = 0.0
        got = frequency(left)
        tone = next((t for t in tones if abs(got - t) < 3.0), None)
        if tone is not None and (not heard or heard[-1] != tone):
            heard.append(tone)
    raise AssertionError(f"no end within {DEADLINE:.0f} s; heard so far: {heard}")


def test_a_two_disc_album_plays_through_in_the_order_of_its_tags():
    """Files whose paths sort 1, 10, 2 on disc 1 and disc 2 after it: with the shipped keys (a tree, the tag
    order) and playing through, the album plays disc 1's tracks 1, 2, 10, then disc 2's track 1."""
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-collection-"))
    music = workdir / "music"
    tracks = [("Disc 2/1 fourth.mp3", "2/2", "1", 770.0), ("Disc 1/10 third.mp3", "1/2", "10", 660.0),
              ("Disc 1/1 first.mp3", "1/2", "1", 440.0), ("Disc 1/2 second.mp3", "1/2", "2", 550.0)]
    for name, disc, number, freq in tracks:
        (music / "Artist" / "Double" / name).parent.mkdir(parents=True, exist_ok=True)
        make_tone_mp3(music / "Artist" / "Double" / name, seconds=1.2, freq=freq, title=Path(name).stem,
                      artist="Artist", album="Double", texts={"TPOS": disc, "TRCK": number})
    with Xvfb() as x:
        p, sound = start(x, workdir, music, player="{continue: true}")
        with p:
            p.key("Down", "Return", pause=0)  # "Albums"
            p.key("Return", pause=0)  # "Double", its only album
            p.key("Return", pause=0)  # the album's first song
            heard = heard_in_order(sound, [440.0, 550.0, 660.0, 770.0])
            assert heard == [440.0, 550.0, 660.0, 770.0], heard


if __name__ == "__main__":
    run_tests(globals())
