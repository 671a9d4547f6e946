#!/usr/bin/env python3
"""Draws Orro's 128x128 application icon (the desktop entry's `Icon=orro`) and writes it as an RGBA PNG:
a dark rounded square in the player's background colour holding a disc in the accent colour with a ring, and a
white play triangle on the disc. Needs only the standard library; the PNG writer is the transport icons' one.

Usage: scripts/make_app_icon.py [output.png]     (default: packaging/orro.png)
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_icons import bar, triangle, write_png  # noqa: E402

SIZE = 128
SUPERSAMPLE = 4
BACKGROUND = (28, 32, 40)  # colors.background_light
ACCENT = (100, 150, 255)  # accent_color
RING = (210, 210, 210)  # colors.text_light
WHITE = (255, 255, 255)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def annulus(cx, cy, r_in, r_out):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


# Layers from the bottom up: each a shape and its colour. A sample takes the colour of the topmost layer that
# covers it; a sample outside every layer is transparent.
C = SIZE / 2
LAYERS = [
    (bar(4, 4, SIZE - 4, SIZE - 4, 24), BACKGROUND),
    (annulus(C, C, 44, 48), RING),
    (disc(C, C, 38), ACCENT),
    (triangle((C - 12, C - 20), (C - 12, C + 20), (C + 22, C)), WHITE),
]


def render():
    rows = []
    n = SUPERSAMPLE
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    x, y = px + (sx + 0.5) / n, py + (sy + 0.5) / n
                    for shape, colour in reversed(LAYERS):
                        if shape(x, y):
                            acc = [a + c for a, c in zip(acc, colour)]
                            hits += 1
                            break
            if hits:
                # Colour averaged over the covered samples (straight alpha), coverage as alpha.
                row += bytes([round(a / hits) for a in acc] + [round(255 * hits / (n * n))])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "packaging" / "orro.png"
    out.parent.mkdir(parents=True, exist_ok=True)
    write_png(out, render())
    print(out)


if __name__ == "__main__":
    main()
