#include "shell/look/Appearance.h"

#include "shell/look/FontFolder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QtMath>
#include <algorithm>

namespace appearance {

namespace {

// The advances of the bitmap face's outline stand-in, in percent of Tahoma's own.
constexpr qreal kStandInSpacing = 98;

// Debian's fonts-wine ships look-alikes of the two Windows fonts outside fontconfig's folders
// (Wine loads them itself), so the program registers them for its own use.
constexpr const char* kFontFiles[] = {
    "/usr/share/wine/fonts/ms_sans_serif.ttf",
    // fonts-wine's Tahoma with its dotted capital I mended (resources/tools/make_fonts.py).
    ":/paradon/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

// True when `font` has a glyph for every printable character of `text` by itself.
bool covers(const QFont& font, const QString& text)
{
    QFont single = font;
    single.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(single);
    for (const char32_t character : text.toUcs4()) {
        // Line breaks and other controls are never drawn as glyphs.
        if (QChar::isPrint(character) && !metrics.inFontUcs4(character)) {
            return false;
        }
    }
    return true;
}

} // namespace

void setUp(QApplication& application)
{
    // Before Qt reads fontconfig's font list, which it does once, at the first text it lays out.
    QStringList files;
    for (const char* file : kFontFiles) {
        files.append(QString::fromLatin1(file));
    }
    if (!addFontFolder(QStringLiteral("fonts-" PARADON_FONTS_STAMP), files)) {
        for (const QString& file : std::as_const(files)) {
            QFontDatabase::addApplicationFont(file);
        }
    }
    // Without fonts-wine: Liberation Sans has Arial's metrics, the nearest to MS Sans Serif;
    // DejaVu Sans is the usual stand-in for Tahoma.
    QFont::insertSubstitutions(QString::fromLatin1(kFormFamily),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QString::fromLatin1(kTahomaFamily),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    // Fusion paints the same on every desktop; the main window paints its own fields and
    // buttons on top of it.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setFont(formFont());
}

QFont formFont()
{
    QFont font = formFontWithFallback();
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString formFamily()
{
    // The bitmap face has strikes for 100 % only (13, 16 and 20 pixels for its 11-pixel, 12-
    // and 15-pixel sizes); at any other scale Qt would draw a smaller strike letter-spaced to
    // the scaled advances. Tahoma, its outline successor, has nearly the same advances at 11
    // pixels (a line of the window's texts: 662 pixels against 663), so every text keeps
    // fitting its control.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool unscaled = screen == nullptr || qFuzzyCompare(screen->devicePixelRatio(), 1.0);
    return QString::fromLatin1(unscaled ? kFormFamily : kTahomaFamily);
}

int formPixelSize(int pixelSize)
{
    // The bitmap face draws every size up to its 8-point one with that strike (11 pixels); the
    // stand-in draws the size it is asked for, so it is asked for what the bitmap face shows.
    if (formFamily() != QLatin1String(kFormFamily)) {
        return qMax(pixelSize, 11);
    }
    return pixelSize;
}

bool isFormStandIn(const QFont& font)
{
    return font.family() == QLatin1String(kTahomaFamily) &&
           font.letterSpacingType() == QFont::PercentageSpacing &&
           qFuzzyCompare(font.letterSpacing(), kStandInSpacing);
}

QFont formFontWithFallback()
{
    QFont font(formFamily());
    font.setPixelSize(11);
    if (font.family() != QLatin1String(kFormFamily)) {
        // A few of Tahoma's letters run wider ("Virgülden Sonraki Basamak Sayısı" takes
        // 163 pixels for the bitmap face's 160); advances two percent shorter keep every line
        // inside.
        font.setLetterSpacing(QFont::PercentageSpacing, kStandInSpacing);
    }
    // Set explicitly: an unset strategy would be taken over from the application's font.
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

QFont fontShowing(const QFont& font, const QString& text)
{
    QFont shown = font;
    shown.setStyleStrategy(covers(font, text) ? QFont::NoFontMerging : QFont::PreferDefault);
    return shown;
}

QPalette fixedPalette()
{
    const QPalette standard = QApplication::style()->standardPalette();
    QPalette fixed;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (r == QPalette::NoRole) {
                continue;
            }
            // Setting a brush marks it as the window's own, not to be taken from the desktop.
            fixed.setBrush(g, r, standard.brush(g, r));
        }
    }
    return fixed;
}

QFont tahomaFont(int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(kTahomaFamily));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont smallTahomaFont(int pixelSize, bool bold)
{
    QFont font = tahomaFont(pixelSize, bold);
    // Grey anti-aliased edges at this size leave no pixel black; whole pixels, as the bitmap
    // face beside it draws, are what the layout's black text looks like.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont breakdownFont(int pixelSize)
{
    QFont font = smallTahomaFont(pixelSize, true);
    // Vertical hinting only: the glyphs sit on whole rows as with full hinting, and the advances
    // stay Tahoma's own (129 pixels for "123.456.789.012 YTL,45 YKr" in the 144-pixel label,
    // where full hinting takes 155).
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

bool scaled()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr && !qFuzzyCompare(screen->devicePixelRatio(), 1.0);
}

QFont referenceFont(const QFont& font)
{
    if (!isFormStandIn(font)) {
        return font;
    }
    QFont bitmap(QString::fromLatin1(kFormFamily));
    bitmap.setPixelSize(font.pixelSize());
    bitmap.setBold(font.bold());
    bitmap.setStyleStrategy(QFont::NoFontMerging);
    return bitmap;
}

qreal referenceWidth(const QFont& font, const QString& text)
{
    const QFont reference = referenceFont(font);
    const std::optional<QFont> overstrike = overstrikeFont(reference);
    const qreal width = QFontMetricsF(overstrike ? *overstrike : reference).horizontalAdvance(text);
    return overstrike ? width + 1 : width;
}

namespace {

// How wide the ink of `text` in `font` is, in layout pixels, drawn at `scale` (twice, a pixel
// apart, where `twice`): metrics do not tell it, as the bitmap face's glyph boxes hold blank
// columns and the outline face's are rounded to whole layout pixels.
qreal inkWidth(const QFont& font, const QString& text, qreal scale, bool twice,
               qreal widening = 0, const QRect& box = QRect(), int alignment = 0)
{
    const QFontMetricsF metrics(font);
    constexpr int kMargin = 4;
    const qreal wide = std::max<qreal>(metrics.horizontalAdvance(text), box.width());
    const qreal high = std::max<qreal>(metrics.height(), box.height());
    QImage image(qCeil((wide + 2 * kMargin + 1) * scale), qCeil((high + 2 * kMargin) * scale),
                 QImage::Format_Grayscale8);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QPointF origin(kMargin, kMargin + metrics.ascent());
        if (widening > 0) {
            QPainterPath path;
            path.addText(origin, font, text);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, Qt::black);
            painter.strokePath(path, QPen(Qt::black, widening, Qt::SolidLine, Qt::RoundCap,
                                          Qt::RoundJoin));
        } else if (box.isValid()) {
            painter.drawText(box.translated(kMargin, kMargin), alignment, text);
        } else {
            painter.drawText(origin, text);
        }
        if (twice && box.isValid()) {
            painter.drawText(box.translated(kMargin + 1, kMargin), alignment, text);
        } else if (twice) {
            painter.drawText(origin + QPointF(1, 0), text);
        }
    }
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : (last - first + 1) / scale;
}

} // namespace

qreal referenceInkWidth(const QFont& font, const QString& text, const QRect& box, int alignment)
{
    const QFont reference = referenceFont(font);
    static QHash<QString, qreal> known;
    const QString key = reference.key() + QLatin1Char('\n') + text + QLatin1Char('\n') +
                        QString::number(box.width()) + QLatin1Char(' ') +
                        QString::number(box.height()) + QLatin1Char(' ') +
                        QString::number(alignment);
    if (const auto found = known.constFind(key); found != known.constEnd()) {
        return found.value();
    }
    const std::optional<QFont> overstrike = overstrikeFont(reference);
    const qreal width = inkWidth(overstrike ? *overstrike : reference, text, 1,
                                 overstrike.has_value(), 0, QRect(QPoint(), box.size()), alignment);
    known.insert(key, width);
    return width;
}

qreal referenceLineSpacing(const QFont& font)
{
    return QFontMetricsF(referenceFont(font)).lineSpacing();
}

QFont scaledFont(const QFont& font, const QString& text, const QRect& box, int alignment)
{
    QFont outline = font;
    if (font.styleStrategy() & QFont::NoAntialias) {
        // Whole pixels drawn at a scale are hinted to the scaled size, and their widths no
        // longer add up to the advances: letters overlap and words fall apart.
        outline.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoAntialias));
        outline.setHintingPreference(QFont::PreferVerticalHinting);
    }
    // Tahoma's bold face (fonts-wine's) is hardly heavier than its regular one, and wider: its
    // glyphs squeezed into the layout's widths run into each other. The regular face, drawn
    // widened (kBoldWidening), is the layout's bold: the bitmap face a layout pixel heavier.
    const bool widened = font.bold();
    outline.setBold(false);
    outline.setLetterSpacing(QFont::PercentageSpacing, 100);
    // The ink from the first glyph's left edge to the last one's right edge is what the eye
    // measures; the spacing stretches every advance but the last glyph's shape.
    const qreal head = QFontMetricsF(outline).horizontalAdvance(text.chopped(1));
    if (head > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal scale = screen != nullptr ? screen->devicePixelRatio() : 1.0;
        const qreal ends =
            inkWidth(outline, text, scale, false, widened ? kBoldWidening : 0) - head;
        const qreal spacing = 100 * (referenceInkWidth(font, text, box, alignment) - ends) / head;
        outline.setLetterSpacing(QFont::PercentageSpacing, qBound<qreal>(50, spacing, 200));
    }
    return outline;
}

std::optional<QFont> overstrikeFont(const QFont& font)
{
    // The bitmap face's outline stand-in at other scales draws its own bold face.
    if (!font.bold() || isFormStandIn(font)) {
        return std::nullopt;
    }
    // The regular face tells what the family is made of; asking about the bold request itself
    // would load a second font that is never drawn with.
    QFont regular = font;
    regular.setBold(false);
    const QFontInfo info(regular);
    if (QFontDatabase::isSmoothlyScalable(info.family(), info.styleName())) {
        return std::nullopt;
    }
    const QStringList styles = QFontDatabase::styles(info.family());
    for (const QString& style : styles) {
        if (QFontDatabase::weight(info.family(), style) >= QFont::Bold) {
            return std::nullopt;
        }
    }
    return regular;
}

} // namespace appearance
