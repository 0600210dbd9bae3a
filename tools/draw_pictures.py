#!/usr/bin/env python3
"""Draws Tandrel's pictures and writes them into app/resources/.

browse.bmp  16x16, 24-bit: an open folder with a green rounded shape rising from it.
tick.bmp    36x18, 16 colours: a green tick, normal and greyed.
door.bmp    36x18, 16 colours: an open door under a green sign, normal and greyed.
tandrel.ico the application icon: a window with a title bar, a sheet of text lines with
            one highlighted placeholder line, and a small printer; 256 (PNG), 128, 64,
            48, 32 and 16 pixels (32-bit bitmaps with an AND mask).
icons/NxN/tandrel.png
            the same picture for the Linux desktop (freedesktop icon theme), N being 256,
            128, 64, 48, 32 and 16.

Only the standard library is used, so the pictures can be drawn again on any machine:
    python3 tools/draw_pictures.py [output folder [icon folder]]
The icon folder is app/linux/icons/ unless given.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------
# File formats


def bmp_file(width, height, bits, pixel_rows, palette=()):
    """A Windows bitmap file: the rows are given top row first and stored bottom-up."""
    stride = (width * bits + 31) // 32 * 4
    data = bytearray()
    for row in reversed(pixel_rows):
        assert len(row) <= stride
        data += row + bytes(stride - len(row))
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       0, 0)
    offset = 14 + len(info) + len(colour_table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + colour_table + bytes(data)


def png_file(width, height, rgba):
    """A PNG of 8-bit RGBA pixels, rgba being rows of (r, g, b, a) tuples, top row first."""

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = bytearray()
    for row in rgba:
        raw.append(0)  # filter type: none
        for pixel in row:
            raw += bytes(pixel)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def icon_dib(size, rgba):
    """An icon image as a 32-bit BGRA bitmap followed by its AND mask (1 = transparent)."""
    mask_stride = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rgba):
        for (r, g, b, a) in row:
            colour += bytes((b, g, r, a))
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0,
                       0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def ico_file(images):
    """An .ico file of (size, image bytes) in the given order; 256 is written as 0."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = bytearray()
    body = bytearray()
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data),
                               offset + len(body))
        body += data
    return header + bytes(entries) + bytes(body)


# ---------------------------------------------------------------------------------------
# Pixel pictures drawn from character grids


def grid_pixels(grid, colours):
    rows = [[colours[c] for c in line] for line in grid]
    width = len(rows[0])
    assert all(len(row) == width for row in rows), "ragged grid"
    return rows


# The browse picture. The lower-left pixel, "k", is the transparent colour of a button
# picture; it is a shade used nowhere else, so the whole square is drawn.
BROWSE_COLOURS = {
    ".": (248, 248, 244),  # almost white background
    "k": (252, 252, 250),  # transparent key, lower-left only
    "o": (168, 96, 8),  # folder outline
    "y": (232, 160, 32),  # back of the folder
    "Y": (255, 196, 64),  # front flap
    "l": (255, 226, 140),  # light edge of the front flap
    "g": (20, 112, 36),  # green outline
    "G": (64, 172, 64),  # green shape
    "h": (160, 224, 140),  # its highlight
}

BROWSE_GRID = [
    "................",
    "......gggg......",
    ".....gGhhGg.....",
    "....gGhhGGGg....",
    "....gGhGGGGg....",
    ".ooogGGGGGGg....",
    "oyyygGGGGGGgoo..",
    "oyyygGGGGGGgyo..",
    "oyyooooooooooooo",
    "oyyolYYYYYYYYYYo",
    "oyolYYYYYYYYYYo.",
    "oyolYYYYYYYYYYo.",
    "oolYYYYYYYYYYo..",
    "oolYYYYYYYYYYo..",
    "ooooooooooooo...",
    "k...............",
]

