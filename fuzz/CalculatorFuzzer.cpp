// Arbitrary sequences of user actions into the calculator, as the desktop delivers them. Every
// byte that names an action is readable, so that a corpus file reads as a script:
//   t<c>  type the character c (UTF-8)          E     Enter          F   F2
//   f<d>  focus field d (0-8), 9 a button        h/H   "H&ESAPLA", with/without the focus
//   r/R   "SI&FIRLA", with/without the focus     p...| paste the text up to "|"
//   k     a reminder timer tick                  c<d>  caret to d
//   d...| the decimals field edited to the text  x<d><n> delete n characters from d
// Other bytes map onto the same list by value. No exception may leave the calculator except
// through the desktop's error report, the state stays consistent after every action, and an
// Enter in an old-lira or new-lira field that reports nothing leaves the right amount.
#include "RecordingDesktop.h"
#include "calculator/Calculator.h"
#include "calculator/TestAccess.h"
#include "fuzz/Require.h"
#include "numbertext/AmountText.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"
#include "numbertext/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

using calculator::Calculator;
using calculator::Field;

namespace {

constexpr std::string_view kActions = "tEFfhHrRpkcdx";
constexpr std::size_t kLongestPaste = 64;
// Typing and pasting stop at 19 characters; results are written with at most 18 decimals.
constexpr std::size_t kLongestText = 64;

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool empty() const { return at >= size; }
    std::uint8_t next() { return empty() ? 0 : data[at++]; }
};

// A digit argument: "0" to "9" read as such, other bytes by value.
std::size_t nextDigit(Bytes& in)
{
    const std::uint8_t b = in.next();
    return b >= '0' && b <= '9' ? b - '0' : b % 10;
}

// One character from its UTF-8 bytes; a stray byte types its Latin-1 character. What a
// desktop hands over is a character: a surrogate half or a value beyond Unicode is U+FFFD.
char32_t nextCharacter(Bytes& in)
{
    const std::uint8_t b = in.next();
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0) {
        return b;
    }
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra && !in.empty() && (in.data[in.at] & 0xC0) == 0x80; ++k) {
        c = (c << 6) | (in.next() & 0x3F);
    }
    return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? U'\uFFFD' : c;
}

// A text up to "|" or `longest` characters. The desktop hands its clipboard and its edits over
// as UTF-8 made from its own strings, so the text is valid UTF-8 whatever the bytes are.
std::string nextText(Bytes& in, std::size_t longest)
{
    std::string text;
    for (std::size_t n = 0; n < longest && !in.empty(); ++n) {
        if (in.data[in.at] == '|') {
            ++in.at;
            break;
        }
        text += numbertext::encodeCharacter(nextCharacter(in));
    }
    return text;
}

// Lead bytes followed by the right number of continuation bytes.
bool isUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (b >= 0xC2 && b < 0xE0) {
            extra = 1;
        } else if (b >= 0xE0 && b < 0xF0) {
            extra = 2;
        } else if (b >= 0xF0 && b < 0xF5) {
            extra = 3;
        } else if (b >= 0x80) {
            return false;
        }
        if (i + extra >= text.size() && extra > 0) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += 1 + extra;
    }
    return true;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The messages of the error family, as the report shows them: a full stop added after a last
// character that sorts after ".".
bool isKnownReport(const std::string& message)
{
    if (message == "Floating point division by zero." ||
        message == "Invalid floating point operation." || message == "Floating point overflow.") {
        return true;
    }
    return message.size() > 1 && message.front() == '\'' &&
           (endsWith(message, "' is not a valid floating point value.") ||
            endsWith(message, "' is not a valid integer value."));
}

