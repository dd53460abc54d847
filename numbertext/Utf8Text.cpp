/*
 * Counts, locates, trims, encodes and decodes UTF-8 text by code point. Any byte of the form
 * 10xxxxxx is treated as part of the character before it, so characterOffset and
 * dropLastCharacters skip such bytes and never cut a character's trailing bytes away from its lead
 * byte.
 */
#include "numbertext/Utf8Text.h"

namespace numbertext {

namespace {

bool isContinuationByte(char c)
{
    // The mask keeps the top two bits; 10 there marks a trailing byte, which is not counted as a
    // character of its own.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        if (!isContinuationByte(c)) {
            ++count;
        }
    }
    return count;
}

std::size_t characterOffset(std::string_view text, std::size_t characters)
{
    std::size_t offset = 0;
    // Stops at the end of the text, so asking for more characters than there are gives the text's
    // size.
    while (characters > 0 && offset < text.size()) {
        ++offset;
        while (offset < text.size() && isContinuationByte(text[offset])) {
            ++offset;
        }
        --characters;
    }
    return offset;
}

std::string dropLastCharacters(std::string_view text, std::size_t count)
{
    std::size_t end = text.size();
    while (count > 0 && end > 0) {
        --end;
        // Steps back over trailing bytes to the lead byte: for "aé" (61 C3 A9) and count 1, end
        // goes from 3 to 2, then to 1, leaving "a".
        while (end > 0 && isContinuationByte(text[end])) {
            --end;
        }
        --count;
    }
    return std::string(text.substr(0, end));
}

std::string encodeCharacter(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::u32string decodeCharacters(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A stray trailing byte (0x80 to 0xBF) falls under 0xC0, so it takes no extra bytes and is
        // kept as its own value.
        const int extra = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The last trailing byte would sit at i + extra, so that index must lie inside the text;
        // "é" (C3 A9) has i 0 and extra 1, and 1 < 2 decodes it.
        if (extra > 0 && i + extra >= text.size()) {
            out += lead;
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For C3 A9 this gives 3, then
        // (3 << 6) | 0x29 = 0xE9.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += c;
        i += 1 + extra;
    }
    return out;
}

} // namespace numbertext
