#!/usr/bin/python3
"""Writes resources/tahoma.ttf, the help window's and small labels' Tahoma, from fonts-wine's.

The committed file is what the program embeds; run this only to make it again:
    resources/tools/make_fonts.py [output folder]
Needs the Debian packages fonts-wine and python3-fonttools (Debian's /usr/bin/python3).

Two faults of /usr/share/wine/fonts/tahoma.ttf are mended, nothing else is changed:
- Its "I" has serifs, but its dotted capital "İ" (Idotaccent) is a bare stem of the same
  advance, so every "İ" is followed by a gap as wide as the missing serif. The mended "İ" is
  the "I" outline with the old glyph's dot centred over it.
- Its 12-pixel bitmap strike has no "İ", so at that size the "İ" alone came from the
  outlines beside bitmap letters. Without that strike, 12 pixels are drawn from the outlines
  throughout. The smaller strikes, which the 9-pixel labels are drawn from in whole black
  pixels, stay.
- It asks for its typographic line metrics (USE_TYPO_METRICS), whose height is exactly the
  font's size: 12-pixel lines for a 12-pixel font, and descenders ("y", "ç") touching the
  next line's capitals. Without that flag, lines are as high as Windows draws Tahoma's, by
  its ascent and descent (hhea, the same as usWin): 14 pixels at 12.
The output is deterministic: the same package gives the same bytes.
"""

import sys
from pathlib import Path

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates

SOURCE = Path("/usr/share/wine/fonts/tahoma.ttf")
DROPPED_STRIKE_PPEM = 12
USE_TYPO_METRICS = 1 << 7


def contours(glyph, glyf):
    coordinates, ends, flags = glyph.getCoordinates(glyf)
    start = 0
    for end in ends:
        yield list(coordinates[start:end + 1]), list(flags[start:end + 1])
        start = end + 1


def mend_dotted_capital_i(font):
    glyf = font["glyf"]
    stem = glyf["I"]
    stem.recalcBounds(glyf)
    parts = list(contours(stem, glyf))
    # The dot: the contours of the old glyph that lie above the capital's height.
    dots = [c for c in contours(glyf["Idotaccent"], glyf) if min(y for _, y in c[0]) > stem.yMax]
    left = min(x for points, _ in dots for x, _ in points)
    right = max(x for points, _ in dots for x, _ in points)
    shift = (stem.xMin + stem.xMax) // 2 - (left + right) // 2
    for points, flags in dots:
        parts.append(([(x + shift, y) for x, y in points], flags))

    mended = Glyph()
    mended.numberOfContours = len(parts)
    points = []
    flags = []
    ends = []
    for contour_points, contour_flags in parts:
        points.extend(contour_points)
        flags.extend(contour_flags)
        ends.append(len(points) - 1)
    mended.coordinates = GlyphCoordinates(points)
    mended.flags = bytearray(f & 1 for f in flags)
    mended.endPtsOfContours = ends
    mended.program = ttProgram.Program()
    mended.program.fromBytecode(b"")
    glyf["Idotaccent"] = mended
    mended.recalcBounds(glyf)
    font["hmtx"]["Idotaccent"] = font["hmtx"]["I"]


def drop_strike(font, ppem):
    strikes = font["EBLC"].strikes
    data = font["EBDT"].strikeData
    for index in reversed(range(len(strikes))):
        if strikes[index].bitmapSizeTable.ppemY == ppem:
            del strikes[index]
            del data[index]


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    font = TTFont(SOURCE, recalcTimestamp=False)
    mend_dotted_capital_i(font)
    drop_strike(font, DROPPED_STRIKE_PPEM)
    font["OS/2"].fsSelection &= ~USE_TYPO_METRICS
    font.save(out / "tahoma.ttf", reorderTables=True)


if __name__ == "__main__":
    main()
