#include "shell/Appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleFactory>

namespace appearance {

namespace {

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
    for (const char* file : kFontFiles) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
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

QFont formFontWithFallback()
{
    QFont font(QString::fromLatin1(kFormFamily));
    font.setPixelSize(11);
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

std::optional<QFont> overstrikeFont(const QFont& font)
{
    if (!font.bold()) {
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
