#!/usr/bin/env python3
"""Makes short MP3 files that really sound: a tone (or a melody) synthesised as 16-bit PCM, encoded with
Debian's `lame`, with an ID3v2 tag written here (title, artist, album, cover picture).

As a command:  scripts/make_tone_mp3.py OUT.mp3 [--seconds 2] [--freq 440] [--title T] [--artist A]
                                        [--album B] [--cover PICTURE] [--id3 3|4] [--lame-options "-b 128"]
As a module:   make_tone_mp3(path, seconds=2.0, freq=440.0, ...) and the tag writers below, for the demo
               library and the live tests. Output is deterministic: the same arguments give the same bytes.
"""

import argparse
import array
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

RATE = 44100


# ---- Sound

def tone_samples(seconds, freq, rate=RATE, amplitude=0.3, fade_seconds=0.01, start=0, frames=None):
    """A sine tone with short fades at both ends, as a list of floats in [-1, 1]. With `fade_seconds` 0 the tone
    starts at its first sample and runs to its last at full strength. `start` is the sample of one long tone at
    which this one begins (parts of one tone cut into files join up), `frames` its length instead of
    `seconds`."""
    n = frames if frames is not None else int(round(seconds * rate))
    fade = min(n // 2, int(fade_seconds * rate))
    out = [0.0] * n
    w = 2.0 * math.pi * freq / rate
    for i in range(n):
        env = 1.0
        if i < fade:
            env = i / fade
        elif i >= n - fade:
            env = (n - 1 - i) / fade
        out[i] = amplitude * env * math.sin(w * (i + start))
    return out


def note_samples(freq, seconds, rate=RATE, amplitude=0.25, harmonics=(1.0, 0.5, 0.25, 0.12)):
    """One note: a fundamental and its overtones under an attack-decay-release envelope."""
    n = int(round(seconds * rate))
    attack = max(1, int(0.015 * rate))
    release = max(1, int(0.08 * rate))
    out = [0.0] * n
    parts = [(2.0 * math.pi * freq * (k + 1) / rate, a) for k, a in enumerate(harmonics) if freq * (k + 1) < rate / 2]
    norm = amplitude / sum(a for _, a in parts)
    for i in range(n):
        if i < attack:
            env = i / attack
        elif i > n - release:
            env = max(0.0, (n - i) / release)
        else:
            env = 1.0 - 0.35 * (i - attack) / max(1, n - attack)
        s = 0.0
        for w, a in parts:
            s += a * math.sin(w * i)
        out[i] = norm * env * s
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def wav_bytes(samples, rate=RATE):
    """16-bit mono PCM WAV."""
    pcm = array.array("h", (max(-32767, min(32767, int(round(s * 32767)))) for s in samples))
    if sys.byteorder != "little":
        pcm.byteswap()
    data = pcm.tobytes()
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
            + b"data" + struct.pack("<I", len(data)) + data)


def encode_with_lame(samples, mp3_path, lame_options=("-b", "128"), rate=RATE):
    """Encodes PCM samples to an MP3 file (no tag) with `lame`. Raises RuntimeError without lame."""
    lame = shutil.which("lame")
    if lame is None:
        raise RuntimeError("lame is not installed (scripts/install-deps.sh installs it)")
    with tempfile.TemporaryDirectory() as tmp:
        wav = Path(tmp) / "in.wav"
        wav.write_bytes(wav_bytes(samples, rate))
        subprocess.run([lame, "--quiet", "--noreplaygain", *lame_options, str(wav), str(mp3_path)], check=True)


# Suffixes and encoders of the formats beside MP3: "alac" is ALAC in MP4, "aac" AAC in MP4.
FORMAT_SUFFIX = {"mp3": ".mp3", "flac": ".flac", "ogg": ".ogg", "opus": ".opus", "aac": ".m4a", "alac": ".m4a"}


