#!/usr/bin/env python3
"""Whole-process figures of the real `orro` under Xvfb (480x320), printed as a table:

  startup   wall time from starting the program to its first presented frame, with generated libraries of
            1,000, 10,000 and 100,000 tracks and a warm cache (ORRO_EXIT_AFTER_FRAMES=1 ends it after that frame);
            beside it, in the same rounds, its floor at 100,000 tracks: the I/O floor of the scan read by
            SCAN_THREADS threads (bench/scan_bench --floor) plus a bare SDL window's start-up to its first frame
            (bench/bare_loop with BARE_EXIT_AFTER_FRAMES=1);
  cpu       CPU time (utime + stime from /proc/PID/stat, and the finer scheduler time from
            /proc/PID/task/*/schedstat) over SECONDS at 20 frames a second while the menu
            shows and while the player plays (disk audio driver into /dev/null), beside a bare SDL loop of the
            same size that redraws the whole window each frame (bench/bare_loop: the floor), in RUNS rounds
            that take the four in turn; medians and ranges over the rounds;
  memory    resident memory (VmRSS, and the peak VmHWM) with an empty folder, 10,000 and 100,000 tracks after
            visiting every screen, and the bytes each track adds to the empty folder's figure;
  long-texts  resident memory after each screen over a folder of one file whose title, album and artist are
            each 1,000,000 characters (ID3v2.3, UTF-8): what a hostile tag costs;
  boundary  the second boundary round's files: a tiny MP3 whose PNG cover declares a 2 GiB chunk (time and
            peak memory of orro-scan --covers and of the player), three seconds of a tone before trailing tags
            or ending in bytes that only look like a tag's end (the scan's length, and the seconds of sound the
            player writes through the disk audio driver), and 200 failed loads of a FLAC file named .mp3 (VmRSS);
  long-titles  idle CPU and memory of the song list showing a page of 1,024-character CJK titles, beside a page
            of short titles, in RUNS rounds of SECONDS;
  mixed-titles  idle CPU and memory of the song list showing a page of titles in mixed scripts (laid out with
            fallback fonts), beside a page of Latin titles and a page of hostile titles (1,024 ZWJs, lone marks,
            bidi controls without their ends, 1,024 distinct CJK characters, 1,024 emoji), in RUNS rounds;
  blank     CPU while the player plays with its screen drawn and with it blank (display.blank_after), beside
            the bare SDL loop (not in the default set);
  playing   CPU while the player plays a track whose title and artist fit (only the bar and the time change)
            and while it is paused, beside the bare SDL loop: the whole process and its main thread (the frame
            loop; the rest is mostly the sound's thread) (not in the default set);
  sliding   the same with a title too wide for its line, which slides (not in the default set).

Usage: scripts/bench_process.py [--build-dir build] [--libraries DIR] [--seconds 20] [--runs 5]
                                [--orro PROGRAM] [startup|cpu|memory|long-texts|boundary|long-titles|mixed-titles|blank|playing|sliding ...]
The libraries are the scan benchmark's (made by bench/scan_bench on first use under the folder that
ORRO_BENCH_LIBRARIES names, default /tmp/orro-bench-libraries; about 3.3 GB). --orro times another build of the
program (an older one, for a before-and-after). Xvfb's own CPU is not counted; other load on the machine shows
in all the figures.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "live"))
sys.path.insert(0, str(SOURCE / "scripts"))

import orro_live  # noqa: E402
from orro_live import Program, Xvfb, default_config_text, write_config  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
CAPTION = "Orro Music Player"


def cpu_seconds(pid):
    """utime + stime of a process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


SIZES = (1000, 10000, 100000)


def library(libraries, n):
    return libraries / f"short-{n}"


