#!/usr/bin/env python3
"""Draws the pictures of the HTML pages:

  masthead_left.png  160 x 48, the left end of the masthead with the wordmark
  masthead_fill.png  1 x 48, the rest of the masthead (repeated)
  warning32.png      32 x 32, the warning beside a page's headline
  info.png           16 x 16, the mark beside a note
  loader.gif         32 x 32, eight frames of a turning ring of dots, shown
                     while versions are uninstalled

Shapes are drawn 4 x 4 times oversampled, so that their edges are smooth at
these small sizes; the marks have transparent backgrounds, the animation a
transparent colour (its edges are blended with the pages' white). Only the
standard library is used. Every file written is decoded again and compared
with the drawn pixels. Run it after changing a drawing and keep the generated
files with the sources:

  python3 resources/html/images/make_images.py
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4

DEEP_BLUE = (20, 62, 120)
MASTHEAD_END = (28, 106, 130)
LIGHT_RULE = (150, 205, 200)
WHITE = (255, 255, 255)


class Picture:
    """RGBA pixels as floats 0..1, row 0 at the top."""

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [[list(background) for _ in range(width)] for _ in range(height)]

    def paint(self, inside, colour, opacity=1.0):
        """Lays `colour` over every pixel by the share of its samples for which
        inside(x, y) holds (x, y in pixels, pixel centres at .5)."""
        r, g, b = (c / 255.0 for c in colour)
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                alpha = opacity * hits / (SAMPLES * SAMPLES)
                pixel = self.pixels[y][x]
                out = alpha + pixel[3] * (1 - alpha)
                for c, value in enumerate((r, g, b)):
                    pixel[c] = (value * alpha + pixel[c] * pixel[3] * (1 - alpha)) / out
                pixel[3] = out

    def rgba_bytes(self):
        return [bytes(int(round(v * 255)) for v in pixel) for row in self.pixels for pixel in row]


# --- shapes: predicates of a point -----------------------------------------------

def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def polygon(points):
    def inside(x, y):
        result = False
        for i, (ax, ay) in enumerate(points):
            bx, by = points[(i + 1) % len(points)]
            if (ay <= y < by) or (by <= y < ay):
                if x < ax + (y - ay) * (bx - ax) / (by - ay):
                    result = not result
        return result
    return inside


def stroke(x0, y0, x1, y1, width):
    """A segment with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= width * width / 4
    return inside


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


# Letters of the wordmark on a 5 x 7 grid, as on the native pages' banner.
GLYPHS = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
}


def word(text, x, y, block):
    shapes = []
    for letter in text:
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, cell in enumerate(line):
                if cell == "#":
                    shapes.append(box(x + gx * block, y + gy * block,
                                      x + (gx + 1) * block, y + (gy + 1) * block))
        x += 6 * block
    return union(*shapes)


def mix(a, b, t):
    return tuple(int(round(p + (q - p) * t)) for p, q in zip(a, b))


# --- the drawings -----------------------------------------------------------------

def masthead_column(picture, x, colour):
    for y in range(picture.height):
        shade = mix(colour, (0, 0, 0), 0.12 * y / picture.height)
        if y >= picture.height - 2:
            shade = LIGHT_RULE
        picture.pixels[y][x] = [c / 255.0 for c in shade] + [1.0]


def masthead_left():
    """Deep blue shading into the masthead's colour, the wordmark in white."""
    picture = Picture(160, 48)
    for x in range(picture.width):
        masthead_column(picture, x, mix(DEEP_BLUE, MASTHEAD_END, x / (picture.width - 1)))
    picture.paint(word("Quor", 16, 11, 3.5), WHITE)
    return picture


def masthead_fill():
    picture = Picture(1, 48)
    masthead_column(picture, 0, MASTHEAD_END)
    return picture


def warning32():
    """An amber triangle with rounded corners and a dark exclamation mark."""
    picture = Picture(32, 32)
    corners = [(16, 3.5), (29.5, 27.5), (2.5, 27.5)]
    edges = [stroke(ax, ay, bx, by, 3) for (ax, ay), (bx, by) in
             zip(corners, corners[1:] + corners[:1])]
    picture.paint(union(polygon(corners), *edges), (245, 166, 35))
    picture.paint(union(stroke(16, 11.5, 16, 19.5, 3.2), disc(16, 24, 1.8)), (70, 45, 10))
    return picture


