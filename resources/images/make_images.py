#!/usr/bin/env python3
"""Draws the bitmaps of the setup pages and writes them as 8-bit palettised
BMP files compressed with BI_RLE8, which keeps them small in the launcher's
resources (LoadBitmap reads them as they are):

  wizard_banner.bmp    500 x 57, the header band of every page
  product_picture.bmp  466 x 181, the picture of the progress page
  success_mark.bmp     20 x 20, the mark beside the title of the complete page
  incomplete_mark.bmp  32 x 32, the mark beside the title of the incomplete page

Only the standard library is used. Every file written is decoded again and
compared with the drawn pixels. Run it after changing a drawing and keep the
generated files with the sources:

  python3 resources/images/make_images.py
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

BI_RLE8 = 1


class Canvas:
    """Pixels as palette indexes, row 0 at the top."""

    def __init__(self, width, height, background=0):
        self.width = width
        self.height = height
        self.rows = [bytearray([background]) * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills x0 <= x < x1, y0 <= y < y1."""
        x0, x1 = max(0, x0), min(self.width, x1)
        for y in range(max(0, y0), min(self.height, y1)):
            self.rows[y][x0:x1] = bytes([colour]) * max(0, x1 - x0)

    def round_rect(self, x0, y0, x1, y1, radius, colour):
        for y in range(y0, y1):
            inset = 0
            if y < y0 + radius:
                inset = corner_inset(radius, y0 + radius - y - 0.5)
            elif y >= y1 - radius:
                inset = corner_inset(radius, y - (y1 - radius) + 0.5)
            self.rect(x0 + inset, y, x1 - inset, y + 1, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        """Fills the ellipse centred on (cx, cy), in pixel centres."""
        for y in range(int(cy - ry), int(cy + ry) + 2):
            dy = (y + 0.5 - cy) / ry
            if abs(dy) > 1:
                continue
            half = rx * (1 - dy * dy) ** 0.5
            x0 = int(round(cx - half))
            x1 = int(round(cx + half))
            self.rect(x0, y, x1, y + 1, colour)

    def polygon(self, points, colour):
        """Fills a polygon by its pixel centres (even-odd rule)."""
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i, (ax, ay) in enumerate(points):
                bx, by = points[(i + 1) % len(points)]
                if (ay <= yc < by) or (by <= yc < ay):
                    xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                self.rect(int(round(a)), y, int(round(b)), y + 1, colour)

    def thick_line(self, x0, y0, x1, y1, width, colour):
        """A straight stroke of the given width, as a filled quadrilateral."""
        dx, dy = x1 - x0, y1 - y0
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                      (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)


def corner_inset(radius, distance):
    """How far a rounded corner of `radius` cuts into the row `distance`
    pixels from the corner's centre line."""
    if distance >= radius:
        return radius
    return int(round(radius - (radius * radius - distance * distance) ** 0.5))


# --- RLE8 -----------------------------------------------------------------------

def run_length(row, start):
    colour = row[start]
    end = start
    while end < len(row) and row[end] == colour and end - start < 255:
        end += 1
    return end - start


def encode_row(row):
    out = bytearray()
    i = 0
    while i < len(row):
        run = run_length(row, i)
        if run >= 2:
            out += bytes([run, row[i]])
            i += run
            continue
        # Pixels that do not repeat: absolute mode when there are at least 3.
        j = i
        while j < len(row) and j - i < 255 and run_length(row, j) < 2:
            j += 1
        literal = row[i:j]
        if len(literal) >= 3:
            out += bytes([0, len(literal)]) + literal
            if len(literal) % 2:
                out.append(0)  # absolute runs end on a 16-bit boundary
        else:
            for pixel in literal:
                out += bytes([1, pixel])
        i = j
    return out


def encode_rle8(canvas):
    """The RLE8 stream of a bottom-up bitmap: one end-of-line per row, then
    the end of the bitmap."""
    out = bytearray()
    for row in reversed(canvas.rows):
        out += encode_row(row) + b"\x00\x00"
    return bytes(out + b"\x00\x01")


def decode_rle8(data, width, height):
    """The rows, top first, that an RLE8 stream of a bottom-up bitmap draws
    (pixels it leaves out stay 0)."""
    rows = [bytearray(width) for _ in range(height)]
    x, y, i = 0, 0, 0  # y counts from the bottom

    def put(value):
        nonlocal x
        if x >= width or y >= height:
            raise ValueError("RLE8 stream draws outside the bitmap at %d,%d" % (x, y))
        rows[height - 1 - y][x] = value
        x += 1

    while True:
        if i + 2 > len(data):
            raise ValueError("RLE8 stream ends without end-of-bitmap")
        count, value = data[i], data[i + 1]
        i += 2
        if count:
            for _ in range(count):
                put(value)
        elif value == 0:
            x, y = 0, y + 1
        elif value == 1:
            break
        elif value == 2:
            x, y = x + data[i], y + data[i + 1]
            i += 2
        else:
            for k in range(value):
                put(data[i + k])
            i += value + (value & 1)
    if i != len(data):
        raise ValueError("%d bytes after end-of-bitmap" % (len(data) - i))
    return rows


def bmp_file(canvas, palette):
    """A BMP file: BITMAPFILEHEADER, BITMAPINFOHEADER, the palette's used
    entries only, and the RLE8 bits."""
    if len(palette) > 256:
        raise ValueError("more than 256 colours")
    used = max(max(row) for row in canvas.rows) + 1
    if used > len(palette):
        raise ValueError("pixels use colours beyond the palette")
    bits = encode_rle8(canvas)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 8, BI_RLE8,
                       len(bits), 2835, 2835, len(palette), len(palette))
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    return header + info + colours + bits


