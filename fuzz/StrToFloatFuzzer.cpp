// StrToFloat on arbitrary bytes. A text is read apart from the library by the grammar of the
// number text (spaces, a sign, digits with one decimal comma, an exponent, spaces), and the two
// readings must agree: what the grammar refuses, or what lies beyond the extended range, fails
// with exactly the conversion error; what it accepts gives the nearest extended value, and that
// value comes back through the general and the currency formats within their digits.
#include "fuzz/Require.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

using numbertext::FloatFormat;

namespace {

// Exponents are saturated here; any exponent this far out is beyond every range that matters.
constexpr long long kSaturatedExponent = 1'000'000'000;
// 10^4932 < the largest extended value < 10^4933.
constexpr long long kLargestDecimalExponent = 4933;

// A text as the grammar reads it.
struct GrammarReading {
    bool negative = false;
    std::string integer;
    std::string fraction;
    long long exponent = 0;
    // The value is 0,d1d2... x 10^decimalExponent with d1 the first digit that is not 0.
    bool zero = true;
    long long decimalExponent = 0;
};

std::optional<GrammarReading> readGrammar(std::string_view s)
{
    std::size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < s.size() && s[i] == ' ') {
            ++i;
        }
    };
    const auto digitRun = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
        }
        return std::string(s.substr(from, i - from));
    };
    GrammarReading r;
    skipSpaces();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        r.negative = s[i] == '-';
        ++i;
    }
    r.integer = digitRun();
    bool comma = false;
    if (i < s.size() && s[i] == ',') {
        comma = true;
        ++i;
        r.fraction = digitRun();
    }
    if (r.integer.empty() && r.fraction.empty() && !comma) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        const std::string digits = digitRun();
        if (digits.empty()) {
            return std::nullopt;
        }
        for (const char c : digits) {
            r.exponent = std::min(r.exponent * 10 + (c - '0'), kSaturatedExponent);
        }
        if (negativeExponent) {
            r.exponent = -r.exponent;
        }
    }
    skipSpaces();
    if (i != s.size()) {
        return std::nullopt;
    }
    const std::string all = r.integer + r.fraction;
    const std::size_t first = all.find_first_not_of('0');
    if (first != std::string::npos) {
        r.zero = false;
        r.decimalExponent =
            static_cast<long long>(r.integer.size()) - static_cast<long long>(first) + r.exponent;
    }
    return r;
}

// The nearest extended value of a reading, by the C library in the "C" locale.
long double nearestValue(const GrammarReading& r)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    std::string c = r.negative ? "-" : "";
    c += r.integer.empty() ? "0" : r.integer;
    c += "." + r.fraction + "0e" + std::to_string(r.exponent);
    return strtold_l(c.c_str(), nullptr, cLocale);
}

std::optional<long double> readFloat(const std::string& text)
{
    try {
        return numbertext::StrToFloat(text);
    } catch (const numbertext::EConvertError& error) {
        if (error.message() != "'" + text + "' is not a valid floating point value") {
            fail("wrong refusal message " + quoted(error.message()) + " for " + quoted(text));
        }
        return std::nullopt;
    }
}

bool allDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The currency form: grouped whole digits, "," and exactly `digits` decimals, " TL"; a value of
// more than 18 whole digits turns scientific without the suffix.
void checkCurrencyShape(const std::string& text, int digits)
{
    if (text.find('E') != std::string::npos) {
        require(text.find(" TL") == std::string::npos, "a scientific currency text has a suffix");
        return;
    }
    const auto fault = [&](const char* what) { fail(std::string(what) + ": " + quoted(text)); };
    if (text.size() < 4 || text.compare(text.size() - 3, 3, " TL") != 0) {
        fault("currency text without \" TL\"");
    }
    std::string_view body(text.data(), text.size() - 3);
    const bool negative = !body.empty() && body.front() == '-';
    if (negative) {
        body.remove_prefix(1);
    }
    const std::size_t comma = body.find(',');
    const std::string_view whole = body.substr(0, comma);
    const std::string_view decimals =
        comma == std::string_view::npos ? std::string_view() : body.substr(comma + 1);
    const bool hasComma = comma != std::string_view::npos;
    if (hasComma != (digits > 0) || decimals.size() != static_cast<std::size_t>(digits) ||
        !allDigits(decimals)) {
        fault("wrong decimals in a currency text");
    }
    // Groups of three from the right, the first of one to three digits.
    const std::size_t firstGroup = whole.size() % 4;
    if (firstGroup == 0) {
        fault("wrong grouping in a currency text");
    }
    for (std::size_t k = 0; k < whole.size(); ++k) {
        const bool dotPlace = k >= firstGroup && (k - firstGroup) % 4 == 0;
        if (dotPlace ? whole[k] != '.' : (whole[k] < '0' || whole[k] > '9')) {
            fault("wrong grouping in a currency text");
        }
    }
    if (whole.size() > 1 && whole[0] == '0') {
        fault("leading zero in a currency text");
    }
    if (negative && body.find_first_of("123456789") == std::string_view::npos) {
        fault("a zero currency text with a sign");
    }
}

