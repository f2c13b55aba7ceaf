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

# ---------------------------------------------------------------------------
# View icons: a small window with a coloured title band and the view's own
# picture on a light page, drawn at 32 pixels; the 16-pixel image is the same
# picture averaged down.

class Canvas:
    def __init__(self, size=32):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    def put(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c
    def rect(self, x0, y0, x1, y1, c):
        """Fills x0..x1, y0..y1 inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)
    def line(self, x0, y0, x1, y1, c, thick=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for d in range(thick):
                self.put(int(round(x)), int(round(y)) + d, c)
    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(self.size):
            for x in range(self.size):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.put(x, y, c)

INK = (24, 28, 52, 255)
PAGE = (246, 246, 240, 255)
FRAME = (60, 64, 84, 255)

def view_window(band):
    """The common part: a window 2..29 wide with a title band of the view's colour."""
    cv = Canvas(32)
    cv.rect(1, 2, 30, 29, FRAME)
    cv.rect(2, 3, 29, 28, PAGE)
    cv.rect(2, 3, 29, 7, band)
    cv.rect(25, 4, 28, 6, (235, 235, 235, 255))     # a close box on the band
    return cv

def note_head(cv, cx, cy, c=INK, stem=True):
    cv.ellipse(cx, cy, 2.3, 1.6, c)
    if stem:
        cv.rect(int(cx) + 2, int(cy) - 7, int(cx) + 2, int(cy), c)

def tempo_icon():
    """A metronome: the case, its pendulum swung to one side."""
    cv = view_window((200, 90, 40, 255))
    wood = (150, 88, 40, 255)
    for y in range(10, 27):
        half = 2 + (y - 10) * 6 // 16
        cv.rect(15 - half, y, 16 + half, y, wood)
    cv.rect(8, 26, 23, 27, INK)
    cv.line(16, 24, 22, 10, INK, 2)
    cv.rect(19, 15, 21, 17, (250, 200, 50, 255))
    return cv

def digit(cv, d, x0, y0, c):
    """Digits 3..4 of a time signature, 5 wide and 7 high."""
    shapes = {
        '4': ["X..X.", "X..X.", "X..X.", "XXXXX", "...X.", "...X.", "...X."],
        '3': ["XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."],
    }
    for j, row in enumerate(shapes[d]):
        for i, ch in enumerate(row):
            if ch == 'X':
                cv.rect(x0 + i, y0 + j, x0 + i, y0 + j, c)

def meter_icon():
    """A staff with a 3/4 time signature and a sharp."""
    cv = view_window((60, 140, 70, 255))
    for i in range(5):
        cv.rect(4, 10 + i * 4, 27, 10 + i * 4, (120, 120, 140, 255))
    digit(cv, '3', 7, 10, INK)
    digit(cv, '4', 7, 19, INK)
    # a sharp
    cv.rect(18, 11, 18, 22, INK); cv.rect(21, 10, 21, 21, INK)
    cv.line(16, 15, 23, 13, INK, 2); cv.line(16, 19, 23, 17, INK, 2)
    return cv

def event_icon():
    """A list of event rows with a highlighted current row."""
    cv = view_window((70, 100, 180, 255))
    for i in range(5):
        y = 10 + i * 4
        if i == 2:
            cv.rect(3, y - 1, 28, y + 1, (190, 210, 250, 255))
        cv.rect(4, y, 8, y, INK)
        cv.rect(11, y, 15, y, (90, 90, 110, 255))
        cv.rect(18, y, 27 - (i * 3) % 7, y, (90, 90, 110, 255))
    return cv

def audio_icon():
    """A waveform across the page."""
    import math
    cv = view_window((40, 150, 150, 255))
    cv.rect(3, 18, 28, 18, (160, 200, 200, 255))
    for x in range(3, 29):
        a = 8 * math.exp(-((x - 12) / 7.0) ** 2) + 2
        h = int(round(a * abs(math.sin(x * 1.3))))
        cv.rect(x, 18 - h, x, 18 + h, (20, 110, 110, 255))
    return cv

def meters_icon():
    """Two level meters, green rising into yellow and red."""
    cv = view_window((40, 150, 150, 255))
    for x0, top in ((8, 12), (18, 16)):
        cv.rect(x0 - 1, 9, x0 + 6, 27, INK)
        for y in range(top, 27):
            c = (220, 40, 30, 255) if y < 14 else (240, 200, 40, 255) if y < 18 else (50, 190, 60, 255)
            if y % 2 == 0:
                cv.rect(x0, y, x0 + 5, y, c)
    return cv

def pianoroll_icon():
    """Keys on the left and note bars on a grid."""
    cv = view_window((160, 70, 160, 255))
    cv.rect(3, 9, 8, 27, (255, 255, 255, 255))
    for y in (10, 14, 16, 20, 22, 24):
        cv.rect(3, y, 6, y, INK)
    cv.rect(8, 9, 8, 27, INK)
    for x in (14, 20, 26):
        cv.rect(x, 9, x, 27, (215, 215, 225, 255))
    for x0, x1, y in ((10, 15, 11), (16, 21, 15), (18, 27, 21), (11, 13, 24)):
        cv.rect(x0, y, x1, y + 1, (170, 50, 170, 255))
    return cv

def staff_icon():
    """A staff with two notes."""
    cv = view_window((50, 80, 150, 255))
    for i in range(5):
        cv.rect(3, 11 + i * 3, 28, 11 + i * 3, (110, 110, 130, 255))
    note_head(cv, 11, 21)
    note_head(cv, 20, 16)
    return cv

def markers_icon():
    """A timeline with two marker flags."""
    cv = view_window((190, 60, 60, 255))
    cv.rect(3, 24, 28, 25, INK)
    for x in (9, 21):
        cv.rect(x, 11, x, 24, INK)
        for y in range(11, 17):
            w = 6 - abs(y - 14)
            cv.rect(x + 1, y, x + 1 + w, y, (220, 50, 40, 255))
    return cv

def controllers_icon():
    """Controller values as a rising and falling row of bars."""
    cv = view_window((200, 140, 30, 255))
    heights = (3, 5, 8, 11, 14, 15, 13, 10, 7, 5, 4, 6)
    for i, h in enumerate(heights):
        x = 4 + i * 2
        cv.rect(x, 27 - h, x, 27, (210, 130, 20, 255))
    cv.rect(3, 27, 28, 27, INK)
    return cv

def sysx_icon():
    """A bank of system-exclusive bytes: blocks of hex pairs."""
    cv = view_window((100, 100, 110, 255))
    for j in range(4):
        y = 10 + j * 5
        for i in range(4):
            x = 4 + i * 6
            c = (200, 60, 60, 255) if (i, j) == (0, 0) else (70, 70, 90, 255)
            cv.rect(x, y, x + 1, y + 2, c)
            cv.rect(x + 3, y, x + 4, y + 2, c)
    return cv

def faders_icon():
    """Three fader slots with their knobs at different heights."""
    cv = view_window((90, 90, 200, 255))
    for x, y in ((8, 20), (15, 13), (22, 17)):
        cv.rect(x, 10, x + 1, 27, INK)
        cv.rect(x - 2, y, x + 3, y + 2, (90, 90, 200, 255))
        cv.rect(x - 2, y + 1, x + 3, y + 1, (255, 255, 255, 255))
    return cv

def lyrics_icon():
    """A note over lines of text."""
    cv = view_window((60, 150, 90, 255))
    note_head(cv, 9, 16)
    for i, w in enumerate((14, 11, 14)):
        y = 20 + i * 3
        cv.rect(4, y, 4 + w, y, (90, 90, 110, 255))
    cv.rect(15, 10, 27, 10, (90, 90, 110, 255))
    cv.rect(15, 13, 24, 13, (90, 90, 110, 255))
    return cv

def playlist_icon():
    """A list of songs with a play triangle at the current one."""
    cv = view_window((40, 120, 60, 255))
    for i in range(4):
        y = 11 + i * 4
        cv.rect(11, y, 27 - (i % 2) * 4, y + 1, (90, 90, 110, 255))
    for y in range(13, 20):
        w = 3 - abs(y - 16)
        cv.rect(4, y, 4 + w * 2, y, (30, 160, 50, 255))
    return cv

def half_size(px):
    """Averages 2x2 blocks, weighting the colours by their alpha."""
    n = len(px) // 2
    out = []
    for y in range(n):
        row = []
        for x in range(n):
            quad = [px[2 * y + j][2 * x + i] for j in (0, 1) for i in (0, 1)]
            a = sum(q[3] for q in quad)
            if a == 0:
                row.append((0, 0, 0, 0))
                continue
            r, g, b = (sum(q[k] * q[3] for q in quad) // a for k in range(3))
            row.append((r, g, b, 255 if a >= 510 else 0))
        out.append(row)
    return out

VIEW_ICONS = (
    ('tmpoview.ico', tempo_icon), ('metrview.ico', meter_icon), ('evtview.ico', event_icon),
    ('audview.ico', audio_icon), ('audmeter.ico', meters_icon), ('noteview.ico', pianoroll_icon),
    ('stafview.ico', staff_icon), ('markview.ico', markers_icon), ('contview.ico', controllers_icon),
    ('sysxview.ico', sysx_icon), ('fadeview.ico', faders_icon), ('lyrcview.ico', lyrics_icon),
    ('playlist.ico', playlist_icon),
)

# ---------------------------------------------------------------------------
# Cursors: 32x32 monochrome, a white body with a black outline, so they show
# on light and dark panes alike. A shape is the set of pixels the body covers;
# detail marks are drawn black inside it.

def cur(rows, hot):
    """rows: 32 strings of '.' transparent, 'X' black, 'o' white; hot: (x, y)."""
    xor = b''
    andm = b''
    for row in reversed(rows):
        bx = bytearray(4)
        ba = bytearray(4)
        for x, ch in enumerate(row):
            if ch == 'o':
                bx[x // 8] |= 0x80 >> (x % 8)
            elif ch == '.':
                ba[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(bx)
        andm += bytes(ba)
    bih = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    img = bih + palette + xor + andm
    head = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', 32, 32, 2, 0, hot[0], hot[1], len(img), 6 + 16)
    return head + entry + img

def outlined(inside, marks=lambda x, y: False):
    """The rows of a cursor: body pixels next to the outside are black, the rest white."""
    rows = []
    for y in range(32):
        row = ''
        for x in range(32):
            if not inside(x, y):
                row += '.'
            elif marks(x, y) or any(not inside(x + dx, y + dy) or not (0 <= x + dx < 32 and 0 <= y + dy < 32)
                                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                row += 'X'
            else:
                row += 'o'
        rows.append(row)
    return rows

FINGER_ROWS = [
    ".....XX.........",
    "....XooX........",
    "....XooX........",
    "....XooX........",
    "....XooX........",
    "....XooXXX......",
    "....XooXooXXX...",
    "....XooXooXooXX.",
    "....XooXooXooXoX",
    "XX..XooXooXooXoX",
    "XoX.XooooooooooX",
    "XooXXooooooooooX",
    ".XooXooooooooooX",
    "..XoooooooooooX.",
    "..XoooooooooooX.",
    "...XooooooooooX.",
    "...XoooooooooX..",
    "....XooooooooX..",
    "....XooooooooX..",
    ".....XXXXXXXXX..",
]

def finger_cursor():
    """A pointing hand; the hot spot is the tip of the finger."""
    rows = [(r + '.' * 32)[:32] for r in FINGER_ROWS]
    rows += ['.' * 32] * (32 - len(rows))
    return rows, (5, 0)

def sizebarv_cursor():
    """A horizontal double bar with arrows up and down: drags a boundary up or down."""
    def inside(x, y):
        if 3 <= x <= 27 and 12 <= y <= 18:
            return True
        if 13 <= x <= 17 and 6 <= y <= 24:
            return True
        for apex, base in ((1, 7), (29, 23)):
            lo, hi = min(apex, base), max(apex, base)
            if lo <= y <= hi and abs(x - 15) <= abs(y - apex) * 6 // 6:
                return True
        return False
    def marks(x, y):
        return y == 15 and not 14 <= x <= 16
    return outlined(inside, marks), (15, 15)

def pencil_cursor():
    """A pencil leaning right, its point at the bottom left: the hot spot."""
    import math
    ux, uy = 1 / math.sqrt(2), -1 / math.sqrt(2)    # along the pencil, from the point
    tipx, tipy = 0.5, 31.5
    length, cone, half = 30.0, 8.0, 3.6
    def parts(x, y):
        dx, dy = x + 0.5 - tipx, y + 0.5 - tipy
        t = dx * ux + dy * uy
        d = abs(-dx * uy + dy * ux)
        return t, d
    def inside(x, y):
        t, d = parts(x, y)
        if t < -0.5 or t > length:
            return False
        w = half * t / cone if t < cone else half
        return d <= w + 0.7
    def marks(x, y):
        t, d = parts(x, y)
        return t < 3.2 or abs(t - cone) < 0.75 or abs(t - (length - 5)) < 0.75
    return outlined(inside, marks), (0, 31)

def magnify_cursor():
    """A magnifying glass; the hot spot is the centre of the glass."""
    import math
    cx, cy = 11.0, 11.0
    def inside(x, y):
        r = math.hypot(x - cx, y - cy)
        if 6.2 <= r <= 10.2:
            return True
        # the handle, from the rim towards the bottom right
        t = ((x - cx) + (y - cy)) / math.sqrt(2)
        d = abs((x - cx) - (y - cy)) / math.sqrt(2)
        return 9.0 <= t <= 21.0 and d <= 2.4
    return outlined(inside), (11, 11)

CURSORS = (
    ('finger.cur', finger_cursor), ('sizebarv.cur', sizebarv_cursor),
    ('pencil.cur', pencil_cursor), ('magnify.cur', magnify_cursor),
)

# ---------------------------------------------------------------------------
# Control-bar buttons: 8-bit bitmaps on light grey, which the controls that
# show them load with the system's 3-D colours in place of the greys, so the
# pictures sit on the button face whatever its colour.

FACE = (192, 192, 192)

def bmp8(pixels, w, h):
    """An uncompressed 8-bit bitmap file with its own colour table, rows bottom-up."""
    colours = sorted({c for row in pixels for c in row})
    assert len(colours) <= 256
    index = {c: i for i, c in enumerate(colours)}
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in colours)
    stride = (w + 3) & ~3
    bits = b''
    for row in reversed(pixels):
        line = bytes(index[c] for c in row)
        bits += line + b'\0' * (stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(bits), 2835, 2835, len(colours), 0)
    offset = 14 + len(info) + len(table)
    head = struct.pack('<HIHHI', 0x4D42, offset + len(bits), 0, 0, offset)
    return head + info + table + bits
TINY = {    # 3x5 capitals
    'A': ["XXX", "X.X", "XXX", "X.X", "X.X"], 'C': ["XXX", "X..", "X..", "X..", "XXX"],
    'D': ["XX.", "X.X", "X.X", "X.X", "XX."], 'E': ["XXX", "X..", "XX.", "X..", "XXX"],
    'H': ["X.X", "X.X", "XXX", "X.X", "X.X"], 'I': ["XXX", ".X.", ".X.", ".X.", "XXX"],
    'K': ["X.X", "X.X", "XX.", "X.X", "X.X"], 'L': ["X..", "X..", "X..", "X..", "XXX"],
    'M': ["X.X", "XXX", "XXX", "X.X", "X.X"], 'N': ["XXX", "X.X", "X.X", "X.X", "X.X"],
    'O': ["XXX", "X.X", "X.X", "X.X", "XXX"], 'P': ["XXX", "X.X", "XXX", "X..", "X.."],
    'R': ["XXX", "X.X", "XX.", "X.X", "X.X"], 'S': ["XXX", "X..", "XXX", "..X", "XXX"],
    'T': ["XXX", ".X.", ".X.", ".X.", ".X."], 'U': ["X.X", "X.X", "X.X", "X.X", "XXX"],
    'V': ["X.X", "X.X", "X.X", "X.X", ".X."], 'W': ["X.X", "X.X", "XXX", "XXX", "X.X"],
}

class Bmp:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[FACE] * w for _ in range(h)]
    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c
    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)
    def text(self, s, y, c):
        """A line of tiny capitals centred across the bitmap."""
        w = 4 * len(s) - 1
        x0 = (self.w - w) // 2
        for k, ch in enumerate(s):
            for j, row in enumerate(TINY[ch]):
                for i, b in enumerate(row):
                    if b == 'X':
                        self.put(x0 + 4 * k + i, y + j, c)
    def triangle(self, x0, y0, h, c, left=False):
        """A triangle pointing right (or left) from x0, h pixels high."""
        for j in range(h):
            n = min(j, h - 1 - j)
            for i in range(n + 1):
                self.put(x0 - i if left else x0 + i, y0 + j, c)

BLACK = (0, 0, 0)
GREEN = (0, 128, 0)
RED = (200, 0, 0)
BLUE = (0, 0, 160)

def rewind_bmp():
    b = Bmp(22, 13)
    b.rect(4, 1, 5, 11, BLACK)
    b.triangle(11, 0, 13, BLACK, left=True)
    b.triangle(17, 0, 13, BLACK, left=True)
    return b

def play_bmp():
    b = Bmp(22, 13)
    b.triangle(8, 0, 13, GREEN)
    return b

def record_bmp():
    b = Bmp(22, 13)
    for y in range(13):
        for x in range(22):
            if ((x - 10.5) / 5.6) ** 2 + ((y - 6) / 5.6) ** 2 <= 1.0:
                b.put(x, y, RED)
    return b

def loop_bmp():
    b = Bmp(20, 13)
    for y in range(1, 12):
        for x in range(2, 18):
            d = ((x - 9.5) / 7.5) ** 2 + ((y - 6) / 5.0) ** 2
            if 0.55 <= d <= 1.0:
                b.put(x, y, BLUE)
    b.rect(8, 9, 13, 12, FACE)
    b.triangle(9, 8, 5, BLUE, left=True)
    return b

def two_lines(top, bottom, c=BLACK):
    b = Bmp(20, 13)
    b.text(top, 0, c)
    b.text(bottom, 8, c)
    return b

def one_line(s, c=BLACK):
    b = Bmp(20, 13)
    b.text(s, 4, c)
    return b

def panic_bmp():
    b = Bmp(26, 22)
    for y in range(22):
        for x in range(26):
            dx, dy = abs(x - 12.5), abs(y - 10.5)
            if dx <= 12 and dy <= 10.5 and dx + dy <= 17:
                b.put(x, y, RED)
    b.text('PANIC', 9, (255, 255, 255))
    return b

CONTROL_BAR_BITMAPS = (
    ('cb_rewup.bmp', rewind_bmp), ('cb_plyup.bmp', play_bmp), ('cb_recup.bmp', record_bmp),
    ('cb_loop.bmp', loop_bmp),
    ('cb_punch.bmp', lambda: one_line('PUNCH')),
    ('cb_overwrit.bmp', lambda: two_lines('OVER', 'WRITE')),
    ('cb_autopunc.bmp', lambda: two_lines('AUTO', 'PUNCH', RED)),
    ('cb_step.bmp', lambda: one_line('STEP')),
    ('cb_clkint.bmp', lambda: two_lines('CLK', 'INT')),
    ('cb_clkmidi.bmp', lambda: two_lines('CLK', 'MIDI', BLUE)),
    ('cb_clksmpte.bmp', lambda: two_lines('CLK', 'SMPTE', BLUE)),
    ('cb_clkaudio.bmp', lambda: two_lines('CLK', 'AUDIO', BLUE)),
    ('cb_panic.bmp', panic_bmp),
)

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
    for name, draw in VIEW_ICONS:
        px = draw().px
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(ico_multi([(px, 32), (half_size(px), 16)]))
    for name, draw in CURSORS:
        rows, hot = draw()
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(cur(rows, hot))
    for name, draw in CONTROL_BAR_BITMAPS:
        b = draw()
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(bmp8(b.px, b.w, b.h))

if __name__ == '__main__':
    sys.exit(main())
