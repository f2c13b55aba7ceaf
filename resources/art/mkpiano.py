#!/usr/bin/env python3
"""Draws the Piano roll's tool and zoom bitmaps and its cursors beside
pianoroll.rc. The outputs are committed; run this only to change a picture."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkart import bmp24, cur, outlined, OUT

FACE = (192, 192, 192)
INK = (0, 0, 0)
COLORS = {'.': FACE, 'X': INK, 'o': (255, 255, 255), 'r': (200, 40, 40), 'y': (230, 200, 60),
          'b': (40, 70, 200), 'g': (128, 128, 128)}

def picture(rows):
    w = max(len(r) for r in rows)
    px = [[COLORS[ch] for ch in (r + '.' * w)[:w]] for r in rows]
    return px, w, len(rows)

SCRUB = [
    "........X.......",
    "........X.......",
    "..X.....X.......",
    "..XX....X..bb...",
    "..XoX...X.bXXb..",
    "XXXooX..X.bXXb..",
    "XooooX..X..bb...",
    "XooooX..X...b...",
    "XXXooX..X...b...",
    "..XoX...X..bb...",
    "..XX....X.bbb...",
    "..X.....X..b....",
    "........X.......",
    "........X.......",
]
# SELECT, SMLMAG, BIGMAG, DRAGMOVE and DRAGCOPY are the Track view's (mktrackart.py),
# PENCIL and ERASER the Controllers view's (mkctrlart.py)
BITMAPS = (('scrub.bmp', SCRUB),)

def scrub_cursor():
    """A vertical line with a small speaker; the hot spot is on the line."""
    def inside(x, y):
        if 14 <= x <= 16:
            return True
        return 18 <= x <= 26 and 4 <= y <= 12 and (x <= 21 or abs(y - 8) <= x - 18)
    return outlined(inside), (15, 15)

CURSORS = (('scrub.cur', scrub_cursor),)

def main():
    for name, rows in BITMAPS:
        px, w, h = picture(rows)
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(bmp24(px, w, h))
    for name, draw in CURSORS:
        rows, hot = draw()
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(cur(rows, hot))

if __name__ == '__main__':
    sys.exit(main())