def ensure_libraries(build, libraries):
    if all((library(libraries, n) / ".complete").exists() for n in SIZES):
        return
    bench = build / "bench" / "scan_bench"
    subprocess.run(["cmake", "--build", str(build), "-j2", "--target", "scan_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    print(f"making the libraries under {libraries} (once) ...", flush=True)
    subprocess.run([str(bench), "--libraries", str(libraries), "--benchmark_filter=^$"], check=True,
                   stdout=subprocess.DEVNULL)


def timed_run(argv, env, cwd=SOURCE):
    start = time.perf_counter()
    r = subprocess.run([str(a) for a in argv], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=300)
    elapsed = time.perf_counter() - start
    if r.returncode != 0:
        raise RuntimeError(f"{argv[0]} ended with {r.returncode}: {r.stderr.decode(errors='replace')}")
    return elapsed, r.stdout.decode()


def config_for(root, music):
    cfg = Path(root) / "config"
    write_config(cfg, default_config_text(music_dir=str(music)))
    return cfg


def summary(times):
    return (f"median {statistics.median(times) * 1000:.0f} ms, min {min(times) * 1000:.0f} ms, "
            f"max {max(times) * 1000:.0f} ms ({len(times)} runs)")


def measure_startup(build, libraries, runs, orro):
    """Each round starts the program once per library and takes the floor once, in turn, so that slow drifts of
    the machine's load touch all of them alike."""
    empty = Path(tempfile.mkdtemp(prefix="orro-bench-empty-"))
    sizes = (0,) + SIZES
    times = {n: [] for n in sizes}
    floor_scan, floor_window = [], []
    big = library(libraries, SIZES[-1])
    with Xvfb() as x:
        envs = {n: x.env(XDG_CONFIG_HOME=config_for(tempfile.mkdtemp(prefix="orro-bench-"),
                                                     library(libraries, n) if n else empty),
                         ORRO_EXIT_AFTER_FRAMES=1) for n in sizes}
        for i in range(runs + 1):  # the first round warms the cache and is not counted
            for n in sizes:
                elapsed, _ = timed_run([orro], envs[n])
                if i > 0:
                    times[n].append(elapsed)
            _, out = timed_run([build / "bench" / "scan_bench", "--floor", "4", big], os.environ)
            window, _ = timed_run([build / "bench" / "bare_loop"], x.env(BARE_EXIT_AFTER_FRAMES=1))
            if i > 0:
                floor_scan.append(float(out.strip()) / 1000)
                floor_window.append(window)
    rows = []
    for n in sizes:
        label = f"start-up to first frame, {n} tracks" if n else "start-up to first frame, empty folder"
        rows.append((label, summary(times[n])))
    floor = [a + b for a, b in zip(floor_scan, floor_window)]
    rows.append((f"  floor at {SIZES[-1]} tracks: 4-thread scan floor", summary(floor_scan)))
    rows.append(("  floor: bare SDL window to first frame", summary(floor_window)))
    ratios = [t / f for t, f in zip(times[SIZES[-1]], floor)]
    rows.append((f"  start-up at {SIZES[-1]} tracks over its floor",
                 f"median {statistics.median(ratios):.2f}x ({min(ratios):.2f} to {max(ratios):.2f}x)"))
    return rows


def tone_library():
    """Three tagged tones of a minute with a 600x600 cover and a title too wide for its line (it slides)."""
    from make_tone_mp3 import make_tone_mp3, png_bytes

    music = Path(tempfile.mkdtemp(prefix="orro-bench-tones-"))
    cover = png_bytes(600, 600, lambda px, py: ((px * 3) % 256, (py * 5) % 256, 120))
    for i in range(3):
        make_tone_mp3(music / f"{i + 1:02d}.mp3", seconds=60.0, freq=440.0 + 110 * i,
                      title=f"A title long enough to slide back and forth across its line {i + 1}",
                      artist="The Oscillators", album="Test Tones", cover=cover)
    return music


def sched_seconds(pid):
    """Time on a CPU from the scheduler's accounting (/proc/PID/schedstat, nanoseconds; all threads): the
    same quantity as utime + stime without their 10 ms ticks."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def sample_cpu(pid, seconds):
    """Percent of one core over `seconds`: (utime + stime, scheduler time)."""
    before, sched_before = cpu_seconds(pid), sched_seconds(pid)
    start = time.perf_counter()
    time.sleep(seconds)
    used, sched_used = cpu_seconds(pid) - before, sched_seconds(pid) - sched_before
    elapsed = time.perf_counter() - start
    return 100.0 * used / elapsed, 100.0 * sched_used / elapsed


# The sound written by SDL's disk driver, to nowhere: playing costs its decoding without a sound device.
DISK_AUDIO = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"}


def sample_playing_then_paused(x, orro, cfg, sample, seconds, settle):
    """Starts the player on the first song of the configuration's library (the disk audio driver writing to
    /dev/null) and samples it with `sample(pid, seconds)` playing, `settle` seconds after the start, then
    paused: the same frames without decoding sound."""
    with Program(x, [orro], env={"XDG_CONFIG_HOME": cfg, **DISK_AUDIO}) as p:
        p.wait_window(CAPTION)
        p.key("Return", "Return")  # Songs, then the first song
        p.move(470, 312)
        time.sleep(settle)
        playing = sample(p.proc.pid, seconds)
        p.key("space")
        time.sleep(1.0)
        return playing, sample(p.proc.pid, seconds)


def measure_cpu(build, libraries, seconds, runs, orro):
    """Each round samples the floor, the menu, the player playing and paused in turn, so that slow drifts of the
    machine's load touch all of them alike; the figures are the medians over the rounds, each ratio the median
    of the rounds' own ratios."""
    samples = {key: [] for key in ("floor", "menu", "player", "paused")}
    menu_cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), library(libraries, 10000))
    player_cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), tone_library())
    with Xvfb() as x:
        for _ in range(runs):
            with Program(x, [build / "bench" / "bare_loop"]) as p:
                time.sleep(2.0)
                samples["floor"].append(sample_cpu(p.proc.pid, seconds))
            with Program(x, [orro], env={"XDG_CONFIG_HOME": menu_cfg}) as p:
                p.wait_window(CAPTION)
                p.move(470, 312)
                time.sleep(1.0)
                samples["menu"].append(sample_cpu(p.proc.pid, seconds))
            playing, paused = sample_playing_then_paused(x, orro, player_cfg, sample_cpu, seconds, settle=1.0)
            samples["player"].append(playing)
            samples["paused"].append(paused)
    names = {"floor": "bare SDL loop (floor)", "menu": "menu (10,000 tracks)", "player": "player playing",
             "paused": "player paused"}
    rows = []
    for key, label in names.items():
        ticks = [t for t, _ in samples[key]]
        sched = [s for _, s in samples[key]]
        ratios = [s / f for (_, s), (_, f) in zip(samples[key], samples["floor"])]
        rows.append((f"CPU over {seconds:g} s, {label}",
                     f"{statistics.median(sched):.2f} % (scheduler time; {min(sched):.2f} to {max(sched):.2f}), "
                     f"utime + stime {statistics.median(ticks):.2f} %; "
                     f"{statistics.median(ratios):.2f}x floor ({min(ratios):.2f} to {max(ratios):.2f}x) "
                     f"over {runs} rounds"))
    return rows