def make_audio(path, samples, fmt, title=None, artist=None, album=None, rate=RATE):
    """Encodes mono samples as `fmt` (mp3, flac, ogg, opus, aac, alac) with the format's own encoder (lame, flac,
    oggenc, opusenc, ffmpeg), tagged with the texts given."""
    path = Path(path)
    if fmt == "mp3":
        return make_mp3(path, samples, title=title, artist=artist, album=album, rate=rate,
                        tagged=any(v is not None for v in (title, artist, album)))
    tags = {k: v for k, v in (("TITLE", title), ("ARTIST", artist), ("ALBUM", album)) if v is not None}
    with tempfile.TemporaryDirectory() as tmp:
        wav = Path(tmp) / "in.wav"
        wav.write_bytes(wav_bytes(samples, rate))
        if fmt == "flac":
            cmd = ["flac", "-s", "-f", *[f"--tag={k}={v}" for k, v in tags.items()], "-o", str(path), str(wav)]
        elif fmt == "ogg":
            cmd = ["oggenc", "-Q", *[a for k, v in tags.items() for a in ("-c", f"{k}={v}")], "-o", str(path),
                   str(wav)]
        elif fmt == "opus":
            cmd = ["opusenc", "--quiet", *[a for k, v in tags.items() for a in ("--comment", f"{k}={v}")], str(wav),
                   str(path)]
        elif fmt in ("aac", "alac"):
            codec = ["-c:a", "aac", "-b:a", "128k"] if fmt == "aac" else ["-c:a", "alac"]
            cmd = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", str(wav), *codec,
                   *[a for k, v in tags.items() for a in ("-metadata", f"{k.lower()}={v}")], str(path)]
        else:
            raise ValueError(f"unknown format {fmt}")
        if shutil.which(cmd[0]) is None:
            raise RuntimeError(f"{cmd[0]} is not installed (scripts/install-deps.sh installs it)")
        subprocess.run(cmd, check=True)
    return path


# ---- ID3v2 tags

def _syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def text_frame(frame_id, values, version=3):
    """A text frame (TIT2, TALB, TPE1, ...) holding the values, separated by terminators. Latin-1 when every
    value fits, else UTF-16 with a byte-order mark per value (2.3) or UTF-8 (2.4)."""
    if isinstance(values, str):
        values = [values]
    try:
        enc, parts, term = 0, [v.encode("latin-1") for v in values], b"\0"
    except UnicodeEncodeError:
        if version >= 4:
            enc, parts, term = 3, [v.encode("utf-8") for v in values], b"\0"
        else:
            enc, parts, term = 1, [b"\xff\xfe" + v.encode("utf-16-le") for v in values], b"\0\0"
    body = term.join(parts)
    if parts and parts[-1] == b"":
        body += term  # an empty last value is stored as its terminator
    return frame_id, bytes([enc]) + body


def apic_frame(picture, mime="image/jpeg", picture_type=3, description=""):
    """An attached picture (front cover by default)."""
    return "APIC", b"\0" + mime.encode("latin-1") + b"\0" + bytes([picture_type]) + description.encode("latin-1") + b"\0" + picture


def id3v2_tag(frames, version=3, padding=256):
    """An ID3v2.3 or 2.4 tag of (id, content) frames, with padding after them."""
    body = b""
    for frame_id, content in frames:
        size = _syncsafe(len(content)) if version >= 4 else struct.pack(">I", len(content))
        body += frame_id.encode("ascii") + size + b"\0\0" + content
    body += b"\0" * padding
    return b"ID3" + bytes([version, 0, 0]) + _syncsafe(len(body)) + body


def tag_frames(title=None, artist=None, album=None, cover=None, cover_mime=None, version=3):
    frames = []
    if title is not None:
        frames.append(text_frame("TIT2", title, version))
    if artist is not None:
        frames.append(text_frame("TPE1", artist, version))
    if album is not None:
        frames.append(text_frame("TALB", album, version))
    if cover is not None:
        frames.append(apic_frame(cover, cover_mime or guess_mime(cover)))
    return frames


