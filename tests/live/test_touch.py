"""Touch alone, live: the real `orro` under Xvfb with `input.touch` on, driven only by pointer presses, motions
and releases (xdotool mousedown, mousemove, mouseup: what a touchscreen gives through X), from the start
through a 1,000-track library to a song far down the list, heard through SDL's disk audio driver, and back to
the menu. A drag that starts on a row plays nothing."""

import shutil
import sys
import tempfile
import time
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, require_tools, run_tests, source_dir, \
    write_config

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402
from test_player import RATE, Sound, expect_tone, frequency, peak  # noqa: E402,F401

TRACKS = 1000
FAR = range(880, 921)  # the rows far down the list that hold the high tone; the strip lands among them
LOW, HIGH = 440.0, 880.0
WHITE = (255, 255, 255)
BACKGROUND = (28, 32, 40)
ACCENT = (100, 150, 255)
AREA = (16, 52, 424, 252)  # the lists' area with touch on
STRIP_X = 464


def make_library():
    """1,000 untitled files (each row shows its file name): a short low tone for most, a long high tone for the
    rows FAR, made once each and copied."""
    require_tools("lame")
    root = Path(tempfile.mkdtemp(prefix="orro-touch-"))
    music = root / "music"
    music.mkdir()
    low = make_tone_mp3(root / "low.mp3", seconds=1.0, freq=LOW, lame_options=("-b", "32"))
    high = make_tone_mp3(root / "high.mp3", seconds=60.0, freq=HIGH, lame_options=("-b", "64"))
    for i in range(TRACKS):
        shutil.copyfile(high if i in FAR else low, music / f"song {i:04d}.mp3")
    return root, music


def tap(p, x, y, hold=0.1, pause=0.4):
    p.xvfb.run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
    time.sleep(hold)
    p.xvfb.run("xdotool", "mouseup", "1")
    time.sleep(pause)


def drag(p, x, y0, y1, steps=6, pause=0.4):
    p.xvfb.run("xdotool", "mousemove", str(x), str(y0), "mousedown", "1")
    for k in range(1, steps + 1):
        time.sleep(0.06)
        p.xvfb.run("xdotool", "mousemove", str(x), str(y0 + (y1 - y0) * k // steps))
    time.sleep(0.3)  # the finger rests before it lifts: no glide
    p.xvfb.run("xdotool", "mouseup", "1")
    time.sleep(pause)


def menu_shown(shot):
    assert shot.pixel(240, 300) == WHITE, "the menu is drawn on white"
    assert shot.pixel(20, 23) == WHITE, "the menu has no back control"


def song_list_shown(shot, strip=True):
    assert shot.pixel(20, 23) == ACCENT, f"the back control: {shot.pixel(20, 23)}"
    assert shot.pixel(240, 300) != WHITE, "the song list is not the menu"
    if strip:
        assert shot.count((STRIP_X - 3, AREA[1], 6, AREA[3]), lambda px: px == ACCENT) > 10, "the strip's thumb"


def player_shown(shot):
    assert shot.pixel(20, 23) == ACCENT, "the back control"
    for x0 in (265, 321, 377):
        assert shot.count((x0, 190, 36, 36), lambda px: min(px) > 200) > 100, x0


def test_touch_alone_plays_a_song_far_down_a_long_list_and_goes_back():
    root, music = make_library()
    cfg = root / "config"
    write_config(cfg, default_config_text(music_dir=str(music), input="{key_repeat: false, touch: true}"))
    raw = root / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    with Xvfb() as x:
        with Program(x, [build_dir() / "orro"], env=env, workdir=root) as p:
            p.wait_window("Orro Music Player")
            p.expect("menu", menu_shown)
            tap(p, 100, 25)  # "Songs"
            first = p.expect("songs", song_list_shown)

            # A drag that starts on a row scrolls and plays nothing.
            drag(p, 200, 250, 110)
            dragged = p.expect("dragged", song_list_shown)
            assert any(dragged.pixel(xx, yy) != first.pixel(xx, yy) for xx in range(20, 200, 4)
                       for yy in range(60, 300, 4)), "the rows moved with the finger"
            time.sleep(1.0)
            p.expect("still_songs", song_list_shown)
            assert not raw.exists() or raw.stat().st_size == 0, "nothing played"
            assert "Error loading track" not in p.stdout()

            # The strip: a press at 90% of its travel brings row 900 or so into view; a tap there plays it.
            travel = AREA[3] - 24
            y = AREA[1] + 12 + round(travel * 900 * 40 / (TRACKS * 40 - AREA[3]))
            tap(p, STRIP_X, y)
            tap(p, 150, AREA[1] + AREA[3] // 2)
            p.expect("player", player_shown)
            sound = Sound(raw)
            expect_tone(sound, HIGH, "a song far down the list")

            # Back to the menu by the back control; the music goes on.
            tap(p, 10, 10)
            p.expect("back_at_menu", menu_shown)
            expect_tone(sound, HIGH, "back at the menu, the music goes on")
            assert p.proc.poll() is None


def test_an_idle_screen_goes_black_and_the_tap_that_wakes_it_chooses_nothing():
    root = Path(tempfile.mkdtemp(prefix="orro-blank-"))
    music = root / "music"
    music.mkdir()
    make_tone_mp3(music / "song.mp3", seconds=1.0, freq=LOW, lame_options=("-b", "32"))
    cfg = root / "config"
    write_config(cfg, default_config_text(music_dir=str(music), input="{key_repeat: false, touch: true}",
                                          display="{blank_after: 2}"))
    with Xvfb() as x:
        with Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": cfg}, workdir=root) as p:
            p.wait_window("Orro Music Player")

            def black(shot):
                assert shot.count((0, 0, 480, 320), lambda px: px != (0, 0, 0)) == 0, "the window is black"

            p.expect("blank", black)
            tap(p, 100, 25)  # on "Songs": it only wakes the screen (the finger has lifted: no song list)
            p.expect("woken", menu_shown)
            tap(p, 100, 25)  # now it opens the songs
            p.expect("songs", lambda shot: song_list_shown(shot, strip=False))
            p.expect("blank_again", black)
            p.key("Down", pause=0.3)  # a key wakes it too, and does nothing else
            p.expect("woken_by_key", lambda shot: song_list_shown(shot, strip=False))
            assert p.proc.poll() is None


if __name__ == "__main__":
    run_tests(globals())