def tone_library_fitting():
    """Two tagged tones of two minutes with a 600x600 cover and a title and artist that fit their lines: while
    one plays, only its bar and time change."""
    from make_tone_mp3 import make_tone_mp3, png_bytes

    music = Path(tempfile.mkdtemp(prefix="orro-bench-fitting-"))
    cover = png_bytes(600, 600, lambda px, py: ((px * 3) % 256, (py * 5) % 256, 120))
    for i in range(2):
        make_tone_mp3(music / f"{i + 1:02d}.mp3", seconds=120.0, freq=440.0 + 110 * i, title=f"Tone {i + 1}",
                      artist="The Oscillators", album="Test Tones", cover=cover)
    return music


def sample_threads(pid, seconds):
    """Percent of one core over `seconds` (scheduler time): the whole process and its main thread (the frame
    loop's; the others are the sound's and the libraries')."""
    def main_and_all():
        total = 0
        main = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    ns = int(f.read().split()[0])
            except OSError:
                continue
            total += ns
            if int(task) == pid:
                main = ns
        return total, main
    total_before, main_before = main_and_all()
    start = time.perf_counter()
    time.sleep(seconds)
    total_after, main_after = main_and_all()
    elapsed = time.perf_counter() - start
    return 100.0 * (total_after - total_before) / 1e9 / elapsed, 100.0 * (main_after - main_before) / 1e9 / elapsed


def measure_playing(build, seconds, runs, orro, sliding=False):
    """The player playing a track whose title and artist fit (nothing changes but the bar and the time), or
    with `sliding` one whose title slides, and paused, beside the bare SDL loop, in rounds that take the three
    in turn: the whole process and its main thread, medians of the scheduler time. The configuration is the
    shipped one, as for `cpu`."""
    samples = {key: [] for key in ("floor", "playing", "paused")}
    cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), tone_library() if sliding else tone_library_fitting())
    title = "title slides" if sliding else "title fits"
    with Xvfb() as x:
        for _ in range(runs):
            with Program(x, [build / "bench" / "bare_loop"]) as p:
                time.sleep(2.0)
                samples["floor"].append(sample_threads(p.proc.pid, seconds))
            playing, paused = sample_playing_then_paused(x, orro, cfg, sample_threads, seconds, settle=1.5)
            samples["playing"].append(playing)
            samples["paused"].append(paused)
    floor = [t for t, _ in samples["floor"]]
    rows = []
    for key, label in (("floor", "bare SDL loop (floor)"), ("playing", f"player playing, {title}"),
                       ("paused", f"player paused, {title}")):
        whole = [t for t, _ in samples[key]]
        main = [m for _, m in samples[key]]
        rows.append((f"CPU over {seconds:g} s, {label}",
                     f"{statistics.median(whole):.3f} % ({statistics.median([w / f for w, f in zip(whole, floor)]):.2f}x "
                     f"floor), main thread {statistics.median(main):.3f} % "
                     f"({statistics.median([m / f for m, f in zip(main, floor)]):.2f}x floor), over {runs} rounds"))
    return rows


