#!/usr/bin/python3
"""Renders the program's icon, resources/paradon.svg, into the PNG files made from it.

    resources/tools/make_icons.py           writes the PNG files into resources/
    resources/tools/make_icons.py --check   renders them afresh and compares them, pixel by
                                            pixel, with the committed ones; exits 1 on a difference

Writes resources/icons/NxN/paradon.png for the hicolor theme (RGBA) and resources/paradon.png,
the 48 x 48 picture: 8-bit palette with a one-bit transparency mask (index 255), as the
classic icon formats have it, and resources/paradon.bmp, the same pixels as the program embeds
them (32-bit BMP with alpha). The 16 and 24 pixel sizes are not the SVG scaled down (its
outlines fall between pixels there: a half-transparent top row, a "TL" that reads "II") but
the same drawing redone on their pixel grid, below; the program embeds them as
paradon-16.bmp and paradon-24.bmp for the title bar and the tray. Needs rsvg-convert
(librsvg2-bin) and python3-pil, under Debian's /usr/bin/python3.
"""

import io
import struct
import subprocess
import sys
from pathlib import Path

from PIL import Image, ImageChops

RESOURCES = Path(__file__).resolve().parent.parent
SOURCE = RESOURCES / "paradon.svg"
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def render(size):
    png = subprocess.run(
        ["rsvg-convert", "--width", str(size), "--height", str(size), str(SOURCE)],
        check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


# The small sizes, drawn on their pixel grid: the calculator's body with its dark outline, the
# light green display, cream keys, and the gold coin with a dark rim and a pixel "TL". Every
# edge on a whole pixel, every pixel opaque or transparent.
SMALL = {
    16: dict(body=(1, 0, 12, 15), display=(3, 2, 10, 4), display_frame=False,
             key_columns=(3, 6, 9), key_rows=(6, 9, 12), key_size=(2, 2),
             coin=(10.5, 10.5, 5.5), rim=1.0,
             letters=(7, 8, ["###.#..", ".#..#..", ".#..#..", ".#..#..", ".#..###"])),
    24: dict(body=(1, 0, 17, 23), display=(3, 2, 15, 6), display_frame=True,
             key_columns=(3, 7, 11), key_rows=(8, 13, 18), key_size=(3, 3),
             coin=(17.0, 17.0, 7.0), rim=1.2,
             letters=(12, 14, ["#####.#...", "..#...#...", "..#...#...", "..#...#...",
                               "..#...#...", "..#...#...", "..#...####"])),
}


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def draw_small(size):
    """The icon at `size` (16 or 24) pixels, each pixel placed by hand as the rules above say."""
    drawing = SMALL[size]
    picture = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    put = picture.putpixel
    outline, key_shadow = hex_colour("#280000"), hex_colour("#3c0000")
    left, top, right, bottom = drawing["body"]
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            corner = x in (left, right) and y in (top, bottom)
            if corner:
                continue
            edge = x in (left, right) or y in (top, bottom)
            face = mix(hex_colour("#b01818"), hex_colour("#600000"), (y - top) / (bottom - top))
            put((x, y), (*(outline if edge else face), 255))
    d_left, d_top, d_right, d_bottom = drawing["display"]
    for y in range(d_top, d_bottom + 1):
        for x in range(d_left, d_right + 1):
            frame = drawing["display_frame"] and (x in (d_left, d_right) or y in (d_top, d_bottom))
            put((x, y), (*hex_colour("#143214" if frame else "#d5ffd5"), 255))
    key_width, key_height = drawing["key_size"]
    for key_top in drawing["key_rows"]:
        for key_left in drawing["key_columns"]:
            for y in range(key_top, key_top + key_height):
                for x in range(key_left, key_left + key_width):
                    put((x, y), (*hex_colour("#faf0d7"), 255))
            if key_height > 2:
                for x in range(key_left, key_left + key_width):
                    put((x, key_top + key_height), (*key_shadow, 255))
    cx, cy, radius = drawing["coin"]
    for y in range(size):
        for x in range(size):
            distance = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if distance >= radius:
                continue
            if distance >= radius - drawing["rim"]:
                put((x, y), (*hex_colour("#462d00"), 255))
                continue
            # Lit from the upper left, as the SVG's radial gradient is.
            light = ((x + 0.5 - (cx - radius / 2)) ** 2 + (y + 0.5 - (cy - radius / 2)) ** 2) ** 0.5
            put((x, y), (*mix(hex_colour("#ffec8c"), hex_colour("#c88c0a"), light / (1.4 * radius)), 255))
    letter_left, letter_top, rows = drawing["letters"]
    for dy, row in enumerate(rows):
        for dx, cell in enumerate(row):
            if cell == "#":
                put((letter_left + dx, letter_top + dy), (*hex_colour("#6e3c00"), 255))
    return picture


def to_palette_with_mask(rgba):
    """An 8-bit palette picture whose index 255 is the fully transparent background.

    The mask is one bit: a pixel is either the picture or background. Half-covered edge
    pixels keep the colour of the shape they belong to.
    """
    alpha = rgba.getchannel("A")
    # A little under half, so that the one-pixel dark outline survives all round.
    opaque = alpha.point(lambda a: 255 if a >= 110 else 0)
    # Un-premultiplied colours everywhere, so that edge pixels do not turn dark.
    rgb = rgba.convert("RGB")
    pal = rgb.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = pal.getpalette()[: 255 * 3]
    palette += [0] * (255 * 3 - len(palette)) + [255, 0, 255]  # index 255, never shown
    pal.putpalette(palette)
    pal.paste(255, (0, 0), ImageChops.invert(opaque))
    pal.info["transparency"] = 255
    return pal


def bmp_with_alpha(picture):
    """A 32-bit BMP (BITMAPV4HEADER, bit fields with an alpha mask): what Qt reads without
    libpng and zlib, so that the program's start pages in neither for its icon."""
    rgba = picture.convert("RGBA")
    w, h = rgba.size
    pixels = rgba.load()
    rows = []
    for y in range(h - 1, -1, -1):  # bottom row first
        for x in range(w):
            r, g, b, a = pixels[x, y]
            rows.append(struct.pack("<BBBB", b, g, r, a) if a else bytes(4))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 108, w, h, 1, 32, 3, len(data), 2835, 2835, 0, 0)
    info += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info += struct.pack("<I", 0x73524742) + bytes(36) + struct.pack("<III", 0, 0, 0)  # sRGB
    offset = 14 + len(info)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + data


