"""A collection as people keep it, live: the real `orro` under Xvfb with SDL's disk audio driver, over tone
tracks whose pitch tells which one plays. Two songs of one title each play when their own row is chosen."""

import sys
import tempfile
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, run_tests, source_dir, write_config
from test_player import Sound, expect_tone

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


if __name__ == "__main__":
    run_tests(globals())