def measure_blank(build, seconds, runs, orro):
    """The player playing with the screen drawn and with it blank (display.blank_after: the loop no longer draws),
    beside the bare SDL loop, in rounds that take the three in turn; medians of the scheduler time."""
    samples = {key: [] for key in ("floor", "drawn", "blank")}
    music = tone_library()
    root = Path(tempfile.mkdtemp(prefix="orro-bench-blank-"))
    drawn_cfg = config_for(root / "drawn", music)
    blank_cfg = root / "blank" / "config"
    write_config(blank_cfg, default_config_text(music_dir=str(music), display="{blank_after: 2}"))
    with Xvfb() as x:
        for _ in range(runs):
            with Program(x, [build / "bench" / "bare_loop"]) as p:
                time.sleep(2.0)
                samples["floor"].append(sample_cpu(p.proc.pid, seconds)[1])
            for key, cfg in (("drawn", drawn_cfg), ("blank", blank_cfg)):
                with Program(x, [orro], env={"XDG_CONFIG_HOME": cfg, **DISK_AUDIO}) as p:
                    p.wait_window(CAPTION)
                    p.key("Return", "Return")  # Songs, then the first song
                    time.sleep(3.0)  # past blank_after
                    samples[key].append(sample_cpu(p.proc.pid, seconds)[1])
    rows = []
    for key, label in (("floor", "bare SDL loop (floor)"), ("drawn", "player playing, drawn"),
                       ("blank", "player playing, screen blank")):
        values = samples[key]
        ratios = [v / f for v, f in zip(values, samples["floor"])]
        rows.append((f"CPU over {seconds:g} s, {label}",
                     f"{statistics.median(values):.2f} % ({min(values):.2f} to {max(values):.2f}); "
                     f"{statistics.median(ratios):.2f}x floor over {runs} rounds"))
    return rows


def visit_every_screen(p, has_songs=True):
    """Every screen once, from the menu (Escape anywhere else returns to the menu): the song list (keys, wheel)
    and a song in the player; the album list, an album's songs and the player; the artist list and an
    artist's songs and the player; Now Playing."""
    p.key("Return", pause=0.5)  # Songs
    p.key("Down", "Down", "Down")
    p.wheel(-5)
    p.key("Return", pause=1.0)  # the player
    p.key("Escape")
    p.key("Down", "Return", pause=0.5)  # Albums
    p.key("Down", "Down")
    p.wheel(-3)
    p.key("Return", pause=0.5)  # an album's songs
    p.key("Return", pause=1.0)  # the player
    p.key("Escape")
    p.key("Down", "Return", pause=0.5)  # Artists
    p.key("Down", "Down", "Return", pause=0.5)  # an artist's songs
    p.key("Down", "Return", pause=1.0)  # the player
    p.key("Escape")
    p.key("Down", "Return", pause=0.5)  # Now Playing
    if has_songs:  # without a song there is no player: Now Playing leaves the menu, where Escape would quit
        p.key("Escape")


def wait_for_menu(p):
    """Until the menu shows (a long scan shows its progress first), and a little more."""
    def menu(shot):
        assert shot.pixel(240, 300) == (255, 255, 255), "the menu, drawn on white"
    p.expect("menu", menu, timeout=120)
    time.sleep(0.5)


def memory_after_visit(music, orro, has_songs=True):
    """Resident memory (KiB) of `orro` over the folder: after start-up, and after visiting every screen with
    its peak."""
    cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), music)
    with Xvfb() as x, Program(x, [orro], env={"XDG_CONFIG_HOME": cfg}) as p:
        p.wait_window(CAPTION, timeout=120)
        wait_for_menu(p)
        after_start = status_kib(p.proc.pid, "VmRSS")
        visit_every_screen(p, has_songs)
        time.sleep(1.0)
        if p.proc.poll() is not None:
            raise RuntimeError(f"orro ended early: {p.stderr()}")
        return after_start, status_kib(p.proc.pid, "VmRSS"), status_kib(p.proc.pid, "VmHWM")


def measure_memory(build, libraries, orro):
    """Resident memory with an empty folder, 10,000 and 100,000 tracks after every screen, and what each track
    adds to the empty folder's figure (after every screen, and at the peak)."""
    empty = Path(tempfile.mkdtemp(prefix="orro-bench-empty-"))
    base_start, base_rss, base_hwm = memory_after_visit(empty, orro, has_songs=False)
    rows = [("resident memory, empty folder, after start-up", f"{base_start / 1024:.1f} MB"),
            ("resident memory, empty folder, after every screen",
             f"{base_rss / 1024:.1f} MB (peak {base_hwm / 1024:.1f} MB)")]
    for n in (10000, 100000):
        after_start, rss, hwm = memory_after_visit(library(libraries, n), orro)
        rows += [
            (f"resident memory, {n} tracks, after start-up", f"{after_start / 1024:.1f} MB"),
            (f"resident memory, {n} tracks, after every screen",
             f"{rss / 1024:.1f} MB (peak {hwm / 1024:.1f} MB)"),
            (f"  bytes a track above the empty folder, {n} tracks",
             f"{(rss - base_rss) * 1024 / n:.0f} after every screen, {(hwm - base_hwm) * 1024 / n:.0f} at the "
             f"peak, {(after_start - base_start) * 1024 / n:.0f} after start-up"),
        ]
    return rows


