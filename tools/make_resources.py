#!/usr/bin/env python3
"""Draws Offtide's artwork and writes it into res/.

    python3 tools/make_resources.py          # (re)write res/, then read it back
    python3 tools/make_resources.py --check  # exit 1 if res/ is out of date

Everything is drawn here pixel by pixel and encoded by hand (standard library
only), so the files can be remade on any machine and come out byte for byte
the same.  PNGs use stored (uncompressed) deflate blocks on purpose: zlib
builds differ in what compressed bytes they emit, and --check must not depend
on which one CI happens to have.  The one inside each Windows icon, which the
Windows program carries, is compressed by this script's own small encoder
instead (_packed_zlib).
"""

import argparse
import re
import filecmp
import os
import struct
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "res")

# The classic 16-colour VGA palette in Windows order, so the 4-bpp icons look
# the same on any display and need no dithering.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, YELLOW, BLUE, WHITE = 0, 11, 12, 15
CLEAR = None  # transparent pixel in an indexed image

# The background's frame colours: exactly these plus black, nothing else.
BEVEL_WHITE = (255, 255, 255)
BEVEL_LIGHT = (191, 191, 191)
BEVEL_MID = (127, 127, 127)
FIELD = (0, 0, 0)
BACKGROUND_SIZE = (151, 99)
# The application icon's sizes beyond 16 px, each drawn at its size.
LARGE_SIGNS = (32, 48, 64, 128, 256)
# The sizes of each Windows icon (.ico), largest first: what Windows asks
# for at 100 % to 250 % (small icons 16 to 40, large ones 32 to 64, the
# Explorer's big views 256), each drawn at its size rather than scaled by
# Windows. Full colour with alpha; 256 is stored as PNG, which Windows
# reads there since Vista, to keep it small.
ICON_SIZES = (256, 64, 48, 40, 32, 24, 20, 16)
PNG_IN_ICON = 256
BEVEL = 4


# --- drawing ---------------------------------------------------------------
# An indexed image is a list of rows, top row first, each a list of palette
# indices or CLEAR.

def new_image(size):
    return [[CLEAR] * size for _ in range(size)]


def warning_sign(size):
    """Yellow diamond with a black rim and a black downward arrow.

    Worked on distances from the centre in the diamond's own metric
    (|dx| + |dy| at pixel centres), so every slanted edge is an exact 45-degree
    staircase and the arrow head runs parallel to the rim.
    """
    c = size / 2
    if size <= 16:
        rim, gap, shaft, head = 1, 2, 1.5, 1  # a 2-px rim turns the 16-px sign into a blob
    else:
        # The 32-px proportions, kept at every larger size: 2/32 rim,
        # 3/32 yellow between arrow and rim, a shaft 5/32 wide.
        rim = round(size * 2 / 32)
        gap = round(size * 3 / 32)
        shaft = size * 2.5 / 32
        head = round(size * 3 / 32)
    inner = c - rim                     # last |dx|+|dy| that is yellow
    reach = inner - gap                 # last |dx|+|dy| the arrow may cover
    head_top = size // 2 + head
    img = new_image(size)
    for y in range(size):
        dy = abs(y + 0.5 - c)
        for x in range(size):
            dx = abs(x + 0.5 - c)
            d = dx + dy
            if d > c:
                continue
            if d > inner:
                img[y][x] = BLACK
            elif y >= head_top and d <= reach:
                img[y][x] = BLACK
            elif y < head_top and dx <= shaft and shaft + dy <= reach:
                # flat-topped shaft: only rows where its whole width fits
                img[y][x] = BLACK
            else:
                img[y][x] = YELLOW
    return img


# Glyphs for the message bubbles, '#' = ink.
GLYPHS = {
    ("question", 32): [
        "...#####...",
        "..#######..",
        ".###...###.",
        ".##.....###",
        ".##.....###",
        "........###",
        ".......###.",
        "......###..",
        ".....###...",
        "....###....",
        "....###....",
        "....###....",
        "...........",
        "....###....",
        "....###....",
        "....###....",
    ],
    ("question", 16): [
        ".####.",
        "##..##",
        "....##",
        "...##.",
        "..##..",
        "..##..",
        "......",
        "..##..",
    ],
    ("info", 32): [
        "..###..",
        "..###..",
        "..###..",
        ".......",
        ".......",
        "#####..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "#######",
    ],
    ("info", 16): [
        ".##.",
        "....",
        "###.",
        ".##.",
        ".##.",
        ".##.",
        ".##.",
        "####",
    ],
}


