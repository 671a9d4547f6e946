"""The player's controls and resume, live: the real `orro` under Xvfb with SDL's disk audio driver. A track of two
tones (440 Hz for its first 20 s, 880 Hz for the last 20 s) tells where a seek landed; the loudness tells the
volume. Then a restart with `player.resume` that plays on where the last run was."""

import signal
import sys
import tempfile
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, run_tests, source_dir, write_config
from test_player import Sound, expect_tone, peak, player_shown  # noqa: F401

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_mp3, png_bytes, tone_samples  # noqa: E402

LOW, HIGH = 440.0, 880.0
BAR_Y = 254  # the middle of the progress bar
LIBRARY = None


def library():
    global LIBRARY
    if LIBRARY is None:
        music = Path(tempfile.mkdtemp(prefix="orro-controls-")) / "music"
        music.mkdir()
        samples = tone_samples(20.0, LOW, fade_seconds=0) + tone_samples(20.0, HIGH, fade_seconds=0, start=0)
        make_mp3(music / "01 two tones.mp3", samples, title="Two Tones", artist="Seeker")
        make_mp3(music / "02 low.mp3", tone_samples(40.0, LOW), title="Low",
                 cover=png_bytes(64, 64, lambda x, y: (200, 40, 40)))
        LIBRARY = music
    return LIBRARY


def start(x, workdir, state=None, **config):
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(library()), **config))
    raw = workdir / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw,
           "XDG_STATE_HOME": state or workdir / "state", "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"}
    p = Program(x, [build_dir() / "orro"], env=env, workdir=workdir)
    p.wait_window("Orro Music Player")
    return p, Sound(raw)


def loudness(sound):
    """The peak of the next 0.5 s of what comes out."""
    sound.skip()
    left = sound.next_window(0.5)
    assert left is not None, "no sound written"
    return peak(left)


def bar_filled_past(fraction):
    """A check of the player's screen: its progress bar filled past `fraction` (the restored position)."""
    def check(shot):
        fill = shot.count((48, 252, 384, 4), lambda px: px == (100, 150, 255))
        assert fill > fraction * 384 * 4, f"the bar's fill {fill}: not the restored position"
    return check


def click_bar(p, fraction):
    p.click(48 + int(384 * fraction), BAR_Y)


def test_volume_keys_and_seeks_on_the_bar_are_heard_in_both_engine_modes():
    for through in ("false", "true"):
        workdir = Path(tempfile.mkdtemp(prefix=f"orro-live-controls-{through}-"))
        with Xvfb() as x:
            p, sound = start(x, workdir, player=f"{{controls: true, continue: {through}, resume: false}}")
            with p:
                p.key("Return", "Return", pause=0)  # "Songs", then the two tones
                expect_tone(sound, LOW, f"{through}: the first half")
                full = loudness(sound)
                p.key(*(["Down"] * 10), pause=0.05)  # ten steps of 5 %: half
                sound.wait_for(lambda left: (peak(left) < full * 0.6, f"peak {peak(left)} of {full}"),
                               f"{through}: the volume at 50 %")
                half = loudness(sound)
                assert 0.4 * full < half < 0.6 * full, (through, full, half)
                p.key(*(["Up"] * 10), pause=0.05)
                sound.wait_for(lambda left: (peak(left) > full * 0.9, f"peak {peak(left)} of {full}"),
                               f"{through}: the volume back at 100 %")

                click_bar(p, 0.75)  # 30 s: the second half
                expect_tone(sound, HIGH, f"{through}: a press at three quarters of the bar")
                p.key("shift+Left", "shift+Left", pause=0.1)  # 30 s - 20 s: the first half again
                expect_tone(sound, LOW, f"{through}: Shift+Left twice")
                p.key("shift+Right", "shift+Right", pause=0.1)
                expect_tone(sound, HIGH, f"{through}: Shift+Right twice")
                click_bar(p, 0.1)
                expect_tone(sound, LOW, f"{through}: a press near the bar's start")
                out = p.stdout()
                assert "Error loading track" not in out, out


def test_a_restart_plays_on_where_the_last_run_was():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-resume-"))
    state = workdir / "state"
    with Xvfb() as x:
        p, sound = start(x, workdir / "first", state=state, player="{controls: true, resume: true}")
        with p:
            p.key("Return", "Return", pause=0)
            expect_tone(sound, LOW, "the chosen song")
            click_bar(p, 0.7)
            expect_tone(sound, HIGH, "after the seek")
            p.key("Escape", "Escape", pause=0.1)  # the menu, then quit: the state is saved at exit
            assert p.wait_exit() == 0
        assert (state / "orro" / "state").is_file(), list(state.rglob("*"))

        p, sound = start(x, workdir / "second", state=state, player="{controls: true, resume: true}")
        with p:
            # No key: the track plays on from where it was, in its second half.
            expect_tone(sound, HIGH, "played on after the restart")
            p.key("Down", "Down", "Down", "Return", pause=0.05)  # "Now Playing"

            p.expect("now playing after the restart", bar_filled_past(0.65))
            out = p.stdout()
            assert "Saved state" not in out, out

        # A state file damaged between runs is passed over with one line, and Orro starts at the menu.
        (state / "orro" / "state").write_bytes(b"orro-state 1\nlist zz\n")
        p, sound = start(x, workdir / "third", state=state, player="{controls: true, resume: true}")
        with p:
            out = p.wait_stdout(lambda text: "Saved state" in text)
            lines = [line for line in out.splitlines() if "Saved state" in line]
            assert len(lines) == 1 and "ignored" in lines[0], lines


def test_a_stop_signal_saves_the_state_and_ends_as_a_close_does():
    """SIGTERM (a service stopped) and SIGHUP (its terminal gone) right after a seek, before the state would be
    saved for the seek: the program ends with status 0 and the next start plays on from the seek."""
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-signal-"))
    state = workdir / "state"
    with Xvfb() as x:
        p, sound = start(x, workdir / "first", state=state, player="{controls: true, resume: true}")
        with p:
            p.key("Return", "Return", pause=0)
            expect_tone(sound, LOW, "the chosen song")
            click_bar(p, 0.7)
            p.proc.send_signal(signal.SIGTERM)
            assert p.wait_exit() == 0, p.stderr()

        p, sound = start(x, workdir / "second", state=state, player="{controls: true, resume: true}")
        with p:
            expect_tone(sound, HIGH, "played on from the seek before SIGTERM")
            p.key("Down", "Down", "Down", "Return", pause=0.05)  # "Now Playing", where the bar is
            p.expect("now playing", bar_filled_past(0.65))
            click_bar(p, 0.1)
            p.proc.send_signal(signal.SIGHUP)
            assert p.wait_exit() == 0, p.stderr()

        p, sound = start(x, workdir / "third", state=state, player="{controls: true, resume: true}")
        with p:
            expect_tone(sound, LOW, "played on from the seek before SIGHUP")


if __name__ == "__main__":
    run_tests(globals())