def measure_long_texts(build):
    from make_tone_mp3 import make_tone_mp3

    music = Path(tempfile.mkdtemp(prefix="orro-bench-long-"))
    text = "é" * 1_000_000
    make_tone_mp3(music / "long.mp3", seconds=5.0, title=text, artist=text, album=text)
    cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), music)
    steps = [
        ("menu", []),
        ("song list", [("Return",)]),
        ("player", [("Return",)]),
        ("album list", [("Escape",), ("Down",), ("Return",)]),
        ("an album's songs", [("Return",)]),
        ("player from the album", [("Return",)]),
        ("artist list", [("Escape",), ("Down",), ("Return",)]),
        ("an artist's songs", [("Return",)]),
        ("player from the artist", [("Return",)]),
        ("now playing", [("Escape",), ("Down",), ("Return",)]),
    ]
    rows = []
    with Xvfb() as x, Program(x, [build / "orro"], env={"XDG_CONFIG_HOME": cfg}) as p:
        p.wait_window(CAPTION)
        for name, keys in steps:
            for k in keys:
                p.key(*k, pause=0.3)
            time.sleep(1.5)  # some frames of the screen, a slide of its texts
            if p.proc.poll() is not None:
                raise RuntimeError(f"orro ended early: {p.stderr()}")
            rows.append((f"resident memory, 3 texts of 1,000,000 characters, {name}",
                         f"{status_kib(p.proc.pid, 'VmRSS') / 1024:.1f} MB"))
        rows.append(("peak resident memory, 3 texts of 1,000,000 characters",
                     f"{status_kib(p.proc.pid, 'VmHWM') / 1024:.1f} MB"))
    return rows


def boundary_files(folder):
    """The second boundary round's files: a tiny MP3 whose PNG cover declares a 2 GiB text chunk; three seconds of
    a tone (lame, constant bitrate without an Info frame, so the length is its bytes over its bitrate) followed
    by trailing tags in the orders that once lost audio, or ending in bytes that only look like a tag's end; and
    a FLAC file named .mp3."""
    import struct
    import zlib
    from make_tone_mp3 import encode_with_lame, id3v2_tag, tone_samples, apic_frame

    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)

    def chunk(kind, data, declared=None):
        length = len(data) if declared is None else declared
        return struct.pack(">I", length) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
    png += struct.pack(">I", 0x7FFFFFFF) + b"tEXtComment"
    files = {"case1-huge-png-text.mp3": id3v2_tag([apic_frame(png, "image/png")], padding=0)}

    audio_path = folder / "tone.raw.mp3"
    encode_with_lame(tone_samples(3.0, 440.0), audio_path, ("-b", "128", "-t"))
    audio = audio_path.read_bytes()
    audio_path.unlink()

    def id3v1():
        return b"TAG" + b"Title".ljust(30, b"\0") + b"Artist".ljust(30, b"\0") + b"Album".ljust(30, b"\0") + \
            b"\0" * 34 + b"\xff"

    def ape():
        item = struct.pack("<II", 3, 0) + b"Title\0" + b"Ape"
        size = len(item) + 32
        head = b"APETAGEX" + struct.pack("<IIII", 2000, size, 1, 0xA0000000) + b"\0" * 8
        foot = b"APETAGEX" + struct.pack("<IIII", 2000, size, 1, 0x80000000) + b"\0" * 8
        return head + item + foot

    def musicmatch():
        block = (b"18273645\0\0" + b"00000000003.00").ljust(30, b"\0").ljust(256, b" ")
        image = b"\xd8" * 500
        tag = b"jpg " + struct.pack("<I", len(image)) + image + b"\0" * 4
        version_at = len(tag)
        tag += block
        meta_at = len(tag)
        tag += b" " * 7868
        tag += struct.pack("<IIIII", 0, 4, 8 + len(image), version_at, meta_at)
        return tag + b"Brava Software Inc.             3.00            "

    def lyrics3_v2(size_error):
        body = b"LYRICSBEGIN" + b"IND00003110" + b"LYR00005la la"
        return body + str(len(body) + size_error).zfill(6).encode() + b"LYRICS200"

    files["case2-ape-musicmatch-id3v1.mp3"] = audio + ape() + musicmatch() + id3v1()
    files["case3-lyrics3v2-size-off-id3v1.mp3"] = audio + lyrics3_v2(1) + id3v1()
    files["case3-lyrics3v1-6000-id3v1.mp3"] = audio + b"LYRICSBEGIN" + b"l" * 6000 + b"LYRICSEND" + id3v1()
    # The size of the fake footers points 1.2 s and 1.9 s back into the audio.
    files["case4-looks-like-id3v2-footer.mp3"] = audio[:-10] + b"3DI\x04\x00\x10\x00\x01\x2c\x00"
    files["case4-looks-like-ape-footer.mp3"] = audio[:-32] + b"APETAGEX" + struct.pack("<IIII", 10000, 32000, 1, 0) + \
        b"\0" * 8
    files["case5-flac-named-mp3.mp3"] = b"fLaC" + bytes([0x80, 0, 0, 0x22]) + bytes(range(34)) + b"\x11" * 4000
    for name, data in files.items():
        (folder / name).write_bytes(data)
    return files