def pictures():
    """(path under resources/, picture) for every PNG made from the SVG, and the embedded
    icon's BMP (compared by its pixels too)."""
    made = [(Path("icons") / f"{n}x{n}" / "paradon.png", draw_small(n) if n in SMALL else render(n))
            for n in THEME_SIZES]
    icon = to_palette_with_mask(render(48))
    made.append((Path("paradon.png"), icon))
    made.append((Path("paradon.bmp"), Image.open(io.BytesIO(bmp_with_alpha(icon)))))
    # For screens scaled above 100 %: the same icon drawn at twice the size, with its soft edges.
    made.append((Path("paradon@2x.bmp"), Image.open(io.BytesIO(bmp_with_alpha(render(96))))))
    # The title bar's and the tray's small sizes, drawn for their pixels.
    for n in SMALL:
        made.append((Path(f"paradon-{n}.bmp"), Image.open(io.BytesIO(bmp_with_alpha(draw_small(n))))))
    return made


def same_pixels(a, b):
    if a.size != b.size or a.mode != b.mode:
        return False
    # Transparent pixels may hold any colour; compare what is drawn.
    a, b = a.convert("RGBA"), b.convert("RGBA")
    return ImageChops.difference(a, b).getbbox() is None


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for relative, picture in pictures():
        path = RESOURCES / relative
        if check:
            if not path.exists() or not same_pixels(Image.open(path), picture):
                stale.append(str(relative))
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        if path.suffix == ".bmp":
            path.write_bytes(bmp_with_alpha(picture))
        else:
            picture.save(path, optimize=True)
        print(path)
    if stale:
        sys.exit("not what paradon.svg renders to (run resources/tools/make_icons.py): "
                 + ", ".join(stale))


if __name__ == "__main__":
    main()
