"""The player, live: the real `orro` under Xvfb with SDL's disk audio driver, which writes the mixed sound as raw
S16LE stereo at 44100 Hz, paced in real time. The fixture library holds tones of known pitch, so what came out
tells which track played, and silence tells a pause."""

import array
import sys
import tempfile
import time
from pathlib import Path

from orro_live import DEADLINE, Program, Xvfb, build_dir, default_config_text, run_tests, source_dir, write_config

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_tone_mp3, png_bytes  # noqa: E402

RATE = 44100
FRAME_BYTES = 4  # two channels of 16 bits
TONES = [440.0, 660.0, 880.0]  # one per track, in the order of the file names
BACKGROUND = (28, 32, 40)
COVER = (200, 40, 40)
LIBRARY = None


def library():
    """Three tagged tone tracks, made once per run (the first with a 300x200 cover and an artist), and last a
    file that holds no audio."""
    global LIBRARY
    if LIBRARY is None:
        root = Path(tempfile.mkdtemp(prefix="orro-player-"))
        music = root / "music"
        music.mkdir()
        cover = png_bytes(300, 200, lambda x, y: COVER)
        for i, freq in enumerate(TONES):
            make_tone_mp3(music / f"{i + 1:02d} tone {int(freq)}.mp3", seconds=40.0, freq=freq,
                          title=f"Tone {int(freq)}", artist="The Oscillators" if i == 0 else None,
                          album="Test Tones", cover=cover if i == 0 else None)
        (music / "04 broken.mp3").write_bytes(b"ID3 and then nothing that decodes\n" * 50)
        LIBRARY = music
    return LIBRARY


class Sound:
    """The disk audio driver's output file, read from where the last look ended."""

    def __init__(self, path):
        self.path = Path(path)
        self.offset = 0

    def skip(self):
        """Forgets what was written so far (sound from before an action)."""
        self.offset = self.path.stat().st_size if self.path.exists() else 0
        self.offset -= self.offset % FRAME_BYTES

    def next_window(self, seconds):
        """The next `seconds` of the left channel, once the driver has written them (None if it has not within
        the deadline)."""
        want = int(seconds * RATE) * FRAME_BYTES
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            if self.path.exists() and self.path.stat().st_size >= self.offset + want:
                with open(self.path, "rb") as f:
                    f.seek(self.offset)
                    data = f.read(want)
                self.offset += want
                samples = array.array("h")
                samples.frombytes(data)
                if sys.byteorder != "little":
                    samples.byteswap()
                return samples[0::2]
            time.sleep(0.05)
        return None

    def wait_for(self, accept, what):
        """Reads the output from now on, in windows of 0.3 s, until one is accepted; fails after the deadline
        with what the last window held."""
        self.skip()
        deadline = time.monotonic() + DEADLINE
        last = "nothing"
        while time.monotonic() < deadline:
            left = self.next_window(0.3)
            if left is None:
                break
            ok, last = accept(left)
            if ok:
                return
        raise AssertionError(f"{what}: not heard within {DEADLINE:.0f} s; the last window: {last}")


def frequency(left):
    """The pitch by rising zero crossings, in Hz; 0 for silence."""
    if peak(left) < 500:
        return 0.0
    rises = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
    if len(rises) < 2:
        return 0.0
    return (len(rises) - 1) * RATE / (rises[-1] - rises[0])


def peak(left):
    return max((abs(v) for v in left), default=0)


def expect_tone(sound, freq, what):
    """Waits for 0.3 s of the tone `freq` (within 3 Hz) in what comes out from now on."""

    def accept(left):
        got = frequency(left)
        return abs(got - freq) < 3.0, f"{got:.1f} Hz instead of {freq} Hz (peak {peak(left)})"

    sound.wait_for(accept, what)


def expect_silence(sound, what):
    """Waits for 0.3 s of silence in what comes out from now on."""
    sound.wait_for(lambda left: (peak(left) < 50, f"peak {peak(left)} where silence was expected"), what)


def menu_shown(shot):
    assert shot.pixel(240, 300) == (255, 255, 255), "the menu is drawn on white"
    assert shot.pixel(126, 136) != COVER


