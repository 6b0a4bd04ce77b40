#!/usr/bin/env python3
"""Draws the banner pictures of the progress page, one per user-interface
language, and writes them as baseline JPEG files (JFIF, YCbCr with 4:2:0
subsampling, the standard Huffman tables):

  banners/QuorBanner_<tag>.jpg  466 x 181, the size of product_picture.bmp

for the tags en, de, es, fr, it, ja, ko, pt_BR, sv, zh (Simplified Chinese)
and zh_TW. The maker's server hosts them; the launcher downloads the one of
its page language and shows it in place of its own picture only when the
file's SHA-256 equals string IDS_BANNER_DIGEST of that language's string
table. The build writes those strings from these files
(resources/banner_digests.cmake), so a new drawing needs no other change;
the launcher does not carry the pictures themselves.

Each banner shades diagonally between its language's two colours, with the
wordmark and the language's tag in white on the left and the product's
screen with its check badge on the right.

Only the standard library is used. Every file written is decoded again by
the small decoder below and compared with the drawn pixels. Run it after
changing a drawing and keep the generated files with the sources:

  python3 resources/images/make_banners.py
"""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "banners")

WIDTH, HEIGHT = 466, 181
QUALITY = 88

# tag: (text shown, first colour, second colour)
LANGUAGES = {
    "en": ("EN", (20, 62, 120), (38, 140, 128)),
    "de": ("DE", (44, 48, 66), (168, 44, 48)),
    "es": ("ES", (160, 32, 44), (222, 150, 30)),
    "fr": ("FR", (28, 58, 146), (118, 78, 168)),
    "it": ("IT", (18, 110, 72), (70, 158, 96)),
    "ja": ("JA", (140, 24, 56), (214, 92, 116)),
    "ko": ("KO", (22, 66, 138), (44, 128, 196)),
    "pt_BR": ("PT-BR", (0, 104, 64), (188, 160, 24)),
    "sv": ("SV", (0, 78, 146), (206, 168, 10)),
    "zh": ("ZH", (170, 24, 28), (226, 118, 26)),
    "zh_TW": ("ZH-TW", (30, 40, 116), (166, 34, 54)),
}

# --- drawing ----------------------------------------------------------------------


