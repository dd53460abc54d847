#include "calculator/Regrouping.h"

#include "calculator/Field.h"
#include "numbertext/AmountText.h"
#include "numbertext/Exception.h"
#include "numbertext/Utf8Text.h"

namespace calculator {

void basamakla(Field& field)
{
    try {
        const std::string s = field.text();
        if (s.empty() || s == "0") {
            return;
        }
        // The walk goes over the copy, not over the shrinking text: every T of the copy cuts
        // three more characters, whatever the nested runs have cut meanwhile.
        bool hasComma = false;
        for (const char c : s) {
            if (c == ',') {
                hasComma = true;
            } else if (c == 'T') {
                field.setText(numbertext::dropLastCharacters(field.textRef(), 3));
            }
        }
        if (!hasComma) {
            field.setText(numbertext::regroupedWholeNumber(field.textRef()));
        }
        field.setCaretPosition(numbertext::characterCount(field.textRef()));
    } catch (const numbertext::Exception&) {
        // A text that does not read as a number is left as the user typed it.
    }
}

} // namespace calculator
