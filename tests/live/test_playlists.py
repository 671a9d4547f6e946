"""Playlists and the queue, live: the real `orro` under Xvfb with SDL's disk audio driver. A playlist names the
library's two tone tracks in the other order, beside entries that are no tracks of it: the menu's "Playlists"
leads to it, and its first entry is the one heard. A song queued while another plays through follows it."""

import tempfile
from pathlib import Path

from orro_live import Program, Xvfb, build_dir, default_config_text, run_tests, write_config
from test_player import TONES, Sound, expect_tone, frequency, make_tone_mp3


def tone_library(workdir, tones, seconds):
    """A music folder in `workdir` with one tagged tone track for each pitch, in the order of the file names."""
    music = workdir / "music"
    music.mkdir()
    for i, freq in enumerate(tones):
        make_tone_mp3(music / f"{i + 1:02d} tone {int(freq)}.mp3", seconds=seconds, freq=freq,
                      title=f"Tone {int(freq)}", album="Test Tones")
    return music


def start(x, workdir, music, **keys):
    """`orro` on the music folder, the shipped configuration with `keys` replaced, its sound to a file."""
    cfg = workdir / "config"
    write_config(cfg, default_config_text(music_dir=str(music), **keys))
    raw = workdir / "out.raw"
    env = {"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
    p = Program(x, [build_dir() / "orro"], env=env, workdir=workdir)
    return p, Sound(raw)



def test_a_playlists_entries_play_in_its_order_and_outside_entries_are_passed_over():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-playlists-"))
    music = tone_library(workdir, TONES[:2], 40.0)
    (workdir / "outside.mp3").write_bytes((music / "01 tone 440.mp3").read_bytes())
    (music / "Mix.m3u").write_text("#EXTM3U\n#EXTINF:40,Tone 660\n02 tone 660.mp3\n../outside.mp3\n"
                                   "/etc/passwd\n01 tone 440.mp3\n")
    with Xvfb() as x:
        p, sound = start(x, workdir, music, library="{playlists: true}")
        with p:
            p.wait_window("Orro Music Player")
            # "Playlists" after "Artists", then the one playlist, then its first song.
            p.key("Down", "Down", "Down", "Return", "Return", "Return", pause=0)
            expect_tone(sound, TONES[1], "the playlist's first entry")
            p.key("Right", pause=0)
            expect_tone(sound, TONES[0], "its next track, past the entries that are no tracks")
            out = p.stdout()
            assert "Playlist Mix: passed over" in out and "outside.mp3" in out and "/etc/passwd" in out, out
            assert p.proc.poll() is None


def test_a_queued_song_plays_after_the_current_one_and_the_list_goes_on():
    workdir = Path(tempfile.mkdtemp(prefix="orro-live-queue-"))
    music = tone_library(workdir, TONES, 3.0)
    with Xvfb() as x:
        p, sound = start(x, workdir, music, player="{continue: true, queue: true}")
        with p:
            p.wait_window("Orro Music Player")
            p.key("Return", "Return", pause=0)  # "Songs", the first song
            expect_tone(sound, TONES[0], "the chosen song")
            # Back to the songs, and Q on the third while the first plays.
            p.key("Escape", "Return", "Down", "Down", "q", pause=0)
            heard = []
            while not heard or abs(heard[-1] - TONES[2]) >= 3.0:
                left = sound.next_window(0.3)
                assert left is not None, f"the queued song was not heard; heard {heard}"
                heard.append(frequency(left))
                assert len(heard) < 60, f"the queued song was not heard; heard {heard}"
            assert not any(abs(f - TONES[1]) < 3.0 for f in heard), f"the list's next song came first: {heard}"
            expect_tone(sound, TONES[1], "then the list goes on after the song that was playing")
            assert p.proc.poll() is None


if __name__ == "__main__":
    run_tests(globals())
