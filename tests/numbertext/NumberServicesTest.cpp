/*
 * Tests the number-text services: FloatToStrF in Currency and Fixed form, FormatFloat with its one
 * "#,##" pattern, FloatToStr, the parsers StrToFloat and StrToInt, and StringReplace. Written
 * numbers use a comma for decimals and dots for thousands, and Currency adds " TL". Both parsers
 * refuse any text they cannot read whole, raising an EConvertError that quotes it. The expected
 * strings and exact long double values assume the extended range seen in the limits cases.
 */
#include "numbertext/NumberServices.h"

#include "numbertext/Exception.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace numbertext;

namespace {

// Computed at run time so that the compiler cannot fold the quotient differently.
long double quotient(long double dividend, long double divisor)
{
    volatile long double a = dividend;
    volatile long double b = divisor;
    return a / b;
}

struct FormatCase {
    long double value;
    int digits;
    std::string expected;
};

// Each case runs at precision 18. The trace casts the value to double only for printing, so cases
// that differ beyond double precision can log the same number.
void expectCurrency(const std::vector<FormatCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "value " << static_cast<double>(c.value) << " digits " << c.digits);
        EXPECT_EQ(FloatToStrF(c.value, FloatFormat::Currency, 18, c.digits), c.expected);
    }
}

// Grouping counts from the units digit, so 100000 gives "100.000". Decimals are padded with zeros
// up to the count requested, as in "1.234,567800000". Eighteen integer digits are still written
// this way.
TEST(FloatToStrFCurrency, GroupsIntegerDigitsAndWritesExactDecimals)
{
    expectCurrency({
        {1234567.891L, 2, "1.234.567,89 TL"},
        {0.0L, 2, "0,00 TL"},
        {0.0L, 0, "0 TL"},
        {5.0L, 2, "5,00 TL"},
        {100.0L, 0, "100 TL"},
        {1000.0L, 0, "1.000 TL"},
        {100000.0L, 0, "100.000 TL"},
        {1000000.0L, 0, "1.000.000 TL"},
        {5000000.0L, 2, "5.000.000,00 TL"},
        {0.75L, 2, "0,75 TL"},
        {123.0L, 3, "123,000 TL"},
        {0.0000001L, 9, "0,000000100 TL"},
        {1234.5678L, 9, "1.234,567800000 TL"},
        {999999999999999999.0L, 0, "999.999.999.999.999.999 TL"},
        {-1234567.891L, 2, "-1.234.567,89 TL"},
        {-0.5L, 2, "-0,50 TL"},
    });
}

// Ties round away from zero: 0.125 gives 0,13, 2.5 gives 3 and -2.5 gives -3. A carry can run into
// the integer part and add a group, so 999.999 becomes "1.000,00".
TEST(FloatToStrFCurrency, RoundsToEighteenDigitsThenHalfUpAtTheCut)
{
    expectCurrency({
        {0.125L, 2, "0,13 TL"},
        {quotient(1005000.0L, 1000000.0L), 2, "1,01 TL"},
        {2.5L, 0, "3 TL"},
        {0.5L, 0, "1 TL"},
        {0.49999L, 0, "0 TL"},
        {-2.5L, 0, "-3 TL"},
        {999.999L, 2, "1.000,00 TL"},
        {99999.5L, 0, "100.000 TL"},
        // Just below 0,125: nearest at 18 digits is 0,125000000000000000, which rounds up.
        {std::nextafter(0.125L, 0.0L), 2, "0,13 TL"},
        // A double's 2,675 is 2,67499999999999982..., a long double's is above 2,675.
        {static_cast<long double>(2.675), 2, "2,67 TL"},
        {2.675L, 2, "2,68 TL"},
        {quotient(1.0L, 3.0L), 2, "0,33 TL"},
        {quotient(2.0L, 3.0L), 2, "0,67 TL"},
        {quotient(2.0L, 3.0L), 18, "0,666666666666666667 TL"},
    });
}

