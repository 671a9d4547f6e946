"""A share that hangs while a track plays: the music folder is seen through the slow FUSE folder, whose reads of
the file "hang.mp3" stop answering on command. Whether the playing track's reads hang (with the mixer's own
stream, and with `player.continue`), the open of the track that is to follow it, or the load of the song chosen,
the window goes on: a key is answered with its screen, and a window close ends the program with status 0 within
a second. A chosen song whose share answers again plays, and its cover's artist shows."""

import sys
import time
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, run_tests, source_dir, write_config
from test_player import Sound, expect_tone
from test_scan_progress import CAPTION, SlowFolder, menu_shown, require_fuse

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import make_tone_mp3  # noqa: E402

# Seconds from the close to the exit. The program waits 0.5 s for the audio before it ends without it; the
# read it leaves behind hangs until the test lets go, so any exit within this proves the close does not wait
# for the share. The room above a second is for a loaded machine (CI runs the live tests side by side).
CLOSE_WITHIN = 4.0
TONE = 440.0  # the tracks' pitch


class HangingShare(SlowFolder):
    """The slow folder with a few files (`names`, 20 s tones at 320 kb/s) and no hold yet: `hang()` makes the
    reads of "hang.mp3" wait from then on."""

    def __init__(self, names):
        super().__init__(files=0, hang=True)
        self.release()
        for name in names:
            make_tone_mp3(self.source / name, seconds=20.0, freq=TONE, title=Path(name).stem, artist="Share",
                          lame_options=("-b", "320"))

    def hang(self):
        self.hold.write_text("held\n")


def start(x, folder, workdir, **config):
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(folder.mount), **config))
    raw = workdir / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    p = Program(x, [build_dir() / "orro"], env=env, workdir=workdir)
    p.wait_window(CAPTION)
    p.expect("menu", menu_shown, timeout=60)
    return p, raw


def size(path):
    return path.stat().st_size if path.exists() else 0


def wait_for_sound(raw):
    """Waits until the track's tone comes out: it has been read and plays. The disk driver writes silence from
    the moment the output opens, before the track is read, so a file that grows tells nothing: a hold set
    then would catch the load of the track, not its play."""
    expect_tone(Sound(raw), TONE, "the track playing before the share hangs")


def wait_for_silence(raw, still=1.0):
    """Waits until the disk driver's file has not grown for `still` seconds: the audio callback waits in a read."""
    deadline = time.monotonic() + 60
    last, since = size(raw), time.monotonic()
    while time.monotonic() - since < still:
        assert time.monotonic() < deadline, "the sound goes on: the read that should hang did not"
        time.sleep(0.05)
        now = size(raw)
        if now != last:
            last, since = now, time.monotonic()


def answers_and_closes(p):
    """The window takes a key (Escape shows the menu) and a close ends the program within CLOSE_WITHIN."""
    p.key("Escape", pause=0)
    p.expect("menu-while-held", menu_shown, timeout=5)
    start = time.monotonic()
    p.close_window()
    assert p.wait_exit(10) == 0
    took = time.monotonic() - start
    assert took < CLOSE_WITHIN, f"the close took {took:.2f} s"
    # The disk audio driver's own notice aside, nothing on standard error.
    assert all(line.startswith("CRITICAL:") for line in p.stderr().splitlines()), p.stderr()


def test_a_playing_track_whose_reads_hang_holds_the_sound_not_the_window():
    require_fuse()
    for keys in ({"player": "{continue: false}", "remote": None}, {"player": "{continue: true}", "remote": None}):
        with HangingShare(["hang.mp3"]) as folder, Xvfb() as x:
            workdir = Path(folder.root) / "run"
            workdir.mkdir()
            p, raw = start(x, folder, workdir, **keys)
            with p:
                p.key("Return", "Return", pause=0.3)  # Songs, then the one song
                wait_for_sound(raw)
                folder.hang()
                # The track is read as it plays: once the reads come to what is not read yet, the sound stops.
                wait_for_silence(raw)
                answers_and_closes(p)


def player_shown(shot):
    """The player screen: not the menu's white, the progress bar's grey track."""
    assert shot.pixel(240, 300) != (255, 255, 255), "the menu is still shown"
    assert shot.pixel(400, 254) == (200, 200, 200), shot.pixel(400, 254)


def test_choosing_a_song_whose_file_hangs_holds_neither_the_window_nor_a_close():
    require_fuse()
    # The track's load and the player's cover read both wait in the file's first read, each on a thread of its
    # own, also with the cover read in the background (`player.background_covers`).
    for keys in ({"player": "{continue: false}", "remote": None}, {"player": "{continue: true}", "remote": None},
                 {"player": "{continue: true, background_covers: true}", "remote": None}):
        with HangingShare(["hang.mp3"]) as folder, Xvfb() as x:
            workdir = Path(folder.root) / "run"
            workdir.mkdir()
            p, raw = start(x, folder, workdir, **keys)
            with p:
                folder.hang()
                # Songs, then the one song: its load waits in the first read of the file, off the frame loop.
                p.key("Return", "Return", pause=0.3)
                p.expect("player-while-loading", player_shown, timeout=5)
                answers_and_closes(p)
                assert "Error loading track" not in p.stdout(), p.stdout()


BACKGROUND = (28, 32, 40)
ARTIST_ROW = (242, 75, 218, 25)


def test_a_chosen_song_whose_share_answers_again_plays_and_shows_its_artist():
    require_fuse()
    with HangingShare(["hang.mp3"]) as folder, Xvfb() as x:
        workdir = Path(folder.root) / "run"
        workdir.mkdir()
        p, raw = start(x, folder, workdir, remote=None)
        with p:
            folder.hang()
            p.key("Return", "Return", pause=0.3)

            def without_artist(shot):
                player_shown(shot)
                assert shot.count(ARTIST_ROW, lambda px: px != BACKGROUND) == 0, "an artist line while held"

            p.expect("player-while-loading", without_artist, timeout=5)
            folder.release()
            wait_for_sound(raw)

            def with_artist(shot):
                player_shown(shot)
                assert shot.count(ARTIST_ROW, lambda px: px != BACKGROUND) > 50, "no artist line"

            p.expect("player-with-artist", with_artist, timeout=10)
            p.close_window()
            assert p.wait_exit(10) == 0
            assert "Error loading track" not in p.stdout(), p.stdout()


def test_a_next_track_whose_open_hangs_holds_neither_the_window_nor_the_sound():
    require_fuse()
    with HangingShare(["0001.mp3", "hang.mp3"]) as folder, Xvfb() as x:
        workdir = Path(folder.root) / "run"
        workdir.mkdir()
        p, raw = start(x, folder, workdir, player="{continue: true}", remote=None)
        with p:
            folder.hang()
            # The first song plays, and the one after it, "hang.mp3", is opened to follow it: that open hangs.
            p.key("Return", "Return", pause=0.3)
            wait_for_sound(raw)
            time.sleep(1.0)
            before = size(raw)
            time.sleep(1.0)
            assert size(raw) > before, "the current track plays on while the next one opens"
            answers_and_closes(p)


if __name__ == "__main__":
    run_tests(globals())
