"""Start-up, the window and quitting: the real `orro` under Xvfb, and its start-up failures."""

import os
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from orro_live import (Program, Xvfb, build_dir, default_config_text, run_headless, run_tests, source_dir,
                       write_config)

WHITE = (255, 255, 255)
BACKGROUND = (28, 32, 40)
TEXT_ON_WHITE = (51, 51, 51)  # the menu's and the group lists' text (colors.text_dark)
ACCENT = (100, 150, 255)


def menu_shown(shot):
    assert shot.pixel(240, 300) == WHITE, f"the menu is drawn on white: {shot.pixel(240, 300)}"
    assert shot.pixel(5, 25) == ACCENT, "the first entry is outlined"


def songs_shown(shot):
    assert shot.pixel(240, 300) == BACKGROUND and shot.pixel(2, 2) == BACKGROUND, "the song list's background"


def albums_shown(shot):
    assert shot.pixel(240, 300) == WHITE and shot.pixel(2, 2) == WHITE, "the album screen is white"
    assert shot.pixel(5, 25) != ACCENT and shot.count((10, 5, 200, 160), lambda p: p == TEXT_ON_WHITE) == 0, \
        "no menu entries: an empty album list"


def fresh_setup(**config):
    """A temp folder with a per-user configuration folder and an empty music folder."""
    root = Path(tempfile.mkdtemp(prefix="orro-startup-"))
    music = root / "music"
    music.mkdir()
    cfg = root / "config"
    config.setdefault("music_dir", str(music))
    write_config(cfg, default_config_text(**config))
    return root, cfg


def private_program_dir(root, beside_config=None):
    """A copy of the player in its own folder, so that the file beside the program can be chosen."""
    folder = root / "bin"
    folder.mkdir()
    shutil.copy2(build_dir() / "orro", folder / "orro")
    if beside_config is not None:
        (folder / "orro.yaml").write_text(beside_config)
    return folder / "orro"


def test_folder_line_caption_size_and_escape():
    root, cfg = fresh_setup()
    with Xvfb() as x, Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": cfg}) as p:
        wid = p.wait_window("Orro Music Player")
        geometry = x.run("xdotool", "getwindowgeometry", wid).stdout
        assert "480x320" in geometry, geometry
        p.expect("menu", menu_shown)
        p.key("Escape", pause=0)
        assert p.wait_exit() == 0
        assert p.stdout().splitlines()[0] == str(cfg), p.stdout()


def test_escape_from_a_screen_returns_to_menu_then_quits():
    root, cfg = fresh_setup()
    with Xvfb() as x, Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": cfg}) as p:
        p.wait_window("Orro Music Player")
        p.key("Return", pause=0)  # "Songs"
        p.expect("songs", songs_shown)
        p.key("Escape", pause=0)  # back to the menu
        p.expect("menu", menu_shown)
        assert p.proc.poll() is None, "Escape outside the menu must not quit"
        p.key("Escape", pause=0)
        assert p.wait_exit() == 0


def test_window_close_exits_zero_in_every_state():
    for keys, shown in (([], menu_shown), (["Return"], songs_shown), (["Down", "Return"], albums_shown)):
        root, cfg = fresh_setup()
        with Xvfb() as x, Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": cfg}) as p:
            p.wait_window("Orro Music Player")
            p.key(*keys, pause=0)
            p.expect("before-close", shown)
            p.close_window()
            assert p.wait_exit() == 0, keys


def expect_failure(env, cmd=None, mentions=()):
    code, out, err = run_headless(cmd or [build_dir() / "orro"], env=env)
    assert code == 1, (code, out, err)
    assert out.splitlines() and out.splitlines()[0] == str(env["XDG_CONFIG_HOME"]), out
    assert err.strip(), "no message on standard error"
    for text in mentions:
        assert text in err, (text, err)
    return err


def test_startup_failures_exit_1_with_a_message_after_the_folder_line():
    # No configuration anywhere: a private copy of the program with nothing beside it.
    root, _ = fresh_setup()
    empty = root / "empty-config"
    empty.mkdir()
    lonely = private_program_dir(root)
    expect_failure({"XDG_CONFIG_HOME": empty}, cmd=[lonely], mentions=["orro.yaml"])

    cases = {
        "invalid YAML": ('screen: {width: 480\nmusic_dir: "abc\n', ["orro.yaml", "line"]),
        "two documents": ("music_dir: a\n---\nmusic_dir: b\n", ["orro.yaml"]),
        "missing font": (default_config_text(font="{paths: {semibold: /nonexistent/font.ttf}}"),
                         ["/nonexistent/font.ttf"]),
        "unlistable music folder": (default_config_text(music_dir="/nonexistent/music"), ["/nonexistent/music"]),
        # The scan runs while the fonts load, but a font failure comes first in the start-up order and is the
        # one reported.
        "missing font and unlistable music folder": (
            default_config_text(font="{paths: {semibold: /nonexistent/font.ttf}}", music_dir="/nonexistent/music"),
            ["/nonexistent/font.ttf"]),
    }
    for name, (text, mentions) in cases.items():
        cfg = Path(tempfile.mkdtemp(prefix="orro-fail-"))
        write_config(cfg, text)
        try:
            err = expect_failure({"XDG_CONFIG_HOME": cfg}, mentions=mentions)
            assert len(err.strip().splitlines()) == 1, err
            if "font.ttf" in mentions[0]:
                assert "music" not in err, err
        except AssertionError as e:
            raise AssertionError(f"{name}: {e}")


