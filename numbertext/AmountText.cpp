#include "numbertext/AmountText.h"

#include "numbertext/CheckedArithmetic.h"
#include "numbertext/NumberServices.h"

namespace numbertext {

bool isAmountKey(char32_t key)
{
    return key == U'\b' || key == U',' || key == U'.' || (key >= U'0' && key <= U'9') ||
           key == U'\u00BE';
}

std::string regroupedWholeNumber(std::string_view text)
{
    const long double value = StrToFloat(StringReplace(text, ".", ""));
    std::string grouped = FormatFloat("#,##", value);
    // FormatFloat gives an empty text for anything that rounds to zero, such as "0,4".
    return grouped.empty() ? std::string("0") : grouped;
}

double amountValue(std::string_view text)
{
    return toDouble(StrToFloat(StringReplace(text, ".", "")));
}

} // namespace numbertext
