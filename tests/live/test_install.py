"""The installed layout, live: `cmake --install` into a temporary prefix, then the installed `orro` started under
Xvfb the way its desktop entry starts it (working folder <prefix>/share/orro), with an empty per-user
configuration folder so that the installed orro.yaml is read, and a home folder whose Music folder (the installed
default music_dir, ~/Music) holds one song. Also the desktop entry, the metainfo and the kiosk unit through their
validators."""

import configparser
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, run_tests, source_dir

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402

WHITE = (255, 255, 255)
PREFIX = None


def prefix():
    """The staged install, made once per run."""
    global PREFIX
    if PREFIX is None:
        root = Path(tempfile.mkdtemp(prefix="orro-install-"))
        r = subprocess.run(["cmake", "--install", str(build_dir()), "--prefix", str(root / "usr")],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        assert r.returncode == 0, f"cmake --install failed:\n{r.stdout}"
        PREFIX = root / "usr"
    return PREFIX


def test_install_puts_every_file_in_place():
    p = prefix()
    for rel in ("bin/orro", "bin/orro-scan", "bin/orro-widgets"):
        assert os.access(p / rel, os.X_OK), f"{rel} missing or not executable"
    data = p / "share" / "orro"
    for rel in ("orro.yaml", "assets/fonts/Inter/Inter_28pt-SemiBold.ttf", "assets/fonts/Inter/Inter_24pt-Regular.ttf",
                "assets/fonts/Inter/Inter_18pt-Regular.ttf", "assets/fonts/Inter/OFL.txt",
                "assets/controlls/previous.png", "assets/controlls/play.png", "assets/controlls/pause.png",
                "assets/controlls/next.png"):
        assert (data / rel).is_file(), f"share/orro/{rel} missing"
    assert "music_dir: ~/Music" in (data / "orro.yaml").read_text().splitlines()
    icon = p / "share/icons/hicolor/128x128/apps/orro.png"
    assert icon.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", "the icon is not a PNG"
    assert (p / "share/applications/orro.desktop").is_file()
    assert (p / "share/metainfo/io.orro.Orro.metainfo.xml").is_file()
    assert (p / "lib/systemd/system/orro.service").is_file()
    for page in ("man1/orro.1.gz", "man1/orro-scan.1.gz", "man1/orro-widgets.1.gz", "man5/orro.yaml.5.gz"):
        assert gzip.decompress((p / "share/man" / page).read_bytes()).startswith(b".TH "), f"share/man/{page}"
    # The two byte-identical Inter files are installed once: one is a link to the other.
    inter = data / "assets/fonts/Inter"
    assert os.readlink(inter / "Inter_18pt-Regular.ttf") == "Inter_24pt-Regular.ttf"
    assert not (inter / "Inter_24pt-Regular.ttf").is_symlink()
    copyright_lines = (p / "share/doc/orro/copyright").read_text().splitlines()
    for line in ("License: MIT", "License: OFL-1.1"):
        assert line in copyright_lines, f"{line!r} not in share/doc/orro/copyright"


def test_desktop_entry_is_valid_and_points_into_the_prefix():
    desktop = prefix() / "share/applications/orro.desktop"
    r = subprocess.run(["desktop-file-validate", str(desktop)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True)
    assert r.returncode == 0 and not r.stdout.strip(), f"desktop-file-validate:\n{r.stdout}"
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop)
    d = entry["Desktop Entry"]
    assert d["Exec"] == str(prefix() / "bin/orro"), d["Exec"]
    assert d["Path"] == str(prefix() / "share/orro"), d["Path"]
    assert d["Icon"] == "orro"


def test_metainfo_is_valid():
    if shutil.which("appstreamcli") is None:
        print("  skipped: appstreamcli is not installed")
        return
    xml = prefix() / "share/metainfo/io.orro.Orro.metainfo.xml"
    r = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", str(xml)],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    assert r.returncode == 0, f"appstreamcli validate:\n{r.stdout}"


def test_kiosk_unit_verifies():
    unit = prefix() / "lib/systemd/system/orro.service"
    text = unit.read_text()
    for line in ("Environment=SDL_VIDEODRIVER=kmsdrm", "Environment=SDL_AUDIODRIVER=alsa",
                 f"WorkingDirectory={prefix() / 'share/orro'}", f"ExecStart={prefix() / 'bin/orro'}",
                 "Restart=always", "User=orro", "SupplementaryGroups=video input audio render"):
        assert line in text.splitlines(), f"{line!r} not in the unit:\n{text}"
    # Every exit starts it again, and a start that fails at once (no display) trips the start limit: the burst
    # of starts, each a failure within a second plus the delay, fits in the interval.
    parsed = configparser.ConfigParser(interpolation=None, strict=False)
    parsed.optionxform = str
    parsed.read_string(text)
    interval = int(parsed["Unit"]["StartLimitIntervalSec"])
    burst = int(parsed["Unit"]["StartLimitBurst"])
    delay = int(parsed["Service"]["RestartSec"])
    assert burst >= 3 and burst * (delay + 1) < interval, (burst, delay, interval)
    if shutil.which("systemd-analyze") is None:
        print("  skipped systemd-analyze verify: systemd is not installed")
        return
    r = subprocess.run(["systemd-analyze", "verify", str(unit)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, timeout=60)
    out = r.stdout
    # In a container without a running systemd (or without the unit's user) verify can refuse for reasons that
    # are about the machine, not the unit: skip with the reason. Anything said about the unit's own lines fails.
    about_unit = [line for line in out.splitlines() if "orro.service" in line and
                  not any(m in line for m in ("Failed to resolve user", "Failed to resolve group",
                                              "Failed to look up", "user orro"))]
    if r.returncode != 0 and not about_unit:
        print(f"  skipped systemd-analyze verify: it cannot run here ({out.strip().splitlines()[-1:]})")
        return
    assert not about_unit, f"systemd-analyze verify:\n{out}"


def test_installed_player_finds_its_configuration_and_assets():
    root = Path(tempfile.mkdtemp(prefix="orro-installed-run-"))
    home = root / "home"
    (home / "Music").mkdir(parents=True)
    make_tone_mp3(home / "Music" / "01 one tone.mp3", seconds=20.0, freq=440.0, title="One Tone",
                  artist="Installed", album="Staged")
    config_home = root / "config"
    config_home.mkdir()
    data = prefix() / "share" / "orro"
    env = {"HOME": home, "XDG_CONFIG_HOME": config_home}
    # As the desktop entry starts it (in the data folder), and from a folder without the assets.
    for cwd in (data, home):
        try:
            run_installed_player(cwd, env, config_home)
        except AssertionError as e:
            raise AssertionError(f"started in {cwd}: {e}") from None


def run_installed_player(cwd, env, config_home):
    with Xvfb() as x, Program(x, [prefix() / "bin/orro"], cwd=cwd, env=env) as p:
        p.wait_window("Orro Music Player")
        assert p.stdout().splitlines()[0] == str(config_home), p.stdout()
        geometry = x.run("xdotool", "getwindowgeometry", p.window).stdout
        assert "480x320" in geometry, f"window size: {geometry}"

        def menu_shown(menu):
            assert menu.pixel(470, 300) == WHITE, f"the menu is not white: {menu.pixel(470, 300)}"

        p.expect("menu", menu_shown)

        p.key("Return", "Return", pause=0)  # "Songs", then the one song
        icons = (265, 190, 148, 36)

        def player_with_icons(player):
            assert player.pixel(470, 300) != WHITE, "still the menu"
            red = player.count(icons, lambda px: px[0] > 150 and px[1] < 100 and px[2] < 100)
            white = player.count(icons, lambda px: min(px) > 230)
            assert red == 0, f"{red} red pixels in the icon row: the icons were not found"
            assert white > 100, f"only {white} white pixels in the icon row"

        p.expect("player", player_with_icons)
        out = p.wait_stdout(str(cwd))  # the working folder, as the player prints it
        assert "Error loading track" not in out, out

        # The installed orro.yaml goes back one screen at a time (browse.history): to the songs, the menu, out.
        p.key("Escape", "Escape", "Escape", pause=0)
        code = p.wait_exit()
        assert code == 0, f"Escape three times ended with status {code}; stderr: {p.stderr()!r}"


def test_installed_gallery_finds_its_icon_from_any_folder():
    root = Path(tempfile.mkdtemp(prefix="orro-installed-gallery-"))
    tools = root / "tools"
    tools.mkdir()
    (tools / "hello").write_text("#!/bin/sh\n")
    (tools / "hello").chmod(0o755)
    config_home = root / "config"
    config_home.mkdir()
    env = {"HOME": root, "XDG_CONFIG_HOME": config_home, ".PATH": tools}
    with Xvfb() as x, Program(x, [prefix() / "bin/orro-widgets"], cwd=root, env=env) as p:
        p.wait_window("Orro Widgets")
        out = p.wait_stdout(lambda text: "AppIcon: Attempting to load" in text)
        assert "Failed to load icon" not in out, out
        assert str(prefix() / "share/orro/assets/controlls/play.png") in out, out
        p.key("Escape")
        assert p.wait_exit() == 0


run_tests(globals())
