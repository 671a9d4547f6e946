"""Playing a list through, live: the real `orro` under Xvfb with SDL's disk audio driver, over three short tone
tracks (440, 660 and 880 Hz). With `player.continue: true`, choosing the first plays all three in order, then
silence and the play icon; without the key only the first is heard, and the pause icon stays."""

import sys
import tempfile
import time
from pathlib import Path

from orro_live import DEADLINE, Program, Xvfb, build_dir, default_config_text, run_tests, source_dir, write_config
from test_player import Sound, frequency, peak

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402

TONES = [440.0, 660.0, 880.0]
SECONDS = 1.5  # each track
WINDOW = 0.15  # seconds of sound judged at a time
LIBRARY = None


def library():
    global LIBRARY
    if LIBRARY is None:
        music = Path(tempfile.mkdtemp(prefix="orro-continue-")) / "music"
        music.mkdir()
        for i, freq in enumerate(TONES):
            make_tone_mp3(music / f"{i + 1:02d} tone {int(freq)}.mp3", seconds=SECONDS, freq=freq,
                          title=f"Tone {int(freq)}", album="Test Tones")
        LIBRARY = music
    return LIBRARY


def start(x, workdir, **config):
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(library()), **config))
    raw = workdir / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    p = Program(x, [build_dir() / "orro"], env=env, workdir=workdir)
    p.wait_window("Orro Music Player")
    return p, Sound(raw)


def label(left):
    """What a window of sound holds: one of the tones, "silence", or None for a mix (a change inside it)."""
    if peak(left) < 50:
        return "silence"
    got = frequency(left)
    for freq in TONES:
        if abs(got - freq) < 3.0:
            return freq
    return None


def listen(sound, silence_after):
    """The order of what was heard from the start of the output: tones and silences, each once per stretch, up to
    `silence_after` seconds of unbroken silence after a tone. Silence before the first tone is left out."""
    heard = []
    quiet = 0.0
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        left = sound.next_window(WINDOW)
        assert left is not None, f"the sound output stopped; heard so far: {heard}"
        what = label(left)
        if what is None or (what == "silence" and not heard):
            continue
        if not heard or heard[-1] != what:
            heard.append(what)
        quiet = quiet + WINDOW if what == "silence" else 0.0
        if quiet >= silence_after:
            return heard
    raise AssertionError(f"no end within {DEADLINE:.0f} s; heard so far: {heard}")


def middle_icon_is_play(shot):
    """The play triangle fills the middle of its square, where the pause icon has the gap between its bars."""
    return shot.count((321 + 16, 190 + 12, 4, 12), lambda px: min(px) > 200) > 20


def test_with_continue_the_three_tracks_play_in_order_then_silence_and_the_play_icon():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-continue-"))
    with Xvfb() as x:
        p, sound = start(x, workdir, player="{continue: true}")
        with p:
            p.key("Return", "Return", pause=0)  # "Songs", then the first song
            # Long enough after the last tone that a list starting over would be heard.
            heard = listen(sound, silence_after=2 * SECONDS)
            assert heard == TONES + ["silence"], heard

            def play_icon(shot):
                assert middle_icon_is_play(shot), "the play icon shows once the list has ended"

            p.expect("ended", play_icon)
            out = p.stdout()
            assert "Error loading track" not in out, out
            # Space starts the list again from its first track.
            p.key("space", pause=0)
            sound.skip()
            heard = listen(sound, silence_after=WINDOW)
            assert heard == TONES + ["silence"], heard
            assert p.proc.poll() is None


def test_the_list_plays_through_while_the_menu_is_shown():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-continue-"))
    with Xvfb() as x:
        p, sound = start(x, workdir, player="{continue: true}")
        with p:
            p.key("Return", "Return", "Escape", pause=0)  # the first song, then back to the menu

            def menu(shot):
                assert shot.pixel(240, 300) == (255, 255, 255), "the menu is drawn on white"

            p.expect("menu", menu)
            heard = listen(sound, silence_after=2 * SECONDS)
            assert heard == TONES + ["silence"], heard
            p.key("Down", "Down", "Down", "Return", pause=0)  # "Now Playing"

            def play_icon(shot):
                assert middle_icon_is_play(shot), "the player shows the ended list's play icon"

            p.expect("now_playing", play_icon)
            assert p.proc.poll() is None


def test_without_the_key_only_the_first_track_is_heard_and_the_pause_icon_stays():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-continue-"))
    with Xvfb() as x:
        p, sound = start(x, workdir, player=None)  # the player block, and so player.continue, left out
        with p:
            p.key("Return", "Return", pause=0)
            heard = listen(sound, silence_after=2 * SECONDS)
            assert heard == [TONES[0], "silence"], heard
            shot = p.screenshot("ended")
            assert not middle_icon_is_play(shot), f"the pause icon stays at the end ({shot.path})"
            assert p.proc.poll() is None


if __name__ == "__main__":
    run_tests(globals())
