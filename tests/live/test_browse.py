"""The browsing screens in the real `orro` under Xvfb: the menu, the song list, the album screen, driven by keys,
the wheel and clicks, and checked on screenshots.

The fixture library is twelve short silent MP3 files made with lame, each titled after its file's stem and
tagged with an album: "Alpha" for t01..t03, "Beta" for the rest."""

import subprocess
import tempfile
from pathlib import Path

from orro_live import Program, Xvfb, bare, build_dir, default_config_text, require_tools, run_tests, write_config

WHITE = (255, 255, 255)
BACKGROUND = (28, 32, 40)
TEXT = (210, 210, 210)  # the song list's text
# The menu's and the group lists' text: colors.text_dark of the shipped orro.yaml; without it (--bare), the
# song list's colour, the base default.
TEXT_ON_WHITE = TEXT if bare() else (51, 51, 51)
ACCENT = (100, 150, 255)
AREA = (16, 16, 448, 288)  # the song and group lists' area
ROW_H = 40
TRACKS = [(f"t{i:02d}", "Alpha" if i <= 3 else "Beta") for i in range(1, 13)]


def make_library():
    """A temp folder with the fixture library and a per-user configuration folder pointing at it."""
    require_tools("lame")
    root = Path(tempfile.mkdtemp(prefix="orro-browse-"))
    music = root / "music"
    music.mkdir()
    silence = bytes(44100 // 4 * 2)  # a quarter of a second, 16-bit mono
    for title, album in TRACKS:
        subprocess.run(["lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                        "-m", "m", "-b", "32", "--add-id3v2", "--tt", title, "--tl", album, "--ta", "Someone",
                        "-", str(music / f"{title}.mp3")], input=silence, check=True,
                       stderr=subprocess.DEVNULL)
    cfg = root / "config"
    write_config(cfg, default_config_text(music_dir=str(music)))
    return cfg


def start(x, cfg):
    p = Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": cfg})
    p.wait_window("Orro Music Player")
    p.move(470, 312, pause=0)  # outside every list area: no hover marks
    return p


def row_band(row, offset=0, area=AREA):
    """The rectangle of a list row on the window, cut to the list area."""
    x, y, w, h = area
    top = max(y, y + row * ROW_H - offset)
    bottom = min(y + h, y + (row + 1) * ROW_H - offset)
    return (x, top, w, max(0, bottom - top))


def text_pixels(shot, rect, color=TEXT):
    return shot.count(rect, lambda p: p == color)


def rows_with_text(shot, rows=7, color=TEXT):
    return [text_pixels(shot, row_band(r), color) > 20 for r in range(rows)]


def assert_menu(shot, selected):
    assert shot.pixel(240, 300) == WHITE and shot.pixel(2, 2) == WHITE, "the menu is drawn on white"
    for entry in range(4):
        y = 5 + entry * ROW_H
        assert text_pixels(shot, (10, y, 200, ROW_H), TEXT_ON_WHITE) > 20, f"entry {entry} has its text"
        outlined = shot.pixel(5, y + 20) == ACCENT
        assert outlined == (entry == selected), f"entry {entry}: outline {outlined}"


def menu(selected):
    return lambda shot: assert_menu(shot, selected)


def outlined_row(row, others=(), offset=0):
    """The check that list row `row` (counted in the view) is outlined, and rows `others` are not."""

    def check(shot):
        top = row_band(row, offset)[1]
        assert shot.pixel(16, top + 20) == ACCENT and shot.pixel(240, top) == ACCENT, f"row {row} is outlined"
        got = [shot.pixel(16, row_band(r, offset)[1] + 20) for r in others]
        assert got == [BACKGROUND] * len(others), f"rows {others} are not outlined: {got}"

    return check


def rows_are(expected, rows=7):
    def check(shot):
        got = rows_with_text(shot, rows)
        assert got == expected, f"rows with text {got}, expected {expected}"

    return check


def test_enter_opens_the_song_list_and_escape_returns_to_the_menu():
    cfg = make_library()
    with Xvfb() as x, start(x, cfg) as p:
        p.expect("menu", menu(0))
        p.key("Return", pause=0)

        def fresh_songs(shot):
            assert shot.pixel(2, 2) == BACKGROUND and shot.pixel(240, 310) == BACKGROUND, "rows on the background"
            rows_are([True] * 7)(shot)
            assert shot.pixel(16, 36) == BACKGROUND, "a fresh song list outlines no row"

        p.expect("songs", fresh_songs)
        # Down twice: the third row is outlined (the first Down moves the list's selection to the second row
        # before the screen takes it over), and no other.
        p.key("Down", "Down", pause=0)
        p.expect("songs-down", outlined_row(2, others=(0, 1, 3)))
        p.key("Escape", pause=0)
        p.expect("menu-again", menu(0))
        assert p.proc.poll() is None
        # The song list kept its selection.
        p.key("Return", pause=0)
        p.expect("songs-again", outlined_row(2, others=(0, 1, 3)))
        p.key("Escape", "Escape", pause=0)
        assert p.wait_exit() == 0


def test_wheel_scrolls_the_song_list_and_a_click_selects_a_row():
    cfg = make_library()
    with Xvfb() as x, start(x, cfg) as p:
        p.key("Return", pause=0)
        before = p.expect("songs", rows_are([True] * 7))
        p.wheel(-2, pause=0)  # two notches toward the end: 80 pixels
        x0, y0, w, h = AREA

        def scrolled(after):
            moved = [(x, y) for y in range(y0, y0 + h - 2 * ROW_H) for x in range(x0, x0 + w)
                     if after.pixel(x, y) != before.pixel(x, y + 2 * ROW_H)]
            assert not moved, f"{len(moved)} pixels differ from the view moved up by two rows, first {moved[:3]}"
            assert text_pixels(after, row_band(8, offset=80)) > 20, "the rows below came into view"

        after = p.expect("songs-wheel", scrolled)
        # A click on the second visible row selects track 4 (rows are 0-based: offset 80 + row 1).
        p.click(240, y0 + ROW_H + 20, pause=0)
        top = y0 + ROW_H

        def clicked(shot):
            assert shot.pixel(16, top + 20) == ACCENT and shot.pixel(240, top) == ACCENT, "the row is outlined"
            assert shot.pixel(240, top + 20) == BACKGROUND, "the selected row gets no hover fill"
            for y in range(y0, y0 + h - 2 * ROW_H):
                if not (top <= y < top + ROW_H):
                    assert shot.pixel(300, y) == after.pixel(300, y), f"nothing else changed (y {y})"

        p.expect("songs-click", clicked)
        p.key("Escape", "Escape", pause=0)
        assert p.wait_exit() == 0


def test_an_album_chosen_stands_behind_songs_with_only_its_tracks():
    # Needs the real folder scan (album tags); the placeholder scan puts every track in one group.
    cfg = make_library()
    with Xvfb() as x, start(x, cfg) as p:
        p.key("Down", "Return", pause=0)  # "Albums"

        def albums(shot):
            assert shot.pixel(240, 310) == WHITE and shot.pixel(2, 2) == WHITE, "the album screen is white"
            assert shot.pixel(5, 65) != ACCENT, "not the menu"
            assert rows_with_text(shot, 3, TEXT_ON_WHITE) == [True, True, False], "two albums: Alpha and Beta"
            count_area = (AREA[0] + AREA[2] - 40, AREA[1], 40, ROW_H)
            assert text_pixels(shot, count_area, TEXT_ON_WHITE) > 5, "the first row shows its count"

        p.expect("albums", albums)
        p.key("Return", pause=0)  # a fresh album screen answers its first group: Alpha

        def alpha_songs(shot):
            assert shot.pixel(240, 310) == BACKGROUND
            rows_are([True, True, True, False, False, False, False])(shot)

        p.expect("album-songs", alpha_songs)
        p.key("Escape", pause=0)
        p.expect("menu", menu(1))
        p.key("Up", "Return", pause=0)  # "Songs" now shows the album
        p.expect("songs-after-album", alpha_songs)
        # The album screen kept its selection: Alpha is outlined when it is shown again.
        p.key("Escape", "Down", "Return", pause=0)

        def alpha_selected(shot):
            assert shot.pixel(240, 310) == WHITE and shot.pixel(5, 65) != ACCENT, "the album screen"
            assert shot.pixel(16, AREA[1] + 20) == ACCENT, "Alpha stays selected"

        p.expect("albums-again", alpha_selected)
        p.key("Escape", "Escape", pause=0)
        assert p.wait_exit() == 0


if __name__ == "__main__":
    run_tests(globals())