// What the calculator asked of the desktop since the last action: error reports of the known
// shapes only, transfers of plain numbers that read back as themselves.
void checkRequests(const RecordingDesktop& desktop, std::size_t errorsBefore,
                   std::size_t transfersBefore)
{
    for (std::size_t i = errorsBefore; i < desktop.errors.size(); ++i) {
        if (!isKnownReport(desktop.errors[i])) {
            fail("an error report of an unknown shape: " + quoted(desktop.errors[i]));
        }
    }
    for (std::size_t i = transfersBefore; i < desktop.transfers.size(); ++i) {
        const std::string& number = desktop.transfers[i];
        try {
            if (numbertext::FloatToStr(numbertext::StrToFloat(number)) != number) {
                fail("the transferred number " + quoted(number) + " is not a general number text");
            }
        } catch (const numbertext::EConvertError&) {
            fail("the transferred number " + quoted(number) + " does not read");
        }
    }
}

bool isMemoOrNull(Calculator& calc, const Field* field)
{
    const auto& memos = calc.memoFields();
    return field == nullptr || std::find(memos.begin(), memos.end(), field) != memos.end();
}

void checkState(Calculator& calc, const RecordingDesktop& desktop)
{
    for (Field* field : calc.allFields()) {
        const std::string& text = field->textRef();
        if (field->caretPosition() > numbertext::characterCount(text)) {
            fail(field->name() + ": the caret is beyond the text " + quoted(text));
        }
        if (!isUtf8(text)) {
            fail(field->name() + " holds a text that is not UTF-8: " + quoted(text));
        }
        if (field->isMemo() && numbertext::characterCount(text) > kLongestText) {
            fail(field->name() + " grew to " + quoted(text));
        }
    }
    const auto all = calc.allFields();
    require(calc.focused() == nullptr ||
                std::find(all.begin(), all.end(), calc.focused()) != all.end(),
            "the focus is on something that is no field");
    require(isMemoOrNull(calc, calc.aktifkutu()) && isMemoOrNull(calc, calc.sonkutu()),
            "aktifkutu or sonkutu is not a memo field");
    // Every event ends with the desktop shown the calculator as it stands.
    const bool timerShown = !desktop.timerSwitches.empty() && desktop.timerSwitches.back();
    require(calc.reminderTimerEnabled() == timerShown,
            "the desktop's timer differs from the calculator's");
    const calculator::ButtonColor colorShown =
        desktop.colors.empty() ? calculator::ButtonColor::Default : desktop.colors.back();
    require(calc.hesaplaColor() == colorShown,
            "the desktop's button colour differs from the calculator's");
    const std::string focusShown = desktop.focusMoves.empty() ? "" : desktop.focusMoves.back();
    require(focusShown == (calc.focused() ? calc.focused()->name() : std::string()),
            "the desktop's focus differs from the calculator's");
    if (!isUtf8(calc.bilgi()) || numbertext::characterCount(calc.bilgi()) > kLongestText + 32) {
        fail("the breakdown label grew to " + quoted(calc.bilgi()) + " for txtyenitl " +
             quoted(calc.txtyenitl.textRef()));
    }
}

// After an Enter in the old-lira or the new-lira field that reported nothing: the other of the
// two holds the value converted by M, rounded to its decimals.
void checkLiraCascade(Calculator& calc, Field& entered)
{
    const bool fromOld = &entered == &calc.txteskitl;
    int digits = 0;
    if (fromOld) {
        try {
            digits = std::clamp(calculator::TestAccess::decimals(calc), 0, 18);
        } catch (const numbertext::EConvertError&) {
            fail("an Enter that needs the decimals went through without them");
        }
    }
    Field& target = fromOld ? calc.txtyenitl : calc.txteskitl;
    try {
        const long double source = numbertext::amountValue(entered.textRef());
        const long double exact = fromOld ? source / Calculator::kM : source * Calculator::kM;
        // Read in extended precision: M times a large new-lira amount is beyond the double
        // range, which the field shows and only a later calculation refuses.
        const long double shown =
            numbertext::StrToFloat(numbertext::StringReplace(target.textRef(), ".", ""));
        // Half a unit of the last decimal and the 18 digits of the text.
        const long double tolerance =
            0.5L * std::pow(10.0L, -digits) * (1 + 1e-12L) + std::fabs(exact) * 1e-17L;
        if (!(std::fabs(shown - exact) <= tolerance)) {
            fail("Enter in " + entered.name() + " " + quoted(entered.textRef()) + " left " +
                 target.name() + " " + quoted(target.textRef()));
        }
    } catch (const numbertext::Exception& error) {
        fail("after an Enter that reported nothing, " + quoted(entered.textRef()) + " or " +
             quoted(target.textRef()) + " does not read: " + error.what());
    }
}

