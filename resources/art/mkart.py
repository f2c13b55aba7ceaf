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

def ico_multi(images):
    """images: list of (pixels, size); one icon file holding each size."""
    bodies = [ico(px, size)[6 + 16:] for px, size in images]
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for (_, size), body in zip(images, bodies):
        entries += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return head + entries + b''.join(bodies)

def frame_icon(size):
    """The frame's icon: a gold gull in flight over a staff on a deep-blue disc."""
    bg = (0, 0, 0, 0)
    px = [[bg] * size for _ in range(size)]
    k = size / 32.0
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            if (x - c) ** 2 + (y - c) ** 2 <= (c + 0.2) ** 2:
                px[y][x] = (20, 40, 90, 255)
    for i in range(3):
        y = int(round((17 + i * 4) * k))
        for x in range(int(4 * k), size - int(4 * k)):
            if (x - c) ** 2 + (y - c) ** 2 <= c ** 2:
                px[y][x] = (170, 185, 215, 255)
    gold = (252, 200, 48, 255)
    # wings: two arcs meeting at the body
    for t in range(0, 101):
        u = t / 100.0
        for side in (-1, 1):
            x = c + side * u * 11 * k
            y = (13 - 10 * u + 5 * u * u) * k
            for d in range(max(1, int(2 * k))):
                xi, yi = int(round(x)), int(round(y)) + d
                if 0 <= xi < size and 0 <= yi < size:
                    px[yi][xi] = gold
    for y in range(int(12 * k), int(15 * k)):
        for x in range(int(c - 0.5 * k), int(c + 1.5 * k)):
            px[y][x] = gold
    return px

def bmp24(pixels, w, h):
    """An uncompressed 24-bit bitmap file, rows stored bottom-up."""
    stride = (w * 3 + 3) & ~3
    bits = b''
    for row in reversed(pixels):
        line = b''.join(struct.pack('<BBB', b, g, r) for (r, g, b) in row)
        bits += line + b'\0' * (stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    head = struct.pack('<HIHHI', 0x4D42, 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    return head + info + bits

def wallpaper(size=64):
    """A quiet tile for the empty work area: soft slate with faint staff lines and a note."""
    base = (92, 104, 124)
    px = [[base] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            shade = ((x // 8 + y // 8) & 1) * 3
            px[y][x] = (base[0] + shade, base[1] + shade, base[2] + shade)
    for i in range(5):
        y = 20 + i * 5
        for x in range(size):
            px[y][x] = (112, 124, 146)
    cx, cy = 40, 35
    for y in range(size):
        for x in range(size):
            if ((x - cx) / 3.4) ** 2 + ((y - cy) / 2.4) ** 2 <= 1.0:
                px[y][x] = (132, 144, 166)
    for y in range(20, 35):
        px[y][43] = (132, 144, 166)
    return px

def gull(px, size, k, cx, cy, lift, color, thick):
    """A gull seen from the front: two wing arcs from the body; lift > 0 raises the tips."""
    for t in range(0, 201):
        u = t / 200.0
        for side in (-1, 1):
            x = cx + side * u * 11 * k
            y = cy - lift * (u - 0.3 * u * u) * k
            for d in range(thick):
                xi, yi = int(round(x)), int(round(y)) + d
                if 0 <= xi < size and 0 <= yi < size:
                    px[yi][xi] = color
    for y in range(int(round(cy - 1 * k)), int(round(cy + 2 * k))):
        for x in range(int(round(cx - 0.7 * k)), int(round(cx + 0.8 * k)) + 1):
            if 0 <= x < size and 0 <= y < size:
                px[y][x] = color

def about_icon(size, bWingsUp):
    """The About box's pair of icons: the same gull with its wings up, then down,
    over a green disc; shown in turn they make it fly."""
    bg = (0, 0, 0, 0)
    px = [[bg] * size for _ in range(size)]
    k = size / 32.0
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= c + 0.2:
                shade = int(40 * d / (c + 1))
                px[y][x] = (16 + shade // 2, 96 - shade, 80 - shade // 2, 255)
    for i in range(2):
        y = int(round((22 + i * 4) * k))
        for x in range(int(5 * k), size - int(5 * k)):
            if (x - c) ** 2 + (y - c) ** 2 <= c ** 2:
                px[y][x] = (180, 220, 200, 255)
    gull(px, size, k, c, (15 if bWingsUp else 10) * k, 8 if bWingsUp else -6,
         (255, 255, 255, 255), max(1, int(2 * k)))
    return px

def logo(w=112, h=112):
    """The About box's logo: a gull over a five-line staff and two notes, at dusk."""
    px = [[(0, 0, 0)] * w for _ in range(h)]
    for y in range(h):
        t = y / (h - 1.0)
        col = (int(30 + 180 * t), int(40 + 90 * t), int(110 - 40 * t))
        for x in range(w):
            px[y][x] = col
    # the sun low on the staff
    for y in range(h):
        for x in range(w):
            if (x - 78) ** 2 + (y - 70) ** 2 <= 14 ** 2:
                px[y][x] = (255, 214, 90)
    for i in range(5):
        y = 62 + i * 7
        for x in range(6, w - 6):
            px[y][x] = (235, 235, 245)
    for x0 in (6, w - 7):
        for y in range(62, 91):
            px[y][x0] = (235, 235, 245)
    dark = (20, 24, 48)
    for cx, cy, stem in ((30, 83, 58), (52, 76, 51)):
        for y in range(cy - 4, cy + 5):
            for x in range(cx - 6, cx + 7):
                if ((x - cx) / 5.6) ** 2 + ((y - cy) / 3.8) ** 2 <= 1.0:
                    px[y][x] = dark
        for y in range(stem, cy):
            px[y][cx + 5] = dark
            px[y][cx + 4] = dark
    for x in range(34, 58):
        t = (x - 34) / 23.0
        y0 = int(round(58 - 7 * t))
        for d in range(4):
            px[y0 + d][x] = dark
    rgba = [[(r, g, b, 255) for (r, g, b) in row] for row in px]
    gull(rgba, w, 3.0, w / 2.0, 26, 7, (250, 250, 255, 255), 4)
    return [[(r, g, b) for (r, g, b, _) in row] for row in rgba]

def main():
    with open(os.path.join(OUT, 'winmolv.ico'), 'wb') as f:
        f.write(ico(app_icon(32), 32))
    with open(os.path.join(OUT, 'ostrel.ico'), 'wb') as f:
        f.write(ico_multi([(frame_icon(32), 32), (frame_icon(16), 16)]))
    with open(os.path.join(OUT, 'wallpaper1.bmp'), 'wb') as f:
        f.write(bmp24(wallpaper(64), 64, 64))
    for name, up in (('about1.ico', True), ('about2.ico', False)):
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(ico_multi([(about_icon(32, up), 32), (about_icon(16, up), 16)]))
    with open(os.path.join(OUT, 'molvlogo.bmp'), 'wb') as f:
        f.write(bmp24(logo(112, 112), 112, 112))

if __name__ == '__main__':
    sys.exit(main())
