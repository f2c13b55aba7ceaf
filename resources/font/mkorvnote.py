#!/usr/bin/python3
# Makes the music font ORVNOTE.TTR (face "OrvNote") from the Emmentaler OTF
# files of Debian's lilypond-fonts package, with FontForge's Python module
# (Debian python3-fontforge).
#
#   /usr/bin/python3 mkorvnote.py [output.ttr]      (default: ORVNOTE.TTR here)
#
# Metrics: the em is 2000 units and one staff space is 400 units (em / 5), so
# a staff is 0.8 em high: a 26-point font gives a 7.3 mm staff, 33 points
# 9.3 mm, 13 points 3.7 mm, the staff heights the rastral sizes are named for.
# The filled, half and whole heads are exactly one staff space high and
# centred on the baseline, so the staff space the views measure from "q" is
# the design's; every other glyph keeps the source's shape and origin, scaled
# from the source's staff space to ours.
#
# Heads and digits carry a hint that rounds their top and bottom to whole
# pixels (see hint_extremes); a control program keeps rasterizers from
# auto-hinting the rest.
#
# The output depends only on the source font and this script: fixed
# timestamps, no FontForge time-stamp table, names set here.
import glob
import os
import struct
import sys

import fontforge
import psMat

EM = 2000
SS = 400                       # one staff space
SRC_SIZE = 20                  # design size used; its staff space is 250 of 1000
SRC_SS = 250.0
FIXED_TIME = 0xDC141680        # 2021-01-01 00:00 UTC in seconds since 1904
FAMILY = "OrvNote"

# code, our glyph name, source glyph, how it is placed
GLYPHS = [
    (0x26, "clefTreble",     "clefs.G",              "keep"),
    (0x4F, "clefTreble8vb",  "clefs.G",              "treble8"),
    (0x3F, "clefBass",       "clefs.F",              "keep"),
    (0x42, "clefC",          "clefs.C",              "keep"),
    (0x77, "headWhole",      "noteheads.s0",         "head"),
    (0x68, "headHalf",       "noteheads.s1",         "head"),
    (0x71, "headFilled",     "noteheads.s2",         "head"),
    (0x63, "flag1Up",        "flags.u3",             "keep"),
    (0x65, "flag2Up",        "flags.u4",             "keep"),
    (0x6A, "flag3Up",        "flags.u5",             "keep"),
    (0x64, "flag1Down",      "flags.d3",             "keep"),
    (0x66, "flag2Down",      "flags.d4",             "keep"),
    (0x6C, "flag3Down",      "flags.d5",             "keep"),
    (0x72, "restQuarter",    "rests.2",              "keep"),
    (0x73, "restEighth",     "rests.3",              "keep"),
    (0x74, "restSixteenth",  "rests.4",              "keep"),
    (0x75, "rest32nd",       "rests.5",              "keep"),
    (0x23, "sharp",          "accidentals.sharp",    "keep"),
    (0x62, "flat",           "accidentals.flat",     "keep"),
    (0x6E, "natural",        "accidentals.natural",  "keep"),
    (0x61, "doubleFlat",     "accidentals.flatflat", "keep"),
    (0x21, "doubleSharp",    "accidentals.doublesharp", "keep"),
    (0x50, "pedalDown",      "pedal.Ped",            "pedal"),
    (0x2A, "pedalUp",        "pedal.*",              "keep"),
] + [
    (0x30 + i, "digit%d" % i, name, "digit")
    for i, name in enumerate(["zero", "one", "two", "three", "four",
                              "five", "six", "seven", "eight", "nine"])
]


def find_source():
    paths = sorted(glob.glob("/usr/share/lilypond/*/fonts/otf/emmentaler-%d.otf" % SRC_SIZE))
    if not paths:
        sys.exit("mkorvnote: the Emmentaler OTF files are missing (apt-get install lilypond-fonts)")
    return paths[-1]


def copy_outline(src, name, dst, mat):
    """Adds the source glyph's contours, transformed, to dst; answers the new advance."""
    layer = src[name].foreground.dup()
    layer.transform(mat)
    dst.foreground += layer
    return src[name].width * mat[0]


