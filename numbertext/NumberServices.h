#pragma once

#include <string>
#include <string_view>

// Number text with the decimal comma "," and the thousands dot ".", whatever the process
// locale says. Values are extended precision (x86-64 long double, a 64-bit significand).
namespace numbertext {

enum class FloatFormat { Currency, Fixed };

// Currency: grouped integer digits, "," and exactly `digits` decimals when digits > 0, then " TL".
// Fixed: the rounded digits, no grouping, no suffix. The decimal form is taken to `precision`
// significant digits (to nearest), then rounded half up at `digits` decimals. More than
// `precision` integer digits give the scientific form ("1E18").
std::string FloatToStrF(long double value, FloatFormat format, int precision, int digits);

// Only the pattern "#,##" is known: the rounded integer grouped by threes with ".";
// the empty text when it rounds to zero.
std::string FormatFloat(std::string_view pattern, long double value);

// General format: 15 significant digits, trailing zeros dropped, scientific at 1E15 and above
// or below 0,0001 ("1E15", "1,5E-5").
std::string FloatToStr(long double value);

// Throws EConvertError "'s' is not a valid floating point value".
long double StrToFloat(std::string_view text);

// Throws EConvertError "'s' is not a valid integer value".
int StrToInt(std::string_view text);

// Every occurrence of `from` replaced by `to`.
std::string StringReplace(std::string_view text, std::string_view from, std::string_view to);

} // namespace numbertext
