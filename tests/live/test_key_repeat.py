"""Held keys in the real `orro` under Xvfb: with `input.key_repeat: true` a held Down keeps moving the song list's
selection at the X server's repeat rate; without the key a held Down moves it one row, and a held Enter never
repeats.

The fixture library is twenty short silent MP3 files made with lame."""

import subprocess
import tempfile
import time
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, require_tools, run_tests, write_config

BACKGROUND = (28, 32, 40)
TEXT = (210, 210, 210)
ACCENT = (100, 150, 255)
AREA = (16, 16, 448, 288)  # the song list's area
ROW_H = 40
LIBRARY = None


def library():
    global LIBRARY
    if LIBRARY is None:
        require_tools("lame")
        music = Path(tempfile.mkdtemp(prefix="orro-repeat-")) / "music"
        music.mkdir()
        silence = bytes(44100 // 4 * 2)  # a quarter of a second, 16-bit mono
        for i in range(1, 21):
            subprocess.run(["lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                            "-m", "m", "-b", "32", "--add-id3v2", "--tt", f"t{i:02d}", "-",
                            str(music / f"t{i:02d}.mp3")], input=silence, check=True, stderr=subprocess.DEVNULL)
        LIBRARY = music
    return LIBRARY


def start(x, input_section):
    cfg = Path(tempfile.mkdtemp(prefix="orro-repeat-cfg-"))
    write_config(cfg, default_config_text(music_dir=f'"{library()}"', input=input_section))
    # The X server repeats a held key itself: Xvfb after 660 ms, then 25 times a second. Make sure it is on.
    x.run("xset", "r", "on")
    p = Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": cfg})
    p.wait_window("Orro Music Player")
    p.move(470, 312)  # outside the list area: no hover fill
    return p


def hold(x, key, seconds=1.0):
    x.run("xdotool", "keydown", key)
    time.sleep(seconds)
    x.run("xdotool", "keyup", key)
    time.sleep(0.5)  # the last repeats drawn


def outlined_row(shot):
    """Where the song list's selection outline is on screen, as a row of the view (0 at the top), or None. The
    view shows a row at or above its place in the list, so this is at most the selected index."""
    x0, y0, w, h = AREA
    tops = [y for y in range(y0, y0 + h) if shot.pixel(x0, y) == ACCENT]
    return None if not tops else (min(tops) - y0 + ROW_H // 2) // ROW_H


def text_rows(shot):
    x0, y0, w, _ = AREA
    return [shot.count((x0, y0 + r * ROW_H, w, ROW_H), lambda p: p == TEXT) > 20 for r in range(7)]


def test_held_down_moves_several_rows_with_key_repeat():
    with Xvfb() as x, start(x, "{key_repeat: true}") as p:
        p.key("Return")
        assert outlined_row(p.screenshot("songs")) is None, "a fresh song list outlines no row"
        hold(x, "Down")
        row = outlined_row(p.screenshot("held"))
        assert row is not None and row >= 3, f"a held Down moved the selection to view row {row}"
        p.key("Escape", "Escape")
        assert p.wait_exit() == 0


def test_held_keys_move_once_without_key_repeat():
    with Xvfb() as x, start(x, "{}") as p:
        p.key("Return")
        hold(x, "Down")
        assert outlined_row(p.screenshot("held")) == 1, "a held Down moved one row"
        p.key("Escape", "Escape")
        assert p.wait_exit() == 0


def test_held_enter_never_repeats():
    # From the menu, one Enter opens the song list; a repeated one would go on to play the first song.
    with Xvfb() as x, start(x, "{key_repeat: true}") as p:
        hold(x, "Return")
        shot = p.screenshot("held-enter")
        assert shot.pixel(2, 2) == BACKGROUND and text_rows(shot) == [True] * 7, "still the song list"
        assert outlined_row(shot) is None, "no song chosen"
        p.key("Escape", "Escape")
        assert p.wait_exit() == 0


if __name__ == "__main__":
    run_tests(globals())