// Runs the next action; returns its letter.
char runAction(Calculator& calc, Bytes& in)
{
    const std::uint8_t byte = in.next();
    const std::size_t found = kActions.find(static_cast<char>(byte));
    const char action = kActions[found != std::string_view::npos ? found : byte % kActions.size()];
    const auto fields = calc.allFields();
    Field* focused = calc.focused();

    switch (action) {
    case 't': {
        const char32_t c = nextCharacter(in);
        if (focused != nullptr) {
            calc.typeCharacter(*focused, c);
        }
        break;
    }
    case 'E':
        if (focused != nullptr) {
            calc.typeCharacter(*focused, U'\r');
        }
        break;
    case 'F':
        if (focused != nullptr) {
            calc.keyDown(*focused, Calculator::kKeyF2);
        }
        break;
    case 'f': {
        const std::size_t d = nextDigit(in);
        calc.focusField(d < fields.size() ? fields[d] : nullptr);
        break;
    }
    case 'h':
        calc.focusField(nullptr);
        calc.hesaplaClick();
        break;
    case 'H':
        calc.hesaplaClick();
        break;
    case 'r':
        calc.focusField(nullptr);
        calc.cxButton1Click();
        break;
    case 'R':
        calc.cxButton1Click();
        break;
    case 'p': {
        const std::string text = nextText(in, kLongestPaste);
        if (focused != nullptr) {
            calc.paste(*focused, text);
        }
        break;
    }
    case 'k':
        calc.Timer1Timer();
        break;
    case 'c': {
        const std::size_t d = nextDigit(in);
        if (focused != nullptr) {
            calc.select(*focused, d, d);
        }
        break;
    }
    case 'd': {
        const std::string text = nextText(in, 8);
        calc.edit(calc.txtbasamaksayisi, text, numbertext::characterCount(text));
        break;
    }
    case 'x': {
        const std::size_t from = nextDigit(in);
        const std::size_t count = nextDigit(in);
        if (focused != nullptr) {
            const std::string text = focused->text();
            const std::size_t a = numbertext::characterOffset(text, from);
            const std::size_t b = numbertext::characterOffset(text, from + count);
            calc.edit(*focused, text.substr(0, a) + text.substr(b),
                      std::min(from, numbertext::characterCount(text)));
        }
        break;
    }
    }
    return action;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RecordingDesktop desktop;
    Calculator calc(desktop);
    Bytes in{data, size};
    try {
        // As the window starts: created, then the focus in the first field.
        calc.formCreate();
        calc.focusField(&calc.txteskitl);
        checkState(calc, desktop);
        while (!in.empty()) {
            const std::size_t errors = desktop.errors.size();
            const std::size_t transfers = desktop.transfers.size();
            Field* focused = calc.focused();
            const char action = runAction(calc, in);
            checkRequests(desktop, errors, transfers);
            checkState(calc, desktop);
            if (action == 'E' && desktop.errors.size() == errors &&
                (focused == &calc.txteskitl || focused == &calc.txtyenitl)) {
                checkLiraCascade(calc, *focused);
            }
        }
    } catch (const std::exception& error) {
        fail(std::string("an exception left the calculator: ") + error.what());
    } catch (...) {
        fail("an exception of no known type left the calculator");
    }
    return 0;
}
