#!/usr/bin/python3
"""Draws the program's pictures, all but its icon (make_icons.py), into resources/.

The committed files are what the program embeds; run this only to change them:
    resources/tools/make_pictures.py [output folder]
Needs the Debian packages python3-pil, fonts-dejavu-core and fonts-urw-base35. The
interpreter is Debian's own (/usr/bin/python3), as python3-pil installs for it only.

Shapes are drawn at several times their size and scaled down, so that edges come out
smooth at the real size; the two button pictures are pixel art and are drawn pixel by pixel.
The output is deterministic: the same packages give the same bytes.
"""

import math
import random
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIRS = [
    Path("/usr/share/fonts/truetype/dejavu"),
    Path("/usr/share/fonts/opentype/urw-base35"),
]

SPONSOR_TEXT = "www.paradon.example"
MAKER_TEXT = "www.paradon.example/gelistirici"

# The main window's light green, so that the pictures sit well on it.
WINDOW_GREEN = (213, 255, 213)


def font(name, size):
    for folder in FONT_DIRS:
        path = folder / name
        if path.exists():
            return ImageFont.truetype(str(path), size)
    sys.exit(f"font {name} not found; install fonts-dejavu-core and fonts-urw-base35")


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGB", size)
    draw = ImageDraw.Draw(img)
    for y in range(h):
        draw.line([(0, y), (w, y)], fill=lerp(top, bottom, y / max(1, h - 1)))
    return img


def text_mask(size, text, fnt, origin, anchor="la"):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).text(origin, text, font=fnt, fill=255, anchor=anchor)
    return mask


# ---------------------------------------------------------------------------------------------
# Banners.