def played_seconds(raw_path):
    """The span from the first to the last sound (|sample| over 300) in the disk driver's S16LE stereo 44.1 kHz
    output."""
    import array
    data = array.array("h")
    data.frombytes(Path(raw_path).read_bytes()[: (Path(raw_path).stat().st_size // 4) * 4])
    loud = [i for i in range(0, len(data), 2) if abs(data[i]) > 300]
    if not loud:
        return 0.0
    return (loud[-1] - loud[0]) / 2 / 44100


def measure_boundary(build):
    rows = []
    root = Path(tempfile.mkdtemp(prefix="orro-bench-boundary-"))
    files = boundary_files(root / "all")
    scan = build / "orro-scan"

    def wait4_run(argv, env=None):
        start = time.perf_counter()
        proc = subprocess.Popen([str(a) for a in argv], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=env, cwd=SOURCE)
        out = proc.stdout.read()
        proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        return time.perf_counter() - start, usage.ru_maxrss / 1024, out.decode(errors="replace")

    one = root / "case1"
    one.mkdir()
    (one / "c.mp3").write_bytes(files["case1-huge-png-text.mp3"])
    elapsed, peak, out = wait4_run([scan, "--covers", one])
    rows.append((f"case 1 ({len(files['case1-huge-png-text.mp3'])}-byte MP3, PNG cover declaring a 2 GiB tEXt "
                 "chunk): orro-scan --covers", f"{elapsed * 1000:.0f} ms, peak {peak:.1f} MB; {out.strip()}"))
    _, baseline, _ = wait4_run([scan, "--covers", root / "empty-none"])
    rows.append(("orro-scan --covers on a missing folder (the program's own floor)", f"peak {baseline:.1f} MB"))

    audio_env = {"SDL_AUDIODRIVER": "disk"}
    with Xvfb() as x:
        cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), one)
        with Program(x, [build / "orro"], env={"XDG_CONFIG_HOME": cfg, **audio_env,
                                               "SDL_DISKAUDIOFILE": str(root / "c1.raw")}) as p:
            p.wait_window(CAPTION)
            p.key("Return", "Return", pause=0.3)
            time.sleep(1.5)
            rows.append(("case 1 in the player (song chosen, cover decoded)",
                         f"VmRSS {status_kib(p.proc.pid, 'VmRSS') / 1024:.1f} MB, peak VmHWM "
                         f"{status_kib(p.proc.pid, 'VmHWM') / 1024:.1f} MB"))
        for name in sorted(files):
            if not name.startswith(("case2", "case3", "case4")):
                continue
            folder = root / name.removesuffix(".mp3")
            folder.mkdir()
            (folder / name).write_bytes(files[name])
            _, _, listing = wait4_run([scan, folder])
            length = listing.split('"length":')[1].split(",")[0] if '"length":' in listing else listing.strip()
            raw = root / (name + ".raw")
            cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), folder)
            with Program(x, [build / "orro"], env={"XDG_CONFIG_HOME": cfg, **audio_env,
                                                   "SDL_DISKAUDIOFILE": str(raw)}) as p:
                p.wait_window(CAPTION)
                p.key("Return", "Return", pause=0.3)
                time.sleep(4.5)
            rows.append((name, f"scan length {length} s; played {played_seconds(raw):.2f} s "
                         "(first to last sound in the output)"))

        folder = root / "case5"
        folder.mkdir()
        for i in range(4):
            (folder / f"{i}.mp3").write_bytes(files["case5-flac-named-mp3.mp3"])
        cfg = config_for(tempfile.mkdtemp(prefix="orro-bench-"), folder)
        with Program(x, [build / "orro"], env={"XDG_CONFIG_HOME": cfg, "SDL_AUDIODRIVER": "dummy"}) as p:
            p.wait_window(CAPTION)
            p.key("Return", "Return", pause=0.3)
            x.run("xdotool", "key", "--delay", "40", *(["Right"] * 20))
            time.sleep(1.0)
            before = status_kib(p.proc.pid, "VmRSS")
            for _ in range(4):
                x.run("xdotool", "key", "--delay", "40", *(["Right"] * 50))
            time.sleep(1.0)
            after = status_kib(p.proc.pid, "VmRSS")
            err = p.stderr().strip().splitlines()
        rows.append(("case 5 (FLAC named .mp3): VmRSS over 200 failed loads (Right in the player)",
                     f"{before / 1024:.1f} MB -> {after / 1024:.1f} MB ({(after - before) / 1024:+.2f} MB); "
                     f"message: {err[-1] if err else '(none)'}"))
    return rows


