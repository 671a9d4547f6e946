"""The widget gallery `orro-widgets` under Xvfb: the Yes/No box opened and answered by clicks, the tab pages, the
text entry box, the slider and the launcher tiles, checked on screenshots and on the lines it writes."""

import os
import tempfile
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, run_headless, run_tests, write_config

# The shipped configuration's colours.
BACKGROUND = (28, 32, 40)
BOX = (50, 50, 50)
BUTTON = (60, 66, 80)
BUTTON_HOVER = (90, 100, 125)
INPUT_BG = (255, 255, 255)
CELL_BG = (220, 220, 220)
CELL_ACTIVE = (240, 240, 240)
ACCENT = (100, 150, 255)
SLIDER_BG = (80, 80, 80)
SLIDER_FILL = (50, 150, 250)

# Where the gallery puts things on a 480 x 320 screen with the shipped tab size (margin 5, width 120, height 40):
# the pages start at x 135.
OPEN_BOX = (210, 40)  # the "Open box" button (135, 20, 150, 40)
YES = (197, 184)  # "Yes" (157, 164, 80, 40)
INSIDE_BOX_ONLY = (350, 150)  # inside the box (96, 96, 288, 128), over nothing else of the page
TAB_INPUT = (65, 70)  # tab 1 at (5, 50, 120, 40)
TAB_LAUNCHER = (65, 115)  # tab 2 at (5, 95, 120, 40)