// The general format: no grouping, no trailing zero after the comma, at most 15 digits,
// scientific exactly at 10^15 and above or below 0,0001.
void checkGeneralShape(const std::string& text, long double value)
{
    const auto fault = [&](const char* what) { fail(std::string(what) + ": " + quoted(text)); };
    const std::size_t e = text.find('E');
    const std::string mantissa = text.substr(0, e);
    const std::size_t comma = mantissa.find(',');
    if (text.find('.') != std::string::npos || text.find(' ') != std::string::npos) {
        fault("grouping in a general text");
    }
    if (comma != std::string::npos && (comma + 1 == mantissa.size() || mantissa.back() == '0')) {
        fault("a trailing zero or a bare comma in a general text");
    }
    const std::size_t first = mantissa.find_first_of("123456789");
    const std::size_t significant =
        first == std::string::npos
            ? 0
            : mantissa.size() - first - (comma != std::string::npos && comma > first ? 1 : 0);
    if (significant > 15) {
        fault("more than 15 digits in a general text");
    }
    const long double magnitude = std::fabs(value);
    const bool scientific = magnitude != 0 && (magnitude >= 1e15L || magnitude < 1e-4L);
    if (scientific != (e != std::string::npos)) {
        fault("scientific form at the wrong magnitude");
    }
}

// The general format, read back: within 15 significant digits, and a fixed point of the pair.
// Extended subnormals carry fewer digits, so they get their spacing as slack.
void checkGeneral(long double value)
{
    const std::string general = numbertext::FloatToStr(value);
    const std::optional<long double> back = readFloat(general);
    if (!back) {
        fail("StrToFloat refuses the general text " + quoted(general));
    }
    checkGeneralShape(general, *back);
    const long double slack =
        std::fabs(value) * 5.01e-15L + std::numeric_limits<long double>::denorm_min();
    if (!(std::fabs(*back - value) <= slack)) {
        fail("the general text " + quoted(general) + " is off its value");
    }
    if (std::fabs(value) >= std::numeric_limits<long double>::min() &&
        numbertext::FloatToStr(*back) != general) {
        fail("the general text " + quoted(general) + " does not read back to itself");
    }
}

// The currency form, read back with its dots taken out: within half a unit of its last decimal,
// after the 18 significant digits it is taken to. At the very top of the extended range those
// 18 digits may round beyond it and no longer read.
void checkCurrency(long double value, int digits)
{
    const std::string currency = numbertext::FloatToStrF(value, FloatFormat::Currency, 18, digits);
    checkCurrencyShape(currency, digits);
    if (std::fabs(value) >= 1e4931L) {
        return;
    }
    std::string plain = numbertext::StringReplace(currency, ".", "");
    if (plain.size() > 3 && plain.compare(plain.size() - 3, 3, " TL") == 0) {
        plain.resize(plain.size() - 3);
    }
    const std::optional<long double> amount = readFloat(plain);
    if (!amount) {
        fail("StrToFloat refuses the currency text " + quoted(currency));
    }
    const long double unit = 0.5L * std::pow(10.0L, -digits) * (1 + 1e-12L);
    if (!(std::fabs(*amount - value) <= unit + std::fabs(value) * 1e-17L)) {
        fail("the currency text " + quoted(currency) + " is off its value");
    }
}

// The grouped whole number: the rounded integer, empty for zero.
void checkGrouped(long double value)
{
    const std::string grouped = numbertext::FormatFloat("#,##", value);
    if (std::fabs(value) < 1e17L) {
        const std::string whole = numbertext::StringReplace(grouped, ".", "");
        const long double rounded =
            whole.empty()
                ? 0.0L
                : readFloat(whole).value_or(std::numeric_limits<long double>::quiet_NaN());
        if (!(std::fabs(rounded - value) <= 0.5L + std::fabs(value) * 1e-17L) ||
            !allDigits(whole.substr(!whole.empty() && whole[0] == '-' ? 1 : 0))) {
            fail("the grouped text " + quoted(grouped) + " is off its value");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<GrammarReading> reading = readGrammar(text);
    const std::optional<long double> value = readFloat(text);

    if (!reading) {
        if (value) {
            fail("StrToFloat accepts " + quoted(text) + ", which is outside the grammar");
        }
        return 0;
    }
    const long long magnitude = reading->zero ? 0 : reading->decimalExponent;
    if (!value) {
        if (magnitude <= kLargestDecimalExponent - 1) {
            fail("StrToFloat refuses " + quoted(text) + ", which is in range");
        }
        return 0;
    }
    if (magnitude > kLargestDecimalExponent) {
        fail("StrToFloat accepts " + quoted(text) + ", which is beyond the extended range");
    }
    if (!std::isfinite(*value) || *value != nearestValue(*reading) ||
        (*value != 0 && std::signbit(*value) != reading->negative)) {
        fail("StrToFloat reads " + quoted(text) + " as a value that is not the nearest");
    }
    checkGeneral(*value);
    checkCurrency(*value, static_cast<int>(size % 10));
    checkGrouped(*value);
    return 0;
}
