"""MPRIS, live: the real `orro` with `remote.mpris: true` on a private session bus (a dbus-daemon of the test's own),
driven by playerctl as a desktop or a headset would: it lists Orro, reads the title and artist, and each command
(pause, play, next, seek, volume) is heard through SDL's disk audio driver."""

import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, require_tools, run_tests, wait_until, \
    write_config
from test_controls import HIGH, LOW, library, loudness
from test_player import Sound, expect_silence, expect_tone, peak


class SessionBus:
    """A dbus-daemon of its own; its address for the programs of the test."""

    def __enter__(self):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        assert self.address.startswith("unix:"), self.address
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(10)


def playerctl(bus, *args):
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
    r = subprocess.run(["playerctl", *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                       timeout=10)
    return r.returncode, r.stdout.strip()


def test_playerctl_lists_orro_reads_the_track_and_each_command_is_heard():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-mpris-"))
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(library()), remote="{mpris: true}",
                                          player="{controls: true, resume: false}"))
    raw = workdir / "out.raw"
    with SessionBus() as bus, Xvfb() as x:
        env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw,
               "DBUS_SESSION_BUS_ADDRESS": bus.address, "XDG_RUNTIME_DIR": workdir}
        with Program(x, [build_dir() / "orro"], env=env, workdir=workdir) as p:
            p.wait_window("Orro Music Player")
            sound = Sound(raw)
            wait_until(lambda: "orro" in playerctl(bus, "-l")[1].split(), what="playerctl lists orro", program=p)
            assert playerctl(bus, "-p", "orro", "status") == (0, "Stopped")

            p.key("Return", "Return", pause=0)  # "Songs", then the two tones
            expect_tone(sound, LOW, "the chosen song")
            wait_until(lambda: playerctl(bus, "-p", "orro", "metadata", "title") == (0, "Two Tones"),
                       what="the title on the bus", program=p)
            assert playerctl(bus, "-p", "orro", "metadata", "artist") == (0, "Seeker")
            assert playerctl(bus, "-p", "orro", "status") == (0, "Playing")

            playerctl(bus, "-p", "orro", "pause")
            expect_silence(sound, "paused from the bus")
            assert playerctl(bus, "-p", "orro", "status") == (0, "Paused")
            playerctl(bus, "-p", "orro", "play")
            expect_tone(sound, LOW, "playing again from the bus")

            playerctl(bus, "-p", "orro", "position", "30")
            expect_tone(sound, HIGH, "a seek to 30 s from the bus")
            code, position = playerctl(bus, "-p", "orro", "position")
            assert code == 0 and 29.0 < float(position) < 40.0, position

            full = loudness(sound)
            playerctl(bus, "-p", "orro", "volume", "0.5")
            sound.wait_for(lambda left: (peak(left) < full * 0.6, f"peak {peak(left)} of {full}"),
                           "the volume set to 0.5 from the bus")
            assert playerctl(bus, "-p", "orro", "volume") == (0, "0.500000")

            playerctl(bus, "-p", "orro", "next")
            wait_until(lambda: playerctl(bus, "-p", "orro", "metadata", "title") == (0, "Low"),
                       what="the next track on the bus", program=p)
            sound.skip()
            expect_tone(sound, LOW, "the next track")
            # Its cover, written to the runtime folder (memory, not the disk) for the desktop to show.
            code, url = playerctl(bus, "-p", "orro", "metadata", "mpris:artUrl")
            assert code == 0 and url.startswith(f"file://{workdir}/orro/cover-"), url
            assert Path(url[len("file://"):]).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

            playerctl(bus, "-p", "orro", "shuffle", "On")
            playerctl(bus, "-p", "orro", "loop", "Playlist")
            wait_until(lambda: playerctl(bus, "-p", "orro", "loop") == (0, "Playlist"), what="loop", program=p)
            assert playerctl(bus, "-p", "orro", "shuffle") == (0, "On")

            # Quit from the bus ends Orro as a window close does.
            playerctl(bus, "-p", "orro", "-a", "stop")
            assert playerctl(bus, "-p", "orro", "status") == (0, "Stopped")
            env_bus = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
            subprocess.run(["dbus-send", "--session", "--dest=org.mpris.MediaPlayer2.orro", "--type=method_call",
                            "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"], env=env_bus, check=True,
                           timeout=10)
            assert p.wait_exit() == 0
            out = p.stdout()
            assert "MPRIS" not in out, out


def test_without_a_session_bus_one_line_and_orro_runs_on():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-mpris-none-"))
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(library()), remote="{mpris: true}"))
    env = {"XDG_CONFIG_HOME": cfg, "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}
    with Xvfb() as x, Program(x, [build_dir() / "orro"], env=env, workdir=workdir) as p:
        p.wait_window("Orro Music Player")
        out = p.wait_stdout(lambda text: "MPRIS" in text)
        lines = [line for line in out.splitlines() if "MPRIS" in line]
        assert len(lines) == 1 and "no session bus" in lines[0], lines
        p.key("Escape")
        assert p.wait_exit() == 0


if __name__ == "__main__":
    require_tools("playerctl", "dbus-daemon", "dbus-send")
    run_tests(globals())
