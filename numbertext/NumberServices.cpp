/*
 * Converts between extended values and number texts that use "," for decimals and "." for
 * grouping. Each formatter turns the magnitude into a Decimal through printf's rounded %Le output,
 * rounds that half up to the digits it shows, and writes the result into a fixed TextBuffer.
 * FloatToStrF gives the fixed or currency form, FormatFloat the grouped whole number, and
 * FloatToStr the general form. StrToFloat checks the grammar itself and hands a rebuilt copy that
 * uses "." to strtold_l in the "C" locale, while StrToInt reads decimal or hexadecimal by hand,
 * checking the range as it goes.
 */
#include "numbertext/NumberServices.h"

#include "numbertext/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace numbertext {
namespace {

// The number of significant digits a Decimal holds, and the upper clamp for both precision and
// digits in FloatToStrF.
constexpr int kMaxPrecision = 18;
constexpr int kGeneralPrecision = 15;
// Beyond 15 integer digits or below 0,0001 the general format turns scientific.
constexpr int kGeneralMaxExponent = 15;
// Exponents count as in Decimal: 10^15 is 0,1 x 10^16 and so exceeds the maximum, while 0,0001 is
// 0,1 x 10^-3 and is the smallest magnitude still written in fixed form.
constexpr int kGeneralMinExponent = -3;

// |v| as 0,d1d2...dn x 10^exponent with the trailing zeros of the digits dropped;
// no digits at all for zero.
struct Decimal {
    // ASCII digits bounded by count, with no NUL terminator.
    char digits[kMaxPrecision + 1];
    int count = 0;
    int exponent = 0;