def info():
    """A blue disc with a white "i"."""
    picture = Picture(16, 16)
    picture.paint(disc(8, 8, 7.5), (30, 110, 190))
    picture.paint(union(stroke(8, 7.2, 8, 12, 2.2), disc(8, 4.5, 1.3)), WHITE)
    return picture


def loader_frames():
    """Eight dots on a ring; the darkest one moves on by one dot per frame and
    the others fade behind it. Drawn over white."""
    frames = []
    for frame in range(8):
        picture = Picture(32, 32, background=(1, 1, 1, 1))
        for dot in range(8):
            angle = 2 * math.pi * dot / 8 - math.pi / 2
            cx, cy = 16 + 11 * math.cos(angle), 16 + 11 * math.sin(angle)
            age = (frame - dot) % 8
            picture.paint(disc(cx, cy, 3.2), mix((30, 110, 190), WHITE, min(1.0, age / 7 * 0.9)))
        frames.append(picture)
    return frames


# --- PNG --------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(kind, row, previous, bpp):
    out = bytearray()
    for i, value in enumerate(row):
        left = row[i - bpp] if i >= bpp else 0
        up = previous[i]
        upleft = previous[i - bpp] if i >= bpp else 0
        predictor = (0, left, up, (left + up) // 2, paeth(left, up, upleft))[kind]
        out.append((value - predictor) & 0xFF)
    return out


def unfiltered(kind, data, previous, bpp):
    row = bytearray()
    for i, value in enumerate(data):
        left = row[i - bpp] if i >= bpp else 0
        up = previous[i]
        upleft = previous[i - bpp] if i >= bpp else 0
        predictor = (0, left, up, (left + up) // 2, paeth(left, up, upleft))[kind]
        row.append((value + predictor) & 0xFF)
    return row


def png_rows(picture):
    """Rows of RGB bytes when every pixel is opaque, else of RGBA bytes; and
    the PNG colour type."""
    pixels = picture.rgba_bytes()
    opaque = all(p[3] == 255 for p in pixels)
    channels = 3 if opaque else 4
    rows = []
    for y in range(picture.height):
        row = bytearray()
        for p in pixels[y * picture.width:(y + 1) * picture.width]:
            row += p[:channels]
        rows.append(bytes(row))
    return rows, (2 if opaque else 6), channels


def png_file(picture):
    rows, colour_type, bpp = png_rows(picture)
    previous = bytes(len(rows[0]))
    raw = bytearray()
    for row in rows:
        # The filter whose output has the smallest sum of magnitudes, as
        # encoders usually choose.
        options = [filtered(kind, row, previous, bpp) for kind in range(5)]
        costs = [sum(min(v, 256 - v) for v in option) for option in options]
        kind = costs.index(min(costs))
        raw += bytes([kind]) + options[kind]
        previous = row
    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def check_png(data, picture):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "signature"
    chunks, at = {}, 8
    while at < len(data):
        length, = struct.unpack_from(">I", data, at)
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        assert crc == zlib.crc32(kind + body), "CRC of %s" % kind
        chunks[kind] = chunks.get(kind, b"") + body
        at += 12 + length
    width, height, depth, colour_type, _, _, _ = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (width, height, depth) == (picture.width, picture.height, 8), "header"
    want, want_type, bpp = png_rows(picture)
    assert colour_type == want_type, "colour type"
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = width * bpp + 1
    previous = bytes(width * bpp)
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        row = unfiltered(line[0], line[1:], previous, bpp)
        assert bytes(row) == want[y], "row %d" % y
        previous = row


# --- GIF --------------------------------------------------------------------------

def lzw_encode(indexes, min_code_size):
    """The LZW code stream of GIF, packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, buffer, bits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal buffer, bits
        buffer |= code << bits
        bits += size
        while bits >= 8:
            out.append(buffer & 0xFF)
            buffer >>= 8
            bits -= 8

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    current = (indexes[0],)
    for index in indexes[1:]:
        grown = current + (index,)
        if grown in table:
            current = grown
            continue
        emit(table[current], size)
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            # The decoder widens its codes one code later than it adds them.
            if next_code - 1 == (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        current = (index,)
    emit(table[current], size)
    emit(end, size)
    if bits:
        out.append(buffer & 0xFF)
    return bytes(out)


def lzw_decode(data, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    position = 0
    out = []
    table, size, previous = None, min_code_size + 1, None

    def read(width):
        nonlocal position
        value = 0
        for bit in range(width):
            byte = data[(position + bit) // 8]
            value |= ((byte >> ((position + bit) % 8)) & 1) << bit
        position += width
        return value

    while True:
        code = read(size)
        if code == clear:
            table = [(i,) for i in range(clear)] + [None, None]
            size, previous = min_code_size + 1, None
            continue
        if code == end:
            return out
        if previous is None:
            entry = table[code]
        else:
            entry = table[code] if code < len(table) else previous + previous[:1]
            table.append(previous + entry[:1])
            if len(table) == (1 << size) and size < 12:
                size += 1
        out.extend(entry)
        previous = entry


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                    for i in range(0, len(data), 255)) + b"\x00"


def gif_frames(frames):
    """The frames as palette indexes over one palette; index 0, the pages'
    white, is transparent."""
    palette = [WHITE]
    indexed = []
    for picture in frames:
        indexes = []
        for p in picture.rgba_bytes():
            colour = tuple(p[:3])
            if colour not in palette:
                palette.append(colour)
            indexes.append(palette.index(colour))
        indexed.append(indexes)
    return indexed, palette


def gif_file(frames, delay_cs):
    width, height = frames[0].width, frames[0].height
    indexed, palette = gif_frames(frames)
    bits = max(2, (len(palette) - 1).bit_length())
    if bits > 8:
        raise ValueError("more than 256 colours")
    table = b"".join(bytes(c) for c in palette) + bytes(3 * ((1 << bits) - len(palette)))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0))
    out += table
    # Repeat forever.
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for indexes in indexed:
        # Graphic control: each frame replaces the last, index 0 transparent.
        out += b"\x21\xf9\x04" + struct.pack("<BHB", (2 << 2) | 1, delay_cs, 0) + b"\x00"
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += bytes([bits]) + sub_blocks(lzw_encode(indexes, bits))
    return bytes(out + b"\x3b"), indexed, palette


def check_gif(data, indexed, palette):
    assert data[:6] == b"GIF89a" and data[-1:] == b"\x3b", "signature"
    width, height, flags = struct.unpack_from("<HHB", data, 6)
    bits = (flags & 7) + 1
    at = 13
    colours = [tuple(data[at + 3 * i:at + 3 * i + 3]) for i in range(len(palette))]
    assert colours == list(palette), "palette"
    at += 3 * (1 << bits)
    frames = []
    while data[at] != 0x3b:
        if data[at] == 0x21:
            at += 2
            while data[at]:
                at += data[at] + 1
            at += 1
            continue
        assert data[at] == 0x2c, "image descriptor"
        at += 10
        code_size = data[at]
        at += 1
        stream = bytearray()
        while data[at]:
            stream += data[at + 1:at + 1 + data[at]]
            at += data[at] + 1
        at += 1
        frames.append(lzw_decode(bytes(stream), code_size))
    assert len(frames) == len(indexed), "frame count"
    for n, (got, want) in enumerate(zip(frames, indexed)):
        assert len(got) == width * height and got == want, "frame %d" % n


def main():
    for name, draw in (("masthead_left.png", masthead_left), ("masthead_fill.png", masthead_fill),
                       ("warning32.png", warning32), ("info.png", info)):
        picture = draw()
        data = png_file(picture)
        check_png(data, picture)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        print("%s: %d x %d, %d bytes" % (name, picture.width, picture.height, len(data)))
    frames = loader_frames()
    data, indexed, palette = gif_file(frames, delay_cs=10)
    check_gif(data, indexed, palette)
    with open(os.path.join(HERE, "loader.gif"), "wb") as f:
        f.write(data)
    print("loader.gif: %d frames, %d colours, %d bytes" % (len(frames), len(palette), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