def _inside_polygon(px, py, corners):
    inside = False
    for (x1, y1), (x2, y2) in zip(corners, corners[1:] + corners[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


# Bubble outlines per size: ellipse centre and radii, then the tail polygon.
# The tail ends in a blunt two-pixel tip; a sharp one breaks up into loose
# pixels once outlined.
BUBBLES = {
    32: ((16, 11.5, 15.6, 11.2), [(5, 17), (12, 21), (4, 30), (2, 31), (3.2, 24)]),
    16: ((8, 6, 7.9, 6), [(2.5, 9), (6.5, 11), (2, 15), (1, 15.6)]),
}


def bubble(size, glyph):
    """White speech bubble, dark outline, tail at the lower left, blue glyph.

    Drawn from the 16-px design below 32 px and from the 32-px one at 32 px
    and up, scaled by size / design: the outline grows with it (a pixel per
    32), the glyph's pixels become blocks."""
    design = 16 if size < 32 else 32
    k = size / design
    (cx, cy, rx, ry), tail = BUBBLES[design]
    cx, cy, rx, ry = cx * k, cy * k, rx * k, ry * k
    tail = [(x * k, y * k) for x, y in tail]
    outline = max(1, round(size / 32))

    def inside(x, y):
        px, py = x + 0.5, y + 0.5
        if ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1:
            return True
        return _inside_polygon(px, py, tail)

    filled = [[inside(x, y) for x in range(size)] for y in range(size)]

    def is_filled(x, y):
        return 0 <= x < size and 0 <= y < size and filled[y][x]

    # An outline pixel lies within `outline` of a pixel outside (edge-on at
    # one pixel, which keeps a thin outline free of gaps); the nearest
    # outside pixels are those that touch the bubble.
    edge = set()
    reach = [(ox, oy) for oy in range(-outline, outline + 1)
             for ox in range(-outline, outline + 1) if ox * ox + oy * oy <= outline * outline]
    for y in range(-1, size + 1):
        for x in range(-1, size + 1):
            if is_filled(x, y) or not any(is_filled(x + ox, y + oy)
                                          for ox, oy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                continue
            for ox, oy in reach:
                if is_filled(x + ox, y + oy):
                    edge.add((x + ox, y + oy))

    img = new_image(size)
    for y in range(size):
        for x in range(size):
            if filled[y][x]:
                img[y][x] = BLACK if (x, y) in edge else WHITE

    rows = GLYPHS[(glyph, design)]
    gw, gh = len(rows[0]), len(rows)
    left = int(cx - gw * k / 2 + 0.5)
    top = int(cy - gh * k / 2 + 0.5)
    for gy, row in enumerate(rows):
        for gx, ch in enumerate(row):
            if ch != "#":
                continue
            for y in range(top + int(gy * k), top + int((gy + 1) * k)):
                for x in range(left + int(gx * k), left + int((gx + 1) * k)):
                    img[y][x] = BLUE
    return img


def background():
    """Black field in a raised 3D frame: a 2-px white / mid-grey outer edge
    (light from the top left) around a 2-px light-grey rim."""
    w, h = BACKGROUND_SIZE
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            near_tl = min(x, y)
            near_br = min(w - 1 - x, h - 1 - y)
            d = min(near_tl, near_br)
            if d >= BEVEL:
                row.append(FIELD)
            elif d >= BEVEL // 2:
                row.append(BEVEL_LIGHT)
            elif near_tl < near_br:
                row.append(BEVEL_WHITE)
            else:
                # corners where the two edges meet go to the shadow, as a
                # Windows raised edge does
                row.append(BEVEL_MID)
        rows.append(row)
    return rows


# --- encoders --------------------------------------------------------------

def encode_ico(images):
    """ICO in full colour: each image a 32-bpp BGRA bitmap plus the 1-bpp
    AND mask, bottom-up, except PNG_IN_ICON px, which is a PNG. The mask
    agrees with the alpha: a system that draws without alpha shows the
    same outline."""
    blobs = []
    for img in images:
        size = len(img)
        if size == PNG_IN_ICON:
            blobs.append(encode_png(img, packed=True))
            continue
        xor = bytearray()
        mask = bytearray()
        mask_stride = (size + 31) // 32 * 4
        for row in reversed(img):
            bits = bytearray(mask_stride)
            for x, v in enumerate(row):
                if v is CLEAR:
                    bits[x // 8] |= 0x80 >> (x % 8)
                    xor += bytes(4)  # black, clear: the screen shows through
                else:
                    r, g, b = PALETTE[v]
                    xor += struct.pack("<BBBB", b, g, r, 255)
            mask += bits
        # height covers both bitmaps, XOR above AND
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        blobs.append(header + bytes(xor) + bytes(mask))

    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, blobs):
        size = len(img)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                           len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def _stored_zlib(data):
    """zlib stream made of stored deflate blocks (see the module docstring)."""
    out = bytearray(b"\x78\x01")
    pos = 0
    while True:
        chunk = data[pos:pos + 65535]
        pos += len(chunk)
        final = pos >= len(data)
        out += struct.pack("<BHH", 1 if final else 0, len(chunk),
                           len(chunk) ^ 0xFFFF)
        out += chunk
        if final:
            break
    return bytes(out) + struct.pack(">I", zlib.adler32(data))


# Deflate's fixed Huffman code (RFC 1951, 3.2.6): lengths 3 to 258 and
# distances 1 to 32768 as a code and extra bits.
_LENGTH_BASE = (3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43,
                51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258)
_LENGTH_EXTRA = (0,) * 8 + tuple(n for n in range(1, 6) for _ in range(4)) + (0,)
_DISTANCE_BASE = (1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257,
                  385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289,
                  16385, 24577)
_DISTANCE_EXTRA = (0, 0) + tuple(n for n in range(14) for _ in range(2))


class _Bits:
    """Deflate's bit order: values from their lowest bit up, Huffman codes
    from their highest."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, bits):
        self.acc |= value << self.count
        self.count += bits
        while self.count >= 8:
            self.out.append(self.acc & 255)
            self.acc >>= 8
            self.count -= 8

    def code(self, value, bits):
        self.put(int(format(value, "0%db" % bits)[::-1], 2), bits)

    def symbol(self, v):
        if v < 144:
            self.code(0x30 + v, 8)
        elif v < 256:
            self.code(0x190 + v - 144, 9)
        elif v < 280:
            self.code(v - 256, 7)
        else:
            self.code(0xC0 + v - 280, 8)

    def end(self):
        if self.count:
            self.out.append(self.acc & 255)
        return bytes(self.out)


def _packed_zlib(data, distances):
    """zlib stream of one fixed-Huffman deflate block whose only matches
    repeat the bytes `distances` back (a pixel before, a row above): the
    output depends on nothing but this code, as --check needs, and a
    picture of a few flat colours shrinks to a small part of its size."""
    bits = _Bits()
    bits.put(1, 1)  # the last block
    bits.put(1, 2)  # fixed Huffman codes
    i, n = 0, len(data)
    while i < n:
        best, at = 0, 0
        for d in distances:
            if d > i:
                continue
            length = 0
            while length < 258 and i + length < n and data[i + length] == data[i + length - d]:
                length += 1
            if length > best:
                best, at = length, d
        if best < 3:
            bits.symbol(data[i])
            i += 1
            continue
        code = max(c for c in range(29) if _LENGTH_BASE[c] <= best)
        bits.symbol(257 + code)
        bits.put(best - _LENGTH_BASE[code], _LENGTH_EXTRA[code])
        dcode = max(c for c in range(30) if _DISTANCE_BASE[c] <= at)
        bits.code(dcode, 5)
        bits.put(at - _DISTANCE_BASE[dcode], _DISTANCE_EXTRA[dcode])
        i += best
    bits.symbol(256)
    return b"\x78\x01" + bits.end() + struct.pack(">I", zlib.adler32(data))


def _png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data)))


def encode_png(img, packed=False):
    """8-bit RGBA PNG of an indexed image; packed, its pixels compressed
    (_packed_zlib), else stored."""
    size = len(img)
    raw = bytearray()
    for row in img:
        raw.append(0)  # filter: none
        for v in row:
            raw += bytes(4) if v is CLEAR else bytes(PALETTE[v] + (255,))
    pixels = _packed_zlib(bytes(raw), (4, 1 + 4 * size)) if packed else _stored_zlib(bytes(raw))
    return (b"\x89PNG\r\n\x1a\n"
            + _png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + _png_chunk(b"IDAT", pixels)
            + _png_chunk(b"IEND", b""))


def encode_bmp(rows):
    """Palette BMP in the fewest bits that hold the picture's colours (1, 4
    or 8), uncompressed, bottom-up, rows padded to 4 bytes. The colour table
    holds only the colours used, darkest first: a 4-colour picture takes a
    sixth of its 24-bit size, and the Windows program carries it whole."""
    h, w = len(rows), len(rows[0])
    colours = sorted({p for row in rows for p in row})
    bits = next((b for b in (1, 4, 8) if len(colours) <= 1 << b), None)
    if bits is None:
        raise SystemExit("make_resources: %d colours do not fit a palette BMP" % len(colours))
    index = {c: i for i, c in enumerate(colours)}
    per_byte = 8 // bits
    stride = (w * bits + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, p in enumerate(row):
            line[x // per_byte] |= index[p] << (8 - bits - bits * (x % per_byte))
        pixels += line
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(pixels),
                       2835, 2835, len(colours), 0)  # 72 dpi
    at = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", at + len(pixels), 0, 0, at)
    return header + info + table + bytes(pixels)


# The main window's caption "剩余时间 :", drawn as a picture: a bitmap font
# of its own, 11 pixels high like the 11-pixel bitmap face it stands in for.
# It shows the Chinese caption where no CJK font is installed, and the
# window needs no font machinery before its first frame. The Linux program
# shows it at 1x in Chinese; scaled, and in any other language, it draws the
# caption with the font (panel_parts.cpp). Each glyph is a cell of its
# advance width; '#' = ink.
CAPTION_GLYPHS = {
    "剩": [
        ".....##...#.",
        "####.#....#.",
        "...#....#.#.",
        "######..#.#.",
        "..#.#...#.#.",
        "###.###.#.#.",
        "..#.#...#.#.",
        "###.###.#.#.",
        "...#......#.",
        "..#.#.....#.",
        ".#...#...##.",
    ],
    "余": [
        ".....#......",
        "....#.#.....",
        "...#...#....",
        "..#######...",
        "##...#...##.",
        ".....#......",
        "#########...",
        ".....#......",
        "..#..#..#...",
        ".#...#...#..",
        "....##......",
    ],
    "时": [
        ".........#..",
        "####.....#..",
        "#..#.#####..",
        "#..#.....#..",
        "####.#...#..",
        "#..#..#..#..",
        "#..#..#..#..",
        "####.....#..",
        "#........#..",
        ".........#..",
        "........##..",
    ],
    "间": [
        ".#..........",
        "..#.######..",
        "#........#..",
        "#..####..#..",
        "#..#..#..#..",
        "#..####..#..",
        "#..#..#..#..",
        "#..####..#..",
        "#........#..",
        "#........#..",
        "#.......##..",
    ],
    " ": ["......"] * 11,
    ":": [
        "...",
        "...",
        "...",
        "##.",
        "##.",
        "...",
        "...",
        "...",
        "##.",
        "##.",
        "...",
    ],
}
CAPTION_TOP = 2  # rows above the glyphs in the label's box
CAPTION_INK = (255, 255, 0)
CAPTION_GROUND = (0, 0, 0)


def _from_source(path, pattern):
    """A value the program itself defines, so it is written once."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        found = re.search(pattern, f.read())
    if not found:
        raise SystemExit("make_resources: %s no longer defines %s" % (path, pattern))
    return found.groups()


def caption():
    """The "time left" caption's box with its text, as rows of RGB tuples."""
    # The picture is of the program's own language's caption, the one
    # with glyphs a machine may lack; other languages draw theirs with the
    # font.
    text, = _from_source("po/zh_CN.po", r'msgctxt "TimeLeftCaption"\nmsgid "[^"]*"\nmsgstr "([^"]*)"')
    w, h = (int(v) for v in _from_source(
        "src/core/layout.h", r"kTimeLeftLabel\{\s*\d+,\s*\d+,\s*(\d+),\s*(\d+)\s*\}"))
    rows = [[CAPTION_GROUND] * w for _ in range(h)]
    x = 0
    for ch in text:
        glyph = CAPTION_GLYPHS.get(ch)
        if glyph is None:
            raise SystemExit("make_resources: no caption glyph for %r" % ch)
        for gy, line in enumerate(glyph):
            for gx, ink in enumerate(line):
                if ink == "#":
                    if x + gx >= w or CAPTION_TOP + gy >= h:
                        raise SystemExit("make_resources: the caption does not fit its label")
                    rows[CAPTION_TOP + gy][x + gx] = CAPTION_INK
        x += len(glyph[0])
    return rows


# --- output ----------------------------------------------------------------

def build():
    """Every file as name -> bytes, in a fixed order."""
    sign = {n: warning_sign(n) for n in set((16,) + LARGE_SIGNS + ICON_SIZES)}
    files = {
        "offtide.ico": encode_ico([sign[n] for n in ICON_SIZES]),
        "question.ico": encode_ico([bubble(n, "question") for n in ICON_SIZES]),
        "info.ico": encode_ico([bubble(n, "info") for n in ICON_SIZES]),
    }
    # PNG copies of the application icon: the desktop's icon theme wants
    # every size drawn, and the Linux program's About box shows 32 px and
    # up (Qt reads PNG without a plugin). Its window icons are the .ico
    # files above, read by the program's own reader.
    for n in (16,) + LARGE_SIGNS:
        files["offtide-%d.png" % n] = encode_png(sign[n])
    files["background.bmp"] = encode_bmp(background())
    files["caption.bmp"] = encode_bmp(caption())
    return files


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    files = build()
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return list(files)


# --- reading back ----------------------------------------------------------
# Decoders written from the file formats, independent of the encoders above,
# so a slip in an encoder shows up as a mismatch rather than cancelling out.

class Bad(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Bad(what)


def read_ico(data):
    """-> list of (size, rows of RGBA tuples, colours used, form), form
    "bmp" (32 bpp with its mask) or "png"."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    expect(reserved == 0 and kind == 1, "not an icon")
    images = []
    for i in range(count):
        w, h, colours, _, planes, bpp, length, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        size = w or 256
        expect(w == h and bpp == 32 and colours == 0 and planes == 1,
               "directory entry %d: %dx%d, %d bpp, %d colours" % (i, w, h, bpp, colours))
        expect(offset + length <= len(data), "entry %d runs past the end" % i)
        if data[offset:offset + 8] == b"\x89PNG\r\n\x1a\n":
            pw, ph, rows = read_png(data[offset:offset + length])
            expect((pw, ph) == (size, size), "entry %d: a PNG of %dx%d" % (i, pw, ph))
            used_colours = {p[:3] for row in rows for p in row if p[3]}
            images.append((size, rows, used_colours, "png"))
            continue
        (hsize, bw, bh, _, bbpp, comp, _, _, _, used, _) = struct.unpack_from(
            "<IiiHHIIiiII", data, offset)
        expect(hsize == 40 and bw == size and bh == 2 * size and bbpp == 32 and comp == 0
               and used == 0, "bitmap header of entry %d" % i)
        xor_at = offset + 40
        and_at = xor_at + 4 * size * size
        and_stride = (size + 31) // 32 * 4
        expect(and_at + and_stride * size == offset + length,
               "entry %d size does not match its bitmaps" % i)
        rows, used_colours = [], set()
        for y in range(size):
            src = size - 1 - y
            row = []
            for x in range(size):
                b, g, r, a = data[xor_at + 4 * (src * size + x):xor_at + 4 * (src * size + x + 1)]
                clear = data[and_at + src * and_stride + x // 8] >> (7 - x % 8) & 1
                # Drawn with alpha or with the mask, the icon looks the same.
                expect(a in (0, 255) and clear == (a == 0),
                       "%d px: alpha %d where the mask says %s at %d,%d"
                       % (size, a, "clear" if clear else "opaque", x, y))
                if clear:
                    expect((r, g, b) == (0, 0, 0), "masked pixel with a colour at %d,%d" % (x, y))
                    row.append((0, 0, 0, 0))
                else:
                    used_colours.add((r, g, b))
                    row.append((r, g, b, 255))
            rows.append(row)
        images.append((size, rows, used_colours, "bmp"))
    return images


def read_png(data):
    """-> (width, height, rows of RGBA tuples); 8-bit RGBA, unfiltered only."""
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature")
    pos, chunks = 8, {}
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack_from(">I", data, pos + 8 + length)
        expect(crc == zlib.crc32(kind + body), "CRC of %r" % kind)
        chunks[kind] = chunks.get(kind, b"") + body
        pos += 12 + length
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    expect(depth == 8 and ctype == 6 and interlace == 0,
           "PNG must be 8-bit RGBA, got depth %d type %d" % (depth, ctype))
    expect(b"IEND" in chunks, "PNG has no IEND")
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 4 * w
    expect(len(raw) == stride * h, "PNG pixel data size")
    rows = []
    for y in range(h):
        line = raw[y * stride:(y + 1) * stride]
        expect(line[0] == 0, "unexpected PNG filter")
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(w)])
    return w, h, rows


def read_bmp(data):
    """-> (bits per pixel, rows of RGB tuples, top row first)."""
    magic, file_size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    expect(magic == b"BM" and file_size == len(data), "BMP file header")
    hsize, w, h, planes, bpp, comp = struct.unpack_from("<IiiHHI", data, 14)
    used, = struct.unpack_from("<I", data, 46)
    expect(hsize == 40 and planes == 1 and bpp in (1, 4, 8) and comp == 0,
           "BMP must be an uncompressed palette picture, got %d bits" % bpp)
    expect(h > 0, "BMP must be stored bottom-up")
    entries = used or 1 << bpp
    expect(entries <= 1 << bpp, "%d palette entries for %d bits" % (entries, bpp))
    table_at = 14 + hsize
    expect(offset == table_at + 4 * entries, "BMP pixels do not follow the colour table")
    palette = [(data[table_at + 4 * k + 2], data[table_at + 4 * k + 1], data[table_at + 4 * k])
               for k in range(entries)]
    stride = (w * bpp + 31) // 32 * 4
    expect(offset + stride * h == len(data), "BMP pixel data size")
    rows = []
    for y in range(h):
        at = offset + (h - 1 - y) * stride
        row = []
        for x in range(w):
            bit = x * bpp
            index = data[at + bit // 8] >> (8 - bpp - bit % 8) & ((1 << bpp) - 1)
            expect(index < entries, "palette index %d at %d,%d" % (index, x, y))
            row.append(palette[index])
        rows.append(row)
    return bpp, rows


def self_check(folder):
    """Reads back what was written; returns a list of problems."""
    problems = []

    def load(name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def run(name, check):
        try:
            check(load(name))
        except (Bad, struct.error, zlib.error, IndexError, KeyError) as e:
            problems.append("%s: %s" % (name, e))

    icons = {}

    def check_icon(name, must_use):
        def check(data):
            images = read_ico(data)
            expect([s for s, _, _, _ in images] == list(ICON_SIZES),
                   "sizes %s, want %s" % ([s for s, _, _, _ in images], list(ICON_SIZES)))
            for size, rows, used, form in images:
                expect(form == ("png" if size == PNG_IN_ICON else "bmp"),
                       "%d px stored as %s" % (size, form))
                expect(len(used) <= 16, "%d colours" % len(used))
                expect(used >= must_use, "%d px lacks %s" % (size, must_use - used))
                expect(rows[0][0][3] == 0 and rows[-1][-1][3] == 0,
                       "%d px corners should be transparent" % size)
                expect(rows[size // 2][size // 2][3] == 255,
                       "%d px centre should be opaque" % size)
                icons[(name, size)] = rows
        return check

    yellow, black, white, blue = (PALETTE[i] for i in (YELLOW, BLACK, WHITE, BLUE))
    run("offtide.ico", check_icon("offtide.ico", {yellow, black}))
    run("question.ico", check_icon("question.ico", {white, black, blue}))
    run("info.ico", check_icon("info.ico", {white, black, blue}))

    def check_png(icon, size):
        def check(data):
            w, h, rows = read_png(data)
            expect((w, h) == (size, size), "%dx%d, want %dx%d" % (w, h, size, size))
            # must be the same picture as the icon it stands in for
            expect(icons.get((icon, size)) == rows,
                   "pixels differ from %s at %d px" % (icon, size))
        return check

    # Every size the icon and the Linux PNGs share.
    for size in sorted(set(ICON_SIZES) & set((16,) + LARGE_SIGNS)):
        run("offtide-%d.png" % size, check_png("offtide.ico", size))

    def check_large_sign(size):
        def check(data):
            w, h, rows = read_png(data)
            expect((w, h) == (size, size), "%dx%d, want %dx%d" % (w, h, size, size))
            used = {p for row in rows for p in row if p[3]}
            expect(used == {yellow + (255,), black + (255,)},
                   "colours %s, want yellow and black" % sorted(used))
            expect(rows[0][0][3] == 0 and rows[size // 2][size // 2][3] == 255,
                   "corners should be clear and the centre opaque")
            # the arrow: black down the middle, yellow beside it
            expect(rows[size * 3 // 8][size // 2][:3] == black
                   and rows[size * 3 // 8][size * 3 // 8][:3] == yellow,
                   "no arrow shaft in the middle")
        return check

    for size in LARGE_SIGNS[1:]:
        run("offtide-%d.png" % size, check_large_sign(size))

    def check_bmp(data):
        bits, rows = read_bmp(data)
        expect(bits == 4, "background has %d bits per pixel, want 4" % bits)
        w, h = BACKGROUND_SIZE
        expect((len(rows[0]), len(rows)) == (w, h),
               "%dx%d, want %dx%d" % (len(rows[0]), len(rows), w, h))
        colours = {p for row in rows for p in row}
        expect(colours == {BEVEL_WHITE, BEVEL_LIGHT, BEVEL_MID, FIELD},
               "unexpected colours %s" % sorted(colours))
        spots = {
            (0, 0): BEVEL_WHITE, (1, 50): BEVEL_WHITE, (75, 1): BEVEL_WHITE,
            (2, 2): BEVEL_LIGHT, (3, 50): BEVEL_LIGHT, (75, 96): BEVEL_LIGHT,
            (w - 1, h - 1): BEVEL_MID, (w - 2, 50): BEVEL_MID, (75, h - 1): BEVEL_MID,
            (w - 1, 0): BEVEL_MID, (0, h - 1): BEVEL_MID,
            (4, 4): FIELD, (w - 5, h - 5): FIELD, (75, 49): FIELD,
        }
        for (x, y), want in sorted(spots.items()):
            expect(rows[y][x] == want, "pixel %d,%d is %s, want %s"
                   % (x, y, rows[y][x], want))
        field = [rows[y][BEVEL:w - BEVEL] for y in range(BEVEL, h - BEVEL)]
        expect(all(p == FIELD for row in field for p in row),
               "field is not all black")

    run("background.bmp", check_bmp)

    def check_caption(data):
        bits, rows = read_bmp(data)
        expect(bits == 1, "caption has %d bits per pixel, want 1" % bits)
        colours = {p for row in rows for p in row}
        expect(colours == {CAPTION_INK, CAPTION_GROUND}, "caption colours %s" % sorted(colours))
        ink = sum(p == CAPTION_INK for row in rows for p in row)
        expect(ink > 100, "caption has only %d lit pixels" % ink)

    run("caption.bmp", check_caption)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="regenerate into a temporary folder and compare with res/")
    args = parser.parse_args()

    if args.check:
        with tempfile.TemporaryDirectory() as tmp:
            names = write_all(tmp)
            problems = self_check(tmp)
            stale = [n for n in names
                     if not os.path.isfile(os.path.join(RES, n))
                     or not filecmp.cmp(os.path.join(tmp, n), os.path.join(RES, n),
                                        shallow=False)]
        for p in problems:
            print("make_resources: " + p, file=sys.stderr)
        for n in stale:
            print("make_resources: res/%s is out of date; run "
                  "python3 tools/make_resources.py" % n, file=sys.stderr)
        return 1 if problems or stale else 0

    names = write_all(RES)
    problems = self_check(RES)
    for p in problems:
        print("make_resources: " + p, file=sys.stderr)
    if problems:
        return 1
    print("make_resources: wrote %s" % ", ".join("res/" + n for n in names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
