"""Finding a song among many, live: the real `orro` under Xvfb with the `browse` keys on. By keys, End in the
song list reaches the last song, Ctrl+F and "/" open the search, and "Search" finds a song by words typed out of order (an accent left off)
and plays it; Escape then goes back one screen at a time. By touch alone, the on-screen keyboard types the
words and a tap on the match plays it. What plays is heard through SDL's disk audio driver."""

import subprocess
import sys
import tempfile
import time
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, require_tools, run_tests, source_dir, \
    write_config

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402
from test_player import Sound, expect_tone  # noqa: E402

FILLERS = 300
HIGH = 880.0
WHITE = (255, 255, 255)
ACCENT = (100, 150, 255)
BROWSE = "{history: true, jump: true, search: true}"


def make_library():
    """300 short silent songs, then the one to find: "Bird Song" by "Émile Zola" on "Rare Album", a long high
    tone, whose file name sorts last."""
    require_tools("lame")
    root = Path(tempfile.mkdtemp(prefix="orro-search-"))
    music = root / "music"
    music.mkdir()
    silence = bytes(44100 // 4 * 2)
    filler = root / "filler.mp3"
    subprocess.run(["lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m",
                    "m", "-b", "32", "-", str(filler)], input=silence, check=True, stderr=subprocess.DEVNULL)
    data = filler.read_bytes()
    for i in range(FILLERS):
        (music / f"a{i:04d}.mp3").write_bytes(data)  # untitled: each shows its file name
    make_tone_mp3(music / "zz bird.mp3", seconds=60.0, freq=HIGH, title="Bird Song", artist="\u00c9mile Zola",
                  album="Rare Album", lame_options=("-b", "64"))
    return root, music


def start(x, root, music, touch=False):
    cfg = root / ("config-touch" if touch else "config")
    extra = {"input": "{key_repeat: false, touch: true}"} if touch else {}
    write_config(cfg, default_config_text(music_dir=str(music), browse=BROWSE, **extra))
    raw = root / ("touch.raw" if touch else "keys.raw")
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    p = Program(x, [build_dir() / "orro"], env=env, workdir=root)
    p.wait_window("Orro Music Player")
    return p, raw


def menu_with_search(shot):
    assert shot.pixel(240, 300) == WHITE, "the menu is drawn on white"
    assert shot.count((10, 5 + 4 * 40, 200, 40), lambda px: px != WHITE) > 20, "a fifth entry, Search"


def search_shown(box):
    def check(shot):
        assert shot.pixel(240, 300) != WHITE, "not the menu"
        assert shot.count(box, lambda px: px == WHITE) > 1000, "the white entry box"
    return check


def player_shown(shot):
    for x0 in (265, 321, 377):
        assert shot.count((x0, 190, 36, 36), lambda px: min(px) > 200) > 100, f"the icon at {x0}"


def type_text(p, text):
    p.xvfb.run("xdotool", "type", "--delay", "120", text)
    time.sleep(0.4)


def test_end_reaches_the_last_song_and_search_finds_one_by_words_in_any_order():
    root, music = make_library()
    with Xvfb() as x:
        p, raw = start(x, root, music)
        with p:
            p.move(470, 312, pause=0)
            p.expect("menu", menu_with_search)
            # Songs, End: the last of 301 rows is one key away, and Enter plays it.
            p.key("Return", "End", "Return")
            p.expect("player_from_end", player_shown)
            sound = Sound(raw)
            expect_tone(sound, HIGH, "the last song, reached with End")
            # Back one screen at a time: the song list, then the menu.
            p.key("Escape")

            def songs_shown(shot):
                assert shot.pixel(240, 300) != WHITE, "the song list, not the menu"
                assert shot.count((16, 16, 448, 288), lambda px: px == ACCENT) > 100, "its last row outlined"

            p.expect("songs_again", songs_shown)
            # Ctrl+F opens the search from the list, over the menu: Escape goes back there.
            p.key("ctrl+f")
            p.expect("search_by_ctrl_f", search_shown((20, 12, 400, 30)))
            p.key("Escape")
            p.expect("menu_again", menu_with_search)

            # Search: words out of order, the accent left off, the case changed.
            p.key("Down", "Down", "Down", "Down", "Return")
            p.expect("search", search_shown((20, 12, 400, 30)))
            type_text(p, "ZOLA bird emile")

            def one_match(shot):
                rows = [shot.count((20, 56 + r * 40, 300, 40), lambda px: px != shot.pixel(470, 300)) > 20
                        for r in range(3)]
                assert rows == [True, False, False], f"rows with text: {rows}"

            p.expect("one_match", one_match)
            p.key("Down", "Return")
            p.expect("player_from_search", player_shown)
            expect_tone(sound, HIGH, "the song found by typing")
            # Escape goes back to the search as it was left, with its match.
            p.key("Escape")
            p.expect("search_again", one_match)
            p.key("Escape")
            p.expect("menu_at_last", menu_with_search)
            # "/" opens it too, as it was left.
            p.key("slash")
            p.expect("search_by_slash", one_match)
            p.key("Escape", "Escape")
            assert p.wait_exit() == 0


def test_touch_alone_types_on_the_keyboard_and_plays_the_tapped_match():
    root, music = make_library()
    top = 320 - 3 * 40

    def key_at(column, row):
        return column * 48 + 24, top + row * 40 + 20

    letters = {"b": key_at(5, 2), "i": key_at(7, 0), "r": key_at(3, 0), "d": key_at(2, 1)}

    def tap(p, xy):
        p.xvfb.run("xdotool", "mousemove", str(xy[0]), str(xy[1]), "mousedown", "1")
        time.sleep(0.08)
        p.xvfb.run("xdotool", "mouseup", "1")
        time.sleep(0.3)

    with Xvfb() as x:
        p, raw = start(x, root, music, touch=True)
        with p:
            p.expect("menu", menu_with_search)
            tap(p, (100, 5 + 4 * 40 + 20))  # "Search"

            def keyboard_shown(shot):
                search_shown((60, 10, 380, 30))(shot)
                assert shot.count((0, top, 480, 120), lambda px: px == (60, 66, 80)) > 5000, "the keys"

            p.expect("search", keyboard_shown)
            for letter in "bird":
                tap(p, letters[letter])

            def one_match(shot):
                assert shot.count((20, 52, 300, 40), lambda px: min(px) > 150) > 20, "the match's title"
                assert shot.count((20, 92, 300, 40), lambda px: min(px) > 150) == 0, "one match only"

            p.expect("typed", one_match)
            tap(p, (150, 72))
            p.expect("player", player_shown)
            expect_tone(Sound(raw), HIGH, "the song found by touch")
            tap(p, (10, 10))  # back: to the search as it was left
            p.expect("search_again", one_match)
            assert p.proc.poll() is None


if __name__ == "__main__":
    run_tests(globals())