def player_shown(shot):
    # The cover: the picture inside, the corner outside the radius shows the background, a dark outline.
    assert shot.pixel(126, 136) == COVER, shot.pixel(126, 136)
    assert shot.pixel(30, 40) == BACKGROUND, shot.pixel(30, 40)
    assert shot.pixel(31, 41) == BACKGROUND, shot.pixel(31, 41)
    assert shot.pixel(30, 136) == (10, 10, 10), shot.pixel(30, 136)
    assert shot.pixel(33, 136) == COVER, shot.pixel(33, 136)
    # The icon row: white shapes in the three squares at y = 190, nothing between them.
    for x0 in (265, 321, 377):
        assert shot.count((x0, 190, 36, 36), lambda px: min(px) > 200) > 100, x0
    assert shot.count((301, 190, 20, 36), lambda px: px != BACKGROUND) == 0
    # The title and the artist line beside the cover, and the progress bar's track.
    assert shot.count((242, 40, 218, 30), lambda px: px != BACKGROUND) > 50
    assert shot.count((242, 75, 218, 25), lambda px: px != BACKGROUND) > 50
    assert shot.pixel(400, 254) == (200, 200, 200), shot.pixel(400, 254)


def play_icon_shown(shot):
    assert shot.count((321, 190, 36, 36), lambda px: min(px) > 200) > 100, "the play icon shows"


def start(x, workdir):
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(library())))
    raw = workdir / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    p = Program(x, [build_dir() / "orro"], env=env, workdir=workdir)
    p.wait_window("Orro Music Player")
    return p, Sound(raw)


def choose_first_song(p):
    p.key("Return", "Return", pause=0)  # "Songs", then the first song


def test_sound_follows_the_keys_and_goes_on_outside_the_player():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-player-"))
    with Xvfb() as x:
        p, sound = start(x, workdir)
        with p:
            choose_first_song(p)
            expect_tone(sound, TONES[0], "the chosen song")
            p.key("space", pause=0)
            expect_silence(sound, "paused")
            p.key("space", pause=0)
            expect_tone(sound, TONES[0], "resumed")
            p.key("Right", pause=0)
            expect_tone(sound, TONES[1], "the next track")
            p.key("Escape", pause=0)
            p.expect("menu", menu_shown)
            expect_tone(sound, TONES[1], "back at the menu, the music goes on")
            assert p.proc.poll() is None
            out = p.stdout()
            assert "Error loading track" not in out, out
            assert "No audio output" not in out, out
            assert out.count("assets/controlls/previous.png") == 1, out


def test_the_screen_shows_the_rounded_cover_the_icons_and_now_playing_returns_to_it():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-player-"))
    with Xvfb() as x:
        p, sound = start(x, workdir)
        with p:
            choose_first_song(p)
            shot = p.expect("player", player_shown)
            p.key("Escape", pause=0)
            p.expect("menu", menu_shown)
            p.key("Down", "Down", "Down", "Return", pause=0)  # "Now Playing"

            def same_screen(again):
                for rect in ((30, 40, 192, 192), (242, 40, 218, 60), (265, 190, 148, 36)):
                    x0, y0, w, h = rect
                    same = all(again.pixel(xx, yy) == shot.pixel(xx, yy) for yy in range(y0, y0 + h, 3)
                               for xx in range(x0, x0 + w, 3))
                    assert same, f"'Now Playing' shows another screen in {rect}"

            p.expect("now_playing", same_screen)
            expect_tone(sound, TONES[0], "the same track plays on")


def test_clicks_step_and_wrap_and_a_file_that_cannot_play_is_passed_over_in_silence():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-player-"))
    with Xvfb() as x:
        p, sound = start(x, workdir)
        with p:
            choose_first_song(p)
            expect_tone(sound, TONES[0], "the chosen song")
            p.click(377 + 18, 190 + 18, pause=0)
            expect_tone(sound, TONES[1], "after a click on next")
            p.click(265 + 18, 190 + 18, pause=0)
            expect_tone(sound, TONES[0], "after a click on previous")
            p.click(265 + 18, 190 + 18, pause=0)  # wraps to the last file, which cannot play
            expect_silence(sound, "the broken file")
            p.expect("broken", play_icon_shown)
            p.wait_stdout(lambda out: "Error loading track " in out and "04 broken.mp3: " in out)
            p.key("Left", pause=0)
            expect_tone(sound, TONES[2], "and on to the track before it")
            assert p.proc.poll() is None


if __name__ == "__main__":
    run_tests(globals())
