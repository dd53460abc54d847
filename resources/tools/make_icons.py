#!/usr/bin/python3
"""Renders the program's icon, resources/paradon.svg, into the PNG files made from it.

    resources/tools/make_icons.py           writes the PNG files into resources/
    resources/tools/make_icons.py --check   renders them afresh and compares them, pixel by
                                            pixel, with the committed ones; exits 1 on a difference

Writes resources/icons/NxN/paradon.png for the hicolor theme (RGBA) and resources/paradon.png,
the 48 x 48 picture: 8-bit palette with a one-bit transparency mask (index 255), as the
classic icon formats have it, and resources/paradon.bmp, the same pixels as the program embeds
them (32-bit BMP with alpha). Needs rsvg-convert (librsvg2-bin) and
python3-pil, under Debian's /usr/bin/python3.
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
    made = [(Path("icons") / f"{n}x{n}" / "paradon.png", render(n)) for n in THEME_SIZES]
    icon = to_palette_with_mask(render(48))
    made.append((Path("paradon.png"), icon))
    made.append((Path("paradon.bmp"), Image.open(io.BytesIO(bmp_with_alpha(icon)))))
    # For screens scaled above 100 %: the same icon drawn at twice the size, with its soft edges.
    made.append((Path("paradon@2x.bmp"), Image.open(io.BytesIO(bmp_with_alpha(render(96))))))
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
