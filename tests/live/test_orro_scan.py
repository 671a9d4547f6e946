"""orro-scan, the companion command: JSON lines whatever the names hold, --summary, --covers, the configured
folder, failures; and the demo library it is first shown on."""

import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from orro_live import build_dir, default_config_text, run_tests, source_dir, write_config

sys.path.insert(0, str(source_dir() / "scripts"))
from make_tone_mp3 import apic_frame, id3v2_tag, make_tone_mp3, png_bytes, text_frame  # noqa: E402

KEYS = ["title", "file", "length", "album", "artist"]
COVER_KEYS = ["file", "has_cover", "cover_size", "artist"]


def scan(*args, env=None, cwd=None):
    """Runs orro-scan; returns (status, stdout lines as bytes, stderr text)."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    r = subprocess.run([str(build_dir() / "orro-scan"), *[str(a) for a in args]], env=full_env,
                       cwd=str(cwd or source_dir()), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       stdin=subprocess.DEVNULL, timeout=120)
    return r.returncode, r.stdout.splitlines(), r.stderr.decode(errors="replace")


def objects(lines):
    """Each line parsed as JSON (strict UTF-8), keeping the key order."""
    return [json.loads(line.decode("utf-8"), object_pairs_hook=lambda pairs: pairs) for line in lines]


def write_tagged(path, frames, audio):
    with open(path, "wb") as f:
        f.write(id3v2_tag(frames, version=4) + audio)


def test_json_lines_whatever_the_names_hold():
    root = Path(tempfile.mkdtemp(prefix="orro-scan-"))
    base = root / "base.mp3"
    make_tone_mp3(base, seconds=1.0)
    audio = base.read_bytes()
    base.unlink()
    names = [b'quote " and \\ backslash.mp3', b"new\nline\ttab.mp3", b"latin1 caf\xe9.mp3", b"ok \xc3\xa9.mp3",
             b"control \x01.mp3", b"truncated \xe2\x82.mp3"]
    for n in names:
        with open(os.path.join(os.fsencode(root), n), "wb") as f:
            f.write(audio)
    # A tag whose UTF-8 frames are not valid UTF-8.
    write_tagged(root / "zz tags.mp3", [("TIT2", b"\x03bad \xff\xfe title"), ("TALB", b"\x03al\xc3"),
                                        ("TPE1", b"\x03\xed\xa0\x80 surrogate")], audio)
    status, lines, err = scan(root)
    assert status == 0, err
    rows = objects(lines)
    assert len(rows) == len(names) + 1, lines
    for row in rows:
        assert [k for k, _ in row] == KEYS, row
    by_title = {dict(r)["title"]: dict(r) for r in rows}
    assert 'quote " and \\ backslash' in by_title
    assert "new\nline\ttab" in by_title
    assert "latin1 caf\ufffd" in by_title
    assert "ok \u00e9" in by_title
    assert "control \x01" in by_title
    assert "truncated \ufffd" in by_title  # one replacement for the cut-short sequence
    t = by_title["bad \ufffd\ufffd title"]
    assert t["album"] == "al\ufffd", t
    assert t["artist"] == "\ufffd\ufffd\ufffd surrogate", t
    for row in rows:
        r = dict(row)
        assert abs(r["length"] - 1.0) < 0.0005, r
    # Millisecond precision, as written.
    assert b'"length": 1.000,' in lines[0], lines[0]


def test_summary_and_covers():
    root = Path(tempfile.mkdtemp(prefix="orro-scan-"))
    music = root / "music"
    music.mkdir()
    make_tone_mp3(music / "a.mp3", 2.0, title="A", artist="Ann", album="One",
                  cover=png_bytes(30, 20, lambda x, y: (x * 8, y * 12, 100)))
    make_tone_mp3(music / "b.mp3", 1.5, title="B", artist="Bob", album="One", cover=b"\xff\xd8 broken")
    make_tone_mp3(music / "c.mp3", 1.0, title="C", album="Two")
    make_tone_mp3(music / "d.mp3", 1.0)  # no tag
    (music / "notes.mp3").write_text("not audio\n")
    (music / "live.mp3").mkdir()
    (music / "readme.txt").write_text("skipped\n")

    # The Part's folder scan: a configuration without the collection's keys (the shipped one walks trees).
    plain = root / "config"
    write_config(plain, "library:\n  formats: [mp3]\n")
    env = {"XDG_CONFIG_HOME": str(plain)}
    status, lines, err = scan("--summary", music, env=env)
    assert status == 0, err
    assert len(lines) == 1, lines
    pairs = objects(lines)[0]
    s = dict(pairs)
    assert [k for k, _ in pairs] == ["tracks", "albums", "artists", "fallback_records", "zero_length_tracks",
                                     "scan_ms"], pairs
    # Albums: One, Two, Unknown. Artists: Ann, Bob, Unknown.
    assert (s["tracks"], s["albums"], s["artists"], s["fallback_records"], s["zero_length_tracks"]) == (6, 3, 3, 2, 2), s
    assert s["scan_ms"] >= 0

    status, lines, err = scan("--covers", music, env=env)
    assert status == 0, err
    rows = objects(lines)
    for row in rows:
        assert [k for k, _ in row] == COVER_KEYS, row
    covers = {Path(dict(r)["file"]).name: dict(r) for r in rows}
    assert covers["a.mp3"] == {"file": str(music / "a.mp3"), "has_cover": True, "cover_size": [30, 20],
                               "artist": "Ann"}, covers["a.mp3"]
    # The picture is broken: the player loses the artist too, since it reads it after the picture.
    assert covers["b.mp3"]["has_cover"] is False and covers["b.mp3"]["artist"] is None, covers["b.mp3"]
    assert covers["c.mp3"]["has_cover"] is False and covers["c.mp3"]["cover_size"] is None
    assert covers["c.mp3"]["artist"] is None
    for name in ("d.mp3", "notes.mp3", "live.mp3"):
        assert covers[name] == {"file": str(music / name), "has_cover": False, "cover_size": None,
                                "artist": None}, covers[name]


def test_playlists():
    root = Path(tempfile.mkdtemp(prefix="orro-scan-"))
    music = root / "music"
    music.mkdir()
    make_tone_mp3(music / "a.mp3", 1.0, title="A")
    make_tone_mp3(music / "b.mp3", 1.0, title="B")
    (music / "Z list.m3u8").write_text("b.mp3\nmissing.mp3\na.mp3\n")
    (music / "A list.M3U").write_bytes(b"#EXTM3U\r\n" + str(music / "a.mp3").encode() + b"\r\n")
    status, lines, err = scan("--playlists", music)
    assert status == 0, err
    rows = [dict(r) for r in objects(lines)]
    assert rows == [
        {"name": "A list", "file": str(music / "A list.M3U"), "tracks": [str(music / "a.mp3")]},
        {"name": "Z list", "file": str(music / "Z list.m3u8"), "tracks": [str(music / "b.mp3"), str(music / "a.mp3")]},
    ], rows
    assert "Playlist Z list: passed over" in err and "missing.mp3" in err, err
    status, _, err = scan("--playlists", "--covers", music)
    assert status == 2, err


def test_a_collection_in_folders_with_the_shipped_keys():
    """The shipped orro.yaml walks the tree, orders albums by their tags, groups by album artist and takes
    folder covers; --albums and --artists show the screens' groups in their order."""
    root = Path(tempfile.mkdtemp(prefix="orro-scan-"))
    music = root / "music"
    for folder in ("Clara/Hits", "Dvorak/Hits/Disc 1", "Dvorak/Hits/Disc 2", "VA/Summer", ".hidden"):
        (music / folder).mkdir(parents=True)
    make_tone_mp3(music / "Clara/Hits/01 Intro.mp3", 0.5, title="Intro", artist="Clara Vance", album="Hits")
    make_tone_mp3(music / "Dvorak/Hits/Disc 2/01 Intro.mp3", 0.5, title="Intro", artist="Dvořák", album="Hits",
                  texts={"TPOS": "2/2", "TRCK": "1"})
    make_tone_mp3(music / "Dvorak/Hits/Disc 1/10 Coda.mp3", 0.5, title="Coda", artist="Dvořák", album="Hits",
                  texts={"TPOS": "1/2", "TRCK": "10"})
    make_tone_mp3(music / "Dvorak/Hits/Disc 1/2 Intro.mp3", 0.5, title="Intro", artist="Dvořák", album="Hits",
                  texts={"TPOS": "1/2", "TRCK": "2"})
    make_tone_mp3(music / "VA/Summer/01.mp3", 0.5, title="Sun", artist="clara vance ", album="Summer",
                  texts={"TCMP": "1"})
    (music / "VA/Summer/._01.mp3").write_bytes(b"\0\5\x16\7 AppleDouble")
    make_tone_mp3(music / ".hidden/secret.mp3", 0.5, title="Secret")
    (music / "Clara/Hits/Cover.JPG").write_bytes(png_bytes(40, 30, lambda x, y: (200, 0, 0)))
    (music / "loop").symlink_to(music)  # read once

    status, lines, err = scan("--albums", music)
    assert status == 0, err
    files = lambda names: [str(music / n) for n in names]
    assert [dict(r) for r in objects(lines)] == [
        {"album": "Hits", "album_artist": "Clara Vance", "tracks": files(["Clara/Hits/01 Intro.mp3"])},
        {"album": "Hits", "album_artist": "Dvořák",
         "tracks": files(["Dvorak/Hits/Disc 1/2 Intro.mp3", "Dvorak/Hits/Disc 1/10 Coda.mp3",
                          "Dvorak/Hits/Disc 2/01 Intro.mp3"])},
        {"album": "Summer", "album_artist": "Various Artists", "tracks": files(["VA/Summer/01.mp3"])},
    ], lines
    status, lines, err = scan("--artists", music)
    assert status == 0, err
    artists = {dict(r)["artist"]: dict(r)["tracks"] for r in objects(lines)}
    assert list(artists) == ["Clara Vance", "Dvořák", "Various Artists"], artists
    assert artists["Clara Vance"] == files(["Clara/Hits/01 Intro.mp3", "VA/Summer/01.mp3"]), artists
    status, lines, err = scan("--covers", music)
    assert status == 0, err
    covers = {dict(r)["file"]: dict(r) for r in objects(lines)}
    first = covers[str(music / "Clara/Hits/01 Intro.mp3")]
    assert (first["has_cover"], first["cover_size"], first["cover_file"]) == (
        True, [40, 30], str(music / "Clara/Hits/Cover.JPG")), first
    assert covers[str(music / "VA/Summer/01.mp3")]["cover_file"] is None