def cjk_titles_library(n, length):
    """n files whose titles are `length` CJK characters (each its own text), and an album and artist."""
    from make_tone_mp3 import make_tone_mp3

    music = Path(tempfile.mkdtemp(prefix="orro-bench-cjk-"))
    from make_tone_mp3 import id3v2_tag, tag_frames

    make_tone_mp3(music / "00.mp3", seconds=1.0)  # no tag
    audio = (music / "00.mp3").read_bytes()
    for i in range(n):
        title = "".join(chr(0x4E00 + (i * 97 + k * 31) % 20000) for k in range(length))
        tag = id3v2_tag(tag_frames(title=f"{i:02d}" + title, artist="Artist", album="Album"))
        (music / f"{i:02d}.mp3").write_bytes(tag + audio)
    return music


def measure_long_titles(build, seconds, runs, orro):
    """Idle CPU of the song list showing a page of 1,024-character CJK titles, beside a page of short titles."""
    samples = {"short": [], "long": []}
    cfgs = {"short": config_for(tempfile.mkdtemp(prefix="orro-bench-"), cjk_titles_library(12, 8)),
            "long": config_for(tempfile.mkdtemp(prefix="orro-bench-"), cjk_titles_library(12, 1022))}
    rss = {}
    with Xvfb() as x:
        for _ in range(runs):
            for key in ("short", "long"):
                with Program(x, [orro], env={"XDG_CONFIG_HOME": cfgs[key]}) as p:
                    p.wait_window(CAPTION)
                    p.key("Return", pause=0.5)  # the song list
                    p.move(470, 312)
                    time.sleep(1.5)
                    samples[key].append(sample_cpu(p.proc.pid, seconds))
                    rss[key] = (status_kib(p.proc.pid, "VmRSS"), status_kib(p.proc.pid, "VmHWM"))
    rows = []
    for key, label in (("short", "titles of 10 characters"), ("long", "titles of 1,024 CJK characters")):
        sched = [s for _, s in samples[key]]
        rows.append((f"CPU over {seconds:g} s, song list idle, a page of {label}",
                     f"{statistics.median(sched):.2f} % ({min(sched):.2f} to {max(sched):.2f}, {runs} rounds); "
                     f"VmRSS {rss[key][0] / 1024:.1f} MB, peak {rss[key][1] / 1024:.1f} MB"))
    return rows


MIXED_TITLES = [
    "\u5343\u3068\u5343\u5c0b\u306e\u795e\u96a0\u3057 (Spirited Away)",
    "\ubd04\ub0a0 \u2014 BTS",
    "\u0623\u063a\u0646\u064a\u0629 \u0627\u0644\u062d\u0628 2",
    "\u05e9\u05d9\u05e8 \u05dc\u05e9\u05dc\u05d5\u05dd (Live)",
    "\u0e40\u0e1e\u0e25\u0e07\u0e23\u0e31\u0e01 \u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35",
    "\u0924\u0941\u092e \u0939\u0940 \u0939\u094b \u2013 Aashiqui 2",
    "Happy \U0001f389\U0001f600 Party \U0001f1ef\U0001f1f5",
    "\u4e2d\u6587\u6b4c\u66f2 \u7b2c\u4e00\u9996",
]


def hostile_titles():
    """The worst titles of each kind, 1,024 characters each (the tag reader's limit)."""
    controls = "\u202a\u202b\u202d\u202e\u2066\u2067\u2068"
    return [
        "\u200d" * 1022,
        "a" + "\u200d" * 1021,
        "\u0301" * 1022,
        "".join(controls[k % len(controls)] + "x" for k in range(511)),
        "".join(chr(0x4E00 + k) for k in range(1022)),
        "".join(chr(0x1F600 + k % 80) for k in range(1022)),
        "\u0645\u0631\u062d\u0628\u0627 " * 170,
    ]


def titles_library(titles):
    """One file per title (a two-digit number before it, so the rows keep their order), and an album and artist."""
    from make_tone_mp3 import id3v2_tag, make_tone_mp3, tag_frames

    music = Path(tempfile.mkdtemp(prefix="orro-bench-titles-"))
    make_tone_mp3(music / "00.mp3", seconds=1.0)  # no tag
    audio = (music / "00.mp3").read_bytes()
    for i, title in enumerate(titles):
        tag = id3v2_tag(tag_frames(title=f"{i:02d} " + title, artist="Artist", album="Album"))
        (music / f"{i:02d}.mp3").write_bytes(tag + audio)
    return music


