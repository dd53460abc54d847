#pragma once

#include <string>
#include <string_view>

// The pure rules by which amount and rate texts are typed in and read back; the fields that
// apply them are the calculator's.
namespace numbertext {

// The key filter: backspace, ",", ".", the digits and U+00BE pass; everything else is dropped.
bool isAmountKey(char32_t key);

// A whole number as the regrouping shows it: its dots removed, read with StrToFloat in extended
// precision, grouped by threes with FormatFloat("#,##"), "0" when it rounds to zero. Throws
// EConvertError when the text does not read.
std::string regroupedWholeNumber(std::string_view text);

// The value of an amount text: dots removed, read with StrToFloat, rounded to a double.
// Throws EConvertError (or EOverflow beyond the double range).
double amountValue(std::string_view text);

} // namespace numbertext
