#!/usr/bin/env python3
"""Draws the player's transport icons (previous, play, pause, next) as white shapes on transparency and writes
them as 72x72 RGBA PNGs into assets/controlls/. The player scales them to 36x36; drawing at twice that size
keeps the edges smooth. Needs only the standard library.

Usage: scripts/make_icons.py [output-folder]
"""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 72
SUPERSAMPLE = 4  # samples per pixel along each axis, for antialiased edges


def triangle(a, b, c):
    """A filled triangle as an inside test on a point."""
    def edge(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        d1, d2, d3 = edge(a, b, x, y), edge(b, c, x, y), edge(c, a, x, y)
        has_neg = d1 < 0 or d2 < 0 or d3 < 0
        has_pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (has_neg and has_pos)
    return inside


def bar(x0, y0, x1, y1, radius=2.0):
    """A filled rectangle [x0, x1) x [y0, y1) with slightly rounded corners."""
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def render(shape):
    """Rows of RGBA bytes: white, with the coverage of each pixel as its alpha."""
    rows = []
    n = SUPERSAMPLE
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            hits = sum(1 for sy in range(n) for sx in range(n)
                       if shape(px + (sx + 0.5) / n, py + (sy + 0.5) / n))
            row += bytes((255, 255, 255, round(255 * hits / (n * n))))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(rows[0]) // 4, len(rows), 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + r for r in rows)  # filter type 0 on every row
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


ICONS = {
    "previous.png": union(bar(12, 14, 21, 58), triangle((60, 14), (60, 58), (21, 36))),
    "play.png": triangle((20, 12), (20, 60), (60, 36)),
    "pause.png": union(bar(17, 13, 31, 59), bar(41, 13, 55, 59)),
    "next.png": union(bar(51, 14, 60, 58), triangle((12, 14), (12, 58), (51, 36))),
}


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets" / "controlls"
    out.mkdir(parents=True, exist_ok=True)
    for name, shape in ICONS.items():
        write_png(out / name, render(shape))
        print(out / name)


if __name__ == "__main__":
    main()