// The minus sign is written only when the rounded digits are not all zero: -0.004 at two decimals
// gives "0,00", while -0.005 rounds away from zero to "-0,01".
TEST(FloatToStrFCurrency, ValueRoundingToZeroIsUnsigned)
{
    expectCurrency({
        {-0.0L, 2, "0,00 TL"},
        {-0.0L, 0, "0 TL"},
        {-0.004L, 2, "0,00 TL"},
        {-0.4L, 0, "0 TL"},
        {-1e-30L, 2, "0,00 TL"},
        {1e-20L, 2, "0,00 TL"},
        {-0.005L, 2, "-0,01 TL"},
    });
}

// A negative count acts as zero, so 1.5 rounds to "2 TL"; 25 acts as 18, so 0.125 gets exactly
// eighteen decimals.
TEST(FloatToStrFCurrency, ClampsDecimalsToZeroThroughEighteen)
{
    expectCurrency({
        {1.5L, -3, "2 TL"},
        {0.125L, 25, "0,125000000000000000 TL"},
    });
}

// From 10^18 up the value is written as mantissa and exponent, with no grouping and no " TL". The
// mantissa keeps up to 18 significant digits without trailing zeros. The decimals argument touches
// only the exponent: 3 and 4 pad it to that width, while 0, 2 and 9 leave it unpadded.
TEST(FloatToStrFCurrency, MoreThanEighteenIntegerDigitsGiveScientificForm)
{
    expectCurrency({
        {1e18L, 0, "1E18"},
        {1e18L, 2, "1E18"},
        {1e18L, 4, "1E0018"},
        {1e18L, 3, "1E018"},
        {1e18L, 9, "1E18"},
        {-1e18L, 0, "-1E18"},
        {1.5e20L, 2, "1,5E20"},
        {1e100L, 4, "1E0100"},
        {1e100L, 2, "1E100"},
        {123456789012345678901234567890.0L, 2, "1,23456789012345679E29"},
        // 18 nines and a fraction round to 10^18 at 18 digits, which no longer fits.
        {999999999999999999.625L, 2, "1E18"},
    });
}

// Rounds as Currency does, half away from zero and with no minus on a zero, but writes neither
// dots nor the suffix; 10^18 still gives "1E18".
TEST(FloatToStrFFixed, RoundedDigitsWithoutGroupingOrSuffix)
{
    const std::vector<FormatCase> cases = {
        {44.5L, 0, "45"}, {44.4L, 0, "44"}, {1234567.5L, 0, "1234568"}, {-44.5L, 0, "-45"},
        {-0.4L, 0, "0"},  {0.0L, 0, "0"},   {1234.567L, 2, "1234,57"},  {1e18L, 0, "1E18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(c.value));
        EXPECT_EQ(FloatToStrF(c.value, FloatFormat::Fixed, 18, c.digits), c.expected);
    }
}

TEST(FloatToStrF, NonFiniteValuesAreWrittenNotCrashed)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(FloatToStrF(inf, FloatFormat::Currency, 18, 2), "INF");
    EXPECT_EQ(FloatToStrF(-inf, FloatFormat::Currency, 18, 2), "-INF");
    EXPECT_EQ(FloatToStrF(std::numeric_limits<long double>::quiet_NaN(), FloatFormat::Fixed, 18, 0),
              "NAN");
}

struct TextCase {
    long double value;
    std::string expected;
};

