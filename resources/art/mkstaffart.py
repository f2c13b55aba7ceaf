#!/usr/bin/env python3
"""Draws the Staff view's kind and note-value bitmaps beside staff.rc, with the
writers of mkart.py: 8-bit with a colour table, so that their grey becomes
the 3-D face of the buttons. The outputs are committed; run this only to
change one."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkart import bmp8, OUT

FACE = (192, 192, 192)
INK = (0, 0, 0)
COLORS = {'.': FACE, 'X': INK}
W, H = 12, 14          # fits a note button of the smallest strip inside its frame

def picture(rows):
    assert len(rows) == H, rows
    px = [[COLORS[ch] for ch in (r + '.' * W)[:W]] for r in rows]
    return px

BLANK = "." * W

# a note head at the foot of the picture, the stem up from its right side
HEAD_FILLED = [
    "....XXXX....",
    "..XXXXXX....",
    ".XXXXXXX....",
    ".XXXXXX.....",
    "..XXX.......",
]
HEAD_HOLLOW = [
    "....XXXX....",
    "..XX...X....",
    ".X....XX....",
    ".X...XX.....",
    "..XXX.......",
]

def note(head, flags, stem=True):
    """A head with its stem on column 7 and flags hanging right from the top."""
    rows = [list(BLANK) for _ in range(H)]
    for i, r in enumerate(head):
        for x, ch in enumerate(r):
            if ch == 'X':
                rows[H - len(head) + i][x] = 'X'
    if stem:
        for y in range(0, H - len(head) + 1):
            rows[y][7] = 'X'
    # each flag: a short stroke down and to the right, the last with a tail
    for k in range(flags):
        y0 = 3 * k
        pts = [(8, 0), (9, 0), (9, 1), (10, 1), (10, 2)]
        if k == flags - 1:
            pts += [(10, 3), (10, 4), (9, 5)]
        for x, dy in pts:
            rows[y0 + dy][x] = 'X'
    return [''.join(r) for r in rows]

WHOLE = [
    BLANK, BLANK, BLANK, BLANK, BLANK,
    "...XXXXXX...",
    "..XX...XXX..",
    ".XXX....XXX.",
    ".XXX....XXX.",
    "..XXX...XX..",
    "...XXXXXX...",
    BLANK, BLANK, BLANK,
]

DOT = [
    BLANK, BLANK, BLANK, BLANK,
    ".....XX.....",
    "....XXXX....",
    "....XXXX....",
    "....XXXX....",
    ".....XX.....",
    BLANK, BLANK, BLANK, BLANK, BLANK,
]

TRIPLET = [
    BLANK, BLANK, BLANK,
    "....XXX.....",
    ".......X....",
    "XXX..XX..XXX",
    "X......X...X",
    "X......X...X",
    "X...XXX....X",
    "X..........X",
    BLANK, BLANK, BLANK, BLANK,
]

FORTE = [
    "........XXX.",
    ".......XX.XX",
    "......XX....",
    "......XX....",
    "....XXXXXX..",
    ".....XX.....",
    ".....XX.....",
    ".....XX.....",
    "....XX......",
    "....XX......",
    "....XX......",
    "...XX.......",
    "XX.XX.......",
    ".XXX........",
]

HAIRPIN = [
    BLANK, BLANK,
    "..........XX",
    "........XX..",
    "......XX....",
    "....XX......",
    "..XX........",
    "XX..........",
    "..XX........",
    "....XX......",
    "......XX....",
    "........XX..",
    "..........XX",
    BLANK,
]

PEDAL = [
    BLANK, BLANK, BLANK, BLANK,
    "XXX........X",
    "X..X.......X",
    "XXX..X...XXX",
    "X...XXX.X..X",
    "X...X...X..X",
    "X....XX..XXX",
    BLANK, BLANK, BLANK, BLANK,
]

BITMAPS = (
    ('note01.bmp', WHOLE),
    ('note02.bmp', note(HEAD_HOLLOW, 0)),
    ('note04.bmp', note(HEAD_FILLED, 0)),
    ('note08.bmp', note(HEAD_FILLED, 1)),
    ('note16.bmp', note(HEAD_FILLED, 2)),
    ('note32.bmp', note(HEAD_FILLED, 3)),
    ('notedt.bmp', DOT),
    ('triplet3.bmp', TRIPLET),
    ('forte.bmp', FORTE),
    ('hairpin.bmp', HAIRPIN),
    ('ped.bmp', PEDAL),
)

def main():
    for name, rows in BITMAPS:
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(bmp8(picture(rows), W, H))

if __name__ == '__main__':
    sys.exit(main())
