#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Field texts are UTF-8; carets, lengths and cuts count characters (code points), as a text
// control does.
namespace numbertext {

// Number of characters of a text.
std::size_t characterCount(std::string_view text);

// The byte offset of the character at `characters` (the text's size when it has fewer).
std::size_t characterOffset(std::string_view text, std::size_t characters);

// The text without its last `count` characters (empty when it has no more than that).
std::string dropLastCharacters(std::string_view text, std::size_t count);

// One character as UTF-8.
std::string encodeCharacter(char32_t character);

// The characters of a UTF-8 text; a malformed byte stands for itself.
std::u32string decodeCharacters(std::string_view text);

} // namespace numbertext
