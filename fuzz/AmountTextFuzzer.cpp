// The amount text rules on arbitrary bytes: a field whose change handler is the regrouping rule
// is written with the text, with and without a currency suffix, and the text is read as an
// amount. Nothing may escape but the rules' own errors, the nesting must stay bounded, and the
// outcome must be the one the rules give.
#include "RegroupedField.h"
#include "calculator/RunawayGuard.h"
#include "fuzz/Require.h"
#include "numbertext/AmountText.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"
#include "numbertext/Utf8Text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void checkCharacters(const std::string& text)
{
    const std::size_t count = numbertext::characterCount(text);
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{3}, count}) {
        const std::string rest = numbertext::dropLastCharacters(text, k);
        if (text.compare(0, rest.size(), rest) != 0 ||
            (!rest.empty() && rest.size() < text.size() && isContinuationByte(text[rest.size()])) ||
            numbertext::characterCount(rest) != (count > k ? count - k : 0)) {
            fail("dropping " + std::to_string(k) + " characters of " + quoted(text) + " gives " +
                 quoted(rest));
        }
    }
}

void checkAmountValue(const std::string& text)
{
    try {
        const double value = numbertext::amountValue(text);
        require(std::isfinite(value), "amountValue gives a value that is not finite");
    } catch (const numbertext::EConvertError& error) {
        const std::string expected = "'" + numbertext::StringReplace(text, ".", "") +
                                     "' is not a valid floating point value";
        if (error.message() != expected) {
            fail("wrong refusal message " + quoted(error.message()) + " for " + quoted(text));
        }
    } catch (const numbertext::EOverflow&) {
        // A value beyond the double range.
    }
}

// The text the regrouping rule leaves of a text without a capital T: a comma keeps it as it
// is; a whole number is grouped ("0" for zero); a text that does not read stays.
std::optional<std::string> regroupedWithoutT(const std::string& text)
{
    if (text.empty() || text == "0" || text.find(',') != std::string::npos) {
        return std::nullopt;
    }
    try {
        const long double value = numbertext::StrToFloat(numbertext::StringReplace(text, ".", ""));
        const std::string grouped = numbertext::FormatFloat("#,##", value);
        return grouped.empty() ? std::string("0") : grouped;
    } catch (const numbertext::EConvertError&) {
        return std::nullopt;
    }
}

void checkRegrouping(const std::string& text)
{
    RegroupedField field;
    field.write(text);
    const std::string result = field.text();
    const std::size_t length = text.size();
    // A write puts the caret at the start; only the rule moves it, and then to the end. In a
    // text of no characters (stray continuation bytes) the two are the same place.
    const std::size_t characters = numbertext::characterCount(result);
    const bool caretSet = characters > 0 && field.caret() == characters;
    if (field.caret() != 0 && !caretSet) {
        fail("the caret is not at the end after regrouping " + quoted(text));
    }
    // Every capital T cuts three characters and runs the rule once more, nested; everything
    // else runs it at most twice. The calculator's runaway guard bounds both.
    if (field.runs() > 2 * length + 2 || field.deepest() > length / 3 + 3 ||
        field.runs() > static_cast<std::size_t>(calculator::RunawayGuard::kMaxRunsPerWrite) ||
        field.deepest() > static_cast<std::size_t>(calculator::RunawayGuard::kMaxNesting)) {
        fail("regrouping " + quoted(text) + " ran " + std::to_string(field.runs()) +
             " times, nested " + std::to_string(field.deepest()) + " deep");
    }
    if (text.find('T') != std::string::npos) {
        return;
    }

    const std::optional<std::string> grouped = regroupedWithoutT(text);
    const bool stays = text.empty() || text == "0" || !grouped;
    if (stays ? result != text : result != *grouped) {
        fail("regrouping " + quoted(text) + " gives " + quoted(result));
    }
    // The caret moves to the end unless the text does not read as a number.
    const bool moved = !text.empty() && text != "0" &&
                       (text.find(',') != std::string::npos || grouped.has_value());
    if (characters > 0 && moved != caretSet) {
        fail("the caret after regrouping " + quoted(text) + " is wrong");
    }

    // A result written with the currency suffix loses it and regroups as the plain text does.
    RegroupedField suffixed;
    suffixed.write(text + " TL");
    if (suffixed.text() != result) {
        fail("regrouping " + quoted(text + " TL") + " gives " + quoted(suffixed.text()) + ", not " +
             quoted(result));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkCharacters(text);
    checkAmountValue(text);
    checkRegrouping(text);
    return 0;
}
