#pragma once

#include "numbertext/Utf8Text.h"

#include <cstddef>
#include <string>
#include <string_view>

// The rules by which the amount and rate fields are typed in and read back.
namespace numbertext {

// What the regrouping rule needs of a field. Writing a text that differs from the current
// one runs the field's change handler inside the write; writing the same text runs nothing.
class AmountField {
public:
    virtual ~AmountField() = default;
    // The whole text, UTF-8.
    virtual std::string text() const = 0;
    // Replaces the text; runs the change handler at once when the text differs.
    virtual void setText(const std::string& text) = 0;
    // Puts the caret at a position counted in characters (code points) from the start.
    virtual void setCaretPosition(std::size_t position) = 0;
};

// The key filter: backspace, ",", ".", the digits and U+00BE pass; everything else is dropped.
bool isAmountKey(char32_t key);

// Regrouping: strips a " TL" suffix per capital T, puts thousands dots into a whole number,
// moves the caret to the end. Errors of the Exception family are swallowed.
void basamakla(AmountField& field);

// The value of an amount text: dots removed, read with StrToFloat, rounded to a double.
// Throws EConvertError (or EOverflow beyond the double range).
double amountValue(std::string_view text);

} // namespace numbertext
