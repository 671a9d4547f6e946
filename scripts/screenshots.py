#!/usr/bin/env python3
"""Makes the README's screenshots: the player (`build/orro`) on the demo library and the widget gallery
(`build/orro-widgets`), each in a 480x320 Xvfb screen driven by xdotool, written as PNGs into docs/screenshots/.

Usage: scripts/screenshots.py [--build-dir build] [--out docs/screenshots]
Needs a build (scripts/build.sh) and the live-test tools (Xvfb, xdotool, ImageMagick, lame: scripts/install-deps.sh).
The demo library and the configuration are made in a temporary folder; nothing of yours is read or changed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "live"))
sys.path.insert(0, str(ROOT / "scripts"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=str(ROOT / "build"))
    ap.add_argument("--out", default=str(ROOT / "docs" / "screenshots"))
    args = ap.parse_args()
    build = Path(args.build_dir).resolve()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)

    # orro_live reads its own arguments; hand it the build and source folders.
    sys.argv = [sys.argv[0], "--build-dir", str(build), "--source-dir", str(ROOT)]
    from orro_live import Program, Xvfb, default_config_text, require_tools, write_config

    require_tools("Xvfb", "xdotool", "import", "convert", "lame")
    work = Path(tempfile.mkdtemp(prefix="orro-shots-"))
    music = work / "Music-demo"
    subprocess.run([sys.executable, str(ROOT / "scripts" / "make_demo_library.py"), str(music)], check=True,
                   stdout=subprocess.DEVNULL)
    config = work / "config"
    # As shipped, the browse keys included (the live tests leave them out unless they test them).
    browse = "{history: true, jump: true, search: true}"
    write_config(config, default_config_text(music_dir=f'"{music}"', browse=browse))
    commands = work / "bin"
    commands.mkdir()
    for name in ("htop", "mixer", "radio", "terminal"):
        (commands / name).write_text("#!/bin/sh\nexit 0\n")
        os.chmod(commands / name, 0o755)
    env = {"XDG_CONFIG_HOME": config, ".PATH": commands, "SDL_AUDIODRIVER": "dummy"}

    def mk(folder):
        folder.mkdir()
        return folder

    def shot(x, name):
        path = out / f"{name}.png"
        tmp = work / f"{name}.png"
        x.run("import", "-window", "root", str(tmp))
        x.run("convert", str(tmp), "-strip", str(path))
        print(path)

    with Xvfb() as x, Program(x, [build / "orro"], cwd=ROOT, env=env, workdir=mk(work / "orro")) as p:
        p.wait_window("Orro Music Player")
        p.move(479, 319)  # the pointer out of the way: hover follows it
        shot(x, "menu")
        p.key("Return", "Down", "Down", pause=0.3)  # "Songs"; the long third title outlined, crawling
        time.sleep(2.0)
        shot(x, "songs")
        p.key("Escape", "Down", "Return")  # "Albums"
        p.key("Down")
        shot(x, "albums")
        p.key("Escape", "Down", "Return")  # "Artists"
        p.key("Down", "Down")
        shot(x, "artists")
        p.key("Escape", "Up", "Up", "Return", "Up", "Up", "Return", pause=0.3)  # the first song
        time.sleep(1.5)
        shot(x, "player")
        p.key("Escape", "Escape", "Down", "Down", "Down", "Down", "Return")  # back to the menu, "Search"
        x.run("xdotool", "type", "--delay", "100", "night")
        p.key("Down", "Down", pause=0.3)  # into the matches: two songs, then the album
        shot(x, "search")
        p.key("Escape", "Escape")
        p.wait_exit()

    # Touch mode: a finger held on the song list's strip (the row number shows), then the player.
    touch_config = work / "config-touch"
    write_config(touch_config, default_config_text(music_dir=f'"{music}"', input="{key_repeat: false, touch: true}",
                                                   browse=browse))
    touch_env = dict(env, XDG_CONFIG_HOME=touch_config)
    with Xvfb() as x, Program(x, [build / "orro"], cwd=ROOT, env=touch_env, workdir=mk(work / "touch")) as p:
        p.wait_window("Orro Music Player")

        def tap(tx, ty):
            x.run("xdotool", "mousemove", str(tx), str(ty), "mousedown", "1")
            time.sleep(0.1)
            x.run("xdotool", "mouseup", "1")
            time.sleep(0.4)

        tap(100, 25)  # "Songs"
        x.run("xdotool", "mousemove", "464", "150", "mousedown", "1")  # held on the strip
        time.sleep(0.5)
        shot(x, "touch-songs")
        x.run("xdotool", "mouseup", "1")
        time.sleep(0.3)
        tap(150, 52 + 20)  # the row at the top
        time.sleep(1.5)
        shot(x, "touch-player")
        tap(10, 10)  # back to the songs, then the menu
        tap(10, 10)
        tap(100, 5 + 4 * 40 + 20)  # "Search", typed on its keyboard
        for column, row in ((1, 1), (7, 0), (6, 2), (2, 0)):  # s i n e
            tap(column * 48 + 24, 200 + row * 40 + 20)
        shot(x, "touch-search")
        tap(10, 10)
        p.key("Escape")
        p.wait_exit()

    with Xvfb() as x, Program(x, [build / "orro-widgets"], cwd=ROOT, env=env, workdir=mk(work / "widgets")) as p:
        p.wait_window("Orro Widgets")
        p.move(479, 319)
        shot(x, "gallery-buttons")
        p.click(210, 40)  # "Open box"
        p.move(479, 319)
        shot(x, "gallery-yes-no-box")
        p.click(290, 184)  # "No"
        p.click(210, 90)  # "Show banner"
        p.move(479, 319)
        shot(x, "gallery-warning-banner")
        time.sleep(3.2)  # the banner's warning_duration of 3000 ms
        p.click(65, 70)  # the "Input" tab
        p.click(300, 40)  # the entry box
        p.key("o", "r", "r", "o", pause=0.1)
        x.run("xdotool", "mousemove", "282", "124", "mousedown", "1")
        x.run("xdotool", "mousemove", "330", "124", "mouseup", "1")
        p.move(479, 319)
        shot(x, "gallery-input")
        p.click(65, 115)  # the "Launcher" tab
        p.move(183, 60)  # hover the first tile: its outline and caption
        shot(x, "gallery-launcher")
        p.key("Escape")
        p.wait_exit()

    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