def check_bmp(data, canvas, palette):
    """Reads a file written by bmp_file back and compares it with the canvas."""
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (header_size, width, height, planes, bit_count, compression, image_size,
     _, _, colours_used, _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    assert magic == b"BM" and size == len(data), "file header"
    assert header_size == 40 and planes == 1 and bit_count == 8, "info header"
    assert compression == BI_RLE8, "compression"
    assert (width, height) == (canvas.width, canvas.height), "dimensions"
    assert colours_used == len(palette) and offset == 54 + 4 * colours_used, "palette"
    assert offset + image_size == len(data), "image size"
    for n, (r, g, b) in enumerate(palette):
        assert data[54 + 4 * n:58 + 4 * n] == bytes([b, g, r, 0]), "palette entry %d" % n
    rows = decode_rle8(data[offset:], width, height)
    for y, (got, want) in enumerate(zip(rows, canvas.rows)):
        if got != want:
            x = next(x for x in range(width) if got[x] != want[x])
            raise AssertionError("pixel %d,%d decodes as %d, drawn %d" % (x, y, got[x], want[x]))


# --- the drawings ---------------------------------------------------------------

# Letters of the wordmark on a 5 x 7 grid.
GLYPHS = {
    "Q": [".###.",
          "#...#",
          "#...#",
          "#...#",
          "#.#.#",
          "#..#.",
          ".##.#"],
    "u": [".....",
          ".....",
          "#...#",
          "#...#",
          "#...#",
          "#..##",
          ".##.#"],
    "o": [".....",
          ".....",
          ".###.",
          "#...#",
          "#...#",
          "#...#",
          ".###."],
    "r": [".....",
          ".....",
          "#.##.",
          "##..#",
          "#....",
          "#....",
          "#...."],
}


def draw_word(canvas, word, x, y, block, colour):
    for letter in word:
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, cell in enumerate(line):
                if cell == "#":
                    canvas.rect(x + gx * block, y + gy * block,
                                x + (gx + 1) * block, y + (gy + 1) * block, colour)
        x += 6 * block


def mix(a, b, t):
    return tuple(int(round(p + (q - p) * t)) for p, q in zip(a, b))


def banner():
    """A band shading diagonally from deep blue to sea green in even steps,
    with the wordmark in white blocks on its left."""
    width, height, steps = 500, 57, 24
    deep_blue, sea_green = (20, 62, 120), (38, 140, 128)
    palette = [mix(deep_blue, sea_green, n / (steps - 1)) for n in range(steps)]
    white, light = len(palette), len(palette) + 1
    palette += [(255, 255, 255), (150, 205, 200)]
    canvas = Canvas(width, height)
    span = width * 0.5 + height * 2.0
    for y in range(height):
        for x in range(width):
            canvas.rows[y][x] = min(steps - 1, int((x * 0.5 + y * 2.0) / span * steps))
    # A light rule under the band's lower edge ties it to the page below.
    canvas.rect(0, height - 2, width, height, light)
    draw_word(canvas, "Quor", 24, 14, 4, white)
    return canvas, palette


def product_picture():
    """Flat shapes on white: a screen of application tiles on a stand, and a
    green badge with a check mark for a safe, current installation."""
    palette = [
        (255, 255, 255),  # 0 background
        (232, 236, 240),  # 1 shadow
        (52, 64, 84),     # 2 screen frame and stand
        (214, 234, 246),  # 3 screen
        (30, 110, 190),   # 4 tile blue
        (38, 150, 130),   # 5 tile green
        (240, 150, 40),   # 6 tile orange
        (120, 90, 170),   # 7 tile violet
        (46, 170, 90),    # 8 badge
        (90, 110, 140),   # 9 stand base
        (170, 200, 225),  # 10 screen bar
    ]
    canvas = Canvas(466, 181)
    canvas.ellipse(233, 166, 150, 9, 1)
    # The screen.
    canvas.round_rect(123, 12, 343, 142, 8, 2)
    canvas.rect(131, 20, 335, 134, 3)
    canvas.rect(131, 20, 335, 32, 10)
    for n, colour in enumerate((4, 5, 6, 7, 5, 4)):
        column, line = n % 3, n // 3
        x = 147 + column * 62
        y = 44 + line * 44
        canvas.round_rect(x, y, x + 48, y + 34, 5, colour)
    # The stand.
    canvas.polygon([(220, 142), (246, 142), (252, 160), (214, 160)], 2)
    canvas.round_rect(186, 158, 280, 166, 3, 9)
    # The badge with its check mark.
    canvas.ellipse(338, 124, 30, 30, 0)
    canvas.ellipse(338, 124, 26, 26, 8)
    canvas.thick_line(325, 125, 334, 134, 6, 0)
    canvas.thick_line(333, 135, 352, 112, 6, 0)
    return canvas, palette


def smooth(canvas, scale, colours, levels=8):
    """The canvas drawn `scale` times larger, brought down to its size: each
    pixel takes the average of its scale x scale block, matched to the
    nearest of `levels` even steps between every two of `colours` (the
    block's colours as RGB). Small marks keep round edges that way. Returns
    the canvas and its palette, `colours` first."""
    palette = list(colours)
    for a in range(len(colours)):
        for b in range(a + 1, len(colours)):
            for step in range(1, levels - 1):
                shade = mix(colours[a], colours[b], step / (levels - 1))
                if shade not in palette:
                    palette.append(shade)
    width, height = canvas.width // scale, canvas.height // scale
    small = Canvas(width, height)
    cache = {}
    for y in range(height):
        for x in range(width):
            counts = {}
            for row in canvas.rows[y * scale:(y + 1) * scale]:
                for index in row[x * scale:(x + 1) * scale]:
                    counts[index] = counts.get(index, 0) + 1
            key = tuple(sorted(counts.items()))
            if key not in cache:
                total = scale * scale
                average = [sum(colours[i][c] * n for i, n in counts.items()) / total
                           for c in range(3)]
                cache[key] = min(range(len(palette)), key=lambda n: sum(
                    (palette[n][c] - average[c]) ** 2 for c in range(3)))
            small.rows[y][x] = cache[key]
    return small, palette


def success_mark():
    """A green disc with a white check mark, on the pages' background."""
    scale = 8
    size = 20 * scale
    canvas = Canvas(size, size)
    centre = size / 2
    canvas.ellipse(centre, centre, 9.5 * scale, 9.5 * scale, 1)
    canvas.thick_line(5.2 * scale, 10.4 * scale, 8.6 * scale, 13.8 * scale, 2.4 * scale, 2)
    canvas.thick_line(7.8 * scale, 13.9 * scale, 14.9 * scale, 6.3 * scale, 2.4 * scale, 2)
    canvas.ellipse(8.3 * scale, 13.6 * scale, 1.2 * scale, 1.2 * scale, 2)
    return smooth(canvas, scale, [(231, 229, 213), (46, 160, 67), (255, 255, 255)])


def incomplete_mark():
    """An amber warning triangle with a dark exclamation mark, on the pages'
    background."""
    scale = 8
    size = 32 * scale
    canvas = Canvas(size, size)
    s = scale
    # The triangle, its corners rounded by strokes along its edges.
    corners = [(16 * s, 3.5 * s), (29.5 * s, 27.5 * s), (2.5 * s, 27.5 * s)]
    canvas.polygon(corners, 1)
    for n, (x0, y0) in enumerate(corners):
        x1, y1 = corners[(n + 1) % 3]
        canvas.thick_line(x0, y0, x1, y1, 3 * s, 1)
    for x, y in corners:
        canvas.ellipse(x, y, 1.5 * s, 1.5 * s, 1)
    # The exclamation mark: a tapering bar and a dot.
    canvas.polygon([(14.4 * s, 10.5 * s), (17.6 * s, 10.5 * s), (16.9 * s, 20.5 * s),
                    (15.1 * s, 20.5 * s)], 2)
    canvas.ellipse(16 * s, 10.6 * s, 1.6 * s, 0.9 * s, 2)
    canvas.ellipse(16 * s, 24 * s, 1.7 * s, 1.7 * s, 2)
    return smooth(canvas, scale, [(231, 229, 213), (245, 166, 35), (70, 45, 10)])


def main():
    for name, draw in (("wizard_banner.bmp", banner), ("product_picture.bmp", product_picture),
                       ("success_mark.bmp", success_mark),
                       ("incomplete_mark.bmp", incomplete_mark)):
        canvas, palette = draw()
        data = bmp_file(canvas, palette)
        check_bmp(data, canvas, palette)
        path = os.path.join(HERE, name)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d x %d, %d colours, %d bytes" % (name, canvas.width, canvas.height,
                                                     len(palette), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