# The sixteen colours of the bitmap buttons' pictures.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (128, 128, 128),
    (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
OLIVE = 3
GREY = 7
WHITE = 15

GLYPH_INDEX = {
    ".": OLIVE,  # background, drawn transparent
    "K": 0,  # black
    "M": 1,  # maroon
    "G": 2,  # green
    "s": 8,  # silver
    "d": 7,  # dark grey
    "L": 10,  # lime
    "Y": 11,  # yellow
    "W": WHITE,
}

TICK_GRID = [
    "..................",
    "..................",
    "...............G..",
    "..............GLG.",
    ".............GLLG.",
    "............GLLG..",
    "...........GLLG...",
    "..G.......GLLG....",
    ".GLG.....GLLG.....",
    ".GLLG...GLLG......",
    "..GLLG.GLLG.......",
    "...GLLGLLG........",
    "....GLLLG.........",
    ".....GLG..........",
    "......G...........",
    "..................",
    "..................",
    "..................",
]

DOOR_GRID = [
    "..................",
    "...KKKKKKKKKKKK...",
    "...KGGGGGGGGGGK...",
    "...KGGGGGGGWGGK...",
    "...KGWWWWWWWWGK...",
    "...KGGGGGGGWGGK...",
    "...KKKKKKKKKKKK...",
    ".KK...............",
    ".KMKK.KKKKKKKKK...",
    ".KMMMKKsWWWWWWK...",
    ".KMMMMKsWWWWWWK...",
    ".KMMMMKsWWWWWWK...",
    ".KYMMMKsWWWWWWK...",
    ".KYMMMKsWWWWWWK...",
    ".KMMMMKsWWWWWWK...",
    ".KMMMMKsWWWWWWK...",
    ".KMMMKKKKKKKKKK...",
    ".KKKK.dddddddddd..",
]


def greyed(indexes):
    """The disabled look of a glyph: its shape in grey with a white edge below and right.

    White parts of the glyph become holes, so that the inside of a shape stays readable."""
    height, width = len(indexes), len(indexes[0])
    shape = [[indexes[y][x] not in (OLIVE, WHITE) for x in range(width)] for y in range(height)]
    out = [[OLIVE] * width for _ in range(height)]
    for y in range(height - 1):
        for x in range(width - 1):
            if shape[y][x]:
                out[y + 1][x + 1] = WHITE
    for y in range(height):
        for x in range(width):
            if shape[y][x]:
                out[y][x] = GREY
    return out


def button_glyph_bmp(grid):
    """Two 18x18 images side by side, normal and greyed, 4 bits per pixel."""
    normal = grid_pixels(grid, GLYPH_INDEX)
    assert len(normal) == 18 and len(normal[0]) == 18
    disabled = greyed(normal)
    rows = []
    for y in range(18):
        line = normal[y] + disabled[y]
        packed = bytearray()
        for x in range(0, len(line), 2):
            packed.append(line[x] << 4 | line[x + 1])
        rows.append(bytes(packed))
    return bmp_file(36, 18, 4, rows, PALETTE16)


def browse_bmp():
    pixels = grid_pixels(BROWSE_GRID, BROWSE_COLOURS)
    assert len(pixels) == 16 and len(pixels[0]) == 16
    key = pixels[15][0]
    assert sum(row.count(key) for row in pixels) == 1, "transparent key used twice"
    rows = [b"".join(bytes((b, g, r)) for (r, g, b) in row) for row in pixels]
    return bmp_file(16, 16, 24, rows)


# ---------------------------------------------------------------------------------------
# The application icon, drawn with smooth edges at every size


class Canvas:
    """Straight (not premultiplied) RGBA in floats, painted over with coverage values."""

    def __init__(self, size):
        self.size = size
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0.0 or not (0 <= x < self.size and 0 <= y < self.size):
            return
        r, g, b = colour
        a = min(coverage, 1.0)
        dr, dg, db, da = self.px[y][x]
        out_a = a + da * (1.0 - a)
        if out_a <= 0.0:
            return
        mix = lambda s, d: (s * a + d * da * (1.0 - a)) / out_a
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)

    def round_rect(self, x0, y0, x1, y1, radius, colour):
        """Fills [x0, x1) x [y0, y1) in pixel units, with corners of the given radius."""
        radius = max(0.0, min(radius, (x1 - x0) / 2, (y1 - y0) / 2))
        for y in range(max(0, math.floor(y0)), min(self.size, math.ceil(y1))):
            for x in range(max(0, math.floor(x0)), min(self.size, math.ceil(x1))):
                in_corner_x = x < x0 + radius or x + 1 > x1 - radius
                in_corner_y = y < y0 + radius or y + 1 > y1 - radius
                if radius > 0 and in_corner_x and in_corner_y:
                    coverage = self._sampled(x, y, x0, y0, x1, y1, radius)
                else:
                    coverage = (max(0.0, min(x + 1, x1) - max(x, x0)) *
                                max(0.0, min(y + 1, y1) - max(y, y0)))
                self.blend(x, y, colour, coverage)

    @staticmethod
    def _sampled(x, y, x0, y0, x1, y1, radius, n=8):
        hits = 0
        for i in range(n):
            for j in range(n):
                sx = x + (i + 0.5) / n
                sy = y + (j + 0.5) / n
                if not (x0 <= sx < x1 and y0 <= sy < y1):
                    continue
                cx = min(max(sx, x0 + radius), x1 - radius)
                cy = min(max(sy, y0 + radius), y1 - radius)
                if (sx - cx) ** 2 + (sy - cy) ** 2 <= radius * radius:
                    hits += 1
        return hits / (n * n)

    def rgba8(self):
        def byte(v):
            return max(0, min(255, int(round(v))))

        rows = []
        for row in self.px:
            out = []
            for (r, g, b, a) in row:
                alpha = byte(a * 255)
                out.append((byte(r), byte(g), byte(b), alpha) if alpha else (0, 0, 0, 0))
            rows.append(out)
        return rows


