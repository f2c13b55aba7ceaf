#!/usr/bin/env python3
"""Draws the Audio view's Scissors tool button and cursor beside audioview.rc.
The outputs are committed; run this only to change a picture."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkart import bmp24, cur, OUT

FACE = (192, 192, 192)
COLORS = {'.': FACE, 'X': (0, 0, 0), 'o': (255, 255, 255), 'g': (128, 128, 128), 'r': (200, 40, 40)}

# open scissors, blades up, red handles below (18 x 16, as the other tool buttons)
SCISSORS = [
    "..................",
    "....X.......X.....",
    "....XX.....XX.....",
    ".....Xo...oX......",
    ".....XXo.oXX......",
    "......XXoXX.......",
    ".......XXX........",
    "........X.........",
    ".......XgX........",
    "......rr.rr.......",
    ".....rr...rr......",
    "....rr.....rr.....",
    "....r.r...r.r.....",
    "....rr.....rr.....",
    ".....r.....r......",
    "..................",
]

def scissors_cursor():
    """Two blades crossing at the hot spot (where the cut falls), finger rings below."""
    rows = [['.'] * 32 for _ in range(32)]
    def put(x, y, c):
        if 0 <= x < 32 and 0 <= y < 32:
            rows[y][x] = c
    # blades: from the tips (top) to the pivot at (15, 12)
    for i in range(12):
        for d in (-1, 0, 1):
            put(15 - 6 + i // 2 + d, i, 'X' if d else 'o')
            put(15 + 6 - i // 2 + d, i, 'X' if d else 'o')
    put(15, 12, 'X'); put(14, 12, 'X'); put(16, 12, 'X')
    # handles and rings
    for i in range(1, 6):
        put(15 - i, 12 + i, 'X'); put(15 + i, 12 + i, 'X')
    for cx in (9, 21):
        for y in range(17, 26):
            for x in range(cx - 4, cx + 5):
                r = ((x - cx) ** 2 + (y - 21) ** 2) ** 0.5
                if 2.5 <= r <= 4.2:
                    put(x, y, 'X')
    return [''.join(r) for r in rows], (15, 12)

def main():
    w = len(SCISSORS[0])
    px = [[COLORS[ch] for ch in r] for r in SCISSORS]
    with open(os.path.join(OUT, 'scissors.bmp'), 'wb') as f:
        f.write(bmp24(px, w, len(SCISSORS)))
    rows, hot = scissors_cursor()
    with open(os.path.join(OUT, 'scissors.cur'), 'wb') as f:
        f.write(cur(rows, hot))

if __name__ == '__main__':
    sys.exit(main())
