/*
 * Converts caret positions and text between the calculator's code-point counts and Qt's UTF-16
 * units, walking the string unit by unit on each call.
 */
#include "shell/binding/Utf16Text.h"

namespace utf16 {

std::size_t toCharacters(const QString& text, int position)
{
    std::size_t characters = 0;
    // A position out of range is clamped, so a negative one gives 0 characters.
    const int end = qBound(0, position, static_cast<int>(text.size()));
    for (int i = 0; i < end; ++i) {
        // A surrogate pair is one character: count its first half only.
        if (!text.at(i).isLowSurrogate()) {
            ++characters;
        }
    }
    return characters;
}

int toUtf16(const QString& text, std::size_t characters)
{
    int i = 0;
    const int size = static_cast<int>(text.size());
    for (std::size_t seen = 0; i < size && seen < characters; ++seen) {
        // A high surrogate at the very end has no partner, so it counts as one unit.
        i += (text.at(i).isHighSurrogate() && i + 1 < size) ? 2 : 1;
    }
    return i;
}

QString toQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString toFieldLineBreaks(const QString& text)
{
    QString result = text;
    // Turning CR LF into LF first keeps existing pairs from doubling into CR CR LF.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return result;
}

} // namespace utf16
