#!/usr/bin/env python3
# Writes the seed corpus of fuzz_shell_dib: small .BMP files of each header
# kind and depth the wallpaper takes, plus a few it refuses. Run from anywhere;
# the files go to corpus_shell_dib/ beside this script.
import os
import struct

def bmp(header, cx, cy, bits, used=0, compression=0):
    core = header == 12
    colors = used or (1 << bits if bits <= 8 else 0)
    entry = 3 if core else 4
    stride = (cx * bits + 31) // 32 * 4
    table = b''.join(bytes((i * 7 % 256, i * 13 % 256, i * 29 % 256)) + (b'' if core else b'\0')
                     for i in range(colors))
    pixels = bytes((i * 37) % 256 for i in range(stride * abs(cy)))
    if core:
        head = struct.pack('<IHHHH', 12, cx, cy, 1, bits)
    else:
        head = struct.pack('<IiiHHIIiiII', 40, cx, cy, 1, bits, compression, len(pixels), 2835, 2835, used, 0)
        head = struct.pack('<I', header) + head[4:header] + b'\0' * max(0, header - len(head))
    block = head + table + pixels
    offset = 14 + len(head) + len(table)
    return struct.pack('<2sIHHI', b'BM', 14 + len(block), 0, 0, offset) + block

SEEDS = {
    'info1.bmp': bmp(40, 9, 3, 1),
    'info4used.bmp': bmp(40, 5, 2, 4, used=3),
    'info8.bmp': bmp(40, 3, 2, 8, used=16),
    'info16.bmp': bmp(40, 2, 2, 16),
    'info24topdown.bmp': bmp(40, 3, -2, 24),
    'info32.bmp': bmp(40, 1, 1, 32),
    'core1.bmp': bmp(12, 17, 2, 1),
    'core8.bmp': bmp(12, 2, 1, 8),
    'short16.bmp': bmp(16, 2, 2, 4),
    'v4header.bmp': bmp(108, 2, 2, 24),
    'rle8.bmp': bmp(40, 2, 2, 8, used=2, compression=1),
    'cut.bmp': bmp(40, 4, 4, 24)[:-5],
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus_shell_dib')
os.makedirs(here, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
