"""The browsing screens in the real `orro` under Xvfb: the menu, the song list, the album screen, driven by keys,
the wheel and clicks, and checked on screenshots.

The fixture library is twelve short silent MP3 files made with lame, each titled after its file's stem and
tagged with an album: "Alpha" for t01..t03, "Beta" for the rest."""

import subprocess
import tempfile
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, require_tools, run_tests, write_config

WHITE = (255, 255, 255)
BACKGROUND = (28, 32, 40)
TEXT = (210, 210, 210)  # the song list's text
TEXT_ON_WHITE = (51, 51, 51)  # the menu's and the group lists' text: colors.text_dark of the shipped orro.yaml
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
    p.move(470, 312)  # outside every list area: no hover marks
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


def test_enter_opens_the_song_list_and_escape_returns_to_the_menu():
    cfg = make_library()
    with Xvfb() as x, start(x, cfg) as p:
        assert_menu(p.screenshot("menu"), selected=0)
        p.key("Return")
        shot = p.screenshot("songs")
        assert shot.pixel(2, 2) == BACKGROUND and shot.pixel(240, 310) == BACKGROUND, "rows on the background"
        assert rows_with_text(shot) == [True] * 7, rows_with_text(shot)
        assert shot.pixel(16, 36) == BACKGROUND, "a fresh song list outlines no row"
        # Down twice: the third row is outlined (the first Down moves the list's selection to the second row
        # before the screen takes it over), and no other.
        p.key("Down", "Down")
        shot = p.screenshot("songs-down")
        assert shot.pixel(16, row_band(2)[1] + 20) == ACCENT and shot.pixel(240, row_band(2)[1]) == ACCENT
        assert [shot.pixel(16, row_band(r)[1] + 20) for r in (0, 1, 3)] == [BACKGROUND] * 3
        p.key("Escape")
        assert_menu(p.screenshot("menu-again"), selected=0)
        assert p.proc.poll() is None
        # The song list kept its selection.
        p.key("Return")
        assert p.screenshot("songs-again").pixel(16, row_band(2)[1] + 20) == ACCENT
        p.key("Escape", "Escape")
        assert p.wait_exit() == 0


def test_wheel_scrolls_the_song_list_and_a_click_selects_a_row():
    cfg = make_library()
    with Xvfb() as x, start(x, cfg) as p:
        p.key("Return")
        before = p.screenshot("songs")
        p.wheel(-2)  # two notches toward the end: 80 pixels
        after = p.screenshot("songs-wheel")
        x0, y0, w, h = AREA
        moved = [(x, y) for y in range(y0, y0 + h - 2 * ROW_H) for x in range(x0, x0 + w)
                 if after.pixel(x, y) != before.pixel(x, y + 2 * ROW_H)]
        assert not moved, f"{len(moved)} pixels differ from the view moved up by two rows, first {moved[:3]}"
        assert text_pixels(after, row_band(8, offset=80)) > 20, "the rows below came into view"
        # A click on the second visible row selects track 4 (rows are 0-based: offset 80 + row 1).
        p.click(240, y0 + ROW_H + 20)
        shot = p.screenshot("songs-click")
        top = y0 + ROW_H
        assert shot.pixel(16, top + 20) == ACCENT and shot.pixel(240, top) == ACCENT, "the row is outlined"
        assert shot.pixel(240, top + 20) == BACKGROUND, "the selected row gets no hover fill"
        for y in range(y0, y0 + h - 2 * ROW_H):
            if not (top <= y < top + ROW_H):
                assert shot.pixel(300, y) == after.pixel(300, y), f"nothing else changed (y {y})"
        p.key("Escape", "Escape")
        assert p.wait_exit() == 0


def test_an_album_chosen_stands_behind_songs_with_only_its_tracks():
    # Needs the real folder scan (album tags); the placeholder scan puts every track in one group.
    cfg = make_library()
    with Xvfb() as x, start(x, cfg) as p:
        p.key("Down", "Return")  # "Albums"
        shot = p.screenshot("albums")
        assert shot.pixel(240, 310) == WHITE and shot.pixel(2, 2) == WHITE, "the album screen is white"
        assert rows_with_text(shot, 3, TEXT_ON_WHITE) == [True, True, False], "two albums: Alpha and Beta"
        count_area = (AREA[0] + AREA[2] - 40, AREA[1], 40, ROW_H)
        assert text_pixels(shot, count_area, TEXT_ON_WHITE) > 5, "the first row shows its count"
        p.key("Return")  # a fresh album screen answers its first group: Alpha
        shot = p.screenshot("album-songs")
        assert shot.pixel(240, 310) == BACKGROUND
        assert rows_with_text(shot) == [True, True, True, False, False, False, False], rows_with_text(shot)
        p.key("Escape")
        assert_menu(p.screenshot("menu"), selected=1)
        p.key("Up", "Return")  # "Songs" now shows the album
        shot = p.screenshot("songs-after-album")
        assert rows_with_text(shot) == [True, True, True, False, False, False, False], rows_with_text(shot)
        # The album screen kept its selection: Alpha is outlined when it is shown again.
        p.key("Escape", "Down", "Return")
        shot = p.screenshot("albums-again")
        assert shot.pixel(16, AREA[1] + 20) == ACCENT, "Alpha stays selected"
        p.key("Escape", "Escape")
        assert p.wait_exit() == 0


if __name__ == "__main__":
    run_tests(globals())