// Rounds to a whole number half away from zero, so -1234.5 gives "-1.235", and groups it with
// dots.
TEST(FormatFloat, RoundedIntegerGroupedByThrees)
{
    const std::vector<TextCase> cases = {
        {1234567.0L, "1.234.567"},
        {999.0L, "999"},
        {1000.0L, "1.000"},
        {0.5L, "1"},
        {2.5L, "3"},
        {1234.4L, "1.234"},
        {-1234.5L, "-1.235"},
        {999999999999999999.0L, "999.999.999.999.999.999"},
        // Zero, and what rounds to it, is the empty text: the caller writes "0" itself.
        {0.0L, ""},
        {-0.0L, ""},
        {0.4L, ""},
        {-0.4L, ""},
        // More than 18 integer digits: the general format.
        {1e18L, "1E18"},
        {1.5e20L, "1,5E20"},
        {-1e30L, "-1E30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(c.value));
        EXPECT_EQ(FormatFloat("#,##", c.value), c.expected);
    }
}

// Any other pattern, the empty one included, throws std::invalid_argument rather than an
// EConvertError.
TEST(FormatFloat, OtherPatternsAreRefused)
{
    EXPECT_THROW(FormatFloat("0.00", 1.0L), std::invalid_argument);
    EXPECT_THROW(FormatFloat("", 1.0L), std::invalid_argument);
}

// With fifteen significant digits, 123456789.123456789 keeps nine integer digits and six decimals
// and rounds to "123456789,123457". Trailing zeros are dropped, and the comma with them, so 100
// gives "100" and -0 gives "0".
TEST(FloatToStr, FifteenDigitsTrailingZerosDroppedCommaOnlyForDecimals)
{
    const std::vector<TextCase> cases = {
        {1234567.89L, "1234567,89"},
        {0.0L, "0"},
        {-0.0L, "0"},
        {100.0L, "100"},
        {12.0L, "12"},
        {0.5L, "0,5"},
        {-1.5L, "-1,5"},
        {1234567.0L, "1234567"},
        {0.00012345L, "0,00012345"},
        {quotient(1.0L, 3.0L), "0,333333333333333"},
        {quotient(2.0L, 3.0L), "0,666666666666667"},
        {quotient(-2.0L, 3.0L), "-0,666666666666667"},
        // The double nearest 0,1 is 0,1000000000000000055...: 15 digits hide the tail.
        {static_cast<long double>(0.1), "0,1"},
        {999999999999999.0L, "999999999999999"},
        {123456789.123456789L, "123456789,123457"},
        // Nearest at 18 digits is 1,00000000000000500, which rounds up at 15.
        {1.0000000000000049999L, "1,00000000000001"},
        {0.0001L, "0,0001"},
        {-0.0001L, "-0,0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(c.value));
        EXPECT_EQ(FloatToStr(c.value), c.expected);
    }
}

// The mantissa is rounded to 15 digits before the form is chosen, so 999999999999999.5 becomes
// 10^15 and is written "1E15". 0.0001 itself stays "0,0001". The exponent has no plus sign and no
// padding.
TEST(FloatToStr, ScientificAtTenToTheFifteenAndBelowTenThousandth)
{
    const std::vector<TextCase> cases = {
        {1e15L, "1E15"},
        {999999999999999.5L, "1E15"},
        {1.5e15L, "1,5E15"},
        {123456789012345678.0L, "1,23456789012346E17"},
        {1e18L, "1E18"},
        {0.00001L, "1E-5"},
        {1.5e-5L, "1,5E-5"},
        {-1.5e-5L, "-1,5E-5"},
        {0.000099999L, "9,9999E-5"},
        {1e-10L, "1E-10"},
        {1.23e100L, "1,23E100"},
        {-1.5e-300L, "-1,5E-300"},
        {1e4000L, "1E4000"},
        {std::numeric_limits<long double>::denorm_min(), "3,64519953188247E-4951"},
        {std::numeric_limits<long double>::max(), "1,18973149535723E4932"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(c.value));
        EXPECT_EQ(FloatToStr(c.value), c.expected);
    }
}

TEST(FloatToStr, NonFiniteValues)
{
    EXPECT_EQ(FloatToStr(std::numeric_limits<long double>::infinity()), "INF");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<long double>::infinity()), "-INF");
    EXPECT_EQ(FloatToStr(std::numeric_limits<long double>::quiet_NaN()), "NAN");
}

struct ReadCase {
    std::string text;
    long double expected;
};