class Picture:
    """RGB pixels as floats in 0..255, row 0 at the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.rows = [[(0.0, 0.0, 0.0)] * width for _ in range(height)]

    def shade(self, first, second):
        """A diagonal shading from `first` at the top left to `second` at
        the bottom right."""
        span = self.width + 0.5 * self.height
        for y, row in enumerate(self.rows):
            for x in range(self.width):
                t = (x + 0.5 + 0.5 * (y + 0.5)) / span
                row[x] = tuple(a + (b - a) * t for a, b in zip(first, second))

    def fill(self, distance, box, colour, alpha=1.0):
        """Covers the shape whose signed distance (negative inside) at a
        pixel centre `distance(px, py)` gives, within `box` (x0, y0, x1,
        y1); edges take the part of the pixel the shape covers."""
        x0, y0, x1, y1 = box
        for y in range(max(0, int(y0) - 1), min(self.height, int(math.ceil(y1)) + 1)):
            row = self.rows[y]
            for x in range(max(0, int(x0) - 1), min(self.width, int(math.ceil(x1)) + 1)):
                cover = min(1.0, max(0.0, 0.5 - distance(x + 0.5, y + 0.5))) * alpha
                if cover > 0:
                    row[x] = tuple(p + (c - p) * cover for p, c in zip(row[x], colour))

    def disc(self, cx, cy, r, colour, alpha=1.0):
        self.fill(lambda px, py: math.hypot(px - cx, py - cy) - r,
                  (cx - r, cy - r, cx + r, cy + r), colour, alpha)

    def round_rect(self, x0, y0, x1, y1, radius, colour, alpha=1.0):
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

        def distance(px, py):
            qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
            outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
            return outside + min(max(qx, qy), 0.0) - radius

        self.fill(distance, (x0, y0, x1, y1), colour, alpha)

    def stroke(self, ax, ay, bx, by, width, colour, alpha=1.0):
        """A straight stroke with round ends."""
        r = width / 2
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy

        def distance(px, py):
            t = min(1.0, max(0.0, ((px - ax) * dx + (py - ay) * dy) / length2))
            return math.hypot(px - ax - t * dx, py - ay - t * dy) - r

        self.fill(distance, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r),
                  colour, alpha)

    def quad(self, points, colour, alpha=1.0):
        """A convex quadrilateral, its corners clockwise on screen."""
        edges = []
        for i, (ax, ay) in enumerate(points):
            bx, by = points[(i + 1) % len(points)]
            length = math.hypot(bx - ax, by - ay)
            edges.append((ax, ay, (by - ay) / length, -(bx - ax) / length))

        def distance(px, py):
            return max((px - ax) * nx + (py - ay) * ny for ax, ay, nx, ny in edges)

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.fill(distance, (min(xs), min(ys), max(xs), max(ys)), colour, alpha)


# Letters on a 5 x 7 grid: the wordmark's (as on the header band of the pages,
# make_images.py) and the capitals of the language tags.
GLYPHS = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "-": [".....", ".....", ".....", ".###.", ".....", ".....", "....."],
}


def draw_word(picture, word, x, y, block, colour, alpha=1.0):
    """The word in blocks of `block` pixels; returns its width."""
    start = x
    for letter in word:
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, cell in enumerate(line):
                if cell == "#":
                    picture.round_rect(x + gx * block, y + gy * block, x + (gx + 1) * block,
                                       y + (gy + 1) * block, 0, colour, alpha)
        x += 6 * block
    return x - block - start


def lighter(colour, amount):
    return tuple(c + (255 - c) * amount for c in colour)


def draw_banner(text, first, second):
    white = (255, 255, 255)
    picture = Picture(WIDTH, HEIGHT)
    picture.shade(first, second)
    # Soft light rings behind the screen.
    picture.disc(372, 62, 118, white, 0.07)
    picture.disc(420, 170, 84, white, 0.07)
    picture.disc(250, 196, 60, white, 0.05)
    # The wordmark, a rule and the language's tag.
    wordmark = draw_word(picture, "Quor", 34, 38, 7, white)
    picture.round_rect(34, 102, 34 + wordmark, 105, 1.5, white, 0.55)
    draw_word(picture, text, 35, 119, 4, white, 0.9)
    # The product's screen of application tiles on its stand, with the check
    # badge of a safe, current installation.
    dark = (40, 48, 66)
    picture.round_rect(292, 38, 428, 138, 8, (0, 0, 0), 0.18)  # shadow
    picture.round_rect(288, 32, 424, 132, 7, dark)
    picture.round_rect(295, 39, 417, 125, 2, (232, 240, 248))
    picture.round_rect(295, 39, 417, 48, 2, (186, 206, 226))
    tiles = [first, second, lighter(first, 0.35), lighter(second, 0.35), second, first]
    for n, colour in enumerate(tiles):
        x = 304 + (n % 3) * 36
        y = 56 + (n // 3) * 33
        picture.round_rect(x, y, x + 30, y + 25, 4, colour)
    picture.quad([(346, 132), (366, 132), (371, 150), (341, 150)], dark)
    picture.round_rect(320, 148, 392, 155, 3.5, dark)
    picture.disc(414, 124, 24, white)
    picture.disc(414, 124, 20.5, (46, 170, 90))
    picture.stroke(404, 124.5, 411, 131.5, 5, white)
    picture.stroke(411, 131.5, 424.5, 115, 5, white)
    return picture


# --- baseline JPEG ------------------------------------------------------------------

# Natural (row * 8 + column) index of each zig-zag position.
ZIGZAG = [r * 8 + c for r, c in sorted(((r, c) for r in range(8) for c in range(8)),
                                        key=lambda p: (p[0] + p[1],
                                                       p[0] if (p[0] + p[1]) % 2 else -p[0]))]

# Quantisation tables for quality 50, natural order (luminance, chrominance).
BASE_QUANT = (
    [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
     14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
     18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99],
    [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32,
)

# The standard Huffman tables: code counts by length 1..16, then the symbols.
DC_LUMINANCE = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMINANCE = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMINANCE = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f0"
    "2433627282090a161718191a25262728292a3435363738393a434445464748494a"
    "535455565758595a636465666768696a737475767778797a838485868788898a"
    "92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6"
    "c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMINANCE = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0"
    "156272d10a162434e125f11718191a262728292a35363738393a434445464748"
    "494a535455565758595a636465666768696a737475767778797a828384858687"
    "88898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3"
    "c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def check_tables():
    for counts, symbols in (DC_LUMINANCE, DC_CHROMINANCE):
        assert sum(counts) == len(symbols) == 12
    # Every AC symbol once: end of block, sixteen zeros, and each run of
    # 0..15 zeros before a value of 1..10 bits.
    every = {0x00, 0xF0} | {run << 4 | size for run in range(16) for size in range(1, 11)}
    for counts, symbols in (AC_LUMINANCE, AC_CHROMINANCE):
        assert sum(counts) == len(symbols) == len(set(symbols)) == 162 and set(symbols) == every


def quant_tables(quality):
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [[min(255, max(1, int((q * scale + 50) // 100))) for q in table]
            for table in BASE_QUANT]


def huffman_codes(table):
    """symbol -> (code, length): the canonical codes of the counts."""
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


# The 8-point DCT as a matrix: row u holds c(u) / 2 * cos((2x + 1) u pi / 16).
# Rounded so that every platform's cosine gives the same coefficients.
DCT = [[round((math.sqrt(0.5) if u == 0 else 1.0) / 2 * math.cos((2 * x + 1) * u * math.pi / 16),
              12) for x in range(8)] for u in range(8)]


def forward_dct(block):
    """The 64 coefficients (natural order) of 64 samples (natural order)."""
    rows = [[sum(DCT[v][x] * block[y * 8 + x] for x in range(8)) for v in range(8)]
            for y in range(8)]
    return [sum(DCT[u][y] * rows[y][v] for y in range(8)) for u in range(8) for v in range(8)]


def inverse_dct(coefficients):
    rows = [[sum(DCT[v][x] * coefficients[u * 8 + v] for v in range(8)) for x in range(8)]
            for u in range(8)]
    return [sum(DCT[u][y] * rows[u][x] for u in range(8)) for y in range(8) for x in range(8)]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bits = 0
        self.count = 0

    def write(self, value, length):
        self.bits = (self.bits << length) | (value & ((1 << length) - 1))
        self.count += length
        while self.count >= 8:
            self.count -= 8
            byte = (self.bits >> self.count) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)  # a data byte 0xFF is followed by 0 (not a marker)
            self.bits &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.write(0x7F, 8 - self.count)  # padded with 1-bits
        return bytes(self.out)


def magnitude(value):
    """The size category of a value and its bits as the stream carries them."""
    size = abs(value).bit_length()
    return size, value if value >= 0 else value + (1 << size) - 1


def to_ycbcr(picture):
    """Three planes of samples 0..255, padded by repeating the last row and
    column to whole 16 x 16 units."""
    width = (picture.width + 15) // 16 * 16
    height = (picture.height + 15) // 16 * 16
    planes = [[], [], []]
    for y in range(height):
        row = picture.rows[min(y, picture.height - 1)]
        lines = [[], [], []]
        for x in range(width):
            r, g, b = row[min(x, picture.width - 1)]
            lines[0].append(0.299 * r + 0.587 * g + 0.114 * b)
            lines[1].append(128 - 0.168736 * r - 0.331264 * g + 0.5 * b)
            lines[2].append(128 + 0.5 * r - 0.418688 * g - 0.081312 * b)
        for plane, line in zip(planes, lines):
            plane.append(line)
    return planes, width, height


def encode_jpeg(picture, quality):
    check_tables()
    quant = quant_tables(quality)
    planes, width, height = to_ycbcr(picture)
    codes = [(huffman_codes(DC_LUMINANCE), huffman_codes(AC_LUMINANCE)),
             (huffman_codes(DC_CHROMINANCE), huffman_codes(AC_CHROMINANCE))]
    writer = BitWriter()
    previous_dc = [0, 0, 0]

    def block(component, samples):
        table = 0 if component == 0 else 1
        dc_codes, ac_codes = codes[table]
        coefficients = forward_dct([s - 128 for s in samples])
        q = quant[table]
        zigzag = [int(round(coefficients[ZIGZAG[k]] / q[ZIGZAG[k]])) for k in range(64)]
        size, bits = magnitude(zigzag[0] - previous_dc[component])
        previous_dc[component] = zigzag[0]
        writer.write(*dc_codes[size])
        writer.write(bits, size)
        run = 0
        for value in zigzag[1:]:
            if value == 0:
                run += 1
                continue
            while run > 15:
                writer.write(*ac_codes[0xF0])
                run -= 16
            size, bits = magnitude(value)
            writer.write(*ac_codes[run << 4 | size])
            writer.write(bits, size)
            run = 0
        if run:
            writer.write(*ac_codes[0x00])

    for my in range(0, height, 16):
        for mx in range(0, width, 16):
            for by, bx in ((0, 0), (0, 8), (8, 0), (8, 8)):
                block(0, [planes[0][my + by + y][mx + bx + x] for y in range(8) for x in range(8)])
            # Each chroma sample is the average of its 2 x 2 pixels.
            for component in (1, 2):
                plane = planes[component]
                block(component, [(plane[my + 2 * y][mx + 2 * x] +
                                   plane[my + 2 * y][mx + 2 * x + 1] +
                                   plane[my + 2 * y + 1][mx + 2 * x] +
                                   plane[my + 2 * y + 1][mx + 2 * x + 1]) / 4
                                  for y in range(8) for x in range(8)])
    scan = writer.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    jfif = segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    dqt = segment(0xDB, b"".join(bytes([n]) + bytes(table[ZIGZAG[k]] for k in range(64))
                                 for n, table in enumerate(quant)))
    sof = segment(0xC0, struct.pack(">BHHB", 8, picture.height, picture.width, 3) +
                  bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    dht = segment(0xC4, b"".join(bytes([kind << 4 | n]) + bytes(counts) + bytes(symbols)
                                 for kind, n, (counts, symbols) in
                                 ((0, 0, DC_LUMINANCE), (1, 0, AC_LUMINANCE),
                                  (0, 1, DC_CHROMINANCE), (1, 1, AC_CHROMINANCE))))
    sos = segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return b"\xff\xd8" + jfif + dqt + sof + dht + sos + scan + b"\xff\xd9"


def decode_jpeg(data):
    """The RGB rows (tuples of 0..255) of a baseline JPEG file as
    encode_jpeg writes them: one scan, no restart intervals."""
    assert data[:2] == b"\xff\xd8", "no start of image"
    i = 2
    quant, tables, frame = {}, {}, None
    while True:
        assert data[i] == 0xFF, "no marker at %d" % i
        marker = data[i + 1]
        length = struct.unpack_from(">H", data, i + 2)[0]
        payload = data[i + 4:i + 2 + length]
        i += 2 + length
        if marker == 0xE0:
            assert payload[:5] == b"JFIF\0", "APP0 is not JFIF"
        elif marker == 0xDB:
            k = 0
            while k < len(payload):
                assert payload[k] >> 4 == 0, "16-bit quantisation table"
                table = [0] * 64
                for n in range(64):
                    table[ZIGZAG[n]] = payload[k + 1 + n]
                quant[payload[k] & 15] = table
                k += 65
        elif marker == 0xC0:
            precision, height, width, count = struct.unpack_from(">BHHB", payload)
            assert precision == 8, "precision"
            frame = [(payload[6 + 3 * n], payload[7 + 3 * n] >> 4, payload[7 + 3 * n] & 15,
                      payload[8 + 3 * n]) for n in range(count)]
        elif marker == 0xC4:
            k = 0
            while k < len(payload):
                counts = list(payload[k + 1:k + 17])
                symbols = payload[k + 17:k + 17 + sum(counts)]
                codes = huffman_codes((counts, symbols))
                tables[payload[k] >> 4, payload[k] & 15] = {c: s for s, c in codes.items()}
                k += 17 + sum(counts)
        elif marker == 0xDA:
            break
        else:
            raise AssertionError("unexpected marker %02X" % marker)
    assert frame is not None, "no baseline frame"
    scan_components = {payload[1 + 2 * n]: payload[2 + 2 * n] for n in range(payload[0])}
    end = data.index(b"\xff\xd9", i)
    assert end + 2 == len(data), "data after the end of image"
    scan = data[i:end]
    assert all(scan[k + 1] == 0 for k in range(len(scan) - 1) if scan[k] == 0xFF), "marker in scan"
    scan = scan.replace(b"\xff\x00", b"\xff")
    bits = int.from_bytes(scan, "big")
    total = len(scan) * 8
    position = 0

    def read(length):
        nonlocal position
        position += length
        assert position <= total, "scan ends early"
        return (bits >> (total - position)) & ((1 << length) - 1)

    def symbol(table):
        code = 0
        for length in range(1, 17):
            code = code << 1 | read(1)
            if (code, length) in table:
                return table[code, length]
        raise AssertionError("no Huffman code at bit %d" % position)

    def value(size):
        raw = read(size) if size else 0
        return raw if size == 0 or raw >> (size - 1) else raw - (1 << size) + 1

    max_h = max(c[1] for c in frame)
    max_v = max(c[2] for c in frame)
    units_x = (width + 8 * max_h - 1) // (8 * max_h)
    units_y = (height + 8 * max_v - 1) // (8 * max_v)
    planes = {c[0]: [[0.0] * (units_x * 8 * c[1]) for _ in range(units_y * 8 * c[2])]
              for c in frame}
    previous_dc = {c[0]: 0 for c in frame}
    for uy in range(units_y):
        for ux in range(units_x):
            for ident, h, v, q in frame:
                dc_table = tables[0, scan_components[ident] >> 4]
                ac_table = tables[1, scan_components[ident] & 15]
                for by in range(v):
                    for bx in range(h):
                        zigzag = [0] * 64
                        previous_dc[ident] += value(symbol(dc_table))
                        zigzag[0] = previous_dc[ident]
                        k = 1
                        while k < 64:
                            rs = symbol(ac_table)
                            if rs == 0:
                                break
                            k += rs >> 4
                            zigzag[k] = value(rs & 15)
                            k += 1
                        coefficients = [0] * 64
                        for n in range(64):
                            coefficients[ZIGZAG[n]] = zigzag[n] * quant[q][ZIGZAG[n]]
                        samples = inverse_dct(coefficients)
                        plane = planes[ident]
                        top, left = (uy * v + by) * 8, (ux * h + bx) * 8
                        for y in range(8):
                            plane[top + y][left:left + 8] = samples[y * 8:y * 8 + 8]
    assert total - position < 8, "%d bits left in the scan" % (total - position)

    def clamp(x):
        return min(255, max(0, int(round(x))))

    rows = []
    for y in range(height):
        samples = [(planes[ident], h, v) for ident, h, v, _ in frame]
        row = []
        for x in range(width):
            yy, cb, cr = (p[y * v // max_v][x * h // max_h] + 128 for p, h, v in samples)
            row.append((clamp(yy + 1.402 * (cr - 128)),
                        clamp(yy - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)),
                        clamp(yy + 1.772 * (cb - 128))))
        rows.append(row)
    return rows


def check_jpeg(data, picture):
    """Decodes a file written by encode_jpeg and compares it with the drawn
    pixels: close on average, and nowhere far over a whole 8 x 8 block."""
    rows = decode_jpeg(data)
    assert len(rows) == picture.height and len(rows[0]) == picture.width, "dimensions"
    total, worst = 0.0, 0.0
    for top in range(0, picture.height, 8):
        for left in range(0, picture.width, 8):
            error, count = 0.0, 0
            for y in range(top, min(top + 8, picture.height)):
                for x in range(left, min(left + 8, picture.width)):
                    error += sum(abs(a - b) for a, b in zip(rows[y][x], picture.rows[y][x]))
                    count += 3
            total += error
            worst = max(worst, error / count)
    mean = total / (3 * picture.width * picture.height)
    if mean > 3.0 or worst > 24.0:
        raise AssertionError("decodes too far from the drawing: mean error %.2f, worst block %.2f"
                             % (mean, worst))
    return mean, worst


def main():
    os.makedirs(OUT, exist_ok=True)
    for tag, (text, first, second) in LANGUAGES.items():
        picture = draw_banner(text, first, second)
        data = encode_jpeg(picture, QUALITY)
        mean, worst = check_jpeg(data, picture)
        name = "QuorBanner_%s.jpg" % tag
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print("%s: %d x %d, %d bytes, mean error %.2f, worst block %.2f"
              % (name, picture.width, picture.height, len(data), mean, worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
