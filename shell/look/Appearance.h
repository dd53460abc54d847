#pragma once

#include <QFont>
#include <QPalette>
#include <QRect>
#include <optional>

class QApplication;

// The fonts and the widget style that make the windows look the same on every machine.
namespace appearance {

// The family that stands in for the original's "MS Sans Serif".
inline constexpr char kFormFamily[] = "MS Sans Serif";
// The family that stands in for "Tahoma".
inline constexpr char kTahomaFamily[] = "Tahoma";

// The family the windows' texts are drawn in: MS Sans Serif at 100 %, Tahoma at other scales.
QString formFamily();
// The pixel size to ask the windows' font for, for text that the bitmap face draws at
// `pixelSize`: the same, or for the outline stand-in the size the bitmap face really shows.
int formPixelSize(int pixelSize);
// Whether `font` is the windows' font (or one made from it) drawn in the outline stand-in.
bool isFormStandIn(const QFont& font);
// Loads the fonts and sets the style; call once, after the application object exists.
void setUp(QApplication& application);

// The windows' font: MS Sans Serif, 11 pixels (8 points at 96 dpi), without fallback fonts. It
// covers every text the windows write themselves (Turkish letters included); looking up the
// fallbacks sorts every installed font, a few milliseconds at start that buy nothing for them.
QFont formFont();
// The same font with fallback fonts, for texts that come from outside: messages that may quote
// the user's text, and fields showing a character that the form's font lacks.
QFont formFontWithFallback();
// The font a text box shows `text` in: its own font, with fallback fonts only when the text
// holds a character that the font lacks.
QFont fontShowing(const QFont& font, const QString& text);
// The style's own light palette with every colour set, so that a window using it ignores the
// desktop's palette (a dark one included).
QPalette fixedPalette();
// Tahoma at a pixel height.
QFont tahomaFont(int pixelSize, bool bold);
// Tahoma for the small texts of the main window: black whole pixels, no grey edges.
QFont smallTahomaFont(int pixelSize, bool bold);
// The font the breakdown label draws in at 100 %: black whole pixels as smallTahomaFont, with
// Tahoma's own advances (full hinting widens them until a 12-digit amount no longer fits).
QFont breakdownFont(int pixelSize);
// Whether windows are drawn at a scale other than 100 %.
bool scaled();
// The font `font`'s text is measured in at 100 %: for the bitmap face's outline stand-in the
// bitmap face itself, otherwise `font`. Qt's text metrics are in layout pixels, the same at
// every scale.
QFont referenceFont(const QFont& font);
// How wide `text` is drawn at 100 % in `font` (a bold bitmap text drawn twice is a pixel wider).
qreal referenceWidth(const QFont& font, const QString& text);
// How wide the ink of `text` is at 100 % in `font`, from its first glyph's left edge to its
// last one's right edge. Drawn in `box` with `alignment`, where a control places a line of text:
// the whole-pixel glyphs fall on the pixel grid from where the alignment starts them, which can
// make the ink a pixel wider or narrower than from a whole-pixel start.
qreal referenceInkWidth(const QFont& font, const QString& text, const QRect& box = QRect(),
                        int alignment = 0);
// The distance between wrapped lines at 100 % in `font`.
qreal referenceLineSpacing(const QFont& font);
// The font `text` is drawn in at other scales: an outline face whose glyphs grow with the scale,
// its regular face for bold text too (drawn widened, kBoldWidening), whole-pixel fonts
// anti-aliased, with its advances stretched or
// narrowed so that the text's ink is as wide as at 100 %, times the scale.
// `box` and `alignment`: where the control draws the line at 100 % (see referenceInkWidth).
QFont scaledFont(const QFont& font, const QString& text, const QRect& box = QRect(),
                 int alignment = 0);
// How much wider than scaledFont's regular face a bold text's strokes are drawn at other scales,
// in layout pixels: its outline filled and stroked this wide.
inline constexpr qreal kBoldWidening = 0.5;
// Bitmap fonts cannot be thickened: a bold text in such a family without a bold face of its own
// is drawn twice, a pixel apart, in the regular face this returns. Nothing when `font` draws
// its own bold.
std::optional<QFont> overstrikeFont(const QFont& font);

} // namespace appearance
