#!/usr/bin/env python3
"""Draws the Track view's icon, cursors and bitmaps beside winmolv.rc, with the
writers of mkart.py. The outputs are committed; run this only to change one."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkart import (OUT, Canvas, INK, view_window, ico_multi, half_size, bmp24,
                   cur, outlined)

FACE = (192, 192, 192)
RED = (200, 32, 32)
BLUE = (32, 64, 176)

def track_icon():
    """Rows of a track sheet beside a time line of clips."""
    cv = view_window((40, 120, 72, 255))
    for i, y in enumerate((10, 15, 20, 25)):
        cv.rect(4, y, 10, y + 2, INK)
        cv.rect(13 + 3 * i, y, 20 + 2 * i, y + 2, (40, 120, 72, 255))
    cv.rect(11, 9, 11, 27, INK)
    return cv

def picture(w, h, draw):
    px = [[FACE] * w for _ in range(h)]
    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            px[y][x] = c
    draw(put)
    return px

def dstmidi(put):
    """A round MIDI socket with its pins."""
    for y in range(12):
        for x in range(12):
            d = (x - 5.5) ** 2 + (y - 5.5) ** 2
            if 20 <= d <= 33:
                put(x, y, (0, 0, 0))
            elif d < 20:
                put(x, y, (255, 255, 255))
    for x, y in ((3, 5), (8, 5), (4, 3), (7, 3), (5, 2), (6, 2), (5, 8), (6, 8)):
        put(x, y, (0, 0, 0))

def dstaud(put):
    """A wave."""
    import math
    for x in range(12):
        y = int(round(5.5 - 4 * math.sin(x * math.pi / 3)))
        put(x, y, BLUE)
        put(x, y + 1, BLUE)
    for x in range(12):
        put(x, 6, (96, 96, 96)) if x % 2 else None

def magnifier(r):
    def draw(put):
        c = 7
        for y in range(16):
            for x in range(16):
                d = ((x - c + 1) ** 2 + (y - c + 1) ** 2) ** 0.5
                if r - 1.2 <= d <= r:
                    put(x, y, (0, 0, 0))
                elif d < r - 1.2:
                    put(x, y, (224, 240, 255))
        k = int(c - 1 + r * 0.7)
        for i in range(5):
            put(k + i, k + i, (0, 0, 0))
            put(k + i + 1, k + i, (0, 0, 0))
    return draw

def select_arrow(bTime):
    def draw(put):
        for y in range(11):
            for x in range(y // 2 + 1):
                put(3 + x, 2 + y, (0, 0, 0) if x in (0, y // 2) or y == 10 else (255, 255, 255))
        if bTime:
            for y in range(3, 14):
                put(11, y, RED)
                put(15, y, RED)
            for x in range(11, 16):
                put(x, 8, RED)
    return draw

def sizebarh_cursor():
    """A vertical double bar with arrows left and right: drags a boundary sideways."""
    def inside(x, y):
        if 12 <= x <= 18 and 3 <= y <= 27:
            return True
        if 6 <= x <= 24 and 13 <= y <= 17:
            return True
        for apex, base in ((1, 7), (29, 23)):
            lo, hi = min(apex, base), max(apex, base)
            if lo <= x <= hi and abs(y - 15) <= abs(x - apex):
                return True
        return False
    def marks(x, y):
        return x == 15 and not 14 <= y <= 16
    return outlined(inside, marks), (15, 15)

def tabletop_cursor():
    """An open hand seen from above, resting on the time line."""
    def inside(x, y):
        if 8 <= x <= 22 and 12 <= y <= 26:
            return True
        for fx in (8, 12, 16, 20):
            if fx <= x <= fx + 2 and 4 <= y <= 12:
                return True
        return 3 <= x <= 8 and 14 <= y <= 18
    return outlined(inside), (15, 15)

def arrow_rows():
    def inside(x, y):
        return 0 <= y <= 16 and 0 <= x <= y * 2 // 3 and not (y == 16 and x > 5) or \
            (6 <= y <= 21 and 4 <= x <= 7 and y >= 12)
    return inside

def dragmove_cursor():
    a = arrow_rows()
    def inside(x, y):
        return a(x, y) or (14 <= x <= 26 and 18 <= y <= 28)
    return outlined(inside), (0, 0)

def dragcopy_cursor():
    a = arrow_rows()
    def inside(x, y):
        return a(x, y) or (14 <= x <= 26 and 18 <= y <= 28)
    def marks(x, y):
        return 14 <= x <= 26 and 18 <= y <= 28 and (x == 20 or y == 23) and 16 <= x <= 24 and 20 <= y <= 26
    return outlined(inside, marks), (0, 0)

def nodrop_cursor():
    def inside(x, y):
        d = ((x - 15) ** 2 + (y - 15) ** 2) ** 0.5
        return d <= 12
    def marks(x, y):
        d = ((x - 15) ** 2 + (y - 15) ** 2) ** 0.5
        return d >= 9 or abs(x - y) <= 1
    return outlined(inside, marks), (15, 15)

def main():
    px = track_icon().px
    with open(os.path.join(OUT, 'trkview.ico'), 'wb') as f:
        f.write(ico_multi([(px, 32), (half_size(px), 16)]))
    for name, w, h, draw in (('dstmidi1.bmp', 12, 12, dstmidi), ('dstaud1.bmp', 12, 12, dstaud),
                             ('bigmag.bmp', 16, 16, magnifier(6)), ('smlmag.bmp', 16, 16, magnifier(3.5)),
                             ('select.bmp', 18, 16, select_arrow(False)),
                             ('seltime.bmp', 18, 16, select_arrow(True))):
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(bmp24(picture(w, h, draw), w, h))
    for name, draw in (('sizebarh.cur', sizebarh_cursor), ('tabletop.cur', tabletop_cursor),
                       ('dragmove.cur', dragmove_cursor), ('dragcopy.cur', dragcopy_cursor),
                       ('nodrop.cur', nodrop_cursor)):
        rows, hot = draw()
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(cur(rows, hot))

if __name__ == '__main__':
    sys.exit(main())