// Either side of the comma may be empty, even both: "," and ",E5" read as zero. The exponent takes
// E or e, an optional sign and any number of leading zeros. A zero mantissa makes even E99999 zero
// rather than out of range.
TEST(StrToFloat, ReadsDecimalCommaSignsExponentAndSpaces)
{
    const std::vector<ReadCase> cases = {
        {"0", 0.0L},
        {"1234,56", 1234.56L},
        {"1234567,891", 1234567.891L},
        {"00012", 12.0L},
        {" 12 ", 12.0L},
        {"   -1,25E-2  ", -0.0125L},
        {"+5", 5.0L},
        {"-5", -5.0L},
        {",", 0.0L},
        {"1,", 1.0L},
        {",5", 0.5L},
        {",E5", 0.0L},
        {"1E3", 1000.0L},
        {"1e-3", 0.001L},
        {"1,5E+2", 150.0L},
        {"-,5e1", -5.0L},
        {"1E0000000000000000000000000000000000000001", 10.0L},
        {"0E99999", 0.0L},
        {"1,18973149535723176502E4932", std::numeric_limits<long double>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(StrToFloat(c.text), c.expected);
    }
}

TEST(StrToFloat, ResultIsCorrectlyRoundedExtended)
{
    // Equal to the compiler's own correctly rounded long double literals, not to doubles.
    EXPECT_EQ(StrToFloat("1,1"), 1.1L);
    // The widened double 1.1 is a different long double, so equality with 1.1L shows the text is
    // read to full extended precision.
    EXPECT_NE(StrToFloat("1,1"), static_cast<long double>(1.1));
    EXPECT_EQ(StrToFloat("0,1"), 0.1L);
    EXPECT_EQ(StrToFloat("3,14159265358979323846264338327950288"),
              3.14159265358979323846264338327950288L);
    // A run of three hundred zeros after the comma still reads to exactly the literal 1e-301L.
    const std::string manyDigits = "0," + std::string(300, '0') + "1";
    EXPECT_EQ(StrToFloat(manyDigits), 1e-301L);
}

TEST(StrToFloat, UnderflowIsAcceptedAndNegativeZeroKeepsItsSign)
{
    // Values too small for a long double read as zero or a denormal with no error. 1E5000 and
    // 1E4933 in the refused list are too large and do raise one.
    EXPECT_EQ(StrToFloat("1E-5000"), 0.0L);
    const long double denormal = StrToFloat("1E-4940");
    EXPECT_GT(denormal, 0.0L);
    EXPECT_LT(denormal, std::numeric_limits<long double>::min());
    // EXPECT_EQ cannot tell -0 from 0, so the sign is checked with signbit; "-," has no digits at
    // all and still keeps it.
    EXPECT_TRUE(std::signbit(StrToFloat("-0")));
    EXPECT_TRUE(std::signbit(StrToFloat("-,")));
}

TEST(StrToFloat, RefusedTextsNameTheTextVerbatim)
{
    // These are refused: dots, a second comma, an exponent without digits or without a mantissa,
    // hexadecimal and words, inner or tab whitespace, trailing text such as " TL", and values
    // beyond the long double range. The message repeats the text verbatim, spaces included.
    const std::vector<std::string> refused = {
        "",    " ",   "+",      "-",      "1.5",     "1.000", "1,2,3",  ",,",     "1E",  "1E+",
        "1E-", "E5",  "abc",    "1a",     "0x10",    "inf",   "nan",    "1 2",    "- 1", "++1",
        "\t1", "1\t", "1,5 TL", "1E5000", "-1E5000", " 1.5 ", "1E4933", "1,5E2,",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE("text '" + text + "'");
        try {
            StrToFloat(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.message(), "'" + text + "' is not a valid floating point value");
        }
    }
}

TEST(StrToFloat, ConversionErrorIsAnException)
{
    EXPECT_THROW(StrToFloat("x"), Exception);
    // A NUL is a character like any other, not the end of the text.
    EXPECT_THROW(StrToFloat(std::string("1\0", 2)), EConvertError);
}

TEST(StrToInt, ReadsDecimalAndHexadecimal)
{
    // "$", "0x" and "0X" mark hexadecimal, with digits of either case. Spaces may lead the text
    // but not trail it, and leading zeros do not count against the 32 bits ("$00000000FF").
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0},
        {"123", 123},
        {"  42", 42},
        {"-42", -42},
        {"+42", 42},
        {"000123", 123},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$FF", 255},
        {"$ff", 255},
        {"0x1A", 26},
        {"0X1a", 26},
        {"-$10", -16},
        {"$00000000FF", 255},
        // Hexadecimal spans the 32 bits as two's complement.
        {"$FFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("text '" + text + "'");
        EXPECT_EQ(StrToInt(text), expected);
    }
}