def test_configured_folder_and_failures():
    root = Path(tempfile.mkdtemp(prefix="orro-scan-"))
    music = root / "my music"
    music.mkdir()
    make_tone_mp3(music / "only.mp3", 1.0, title="Only")
    cfg = root / "config"
    write_config(cfg, default_config_text(music_dir=json.dumps(str(music))))
    status, lines, err = scan(env={"XDG_CONFIG_HOME": str(cfg)})
    assert status == 0, err
    # No configuration folder line: only the track.
    assert [dict(r)["title"] for r in objects(lines)] == ["Only"], lines

    # A folder that cannot be listed: a message and status 1, nothing on standard output.
    for missing in (root / "absent", music / "only.mp3"):
        status, lines, err = scan(missing)
        assert status == 1 and lines == [] and str(missing) in err, (status, lines, err)
    write_config(cfg, default_config_text(music_dir=json.dumps(str(root / "absent"))))
    status, lines, err = scan("--summary", env={"XDG_CONFIG_HOME": str(cfg)})
    assert status == 1 and lines == [] and "absent" in err, (status, err)

    # An empty folder: no lines at all.
    (root / "empty").mkdir()
    assert scan(root / "empty")[:2] == (0, [])

    status, lines, err = scan("--help")
    text = b"\n".join(lines).decode()
    assert status == 0 and "--summary" in text and "--covers" in text and "U+FFFD" in text, text
    for bad in (["--nope"], ["a", "b"], ["--summary", "--covers"]):
        status, lines, err = scan(*bad)
        assert status == 2 and lines == [] and err, (bad, status, err)


