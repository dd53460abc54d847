/*
 * Tests the amount helpers. amountValue drops every dot, reads the comma as the decimal point, and
 * refuses malformed text with a conversion error that quotes the text after its dots are gone.
 * isAmountKey is the key filter for amount fields. The UTF-8 helpers count, cut, locate, encode
 * and decode whole characters rather than bytes. Each parameterised suite pairs an input with the
 * value or message it must give.
 */
#include "numbertext/AmountText.h"

#include "numbertext/Exception.h"
#include "numbertext/Utf8Text.h"

#include <gtest/gtest.h>
#include <string>

using numbertext::amountValue;
using numbertext::EConvertError;

namespace {

// One accepted input and the double it must give; EXPECT_EQ compares exactly, so the result must
// equal this literal bit for bit.
struct ValueCase {
    const char* text;
    double expected;
};

class ReadingAValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReadingAValue, DropsTheDotsAndReadsTheComma)
{
    EXPECT_EQ(amountValue(GetParam().text), GetParam().expected);
}

// "1.234,5.6" shows that dots are dropped even after the comma, giving 1234,56. "," and "1," show
// that either side of the comma may be empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadingAValue,
    ::testing::Values(ValueCase{"1.234.567,89", 1234567.89}, ValueCase{"2.500.000", 2500000.0},
                      ValueCase{"0", 0.0}, ValueCase{",", 0.0}, ValueCase{"0,00", 0.0},
                      ValueCase{"1,", 1.0}, ValueCase{"1.234,5.6", 1234.56},
                      ValueCase{"1.234,5", 1234.5},
                      // Eighteen digits read as the nearest double.
                      ValueCase{"123.456.789.012.345.678", 123456789012345678.0}));

struct RefusedCase {
    const char* text;
    const char* message;
};

class RefusingAValue : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusingAValue, QuotesTheTextWithoutItsDots)
{
    try {
        amountValue(GetParam().text);
        FAIL() << "no error for '" << GetParam().text << "'";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.message(), GetParam().message);
    }
}

// "." loses its only character to the dot removal, so its message quotes an empty text. "1.2,3,4"
// is quoted as "12,3,4", refused for its second comma.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusingAValue,
    ::testing::Values(RefusedCase{"", "'' is not a valid floating point value"},
                      RefusedCase{".", "'' is not a valid floating point value"},
                      RefusedCase{"1,2,3", "'1,2,3' is not a valid floating point value"},
                      RefusedCase{"1.2,3,4", "'12,3,4' is not a valid floating point value"}));

TEST(ReadingAValue, TheMessageKeepsAPastedNulAndWhatFollows)
{
    // Built with an explicit length of three, so the NUL and the x after it stay in the string and
    // the message must carry all three bytes.
    const std::string pasted("5\0x", 3);
    try {
        amountValue(pasted);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.message(), "'" + pasted + "' is not a valid floating point value");
    }
}

TEST(ReadingAValue, BeyondTheDoubleRangeIsAnOverflow)
{
    // An exponent is accepted as text, but 10^400 lies past the double range, so the call raises
    // EOverflow.
    EXPECT_THROW(amountValue("1E400"), numbertext::EOverflow);
}

TEST(KeyFilter, LetsThroughDigitsCommaDotBackspaceAndThreeQuarters)
{
    for (char32_t c = U'0'; c <= U'9'; ++c) {
        EXPECT_TRUE(numbertext::isAmountKey(c)) << static_cast<int>(c);
    }
    for (char32_t c : {U',', U'.', U'\b', U'\u00BE'}) {
        EXPECT_TRUE(numbertext::isAmountKey(c)) << static_cast<int>(c);
    }
    // The letter E and both signs are refused even though amountValue reads an exponent. Of the
    // two fractions U+00BE passes and U+00BD does not.
    for (char32_t c : {U'a', U'E', U' ', U'-', U'+', U'\r', U'\t', U'\x1B', U'\x16', U'\u00BD',
                       U'\u0131', U'\0'}) {
        EXPECT_FALSE(numbertext::isAmountKey(c)) << static_cast<int>(c);
    }
}

TEST(CharacterText, CountsAndDropsWholeCharacters)
{
    // U+00BE takes two bytes in UTF-8, so these three characters are four bytes. Dropping three
    // characters from "1¾ TL" removes " TL", and a text shorter than the count becomes empty.
    EXPECT_EQ(numbertext::characterCount("12\u00BE"), 3u);
    EXPECT_EQ(numbertext::dropLastCharacters("1\u00BE TL", 3), "1\u00BE");
    EXPECT_EQ(numbertext::dropLastCharacters("TL", 3), "");
    EXPECT_EQ(numbertext::dropLastCharacters("", 3), "");
    // characterOffset answers the byte where the given character starts: 2, after the two-byte
    // U+00BE. An index past the end gives the text's byte length.
    EXPECT_EQ(numbertext::characterOffset("\u00BE1", 1), 2u);
    EXPECT_EQ(numbertext::characterOffset("12", 5), 2u);
}

TEST(CharacterText, DecodesWhatItEncodes)
{
    const std::u32string characters = {U'1', U'\u00BE', U'\u015F', U'\u20AC', U'\U0001F600'};
    std::string text;
    for (char32_t c : characters) {
        text += numbertext::encodeCharacter(c);
    }
    EXPECT_EQ(text, "1\u00BE\u015F\u20AC\U0001F600");
    EXPECT_EQ(numbertext::decodeCharacters(text), characters);
    // A cut-off sequence at the end stands for its lead byte instead of reading past the text.
    EXPECT_EQ(numbertext::decodeCharacters("1\xE2\x82"), (std::u32string{U'1', 0xE2, 0x82}));
}

} // namespace
