#!/usr/bin/env python3
"""Draws the program's own icons, cursors and bitmaps and writes them beside
winmolv.rc. The outputs are committed; run this only to change a picture."""
import struct, os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

def ico(pixels, size):
    """pixels: rows top to bottom of (r, g, b, a)."""
    xor = b''.join(struct.pack('<BBBB', b, g, r, a)
                   for row in reversed(pixels) for (r, g, b, a) in row)
    rowbytes = ((size + 31) // 32) * 4
    andm = b''
    for row in reversed(pixels):
        bits = 0
        out = bytearray(rowbytes)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                out[x // 8] |= 0x80 >> (x % 8)
        andm += bytes(out)
    bih = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0,
                      len(xor) + len(andm), 0, 0, 0, 0)
    img = bih + xor + andm
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(img), 6 + 16)
    return head + entry + img

def app_icon(size=32):
    bg = (0, 0, 0, 0)
    px = [[bg] * size for _ in range(size)]
    def put(x, y, c):
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = c
    # a rounded dark-blue tile
    for y in range(1, size - 1):
        for x in range(1, size - 1):
            corner = min(x, size - 1 - x) + min(y, size - 1 - y)
            if corner >= 3:
                put(x, y, (24, 44, 96, 255))
    # five staff lines
    for i in range(5):
        y = 8 + i * 4
        for x in range(4, size - 4):
            put(x, y, (200, 210, 230, 255))
    # two beamed eighth notes in gold
    gold = (250, 196, 40, 255)
    for cx, cy in ((11, 22), (21, 18)):
        for y in range(cy - 2, cy + 3):
            for x in range(cx - 3, cx + 4):
                if ((x - cx) / 3.2) ** 2 + ((y - cy) / 2.2) ** 2 <= 1.0:
                    put(x, y, gold)
    for y in range(7, 23):
        put(14, y, gold); put(13, y, gold) if y > 21 else None
    for y in range(4, 19):
        put(24, y, gold)
    for x in range(13, 25):
        t = (x - 13) / 11.0
        y0 = int(round(7 - 3 * t))
        for d in range(3):
            put(x, y0 + d, gold)
    return px

def main():
    with open(os.path.join(OUT, 'winmolv.ico'), 'wb') as f:
        f.write(ico(app_icon(32), 32))

if __name__ == '__main__':
    sys.exit(main())
