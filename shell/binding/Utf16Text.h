#pragma once

#include <QString>
#include <cstddef>
#include <string>

// The calculator counts positions in characters (code points) of UTF-8 texts; Qt's text boxes
// count UTF-16 units. These convert between the two.
namespace utf16 {

// The number of code points before UTF-16 position `position` of `text`.
std::size_t toCharacters(const QString& text, int position);
// The UTF-16 position of the code point with index `characters` (clamped to the end).
int toUtf16(const QString& text, std::size_t characters);

QString toQString(const std::string& utf8);
std::string toUtf8(const QString& text);

// Clipboard text with the field's line breaks: every "\n" or "\r\n" becomes CR LF, as a memo
// field stores it.
QString toFieldLineBreaks(const QString& text);

} // namespace utf16