TEST(StrToInt, RefusedTextsNameTheTextVerbatim)
{
    // "2147483648" and "-2147483649" are one past each end of int. "0x-1" shows that a sign may
    // only come before the prefix, and "$100000000" needs 33 bits.
    const std::vector<std::string> refused = {
        "",    " ",   "-",     "+",   "2147483648", "-2147483649", "99999999999999999999",
        "12 ", "1,5", "1.000", "$",   "0x",         "-$",          "$100000000",
        "$G",  "12a", "1e3",   "\t1", "- 1",        "x10",         "0x-1",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE("text '" + text + "'");
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.message(), "'" + text + "' is not a valid integer value");
        }
    }
}

TEST(StrToInt, NegativeHexadecimalStaysInsideTheSignedRange)
{
    // A minus sign makes the number negative: its digits may reach $80000000 and no further,
    // whatever the two's complement of larger ones would give.
    const std::vector<std::pair<std::string, int>> accepted = {
        {"-$80000000", INT_MIN},
        {"-0x80000000", INT_MIN},
        {"-$7FFFFFFF", -INT_MAX},
        {"-$1", -1},
        {"-$0", 0},
        {"+$FFFFFFFF", -1},
    };
    for (const auto& [text, expected] : accepted) {
        SCOPED_TRACE("text '" + text + "'");
        EXPECT_EQ(StrToInt(text), expected);
    }
    // Taken as two's complement and then negated, "-$FFFFFFFF" would give 1, but its digits exceed
    // $80000000, so it is refused. A plus sign keeps the two's complement reading, which is why
    // "+$FFFFFFFF" gives -1.
    const std::vector<std::string> refused = {
        "-$FFFFFFFF",  "-$80000001",  "-0x80000001",        "-$100000000",
        "-$100000001", "+$100000000", "-$FFFFFFFFFFFFFFFF", "0x1FFFFFFFF",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE("text '" + text + "'");
        try {
            const int value = StrToInt(text);
            ADD_FAILURE() << "accepted as " << value;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.message(), "'" + text + "' is not a valid integer value");
        }
    }
}

TEST(StringReplace, ReplacesEveryOccurrence)
{
    EXPECT_EQ(StringReplace("1.234.567", ".", ""), "1234567");
    EXPECT_EQ(StringReplace("1.234,56", ".", ""), "1234,56");
    EXPECT_EQ(StringReplace("", ".", ""), "");
    EXPECT_EQ(StringReplace("...", ".", ""), "");
    // Inserted text is not searched again: each "a" becomes "aa" once, giving six letters.
    EXPECT_EQ(StringReplace("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(StringReplace("5 TL TL", " TL", ""), "5");
    // An empty pattern matches nowhere rather than looping forever.
    EXPECT_EQ(StringReplace("abc", "", "x"), "abc");
}

TEST(NumberServices, RoundTripOfWrittenCurrencyText)
{
    // What a calculation writes, stripped of grouping and suffix, reads back to the rounded value.
    const std::string written = FloatToStrF(1234567.891L, FloatFormat::Currency, 18, 2);
    // StrToFloat refuses both grouping dots and the " TL" suffix, so both are stripped:
    // "1.234.567,89 TL" becomes "1234567,89".
    const std::string plain = StringReplace(StringReplace(written, " TL", ""), ".", "");
    // The expected value is the two-decimal rounding, not the 1234567.891 that was written.
    EXPECT_EQ(StrToFloat(plain), 1234567.89L);
}

} // namespace
