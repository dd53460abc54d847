#include "numbertext/AmountText.h"

#include "numbertext/CheckedArithmetic.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

namespace numbertext {

namespace {

// Every capital T of a text cuts three characters and runs the change handler once more,
// nested. No field can hold a text anywhere near this long (typing and pasting stop at 19
// characters, results are shorter than 30); longer texts are left as they are, so that a
// text of any length costs bounded time.
constexpr std::size_t kMaxRegroupedLength = 1000;

} // namespace

bool isAmountKey(char32_t key)
{
    return key == U'\b' || key == U',' || key == U'.' || (key >= U'0' && key <= U'9') ||
           key == U'\u00BE';
}

void basamakla(AmountField& field)
{
    try {
        const std::string s = field.text();
        if (s.empty() || s == "0" || s.size() > kMaxRegroupedLength) {
            return;
        }
        // The walk goes over the copy, not over the shrinking text: every T of the copy cuts
        // three more characters, whatever the nested runs have cut meanwhile.
        bool hasComma = false;
        for (const char c : s) {
            if (c == ',') {
                hasComma = true;
            } else if (c == 'T') {
                field.setText(dropLastCharacters(field.text(), 3));
            }
        }
        if (!hasComma) {
            const long double value = StrToFloat(StringReplace(field.text(), ".", ""));
            std::string grouped = FormatFloat("#,##", value);
            field.setText(grouped.empty() ? std::string("0") : grouped);
        }
        field.setCaretPosition(characterCount(field.text()));
    } catch (const Exception&) {
        // A text that does not read as a number is left as the user typed it.
    }
}

double amountValue(std::string_view text)
{
    return toDouble(StrToFloat(StringReplace(text, ".", "")));
}

} // namespace numbertext
