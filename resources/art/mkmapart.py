#!/usr/bin/env python3
"""Draws the Markers view's lock mark (a one-bit picture: drawn in the row's
text colour on its background) and writes it beside winmolv.rc."""
import struct, os

OUT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

LOCK = [
    "...####...",
    "..#....#..",
    ".#......#.",
    ".#......#.",
    ".#......#.",
    "##########",
    "##########",
    "####..####",
    "####..####",
    "#####.####",
    "##########",
    "##########",
]

def mono_bmp(rows):
    w, h = len(rows[0]), len(rows)
    stride = ((w + 31) // 32) * 4
    bits = b''
    for row in reversed(rows):
        out = bytearray(stride)
        for x, ch in enumerate(row):
            if ch == '.':                   # 1 = background
                out[x // 8] |= 0x80 >> (x % 8)
        bits += bytes(out)
    palette = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 1, 0, len(bits), 0, 0, 2, 2)
    off = 14 + len(bih) + len(palette)
    head = struct.pack('<2sIHHI', b'BM', off + len(bits), 0, 0, off)
    return head + bih + palette + bits

with open(os.path.join(OUT, 'lock.bmp'), 'wb') as f:
    f.write(mono_bmp(LOCK))
