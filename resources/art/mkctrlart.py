#!/usr/bin/env python3
"""Draws the Controllers view's tool bitmaps and the eraser cursor beside
winmolv.rc, with the writers of mkart.py. The outputs are committed."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkart import OUT, bmp24, cur, outlined

FACE = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
PINK = (232, 128, 160)
YELLOW = (240, 200, 40)

def picture(w, h, draw):
    px = [[FACE] * w for _ in range(h)]
    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            px[y][x] = c
    draw(put)
    return px

def pencil(put):
    """A pencil from top right to its point at the bottom left."""
    for i in range(11):
        x, y = 4 + i, 13 - i
        for k in (-1, 0, 1):
            put(x + k, y + k, YELLOW if k == 0 else BLACK)
    put(2, 14, BLACK); put(3, 14, BLACK); put(3, 13, BLACK)

def linedraw(put):
    """A straight ramp with its two end points."""
    for x in range(3, 15):
        y = 13 - (x - 3) * 10 // 11
        put(x, y, BLACK)
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            put(3 + dx, 13 + dy, BLACK)
            put(14 + dx, 3 + dy, BLACK)

def eraser(put):
    """A slanted rubber block."""
    for y in range(5, 12):
        for x in range(4, 15):
            if 0 <= (x - 4) - (11 - y) // 2 <= 8:
                edge = y in (5, 11) or (x - 4) - (11 - y) // 2 in (0, 8)
                put(x, y, BLACK if edge else (PINK if x > 9 else WHITE))

def eraser_cursor():
    """A rubber block; the hot spot at its lower left corner."""
    def inside(x, y):
        return 2 <= x <= 17 and 8 <= y <= 17 and x - 2 <= 12 + (17 - y) // 3
    def marks(x, y):
        return x == 9
    return outlined(inside, marks), (2, 17)

def main():
    for name, draw in (('pencil.bmp', pencil), ('linedraw.bmp', linedraw), ('eraser.bmp', eraser)):
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(bmp24(picture(18, 16, draw), 18, 16))
    rows, hot = eraser_cursor()
    with open(os.path.join(OUT, 'eraser.cur'), 'wb') as f:
        f.write(cur(rows, hot))

if __name__ == '__main__':
    sys.exit(main())