def guess_mime(picture):
    if picture.startswith(b"\x89PNG"):
        return "image/png"
    if picture.startswith(b"\xff\xd8"):
        return "image/jpeg"
    return "application/octet-stream"


# ---- Pictures

def png_bytes(width, height, pixel):
    """An RGB PNG whose pixel (x, y) is pixel(x, y) -> (r, g, b)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def jpeg_bytes(width, height, pixel, quality=85):
    """A JPEG made by ImageMagick's `convert` from a PPM, without metadata (so the bytes are repeatable)."""
    convert = shutil.which("convert")
    if convert is None:
        raise RuntimeError("ImageMagick's convert is not installed (scripts/install-deps.sh installs it)")
    ppm = bytearray(f"P6 {width} {height} 255\n".encode("ascii"))
    for y in range(height):
        for x in range(width):
            ppm.extend(pixel(x, y))
    with tempfile.TemporaryDirectory() as tmp:
        src = Path(tmp) / "in.ppm"
        dst = Path(tmp) / "out.jpg"
        src.write_bytes(bytes(ppm))
        subprocess.run([convert, str(src), "-strip", "-quality", str(quality), str(dst)], check=True)
        return dst.read_bytes()


# ---- Whole files

def make_mp3(path, samples, title=None, artist=None, album=None, cover=None, cover_mime=None, id3_version=3,
             lame_options=("-b", "128"), tagged=True, texts=None, rate=RATE):
    """Encodes the samples and writes the file with its tag in front (no tag when `tagged` is false). `texts`
    maps further text frames to their values ({"TPE2": "Various", "TRCK": "3/12"})."""
    path = Path(path)
    with tempfile.TemporaryDirectory() as tmp:
        audio = Path(tmp) / "audio.mp3"
        encode_with_lame(samples, audio, lame_options, rate)
        data = audio.read_bytes()
    tag = b""
    if tagged:
        frames = tag_frames(title, artist, album, cover, cover_mime, id3_version)
        frames += [text_frame(k, v, id3_version) for k, v in (texts or {}).items()]
        tag = id3v2_tag(frames, id3_version)
    path.write_bytes(tag + data)
    return path


def make_tone_mp3(path, seconds=2.0, freq=440.0, title=None, artist=None, album=None, cover=None,
                  cover_mime=None, id3_version=3, lame_options=("-b", "128"), fade_seconds=0.01, texts=None):
    """A tone of `freq` Hz lasting `seconds`, tagged when any of title, artist, album, cover or further text
    frames (`texts`) is given."""
    tagged = any(v is not None for v in (title, artist, album, cover)) or bool(texts)
    samples = tone_samples(seconds, freq, fade_seconds=fade_seconds)
    return make_mp3(path, samples, title, artist, album, cover, cover_mime, id3_version, lame_options, tagged,
                    texts)


def main(argv=None):
    p = argparse.ArgumentParser(description="Write a short MP3 of a sine tone, encoded with lame, with an ID3v2 tag.")
    p.add_argument("out", help="the MP3 file to write")
    p.add_argument("--seconds", type=float, default=2.0)
    p.add_argument("--freq", type=float, default=440.0, help="tone frequency in Hz (default 440)")
    p.add_argument("--title")
    p.add_argument("--artist")
    p.add_argument("--album")
    p.add_argument("--cover", help="a picture file to embed as the front cover")
    p.add_argument("--id3", type=int, choices=(3, 4), default=3, help="ID3v2 version (default 3)")
    p.add_argument("--lame-options", default="-b 128", help='options for lame (default "-b 128")')
    a = p.parse_args(argv)
    cover = Path(a.cover).read_bytes() if a.cover else None
    try:
        make_tone_mp3(a.out, a.seconds, a.freq, a.title, a.artist, a.album, cover, None, a.id3, a.lame_options.split())
    except (RuntimeError, subprocess.CalledProcessError) as e:
        print(f"make_tone_mp3: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