def test_a_missing_music_folder_is_shown_in_the_window_until_a_key():
    root, cfg = fresh_setup(music_dir=str(Path(tempfile.gettempdir()) / "orro-no-such-music"))
    with Xvfb() as x, Program(x, [build_dir() / "orro"], env={"XDG_CONFIG_HOME": cfg}) as p:
        p.wait_window("Orro Music Player")

        def failure_shown(shot):
            assert shot.pixel(470, 300) == BACKGROUND, f"not the failure's background: {shot.pixel(470, 300)}"
            heading = shot.count((16, 10, 300, 30), lambda px: px == ACCENT)
            text = shot.count((16, 40, 448, 160), lambda px: min(px) > 150)
            assert heading > 20 and text > 200, f"heading {heading} and text {text} pixels"

        p.expect("failure", failure_shown)
        # The message is on standard error already; the window stays until a key.
        assert "cannot read the music folder" in p.stderr(), p.stderr()
        time.sleep(1.0)
        assert p.proc.poll() is None, "the failure was not kept in the window"
        p.key("space")
        code = p.wait_exit()
        assert code == 1, f"status {code}"
        err = p.stderr()
        assert len(err.strip().splitlines()) == 1 and "orro-no-such-music" in err, err


def test_odd_settings_and_environments_end_with_a_message_and_never_wait():
    root, cfg = fresh_setup()
    # A display that does not answer and no driver named: SDL would fall back to an invisible window.
    dead = {"XDG_CONFIG_HOME": cfg, "SDL_VIDEODRIVER": "", "DISPLAY": ":65000", "WAYLAND_DISPLAY": ""}
    expect_failure(dead, mentions=["orro: cannot start the display: no display could be reached"])
    code, _, err = run_headless([build_dir() / "orro-widgets"], env=dead)
    assert code == 1 and "orro-widgets: cannot start the display: no display could be reached" in err, (code, err)

    # A FIFO as the configuration file or as a font file is refused, not read (an open would wait for ever).
    fifo_cfg = root / "fifo-config"
    fifo_cfg.mkdir()
    os.mkfifo(fifo_cfg / "orro.yaml")
    expect_failure({"XDG_CONFIG_HOME": fifo_cfg}, mentions=["orro.yaml", "not a regular file"])
    os.mkfifo(root / "font.ttf")
    cases = {
        "FIFO font": (default_config_text(music_dir=str(root / "music"),
                                          font="{paths: {small: %s}}" % (root / "font.ttf")),
                      ["font.ttf", "not a regular file"]),
        "NUL in music_dir": (default_config_text(music_dir='"%s\\0x"' % (root / "music")),
                             ["'music_dir'", "NUL"]),
        "window too large": (default_config_text(music_dir=str(root / "music"), screen="{width: 16384}"),
                             ["'screen.width' must be an integer from 1 to 8192"]),
    }
    for name, (text, mentions) in cases.items():
        folder = Path(tempfile.mkdtemp(prefix="orro-odd-"))
        write_config(folder, text)
        try:
            expect_failure({"XDG_CONFIG_HOME": folder}, mentions=mentions)
        except AssertionError as e:
            raise AssertionError(f"{name}: {e}")


def test_user_file_wins_over_the_one_beside_the_program():
    root, _ = fresh_setup()
    beside = default_config_text(font="{paths: {semibold: /beside/font.ttf}}")
    program = private_program_dir(root, beside_config=beside)
    user = root / "user-config"
    write_config(user, default_config_text(font="{paths: {semibold: /user/font.ttf}}"))
    err = expect_failure({"XDG_CONFIG_HOME": user}, cmd=[program], mentions=["/user/font.ttf"])
    assert "/beside/" not in err, err
    empty = root / "no-user-config"
    empty.mkdir()
    expect_failure({"XDG_CONFIG_HOME": empty}, cmd=[program], mentions=["/beside/font.ttf"])


def project_version():
    text = (source_dir() / "CMakeLists.txt").read_text()
    return re.search(r"project\(orro VERSION ([0-9.]+)", text).group(1)


def test_help_and_version_answer_without_a_display_or_settings():
    root = Path(tempfile.mkdtemp(prefix="orro-args-"))
    # No display, no driver named and no configuration anywhere: only an answer that opens nothing succeeds.
    bare = {"XDG_CONFIG_HOME": root, "HOME": root, "SDL_VIDEODRIVER": "", "DISPLAY": ":65000",
            "WAYLAND_DISPLAY": ""}
    lonely = private_program_dir(root)
    code, out, err = run_headless([lonely, "--help"], env=bare)
    assert code == 0 and not err, (code, err)
    assert out.splitlines()[0] == "Usage: orro" and "--version" in out and "orro.yaml(5)" in out, out
    assert str(root) not in out, "the folder line is not written"
    for program in (lonely, build_dir() / "orro-scan", build_dir() / "orro-widgets"):
        code, out, err = run_headless([program, "--version"], env=bare)
        assert (code, out, err) == (0, f"{Path(program).name} {project_version()}\n", ""), (program, code, out, err)
    # Any other argument is ignored: the player starts as without it (and here fails for want of settings).
    code, out, err = run_headless([lonely, "--verbose"], env=bare)
    assert code == 1 and out.splitlines()[0] == str(root) and "orro.yaml" in err, (code, out, err)


if __name__ == "__main__":
    run_tests(globals())
