"""The music folder looked at again while the program runs (library.watch, on in the shipped orro.yaml): music
copied into a local folder while the menu shows is in the song list a few seconds later; a folder on a share
(the FUSE slow folder) is not watched, but looked at again when the screen wakes from its blank."""

import shutil
import sys
import tempfile
import time
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, run_tests, write_config
from test_scan_progress import SlowFolder, require_fuse

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402

CAPTION = "Orro Music Player"
WHITE = (255, 255, 255)
BACKGROUND = (28, 32, 40)
TEXT = (210, 210, 210)  # the song list's text
ACCENT = (100, 150, 255)
AREA = (16, 16, 448, 288)  # the song list's area
ROW_H = 40


def rows_with_text(shot, rows=7):
    x, y, w, _ = AREA
    return [shot.count((x, y + r * ROW_H, w, ROW_H), lambda p: p == TEXT) > 20 for r in range(rows)]


def menu_shown(shot):
    assert shot.pixel(240, 300) == WHITE, f"the menu is drawn on white: {shot.pixel(240, 300)}"
    assert shot.pixel(5, 25) == ACCENT, "the first entry is outlined"


def songs(count):
    def check(shot):
        assert shot.pixel(2, 2) == BACKGROUND, "the song list"
        got = rows_with_text(shot)
        assert got == [True] * count + [False] * (7 - count), f"rows with text {got}, {count} expected"
    return check


def black(shot):
    assert shot.count((0, 0, 480, 320), lambda px: px != (0, 0, 0)) == 0, "the window is black"


def songs_within(p, count, seconds):
    """Opens the song list from the menu until it has `count` rows (back to the menu between tries: new lists
    come at the menu); returns the seconds it took."""
    start = time.monotonic()
    while True:
        p.key("Return", pause=0)
        shot = p.expect("songs", some_songs)
        if rows_with_text(shot).count(True) == count:
            return time.monotonic() - start
        assert time.monotonic() - start < seconds, f"{count} songs not listed within {seconds} s"
        p.key("Escape", pause=0)
        p.expect("menu", menu_shown)
        time.sleep(0.5)


def some_songs(shot):
    assert shot.pixel(2, 2) == BACKGROUND, "the song list"
    got = rows_with_text(shot)
    assert True in got and got == sorted(got, reverse=True), f"rows of songs, then empty ones: {got}"


def env_for(root, music, **keys):
    cfg = root / "config"
    write_config(cfg, default_config_text(music_dir=str(music), **keys))
    return {"XDG_CONFIG_HOME": cfg, "XDG_CACHE_HOME": root / "cache", "XDG_STATE_HOME": root / "state"}


def test_music_copied_into_a_watched_folder_shows_in_the_songs_within_seconds():
    root = Path(tempfile.mkdtemp(prefix="orro-watch-"))
    music = root / "music"
    (music / "Artist" / "First").mkdir(parents=True)
    one = root / "one.mp3"
    make_tone_mp3(one, seconds=0.3, title="Tone", artist="Artist", album="First", lame_options=("-b", "32"))
    for i in range(2):
        shutil.copyfile(one, music / "Artist" / "First" / f"{i:02d}.mp3")
    with Xvfb() as x, Program(x, [build_dir() / "orro"], env=env_for(root, music)) as p:
        p.wait_window(CAPTION)
        p.expect("menu", menu_shown)
        assert "share" not in p.stdout(), p.stdout()
        # An album copied in while the menu shows, into a folder made after the start.
        (music / "Artist" / "Second").mkdir()
        for i in range(3):
            shutil.copyfile(one, music / "Artist" / "Second" / f"{i:02d}.mp3")
        took = songs_within(p, 5, seconds=15)
        print(f"the copied album listed {took:.1f} s after the copy", flush=True)
        p.expect("five-songs", songs(5))
        # A file removed goes too.
        p.key("Escape", pause=0)
        p.expect("menu-again", menu_shown)
        (music / "Artist" / "First" / "00.mp3").unlink()
        songs_within(p, 4, seconds=15)
        assert p.proc.poll() is None


def test_a_share_is_looked_at_again_when_the_screen_wakes():
    require_fuse()
    root = Path(tempfile.mkdtemp(prefix="orro-watch-share-"))
    with SlowFolder(files=3) as folder, Xvfb() as x, \
            Program(x, [build_dir() / "orro"], env=env_for(root, folder.mount, display="{blank_after: 5}")) as p:
        p.wait_window(CAPTION)
        p.wait_stdout("The music folder is on a share: it is looked at again when the screen wakes and every "
                      "3600 s")
        p.expect("menu", menu_shown)
        shutil.copyfile(folder.source / "0000.mp3", folder.source / "0003.mp3")
        # Not watched: nothing changes until the screen wakes (a watch would have seen the copy by now).
        time.sleep(3)
        p.key("Return", pause=0)
        p.expect("songs-before", songs(3))
        p.key("Escape", pause=0)
        p.expect("menu-before", menu_shown)
        p.expect("blank", black)
        p.key("Down", pause=0)  # wakes the screen only
        p.expect("woken", menu_shown)
        took = songs_within(p, 4, seconds=15)
        print(f"the share's new file listed {took:.1f} s after the screen woke", flush=True)
        assert p.proc.poll() is None


if __name__ == "__main__":
    run_tests(globals())
