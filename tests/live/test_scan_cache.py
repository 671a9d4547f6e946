"""The scan cache on a slow folder: the music folder is seen through a FUSE file system that waits in every call
(as a network share does). The first start scans it (its progress shows) and keeps the records; the second start
shows the menu from the cache at once, then looks at the folder again in the background, and a file added
between the two starts shows in the Songs list of that same run."""

import os
import shutil
import tempfile
import time
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, run_tests, write_config
from test_scan_progress import (CAPTION, TEXT, SlowFolder, make_tone_mp3, menu_shown, progress_shown,
                                require_fuse, songs_shown)

FILES = 200
# The added file sorts first ("000." before "0000"), with a title far wider than the others' "Slow".
ADDED = "000.mp3"
WIDE_TITLE = "WWWWWWWWWWWWWW"


def first_row_is_wide(shot):
    songs_shown(shot)
    assert shot.count((130, 0, 220, 40), lambda p: p == TEXT) > 0, "the first row's title reaches past x 130"


def first_row_is_narrow(shot):
    songs_shown(shot)
    assert shot.count((130, 0, 220, 40), lambda p: p == TEXT) == 0, "the first row's title ends before x 130"


def cache_files(cache_home):
    folder = Path(cache_home) / "orro"
    return sorted(p for p in folder.glob("scan-*") if not p.name.endswith(".tmp")) if folder.exists() else []


def test_second_start_shows_the_menu_from_the_cache_and_then_a_file_added_meanwhile():
    require_fuse()
    work = Path(tempfile.mkdtemp(prefix="orro-cache-live-"))
    cfg = work / "config"
    cache_home = work / "cache"
    try:
        with SlowFolder(files=FILES) as folder, Xvfb() as x:
            write_config(cfg, default_config_text(music_dir=str(folder.mount)))
            env = {"XDG_CONFIG_HOME": cfg, "XDG_CACHE_HOME": cache_home}

            # First start: no cache yet, the folder is scanned (slowly) and its records kept.
            with Program(x, [build_dir() / "orro"], env=env) as p:
                start = time.monotonic()
                p.wait_window(CAPTION)
                p.expect("progress", progress_shown)
                p.expect("menu", menu_shown, timeout=120)
                scanned = time.monotonic() - start
                assert f"Scan cache {cache_home}/orro/" in p.stdout() and "ignored: there is none" in p.stdout()
                deadline = time.monotonic() + 60
                while not cache_files(cache_home) and time.monotonic() < deadline:
                    time.sleep(0.1)
                assert len(cache_files(cache_home)) == 1, "the records are kept after the scan"
                p.key("Return", pause=0)
                p.expect("songs", first_row_is_narrow)
                p.key("Escape", "Escape", pause=0.1)
                assert p.wait_exit(20) == 0

            make_tone_mp3(folder.source / ADDED, seconds=0.3, title=WIDE_TITLE, artist="Share", album="Network")

            # Second start: the menu from the cache, before anything of the folder is read (the scan's
            # progress, drawn once a scan has run half a second, never shows).
            with Program(x, [build_dir() / "orro"], env=env) as p:
                start = time.monotonic()
                p.wait_window(CAPTION)
                menu_shown(p.screenshot("first-frame-from-cache"))
                cached = time.monotonic() - start
                print(f"menu after {scanned:.2f} s scanning, {cached:.2f} s from the cache", flush=True)
                assert "ignored" not in p.stdout(), p.stdout()
                # The look at the folder finds the added file; the Songs list opened after that shows it.
                deadline = time.monotonic() + 60
                while True:
                    p.key("Return", pause=0)
                    shot = p.expect("songs-after-look", songs_shown)
                    try:
                        first_row_is_wide(shot)
                        break
                    except AssertionError:
                        if time.monotonic() > deadline:
                            raise
                    p.key("Escape", pause=0.5)
                p.key("Escape", "Escape", pause=0.1)
                assert p.wait_exit(20) == 0
                assert p.stderr() == "", p.stderr()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_tests(globals())