def darken(c):
    """Black at alpha 128 over an opaque colour."""
    return tuple((v * 127 + 127) // 255 for v in c)


def setup():
    """A per-user configuration folder with the shipped file, and a ".PATH" folder with three commands."""
    root = Path(tempfile.mkdtemp(prefix="orro-widgets-"))
    cfg = root / "config"
    write_config(cfg, default_config_text())
    bin_dir = root / "bin"
    bin_dir.mkdir()
    for name in ("zeta", "Alpha", "beta", "delta"):
        (bin_dir / name).write_text("#!/bin/sh\nexit 0\n")
        os.chmod(bin_dir / name, 0o755)
    return {"XDG_CONFIG_HOME": cfg, ".PATH": bin_dir}


def expect_pixel(shot, xy, color, what):
    got = shot.pixel(*xy)
    assert got == color, f"{what}: pixel {xy} is {got}, expected {color} (screenshot {shot.path})"


def pixels(*expected):
    """The check that each (xy, colour, what) of `expected` holds on a screenshot."""

    def check(shot):
        for xy, color, what in expected:
            expect_pixel(shot, xy, color, what)

    return check


def start(x, env):
    p = Program(x, [build_dir() / "orro-widgets"], env=env)
    wid = p.wait_window("Orro Widgets")
    geometry = x.run("xdotool", "getwindowgeometry", wid).stdout
    assert "480x320" in geometry, f"window size: {geometry}"
    return p


def test_open_box_then_answer_yes():
    with Xvfb() as x, start(x, setup()) as p:
        p.expect("start", pixels((INSIDE_BOX_ONLY, BACKGROUND, "before the box"),
                                 ((140, 25), BUTTON, "the 'Open box' button")))

        p.click(*OPEN_BOX, pause=0)
        p.expect("box", pixels((INSIDE_BOX_ONLY, BOX, "the box's panel"),
                               ((470, 300), darken(BACKGROUND), "the darkened screen outside the box"),
                               ((140, 25), darken(BUTTON_HOVER), "the 'Open box' button (hovered) under the darkening"),
                               ((165, 184), BUTTON, "the 'Yes' button"),
                               ((250, 184), BUTTON, "the 'No' button"),
                               ((239, 184), BOX, "the gap between the buttons")))
        assert "Answer" not in p.stdout(), p.stdout()

        p.click(*YES, pause=0)
        p.expect("answered", pixels((INSIDE_BOX_ONLY, BACKGROUND, "after 'Yes' the box is gone"),
                                    ((470, 300), BACKGROUND, "after 'Yes' the screen is no longer dark")))
        lines = p.wait_stdout("Answer: Yes").splitlines()
        assert lines.count("Answer: Yes") == 1 and "Answer: No" not in lines, lines

        p.key("Escape", pause=0)
        code = p.wait_exit()
        assert code == 0, f"Escape ended with status {code}"


def test_pages_entry_slider_and_tiles():
    with Xvfb() as x, start(x, setup()) as p:
        p.click(*TAB_INPUT, pause=0)
        p.expect("input", pixels(((400, 25), INPUT_BG, "the text entry box on the 'Input' page"),
                                 ((140, 25), INPUT_BG, "the button page is gone"),
                                 ((250, 124), SLIDER_FILL, "the slider's filled part at 50")))

        p.click(300, 40, pause=0)  # focus the entry box
        p.key("o", "k", "Return", pause=0)
        p.wait_stdout("Entered: ok")

        # The slider (145, 120, 275, 8) at 50: the knob's centre at x 282. Drag it to x 200: 20 %.
        x.run("xdotool", "mousemove", "282", "124", "mousedown", "1")
        x.run("xdotool", "mousemove", "240", "124")
        x.run("xdotool", "mousemove", "200", "124", "mouseup", "1")
        p.move(200, 200, pause=0)
        p.expect("slider", pixels(((185, 124), SLIDER_FILL, "the filled part at 20"),
                                  ((250, 124), SLIDER_BG, "the bar beyond the knob at 20")))

        p.click(*TAB_LAUNCHER, pause=0)
        p.move(183, 200, pause=0)
        # Four commands; three tiles fit, sorted by lower-case name: Alpha, beta, delta.
        p.expect("launcher", pixels(((183, 24), CELL_BG, "the first tile"),
                                    ((287, 24), CELL_BG, "the second tile"),
                                    ((391, 24), CELL_BG, "the third tile")))
        loads = [f"AppIcon: Attempting to load 'assets/controlls/play.png' for '{name}'"
                 for name in ("Alpha", "beta", "delta")]
        out = p.wait_stdout(lambda out: all(line in out for line in loads))
        assert "for 'zeta'" not in out, out

        p.move(183, 60, pause=0)

        def hovered(shot):
            expect_pixel(shot, (183, 24), CELL_ACTIVE, "the hovered tile")
            expect_pixel(shot, (183, 18), ACCENT, "the hover outline")
            assert shot.count((100, 240, 280, 80), lambda px: px != BACKGROUND) > 0, "no caption at the bottom"

        p.expect("tile_hover", hovered)
        p.click(183, 60, pause=0)
        p.wait_stdout("Chosen: Alpha")

        p.close_window()
        code = p.wait_exit()
        assert code == 0, f"closing the window ended with status {code}"


def test_startup_failure_exits_1_with_a_message():
    root = Path(tempfile.mkdtemp(prefix="orro-widgets-bad-"))
    write_config(root, "screen: [unclosed\n")
    code, out, err = run_headless([build_dir() / "orro-widgets"], env={"XDG_CONFIG_HOME": root})
    assert code == 1, (code, out, err)
    assert err.strip(), "no message on standard error"
    assert out == "", f"nothing is written on standard output: {out!r}"



def test_help_without_a_display_and_a_wrong_argument():
    # No display at all, and no configuration: the help needs neither.
    env = {"DISPLAY": "", "WAYLAND_DISPLAY": "", "SDL_VIDEODRIVER": "", "XDG_CONFIG_HOME": "/nonexistent"}
    code, out, err = run_headless([build_dir() / "orro-widgets", "--help"], env=env)
    assert code == 0 and err == "", (code, err)
    for text in ("Buttons", "Input", "Launcher", "Escape", "env .PATH=/usr/bin orro-widgets"):
        assert text in out, (text, out)
    for bad in (["--nope"], ["--help", "x"]):
        code, out, err = run_headless([build_dir() / "orro-widgets", *bad], env=env)
        assert code == 2 and out == "" and "orro-widgets --help" in err, (bad, code, out, err)


if __name__ == "__main__":
    run_tests(globals())