def test_demo_library():
    # Making the library is slow on a loaded machine (synthesis in Python): ctest's time-out bounds it.
    out = Path(tempfile.mkdtemp(prefix="orro-demo-")) / "Music-demo"
    subprocess.run([sys.executable, str(source_dir() / "scripts" / "make_demo_library.py"), str(out)], check=True,
                   stdout=subprocess.DEVNULL)
    status, lines, err = scan(out)
    assert status == 0, err
    tracks = [dict(r) for r in objects(lines)]
    assert len(tracks) == 11, tracks
    assert {t["album"] for t in tracks} == {"Morning Light", "Sine Language", "Night Drives", "", "Unknown"}
    assert {t["artist"] for t in tracks} == {"Aurora Lane", "The Sine Waves", "Mori Quartet", "Unknown"}
    assert all(5.0 <= t["length"] <= 30.0 for t in tracks), tracks
    assert any(len(t["title"]) > 60 for t in tracks)
    assert any(any(ord(c) > 0x400 for c in t["title"]) for t in tracks)
    assert sum(1 for t in tracks if t["title"] == "untagged tune" and t["artist"] == "Unknown") == 1
    status, lines, err = scan("--covers", out)
    sizes = [dict(r)["cover_size"] for r in objects(lines)]
    assert [300, 300] in sizes and [320, 200] in sizes, sizes
    covers = {Path(dict(r)["file"]).name: dict(r) for r in objects(lines)}
    assert covers["08 Night Drive.mp3"]["has_cover"] is False  # the corrupt picture
    # Running it again over its own folder is allowed; over a folder of other files it is refused.
    assert subprocess.run([sys.executable, str(source_dir() / "scripts" / "make_demo_library.py"), str(out)],
                          stdout=subprocess.DEVNULL).returncode == 0
    other = out.parent / "mine"
    other.mkdir()
    (other / "song.mp3").write_bytes(b"mine")
    r = subprocess.run([sys.executable, str(source_dir() / "scripts" / "make_demo_library.py"), str(other)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    assert r.returncode == 1 and (other / "song.mp3").read_bytes() == b"mine" and len(list(other.iterdir())) == 1


if __name__ == "__main__":
    run_tests(globals())