FRAME = (28, 94, 160)  # window frame and title bar
FRAME_DARK = (18, 62, 110)  # its outline
BODY = (252, 252, 250)
TEXT_LINE = (150, 158, 168)
PLACEHOLDER = (236, 132, 20)  # the filled-in placeholder line
TITLE_BUTTON = (210, 228, 246)
PRINTER = (70, 78, 90)
PRINTER_TOP = (110, 120, 134)
PAPER = (255, 255, 255)
PAPER_EDGE = (120, 128, 140)
LAMP = (60, 190, 80)


def draw_icon(size):
    c = Canvas(size)
    snap = lambda u: float(round(u * size))
    thick = lambda u: float(max(1, round(u * size)))

    # The window: a rounded frame whose top part is the title bar, and a white body.
    left, top, right, bottom = snap(0.0), snap(0.08), snap(1.0), snap(0.92)
    radius = 0.07 * size
    outline = thick(0.02) if size >= 48 else 0.0
    c.round_rect(left, top, right, bottom, radius, FRAME_DARK)
    c.round_rect(left + outline, top + outline, right - outline, bottom - outline,
                 max(0.0, radius - outline), FRAME)
    border = thick(0.04)
    title = snap(0.19)
    body = (left + border, top + title, right - border, bottom - border)
    c.round_rect(*body, 0.0, BODY)

    # Three small buttons at the right end of the title bar.
    if size >= 32:
        side = thick(0.075)
        gap = thick(0.035)
        y = top + math.floor((title - side) / 2) + (outline > 0)
        x = right - border - gap - side
        for _ in range(3):
            c.round_rect(x, y, x + side, y + side, 0.15 * side, TITLE_BUTTON)
            x -= side + gap

    # The sheet of text lines; the third one is the filled-in placeholder.
    with_printer = size >= 32
    line = thick(0.06)
    x0 = body[0] + snap(0.1)
    if with_printer:
        lengths = [0.44, 0.34, 0.30, 0.26]
    else:
        lengths = [0.62, 0.50, 0.38, 0.56]
    for i, length in enumerate(lengths):
        y = snap(0.36 + 0.14 * i)
        colour = PLACEHOLDER if i == 2 else TEXT_LINE
        c.round_rect(x0, y, x0 + snap(length), y + line, line / 2 if size >= 64 else 0.0,
                     colour)

    if with_printer:
        # A printer at the lower right: a sheet going in at the top, the printer, and the
        # printed sheet coming out with the placeholder line on it.
        edge = thick(0.015)

        def sheet(x0, y0, x1, y1):
            c.round_rect(x0, y0, x1, y1, 0.0, PAPER_EDGE)
            c.round_rect(x0 + edge, y0 + edge, x1 - edge, y1, 0.0, PAPER)

        sheet(snap(0.64), snap(0.40), snap(0.84), snap(0.60))
        c.round_rect(snap(0.57), snap(0.55), snap(0.91), snap(0.64), 0.04 * size, PRINTER_TOP)
        c.round_rect(snap(0.55), snap(0.61), snap(0.93), snap(0.79), 0.04 * size, PRINTER)
        sheet(snap(0.64), snap(0.72), snap(0.84), snap(0.86))
        c.round_rect(snap(0.64), snap(0.86) - edge, snap(0.84), snap(0.86), 0.0, PAPER_EDGE)
        c.round_rect(snap(0.68), snap(0.78), snap(0.80), snap(0.78) + line, 0.0, PLACEHOLDER)
        if size >= 64:
            lamp = thick(0.045)
            lx = snap(0.93) - snap(0.06) - lamp
            ly = snap(0.64)
            c.round_rect(lx, ly, lx + lamp, ly + lamp, lamp / 2, LAMP)
    return c.rgba8()


ICON_SIZES = [256, 128, 64, 48, 32, 16]


def tandrel_ico():
    images = []
    for size in ICON_SIZES:
        pixels = draw_icon(size)
        data = png_file(size, size, pixels) if size == 256 else icon_dib(size, pixels)
        images.append((size, data))
    return ico_file(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "app", "resources")
    os.makedirs(out, exist_ok=True)
    files = {
        "browse.bmp": browse_bmp(),
        "tick.bmp": button_glyph_bmp(TICK_GRID),
        "door.bmp": button_glyph_bmp(DOOR_GRID),
        "tandrel.ico": tandrel_ico(),
    }
    icons = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "app", "linux", "icons")
    for size in ICON_SIZES:
        files[os.path.join(icons, f"{size}x{size}", "tandrel.png")] = png_file(
            size, size, draw_icon(size))
    for name, data in files.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"{os.path.relpath(path)}: {len(data)} bytes")


if __name__ == "__main__":
    main()