def measure_mixed_titles(build, seconds, runs, orro):
    """Idle CPU and memory of the song list showing a page of mixed-script titles, of Latin titles and of the
    hostile titles, in interleaved rounds."""
    latin = ["Bohemian Rhapsody", "Stairway to Heaven", "Hotel California - Live", "Smells Like Teen Spirit",
             "Caf\u00e9 del Mar", "Sigur R\u00f3s: \u00c1g\u00e6tis byrjun", "Mot\u00f6rhead", "Like a Rolling Stone"]
    pages = {"latin": ("Latin titles", latin + latin[:4]),
             "mixed": ("mixed-script titles (CJK, Hangul, Arabic, Hebrew, Thai, Devanagari, emoji)",
                       MIXED_TITLES + MIXED_TITLES[:4]),
             "hostile": ("hostile titles (1,024 ZWJs, marks, bidi controls, CJK, emoji)", hostile_titles())}
    cfgs = {key: config_for(tempfile.mkdtemp(prefix="orro-bench-"), titles_library(titles))
            for key, (_, titles) in pages.items()}
    samples = {key: [] for key in pages}
    rss = {}
    with Xvfb() as x:
        for _ in range(runs):
            for key in pages:
                with Program(x, [orro], env={"XDG_CONFIG_HOME": cfgs[key]}) as p:
                    p.wait_window(CAPTION)
                    p.key("Return", pause=0.5)  # the song list
                    p.move(470, 312)
                    time.sleep(1.5)
                    samples[key].append(sample_cpu(p.proc.pid, seconds))
                    rss[key] = (status_kib(p.proc.pid, "VmRSS"), status_kib(p.proc.pid, "VmHWM"))
    rows = []
    for key, (label, _) in pages.items():
        sched = [s for _, s in samples[key]]
        rows.append((f"CPU over {seconds:g} s, song list idle, a page of {label}",
                     f"{statistics.median(sched):.2f} % ({min(sched):.2f} to {max(sched):.2f}, {runs} rounds); "
                     f"VmRSS {rss[key][0] / 1024:.1f} MB, peak {rss[key][1] / 1024:.1f} MB"))
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default="build")
    ap.add_argument("--libraries", default=None)
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--orro", default=None, help="the program to measure (default: <build>/orro)")
    ap.add_argument("what", nargs="*", default=["startup", "cpu", "memory"])
    args = ap.parse_args()
    build = Path(args.build_dir).resolve()
    default_libraries = os.environ.get("ORRO_BENCH_LIBRARIES", "/tmp/orro-bench-libraries")
    libraries = Path(args.libraries or default_libraries).resolve()
    orro = Path(args.orro).resolve() if args.orro else build / "orro"
    # The live-test helpers read their folders from these (they would parse the command line otherwise).
    orro_live.ARGS = argparse.Namespace(build_dir=build, source_dir=SOURCE, k="")
    if {"startup", "cpu", "memory"} & set(args.what):
        # The benchmarks are off in a default build: turn them on.
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build), "-DORRO_BUILD_BENCH=ON"], check=True,
                       stdout=subprocess.DEVNULL)
        for target in ("bare_loop", "scan_bench"):
            subprocess.run(["cmake", "--build", str(build), "-j2", "--target", target], check=True,
                           stdout=subprocess.DEVNULL)
        ensure_libraries(build, libraries)
    for target in ("orro", "orro-scan"):
        subprocess.run(["cmake", "--build", str(build), "-j2", "--target", target], check=True,
                       stdout=subprocess.DEVNULL)

    rows = []
    if "startup" in args.what:
        rows += measure_startup(build, libraries, args.runs, orro)
    if "cpu" in args.what:
        rows += measure_cpu(build, libraries, args.seconds, args.runs, orro)
    if "memory" in args.what:
        rows += measure_memory(build, libraries, orro)
    if "long-texts" in args.what:
        rows += measure_long_texts(build)
    if "playing" in args.what:
        rows += measure_playing(build, args.seconds, args.runs, orro)
    if "sliding" in args.what:
        rows += measure_playing(build, args.seconds, args.runs, orro, sliding=True)
    if "blank" in args.what:
        rows += measure_blank(build, args.seconds, args.runs, orro)
    if "boundary" in args.what:
        rows += measure_boundary(build)
    if "long-titles" in args.what:
        rows += measure_long_titles(build, args.seconds, args.runs, orro)
    if "mixed-titles" in args.what:
        rows += measure_mixed_titles(build, args.seconds, args.runs, orro)
    width = max(len(r[0]) for r in rows)
    for name, value in rows:
        print(f"{name:<{width}}  {value}")


if __name__ == "__main__":
    main()