    // A Decimal is zero both for a zero input and when roundHalfUp rounds every digit away.
    bool isZero() const { return count == 0; }
    // Digit `index` counted from d1; positions outside the digits are zeros.
    char digitAt(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
};

// Keeps the last held digit non-zero, so count is the number of significant digits and digitAt
// supplies any zeros beyond it.
void dropTrailingZeros(Decimal& decimal)
{
    while (decimal.count > 0 && decimal.digits[decimal.count - 1] == '0') {
        --decimal.count;
    }
}

// Correctly rounded to nearest at `precision` significant digits, as glibc's "%.*Le" does.
// printf writes the locale's radix character ("," under tr_TR), so only the digits and the
// exponent are read from its output, never the separator.
Decimal toDecimal(long double magnitude, int precision)
{
    Decimal decimal;
    if (magnitude == 0) {
        return decimal;
    }
    char text[64];
    // At precision 18, 1234.5 prints as "1.23450000000000000e+03", which yields the digits "12345"
    // and exponent 4.
    const int length = std::snprintf(text, sizeof text, "%.*Le", precision - 1, magnitude);
    int i = 0;
    for (; i < length && text[i] != 'e'; ++i) {
        // Every non-digit is skipped, so the radix character is never read, whatever the locale
        // writes.
        if (text[i] >= '0' && text[i] <= '9' && decimal.count < kMaxPrecision) {
            decimal.digits[decimal.count++] = text[i];
        }
    }
    ++i; // 'e'
    const bool negativeExponent = i < length && text[i] == '-';
    ++i; // the exponent's sign, always written
    int exponent = 0;
    // An extended exponent has at most four digits, so this int stays small.
    for (; i < length; ++i) {
        exponent = exponent * 10 + (text[i] - '0');
    }
    // Adding 1 converts d1.d2... x 10^e into 0,d1d2... x 10^(e+1).
    decimal.exponent = (negativeExponent ? -exponent : exponent) + 1;
    dropTrailingZeros(decimal);
    return decimal;
}

// Keeps the first `keep` digits, rounding half up on the first dropped one. This second
// rounding after the one to nearest is intended: 0,125 at two decimals gives 0,13.
void roundHalfUp(Decimal& decimal, int keep)
{
    // Nothing is dropped when no more digits are held than are kept.
    if (keep >= decimal.count) {
        return;
    }
    // A negative keep means the first digit lies more than one place below the last kept one:
    // 0,0004 at two decimals has exponent -3 and keep -1, so it rounds to zero.
    if (keep < 0) {
        decimal.count = 0;
        return;
    }
    const bool up = decimal.digits[keep] >= '5';
    decimal.count = keep;
    if (up) {
        int i = keep - 1;
        // The carry runs through trailing nines: "1996" kept to 3 becomes "2".
        while (i >= 0 && decimal.digits[i] == '9') {
            --i;
        }
        // Every kept digit was a nine, or keep was 0: 0,999 x 10^0 kept to 2 becomes 0,1 x 10^1,
        // which is 1.
        if (i < 0) {
            decimal.digits[0] = '1';
            decimal.count = 1;
            ++decimal.exponent;
        } else {
            ++decimal.digits[i];
            decimal.count = i + 1;
        }
    }
    // Truncating can expose zeros, as when "1204" kept to 3 leaves "12".
    dropTrailingZeros(decimal);
}

// Results are built in a stack buffer and copied into the string once: these run on every
// keystroke. The longest text is a sign, 18 grouped digits, 18 decimals and " TL".
class TextBuffer {
public:
    // put has no bound check, so every caller's text must fit within the 80 characters.
    void put(char c) { m_text[m_length++] = c; }
    void put(const char* text)
    {
        while (*text != '\0') {
            put(*text++);
        }
    }
    // Writes a non-negative value, collecting its digits lowest first and emitting them reversed;
    // the do-while writes "0" for zero.
    void putNumber(int value)
    {
        char reversed[12];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (n > 0) {
            put(reversed[--n]);
        }
    }
    std::string toString() const { return std::string(m_text, m_length); }

private:
    char m_text[80];
    int m_length = 0;
};

// The digits before the decimal point, "0" below one.
void putInteger(TextBuffer& out, const Decimal& decimal, bool grouped)
{
    // An exponent of 0 or below means the value is under one; 0,5, for example, has exponent 0.
    if (decimal.exponent <= 0) {
        out.put('0');
        return;
    }
    // Positions past count come out as zeros from digitAt, so 0,12 x 10^4 writes "1200".
    for (int i = 0; i < decimal.exponent; ++i) {
        // A dot goes before each digit whose count of remaining digits, itself included, is a
        // multiple of three: with exponent 7 that is at i = 1 and i = 4, giving "1.234.567".
        if (grouped && i > 0 && (decimal.exponent - i) % 3 == 0) {
            out.put('.');
        }
        out.put(decimal.digitAt(i));
    }
}

// d1[,d2...]E[-]exponent, the exponent zero-padded to `exponentDigits`.
void putScientific(TextBuffer& out, const Decimal& decimal, bool negative, int exponentDigits)
{
    if (negative) {
        out.put('-');
    }
    // Callers pass only non-zero decimals, so digits[0] is d1.
    out.put(decimal.digits[0]);
    if (decimal.count > 1) {
        out.put(',');
        for (int i = 1; i < decimal.count; ++i) {
            out.put(decimal.digits[i]);
        }
    }
    out.put('E');
    // The scientific form shows d1,d2..., so its exponent is one less than the Decimal's: 0,15 x
    // 10^3 writes "1,5E2".
    int exponent = decimal.exponent - 1;
    if (exponent < 0) {
        out.put('-');
        exponent = -exponent;
    }
    // width counts the exponent's digits so that zeros pad it to exponentDigits: exponent 7 with
    // exponentDigits 3 writes "007".
    int width = 1;
    for (int rest = exponent / 10; rest > 0; rest /= 10) {
        ++width;
    }
    for (; width < exponentDigits; ++width) {
        out.put('0');
    }
    out.putNumber(exponent);
}

std::string nonFinite(long double value)
{
    if (std::isnan(value)) {
        return "NAN";
    }
    return value < 0 ? "-INF" : "INF";
}

// The message quotes the whole text by its length, including any NUL byte it carries.
[[noreturn]] void throwNotFloat(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 40);
    message.append("'").append(text).append("' is not a valid floating point value");
    throw EConvertError(message);
}

[[noreturn]] void throwNotInteger(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 32);
    message.append("'").append(text).append("' is not a valid integer value");
    throw EConvertError(message);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The "C" locale object for strtold_l: the process locale may read "," as the decimal point.
locale_t cLocale()
{
    // newlocale runs only once, on the first call, under the thread-safe initialisation of the
    // local static.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

std::string FloatToStrF(long double value, FloatFormat format, int precision, int digits)
{
    // Infinities and NaN become "INF", "-INF" or "NAN" before any rounding.
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    // Out-of-range arguments are clamped rather than refused: digits 25 acts as 18, and precision
    // 0 acts as 1.
    precision = std::clamp(precision, 1, kMaxPrecision);
    digits = std::clamp(digits, 0, kMaxPrecision);
    Decimal decimal = toDecimal(std::fabs(value), precision);
    TextBuffer out;
    // More whole digits than the precision allows turns the text scientific: 1e20 at precision 18
    // has exponent 21. The exponent is padded to `digits` places only when digits is 4 or less.
    if (decimal.exponent > precision) {
        putScientific(out, decimal, value < 0, digits <= 4 ? digits : 0);
        return out.toString();
    }
    // exponent + digits counts the digits up to the last decimal: 12,5 at zero decimals keeps 2
    // digits and becomes 13.
    roundHalfUp(decimal, decimal.exponent + digits);
    // The sign is written only when something non-zero remains, so -0,004 at two decimals prints
    // "0,00".
    if (value < 0 && !decimal.isZero()) {
        out.put('-');
    }
    const bool currency = format == FloatFormat::Currency;
    putInteger(out, decimal, currency);
    if (digits > 0) {
        out.put(',');
        for (int i = 0; i < digits; ++i) {
            // digitAt from the exponent onward gives the decimals padded with zeros: 1,5 at three
            // decimals writes "1,500", and 0,05 at two writes "0,05".
            out.put(decimal.digitAt(decimal.exponent + i));
        }
    }
    if (currency) {
        out.put(" TL");
    }
    return out.toString();
}

std::string FormatFloat(std::string_view pattern, long double value)
{
    // Any other pattern throws std::invalid_argument, which lies outside the Exception family.
    if (pattern != "#,##") {
        throw std::invalid_argument("FormatFloat knows only the pattern \"#,##\"");
    }
    if (!std::isfinite(value)) {
        return FloatToStr(value);
    }
    Decimal decimal = toDecimal(std::fabs(value), kMaxPrecision);
    // Beyond 18 whole digits the Decimal holds nothing for the lower places, so the general form
    // is returned instead: 1e20 gives "1E20".
    if (decimal.exponent > kMaxPrecision) {
        return FloatToStr(value);
    }
    // Rounds half up to whole units: 0,4 rounds to zero and gives the empty text, while 0,5 gives
    // "1".
    roundHalfUp(decimal, decimal.exponent);
    if (decimal.isZero()) {
        return {};
    }
    TextBuffer out;
    if (value < 0) {
        out.put('-');
    }
    putInteger(out, decimal, true);
    return out.toString();
}

std::string FloatToStr(long double value)
{
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    // Two roundings happen here: to nearest at 18 digits, then half up to 15 significant digits.
    Decimal decimal = toDecimal(std::fabs(value), kMaxPrecision);
    roundHalfUp(decimal, kGeneralPrecision);
    if (decimal.isZero()) {
        return "0";
    }
    TextBuffer out;
    // The scientific form here has no exponent padding, so 1e-5 writes "1E-5".
    if (decimal.exponent > kGeneralMaxExponent || decimal.exponent < kGeneralMinExponent) {
        putScientific(out, decimal, value < 0, 0);
        return out.toString();
    }
    if (value < 0) {
        out.put('-');
    }
    putInteger(out, decimal, false);
    // Trailing zeros were dropped, so a comma appears only when decimals follow. For 0,05 the
    // exponent is -1, and digitAt(-1) supplies the leading zero.
    if (decimal.count > decimal.exponent) {
        out.put(',');
        for (int i = decimal.exponent; i < decimal.count; ++i) {
            out.put(decimal.digitAt(i));
        }
    }
    return out.toString();
}

long double StrToFloat(std::string_view text)
{
    const std::size_t size = text.size();
    std::size_t i = 0;
    // Only the space character counts as blank; a tab is left over and refuses the text.
    while (i < size && text[i] == ' ') {
        ++i;
    }
    const std::size_t signAt = i;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const std::size_t integerAt = i;
    while (i < size && isDigit(text[i])) {
        ++i;
    }
    const std::size_t integerEnd = i;
    std::size_t fractionAt = i;
    std::size_t fractionEnd = i;
    bool comma = false;
    if (i < size && text[i] == ',') {
        comma = true;
        fractionAt = ++i;
        while (i < size && isDigit(text[i])) {
            ++i;
        }
        fractionEnd = i;
    }
    // A lone comma passes, so "," and "-," read as zero, but a text with neither digits nor a
    // comma, such as "" or "+", is refused.
    const bool mantissaDigits = integerEnd > integerAt || fractionEnd > fractionAt;
    if (!mantissaDigits && !comma) {
        throwNotFloat(text);
    }
    std::size_t exponentAt = i;
    std::size_t exponentEnd = i;
    if (i < size && (text[i] == 'E' || text[i] == 'e')) {
        exponentAt = ++i;
        if (i < size && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t exponentDigitsAt = i;
        while (i < size && isDigit(text[i])) {
            ++i;
        }
        // An exponent needs at least one digit after its optional sign, so "1E" and "1E+" are
        // refused.
        if (i == exponentDigitsAt) {
            throwNotFloat(text);
        }
        exponentEnd = i;
    }
    while (i < size && text[i] == ' ') {
        ++i;
    }
    // Anything left after the trailing spaces, such as a second comma or a dot, refuses the whole
    // text.
    if (i != size) {
        throwNotFloat(text);
    }

    const bool negative = text[signAt] == '-';
    // "," alone reads as zero.
    if (!mantissaDigits) {
        return negative ? -0.0L : 0.0L;
    }

    // strtold_l reads the same number with "." once the parts are known to be well formed.
    char local[128];
    std::string large;
    // The rebuilt copy replaces the comma with "." and adds a NUL, so size + 4 covers it; longer
    // texts go into a heap string instead of the 128-byte array.
    const std::size_t needed = size + 4;
    char* c = local;
    if (needed > sizeof local) {
        large.resize(needed);
        c = large.data();
    }
    char* const start = c;
    if (negative) {
        *c++ = '-';
    }
    // The mantissa always gets a ".", even with no fraction digits: "12" becomes "12." and ",5"
    // becomes ".5", both of which strtold_l reads.
    c = std::copy(text.begin() + integerAt, text.begin() + integerEnd, c);
    *c++ = '.';
    c = std::copy(text.begin() + fractionAt, text.begin() + fractionEnd, c);
    if (exponentEnd > exponentAt) {
        *c++ = 'e';
        // exponentAt lies after the "E", so the exponent's own sign is copied together with its
        // digits.
        c = std::copy(text.begin() + exponentAt, text.begin() + exponentEnd, c);
    }
    *c = '\0';
    // Under the "C" locale, strtold_l reads "." whatever the process locale is.
    const long double result = strtold_l(start, nullptr, cLocale());
    // Underflow to zero or a denormal is accepted; only a value beyond the range is refused.
    if (std::isinf(result)) {
        // A text that overflows, such as "1E5000", gets the same conversion message as a malformed
        // one.
        throwNotFloat(text);
    }
    return result;
}

int StrToInt(std::string_view text)
{
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // A "$" or a "0x"/"0X" after the sign switches to hexadecimal; "0x" needs both characters, so
    // a lone "0" stays decimal.
    if (i < size && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < size && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing left after the spaces, the sign or the prefix is refused: "", "-", "$" and "0x" all
    // fail.
    if (i == size) {
        throwNotInteger(text);
    }
    std::uint64_t magnitude = 0;
    if (hex) {
        // A minus sign makes the text a negative number, which reaches down to -$80000000
        // only; without one the digits may fill all 32 bits.
        const std::uint64_t hexLimit = negative ? 0x80000000u : 0xFFFFFFFFu;
        for (; i < size; ++i) {
            const int digit = hexValue(text[i]);
            if (digit < 0) {
                throwNotInteger(text);
            }
            magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
            // The limit is checked after each digit, so the magnitude stays far below 2^64, and
            // leading zeros never trip it.
            if (magnitude > hexLimit) {
                throwNotInteger(text);
            }
        }
        if (negative) {
            // -$80000000 reaches INT_MIN through the 64-bit negation.
            return static_cast<int>(-static_cast<std::int64_t>(magnitude));
        }
        // Unsigned hexadecimal covers the 32 bits as two's complement: $FFFFFFFF is -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    }
    // The negative limit is one larger, so "-2147483648" reads while "2147483648" is refused.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < size; ++i) {
        if (!isDigit(text[i])) {
            throwNotInteger(text);
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > limit) {
            throwNotInteger(text);
        }
    }
    return negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<int>(magnitude);
}

std::string StringReplace(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    // An empty pattern returns the text unchanged; otherwise find would match at the same place
    // forever.
    if (from.empty()) {
        return std::string(text);
    }
    result.reserve(text.size());
    std::size_t start = 0;
    // Each search resumes after the previous match, so matches never overlap and replaced text is
    // not searched again: replacing "aa" with "b" in "aaa" gives "ba".
    for (std::size_t found = text.find(from); found != std::string_view::npos;
         found = text.find(from, start)) {
        result.append(text, start, found - start).append(to);
        start = found + from.size();
    }
    result.append(text, start);
    return result;
}

} // namespace numbertext