def build(src):
    font = fontforge.font()
    font.em = EM
    font.is_quadratic = False
    font.encoding = "UnicodeBmp"
    k = SS / SRC_SS
    scale = psMat.scale(k)

    # an empty space and .notdef keep GDI's default character sane
    font.createChar(-1, ".notdef").width = SS
    space = font.createChar(0xF020, "uniF020")
    space.width = SS

    for code, gname, sname, how in GLYPHS:
        g = font.createChar(0xF000 + code, gname)
        if how == "head":
            # exactly one staff space, centred on the baseline
            y0, y1 = src[sname].boundingBox()[1], src[sname].boundingBox()[3]
            kh = SS / (y1 - y0)
            mat = psMat.compose(psMat.translate(0, -(y0 + y1) / 2.0), psMat.scale(kh))
            g.width = round(copy_outline(src, sname, g, mat))
        elif how == "digit":
            # two staff spaces, centred on the baseline (the source's "1" is
            # a little taller than the others)
            y0, y1 = src[sname].boundingBox()[1], src[sname].boundingBox()[3]
            mat = psMat.compose(psMat.translate(0, -(y0 + y1) / 2.0),
                                psMat.scale(k, 2 * SS / (y1 - y0)))
            g.width = round(copy_outline(src, sname, g, mat))
        elif how == "treble8":
            g.width = round(copy_outline(src, sname, g, scale))
            xmin, ymin, xmax, ymax = g.boundingBox()
            e = src["eight"].boundingBox()
            k8 = 1.1 * SS / (e[3] - e[1])       # the "8", a little over a staff space
            cx = (xmin + xmax) / 2.0
            mat = psMat.compose(psMat.translate(-(e[0] + e[2]) / 2.0, -e[3]),
                                psMat.compose(psMat.scale(k8),
                                              psMat.translate(cx, ymin - 0.1 * SS)))
            copy_outline(src, "eight", g, mat)
        elif how == "pedal":
            # the word with its full stop
            w = copy_outline(src, sname, g, scale)
            w += copy_outline(src, "pedal..", g, psMat.compose(scale, psMat.translate(w, 0)))
            g.width = round(w)
        else:
            g.width = round(copy_outline(src, sname, g, scale))

    font.selection.all()
    font.removeOverlap()
    font.round()
    font.addExtrema()
    font.round()
    font.is_quadratic = True
    font.selection.all()
    font.round()
    font.canonicalContours()
    font.canonicalStart()

    for code, gname, sname, how in GLYPHS:
        if how == "head":
            bb = font[gname].boundingBox()
            if round(bb[1]) != -SS // 2 or round(bb[3]) != SS // 2:
                sys.exit("mkorvnote: head %s is %r, not one staff space" % (gname, bb))

    font.fontname = FAMILY
    font.familyname = FAMILY
    font.fullname = FAMILY
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = ("Licensed under the SIL Open Font License 1.1 as a Modified Version; "
                      "copyright notice and licence in OFL.txt beside this file.")
    font.appendSFNTName("English (US)", "UniqueID", FAMILY + " 1.0")
    font.appendSFNTName("English (US)", "SubFamily", "Regular")
    font.appendSFNTName("English (US)", "License",
                        "This Font Software is licensed under the SIL Open Font License, "
                        "Version 1.1. See OFL.txt.")
    font.appendSFNTName("English (US)", "License URL", "https://openfontlicense.org")

    # the cell covers every glyph, so a text extent holds the whole black box
    ymin = min(g.boundingBox()[1] for g in font.glyphs())
    ymax = max(g.boundingBox()[3] for g in font.glyphs())
    font.ascent = EM * 4 // 5
    font.descent = EM // 5
    font.os2_winascent_add = font.os2_windescent_add = False
    font.os2_typoascent_add = font.os2_typodescent_add = False
    font.hhea_ascent_add = font.hhea_descent_add = False
    font.os2_winascent = font.hhea_ascent = int(ymax) + 20
    font.os2_windescent = int(-ymin) + 20
    font.hhea_descent = -font.os2_windescent
    font.os2_typoascent = EM * 4 // 5
    font.os2_typodescent = -(EM // 5)
    font.os2_typolinegap = font.hhea_linegap = 0
    font.os2_vendor = "MOLV"
    font.os2_version = 4
    font.os2_weight = 400
    font.os2_fstype = 0
    font.os2_panose = (5, 0, 0, 0, 0, 0, 0, 0, 0, 0)    # family "pictorial"
    return font


# ---- what FontForge leaves to us: the cmaps, the hints, the times ----

def cmap_format4(pairs):
    """A format 4 subtable for the sorted (code, glyph id) pairs."""
    segs = []
    for code, gid in pairs:
        if segs and segs[-1][1] == code - 1 and segs[-1][2] + (code - segs[-1][0]) == gid:
            segs[-1][1] = code
        else:
            segs.append([code, code, gid])
    segs.append([0xFFFF, 0xFFFF, 0])
    n = len(segs)
    search = 1
    sel = 0
    while search * 2 <= n:
        search *= 2
        sel += 1
    body = struct.pack(">HHHH", 2 * n, 2 * search, sel, 2 * n - 2 * search)
    body += b"".join(struct.pack(">H", s[1]) for s in segs) + b"\0\0"
    body += b"".join(struct.pack(">H", s[0]) for s in segs)
    body += b"".join(struct.pack(">H", (s[2] - s[0]) & 0xFFFF if s[0] != 0xFFFF else 1) for s in segs)
    body += b"\0\0" * n
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def make_cmap(gids):
    """(3,0) at U+F020-F07F; (3,1) at the same codes and at their 8-bit values."""
    sym = sorted((0xF000 + c, g) for c, g in gids.items())
    uni = sorted([(c, g) for c, g in gids.items()] + sym)
    subs = [(3, 0, cmap_format4(sym)), (3, 1, cmap_format4(uni))]
    head = struct.pack(">HH", 0, len(subs))
    off = 4 + 8 * len(subs)
    data = b""
    for plat, enc, sub in subs:
        head += struct.pack(">HHI", plat, enc, off + len(data))
        data += sub
    return head + data


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def read_tables(path):
    with open(path, "rb") as f:
        raw = f.read()
    n = struct.unpack(">H", raw[4:6])[0]
    tables = {}
    for i in range(n):
        tag, _, off, length = struct.unpack(">4sIII", raw[12 + 16 * i: 28 + 16 * i])
        tables[tag] = bytearray(raw[off: off + length])
    return tables


def write_tables(path, tables):
    tags = sorted(tables)
    n = len(tags)
    search = 1
    sel = 0
    while search * 2 <= n:
        search *= 2
        sel += 1
    out = bytearray(struct.pack(">IHHHH", 0x00010000, n, search * 16, sel, n * 16 - search * 16))
    off = 12 + 16 * n
    body = bytearray()
    for tag in tags:
        t = bytes(tables[tag])
        out += struct.pack(">4sIII", tag, checksum(t), off + len(body), len(t))
        body += t + b"\0" * (-len(t) % 4)
    whole = out + body
    adjust = (0xB1B0AFBA - checksum(bytes(whole))) & 0xFFFFFFFF
    head_off = struct.unpack(">I", whole[12 + 16 * tags.index(b"head") + 8:][:4])[0]
    whole[head_off + 8: head_off + 12] = struct.pack(">I", adjust)
    with open(path, "wb") as f:
        f.write(whole)


def glyph_ys(data):
    """The y of every point of a simple glyph, in point order."""
    n, = struct.unpack(">h", data[0:2])
    ends = struct.unpack(">%dH" % n, data[10:10 + 2 * n])
    ilen, = struct.unpack(">H", data[10 + 2 * n:12 + 2 * n])
    pos = 12 + 2 * n + ilen
    flags = []
    while len(flags) < ends[-1] + 1:
        f = data[pos]
        pos += 1
        flags.append(f)
        if f & 8:
            flags += [f] * data[pos]
            pos += 1
    for f in flags:
        pos += 1 if f & 2 else (0 if f & 16 else 2)
    ys, y = [], 0
    for f in flags:
        if f & 4:
            y += data[pos] if f & 32 else -data[pos]
            pos += 1
        elif not f & 32:
            y += struct.unpack(">h", data[pos:pos + 2])[0]
            pos += 2
        ys.append(y)
    return ys


def hint_extremes(data):
    """Instructions that round the lowest and the highest point to the pixel
    grid and move the rest of that contour with them: a centred glyph stays
    centred and its height is the nearest whole number of pixels."""
    ys = glyph_ys(data)
    n, = struct.unpack(">h", data[0:2])
    instr = b"\x00"                                     # SVTCA[y]
    # every point at the extremes, or interpolation can leave one a 1/64
    # pixel beyond the rounded ones, which widens the black box by a pixel
    for i, y in enumerate(ys):
        if y in (min(ys), max(ys)):
            push = bytes([0xB0, i]) if i < 256 else b"\xB8" + struct.pack(">H", i)
            instr += push + b"\x2F"                     # PUSHB/PUSHW, MDAP[r]
    instr += b"\x30"                                    # IUP[y]
    ilen, = struct.unpack(">H", data[10 + 2 * n:12 + 2 * n])
    head = data[:10 + 2 * n]
    rest = data[12 + 2 * n + ilen:]
    return head + struct.pack(">H", len(instr)) + instr + rest, len(instr)


def hint_glyphs(tables, hinted):
    """Adds hint_extremes to the glyph ids in hinted; loca becomes long."""
    head, maxp = tables[b"head"], tables[b"maxp"]
    count, = struct.unpack(">H", maxp[4:6])
    short = struct.unpack(">h", head[50:52])[0] == 0
    loca = tables[b"loca"]
    if short:
        offs = [2 * v for v in struct.unpack(">%dH" % (count + 1), loca)]
    else:
        offs = list(struct.unpack(">%dI" % (count + 1), loca))
    glyf = tables[b"glyf"]
    out, newoffs, longest = bytearray(), [], 0
    for gid in range(count):
        data = bytes(glyf[offs[gid]:offs[gid + 1]])
        if gid in hinted:
            data, n = hint_extremes(data)
            longest = max(longest, n)
        newoffs.append(len(out))
        out += data + b"\0" * (-len(data) % 4)
    newoffs.append(len(out))
    tables[b"glyf"] = out
    tables[b"loca"] = bytearray(struct.pack(">%dI" % (count + 1), *newoffs))
    head[50:52] = struct.pack(">h", 1)
    maxp[26:28] = struct.pack(">H", max(struct.unpack(">H", maxp[26:28])[0], longest))


def finish(tmp, out):
    tables = read_tables(tmp)
    # glyph ids as written: read them back from FontForge's own cmap
    gen = fontforge.open(tmp)
    gids, hinted = {}, set()
    for g in gen.glyphs():
        if 0xF020 <= g.unicode <= 0xF07F:
            gids[g.unicode - 0xF000] = g.originalgid
        if g.glyphname.startswith(("head", "digit")):
            hinted.add(g.originalgid)
    gen.close()
    missing = [c for c, *_ in GLYPHS if c not in gids]
    if missing or 0x20 not in gids:
        sys.exit("mkorvnote: codes without glyphs: %r" % missing)
    tables[b"cmap"] = bytearray(make_cmap(gids))
    hint_glyphs(tables, hinted)

    head = tables[b"head"]
    head[8:12] = b"\0\0\0\0"
    head[20:36] = struct.pack(">QQ", FIXED_TIME, FIXED_TIME)
    # a control program makes the font count as hinted: a rasterizer then
    # scales the outlines as they are instead of auto-hinting them, which
    # would snap heads of one height to different pixel rows. It only turns
    # on dropout control at every size, which keeps thin flags and stems.
    tables[b"prep"] = bytearray(b"\xB8\x01\xFF\x85\xB0\x04\x8D")
    maxp = tables[b"maxp"]
    zones, = struct.unpack(">H", maxp[14:16])
    stack, = struct.unpack(">H", maxp[24:26])
    maxp[14:16] = struct.pack(">H", max(zones, 1))
    maxp[24:26] = struct.pack(">H", max(stack, 2))
    os2 = tables[b"OS/2"]
    os2[64:68] = struct.pack(">HH", 0xF020, 0xF07F)         # first, last character
    os2[78:86] = struct.pack(">II", 0x80000000, 0)           # code pages: symbol only
    write_tables(out, tables)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "ORVNOTE.TTR")
    os.environ["SOURCE_DATE_EPOCH"] = str(FIXED_TIME - 2082844800)
    src = fontforge.open(find_source())
    font = build(src)
    tmp = out + ".tmp.ttf"
    font.generate(tmp, flags=("opentype", "no-FFTM-table", "omit-instructions"))
    font.close()
    src.close()
    try:
        finish(tmp, out)
    finally:
        os.remove(tmp)


if __name__ == "__main__":
    main()