def make_sponsor_banner(scale=1):
    w, h, k = 297, 22, 4 * scale
    img = vertical_gradient((w * k, h * k), (150, 16, 16), (88, 0, 0))
    d = ImageDraw.Draw(img)
    # A thin light line at the top and a dark one at the bottom give the strip some depth.
    d.rectangle([0, 0, w * k, k - 1], fill=(200, 70, 60))
    d.rectangle([0, (h - 1) * k, w * k, h * k], fill=(50, 0, 0))

    # A soft sheen over the upper half.
    sheen = vertical_gradient((w * k, h * k // 2), (255, 255, 255), (150, 16, 16)).convert("L")
    sheen = sheen.point(lambda v: max(0, v - 150) // 3)
    img.paste((255, 255, 255), (0, k), sheen)

    # Gold coins at both ends.
    for ccx in (16 * k, (w - 16) * k):
        draw_coin(img, ccx, h * k / 2, 7.5 * k, k)

    fnt = font("DejaVuSans-Bold.ttf", 16 * k)
    parts = [("www.", WINDOW_GREEN), ("paradon", (255, 210, 60)), (".example", WINDOW_GREEN)]
    assert "".join(p for p, _ in parts) == SPONSOR_TEXT
    total = sum(d.textlength(p, font=fnt) for p, _ in parts)
    x = (w * k - total) / 2
    y = h * k / 2 - 0.5 * k  # the middle of the letters, leaving the descenders room
    for text, colour in parts:
        shadow = text_mask(img.size, text, fnt, (x + k, y + k), "lm")
        img.paste((40, 0, 0), (0, 0), shadow.filter(ImageFilter.GaussianBlur(k / 2)))
        ImageDraw.Draw(img).text((x, y), text, font=fnt, fill=colour, anchor="lm")
        x += d.textlength(text, font=fnt)
    return img.resize((w * scale, h * scale), Image.LANCZOS)


def draw_coin(img, cx, cy, r, k):
    d = ImageDraw.Draw(img)
    d.ellipse([cx - r + k, cy - r + k, cx + r + k, cy + r + k], fill=(50, 0, 0))
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(120, 80, 0))
    rr = r - k
    d.ellipse([cx - rr, cy - rr, cx + rr, cy + rr], fill=(235, 180, 40))
    rr = r - 2.2 * k
    d.ellipse([cx - rr, cy - rr, cx + rr, cy + rr], outline=(170, 110, 0), width=k // 2)
    hl = r * 0.35
    d.ellipse([cx - hl - r * 0.25, cy - hl - r * 0.3, cx + hl - r * 0.25, cy + hl - r * 0.3],
              fill=(255, 230, 140))


def make_maker_banner(scale=1):
    # Small text is drawn at its real size, where the font's hinting keeps it sharp.
    w, h = 297 * scale, 15 * scale
    img = vertical_gradient((w, h), (252, 252, 252), (226, 226, 226)).convert("L")
    d = ImageDraw.Draw(img)
    d.rectangle([0, h - scale, w, h - 1], fill=185)
    # The window shows this picture at its size at the bottom of 19 rows whose top 3 lie under
    # the upper banner; the lettering's descenders ("p", "g") keep a clear row above the line.
    d.text((w - 6 * scale, 7 * scale), MAKER_TEXT, font=font("DejaVuSans.ttf", 10 * scale),
           fill=112, anchor="rm")
    return img


# ---------------------------------------------------------------------------------------------
# Button pictures: pixel art, one character a pixel.

BAR_CHART = [
    "..................",
    ".G................",
    ".G.......BBb......",
    ".Gllllll.BBbslllll",
    ".G.......BBbs.....",
    ".G.......BBbs.BBb.",
    ".Gllllll.BBbslBBbs",
    ".G.BBb...BBbs.BBbs",
    ".G.BBbs..BBbs.BBbs",
    ".GlBBbsllBBbslBBbs",
    ".G.BBbs..BBbs.BBbs",
    ".G.BBbs..BBbs.BBbs",
    ".GGGGGGGGGGGGGGGGG",
    "..................",
]
BAR_COLOURS = {
    ".": (255, 255, 255),
    "G": (96, 96, 96),      # axes
    "l": (200, 200, 200),   # grid lines
    "B": (0, 0, 128),       # bar face
    "b": (0, 0, 80),        # bar's dark side
    "s": (160, 160, 160),   # shadow
    "H": (70, 70, 190),     # bar's lit top edge (twice the size only)
}

ERASER = [
    "...............",
    ".........K.....",
    "........KYK....",
    ".......KYYYK...",
    "......KYYYYYK..",
    ".....KYYYYYYyK.",
    "....KKYYYYYyK..",
    "...KRRKYYYyK...",
    "..KRRRRKYyK....",
    "...KRRRRKK.....",
    "....KRRrK......",
    ".....KrK.......",
    "......K........",
    "...KKKKKKKKKKKK",
]
ERASER_COLOURS = {
    ".": (255, 255, 255),
    "K": (0, 0, 0),
    "R": (224, 0, 0),
    "r": (150, 0, 0),
    "Y": (255, 220, 0),
    "y": (205, 160, 0),
}


def bar_chart_2x(rows):
    """The bar chart at twice its size, drawn finer: grid lines, axes and shadows one pixel
    thin, and a light top edge on each bar."""
    h, w = len(rows), len(rows[0])
    out = [["."] * (2 * w) for _ in range(2 * h)]
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            cells = [(0, 0), (1, 0), (0, 1), (1, 1)]  # (dx, dy) of the four pixels
            if c == "l":
                cells = [(0, 0), (1, 0)]
            elif c == "G" and y == h - 2 and x == 1:
                cells = [(1, 0)]
            elif c == "G" and y == h - 2:
                cells = [(0, 0), (1, 0)]
            elif c == "G":
                cells = [(1, 0), (1, 1)]
            elif c == "s":
                cells = [(0, 0), (0, 1)]
            for dx, dy in cells:
                out[2 * y + dy][2 * x + dx] = c
            if c == "B" and rows[y - 1][x] != "B":
                out[2 * y][2 * x] = out[2 * y][2 * x + 1] = "H"
    return ["".join(r) for r in out]


def scale2x(rows):
    """Pixel art at twice its size with its diagonal edges stepped by half pixels (the EPX
    rule), instead of doubled staircases."""
    h, w = len(rows), len(rows[0])

    def at(x, y):
        return rows[min(max(y, 0), h - 1)][min(max(x, 0), w - 1)]

    out = [[""] * (2 * w) for _ in range(2 * h)]
    for y in range(h):
        for x in range(w):
            p = at(x, y)
            a, b, c, d = at(x, y - 1), at(x + 1, y), at(x - 1, y), at(x, y + 1)
            out[2 * y][2 * x] = a if c == a and c != d and a != b else p
            out[2 * y][2 * x + 1] = b if a == b and a != c and b != d else p
            out[2 * y + 1][2 * x] = c if d == c and d != b and c != a else p
            out[2 * y + 1][2 * x + 1] = d if b == d and b != a and d != c else p
    return ["".join(r) for r in out]


def pixel_art(rows, colours):
    h, w = len(rows), len(rows[0])
    assert all(len(r) == w for r in rows)
    img = Image.new("RGB", (w, h))
    img.putdata([colours[c] for row in rows for c in row])
    return img


# ---------------------------------------------------------------------------------------------
# About box logo: "Paradon" in a chancery script, gold on a green guilloche ground.

def make_logo(scale=1):
    w, h, k = 126, 58, 4 * scale
    W, H = w * k, h * k
    ground = vertical_gradient((W, H), (236, 250, 230), (190, 225, 190))
    # Paper grain.
    rng = random.Random(20050101)
    noise = Image.new("L", (W, H))
    noise.putdata([rng.randrange(0, 256) for _ in range(W * H)])
    noise = noise.filter(ImageFilter.GaussianBlur(1.2 * k))
    noise = noise.point(lambda v: max(0, min(255, (v - 128) * 6 + 128)))
    ground = Image.composite(ground, ImageChops.multiply(ground, Image.new("RGB", (W, H),
                                                                          (225, 238, 222))),
                             noise)
    # Guilloche: two families of interlaced waves over the whole ground, as on banknotes.
    lines = Image.new("L", (W, H), 0)
    d = ImageDraw.Draw(lines)
    families = [(W / 2.5, H * 0.09, 150), (W / 1.5, H * 0.13, 110)]
    for family, (period, amp, shade) in enumerate(families):
        for i in range(-4, 22):
            base = i * H / 16
            phase = family * math.pi / 2 + i * 0.35
            pts = [(x, base + amp * math.sin(2 * math.pi * x / period + phase)
                    + amp * 0.4 * math.sin(2 * math.pi * x / (period / 3) - phase))
                   for x in range(0, W + 1, 2)]
            d.line(pts, fill=shade, width=max(1, k // 2))
    ground.paste((70, 140, 90), (0, 0), lines.point(lambda v: v * 55 // 100))
    d = ImageDraw.Draw(ground)
    # Frame.
    d.rectangle([0, 0, W - 1, H - 1], outline=(60, 110, 70), width=k)
    d.rectangle([2 * k, 2 * k, W - 1 - 2 * k, H - 1 - 2 * k], outline=(150, 190, 150),
                width=max(1, k // 2))

    text = "Paradon"
    size = 44 * k
    fnt = font("Z003-MediumItalic.otf", size)
    while ImageDraw.Draw(ground).textlength(text, font=fnt) > W - 16 * k:
        size -= k
        fnt = font("Z003-MediumItalic.otf", size)
    cx, cy = W / 2, H / 2 + 1 * k
    mask = text_mask((W, H), text, fnt, (cx, cy), "mm")
    halo = mask.filter(ImageFilter.MaxFilter(2 * k + 1)).filter(ImageFilter.GaussianBlur(k))
    ground.paste((250, 252, 240), (0, 0), halo)
    shadow = ImageChops.offset(mask, k, k).filter(ImageFilter.GaussianBlur(k * 0.8))
    ground.paste((40, 60, 40), (0, 0), shadow)
    outline = mask.filter(ImageFilter.MaxFilter(2 * (k // 2) + 1))  # sizes must be odd
    ground.paste((90, 20, 10), (0, 0), outline)
    gold = vertical_gradient((W, H), (255, 230, 120), (185, 120, 0))
    ground.paste(gold, (0, 0), mask)
    return ground.resize((w * scale, h * scale), Image.LANCZOS)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    out.mkdir(parents=True, exist_ok=True)
    make_sponsor_banner().save(out / "banner_sponsor.jpg", quality=95, subsampling=0)
    make_maker_banner().save(out / "banner_gelistirici.jpg", quality=95)
    pixel_art(BAR_CHART, BAR_COLOURS).save(out / "hesapla.bmp")
    pixel_art(ERASER, ERASER_COLOURS).save(out / "sifirla.bmp")
    make_logo().save(out / "logo.png", optimize=True)
    # Twice the size, for screens scaled above 100 %: the same drawings at twice the
    # resolution, not the pictures above enlarged.
    make_sponsor_banner(2).save(out / "banner_sponsor@2x.jpg", quality=95, subsampling=0)
    make_maker_banner(2).save(out / "banner_gelistirici@2x.jpg", quality=95)
    pixel_art(bar_chart_2x(BAR_CHART), BAR_COLOURS).save(out / "hesapla@2x.bmp")
    pixel_art(scale2x(ERASER), ERASER_COLOURS).save(out / "sifirla@2x.bmp")
    make_logo(2).save(out / "logo@2x.png", optimize=True)
    for name in ("banner_sponsor.jpg", "banner_gelistirici.jpg", "hesapla.bmp",
                 "sifirla.bmp", "logo.png"):
        print(out / name)
        print(out / name.replace(".", "@2x."))


if __name__ == "__main__":
    main()
