/*
 * Drives the calculator through its fields the way a user does, through the shared fixture or a
 * calculator of its own. It covers the start state and length limits, typing key by key with
 * digits regrouped into thousands with dots, edits inside the text, selections and pastes, and
 * writes that carry a currency suffix. It also covers what entering and leaving a field does to
 * its text and to sonkutu and aktifkutu, the one-character decimals field, and the reset button.
 */
#include "CalculatorFixture.h"

#include <string>
#include <vector>

using calculator::ButtonColor;
using calculator::Calculator;
using calculator::Field;

namespace {

// Built here rather than from the fixture, so no field has been entered yet: aktifkutu is still
// null while sonkutu already points at the old-lira field.
TEST(StartState, EveryMemoFieldReadsZeroAndTheCalculateButtonActsOnTheOldLira)
{
    RecordingDesktop desktop;
    Calculator calc(desktop);
    calc.formCreate();
    for (Field* field : calc.memoFields()) {
        EXPECT_EQ(field->text(), "0") << field->name();
    }
    EXPECT_EQ(calc.txtbasamaksayisi.text(), "2");
    EXPECT_EQ(calc.bilgi(), "");
    EXPECT_EQ(calc.sonkutu(), &calc.txteskitl);
    EXPECT_EQ(calc.aktifkutu(), nullptr);
    EXPECT_FALSE(calc.reminderTimerEnabled());
    EXPECT_EQ(calc.hesaplaColor(), ButtonColor::Default);
    // No field had been entered, so no rate was paired.
    EXPECT_TRUE(desktop.errors.empty());
}

TEST(StartState, TheFieldsHaveTheirTypedLengthLimits)
{
    RecordingDesktop desktop;
    Calculator calc(desktop);
    // A limit counts characters including the grouping dots: 19 holds 15 digits and 4 dots, as in
    // "123.456.789.012.345", and 15 holds 12 digits and 3 dots.
    const std::pair<Field*, std::size_t> limits[] = {
        {&calc.txteskitl, 19},      {&calc.txteskidolar, 19},    {&calc.txteskieuro, 19},
        {&calc.txtyenitl, 19},      {&calc.txteskidolarkur, 15}, {&calc.txtyenidolarkur, 19},
        {&calc.txteskieurokur, 15}, {&calc.txtyenieurokur, 19},  {&calc.txtbasamaksayisi, 1}};
    for (const auto& [field, limit] : limits) {
        EXPECT_EQ(field->maxLength(), limit) << field->name();
    }
}

// --- Typing, key by key

struct TypingCase {
    const char* name;
    const char* keys;
    std::vector<std::string> texts; // the field's text after each key
};

class Typing : public CalculatorTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, RegroupsAfterEveryKeyWithTheCaretAtTheEnd)
{
    const TypingCase& c = GetParam();
    calc.focusField(&calc.txteskitl);
    // Decoded so that each key is one character rather than one UTF-8 byte; "¾" would otherwise
    // count as two keys.
    const std::u32string keys = decode(c.keys);
    ASSERT_EQ(keys.size(), c.texts.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        calc.typeCharacter(calc.txteskitl, keys[i]);
        EXPECT_EQ(calc.txteskitl.text(), c.texts[i]) << "after key " << i;
        // The caret is counted in characters, so it matches the end of a text that holds "¾".
        EXPECT_EQ(calc.txteskitl.caretPosition(), numbertext::characterCount(calc.txteskitl.text()))
            << "after key " << i;
    }
    EXPECT_TRUE(desktop.errors.empty());
}

// After fifteen digits the text is full at nineteen characters, so the sixteenth and seventeenth
// keys change nothing. A dot is dropped while the text has no comma, and once a comma or "¾" is
// in, the text is no longer regrouped.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Typing,
    ::testing::Values(
        TypingCase{"Grouping", "1234", {"1", "12", "123", "1.234"}},
        TypingCase{"Zeros", "00", {"0", "0"}}, TypingCase{"LeadingZero", "05", {"0", "5"}},
        TypingCase{"ZeroComma", "0,", {"0", "0,"}},
        TypingCase{"DotVanishesWithoutComma", "1.234.", {"1", "1", "12", "123", "1.234", "1.234"}},
        TypingCase{
            "AfterACommaEverythingStays", "12,3.4", {"1", "12", "12,", "12,3", "12,3.", "12,3.4"}},
        TypingCase{"FilteredCharacters", "1a -+E2", {"1", "1", "1", "1", "1", "1", "12"}},
        TypingCase{"ThreeQuartersBlocksRegrouping",
                   "123\u00BE4",
                   {"1", "12", "123", "123\u00BE", "123\u00BE4"}},
        TypingCase{"BackspaceRegroups", "1234\b\b", {"1", "12", "123", "1.234", "123", "12"}},
        TypingCase{"StopsAtFifteenDigits",
                   "12345678901234567",
                   {"1", "12", "123", "1.234", "12.345", "123.456", "1.234.567", "12.345.678",
                    "123.456.789", "1.234.567.890", "12.345.678.901", "123.456.789.012",
                    "1.234.567.890.123", "12.345.678.901.234", "123.456.789.012.345",
                    "123.456.789.012.345", "123.456.789.012.345"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculatorTest, ADigitTypedInsideTheGroupsRegroupsWithTheCaretAtTheEnd)
{
    type(calc.txteskitl, "1234");
    // Typing 9 there makes the digits 19234, regrouped as "19.234", and the caret goes to the end
    // at 6 rather than staying after the 9.
    calc.select(calc.txteskitl, 2, 2); // between the dot and the 2
    calc.typeCharacter(calc.txteskitl, U'9');
    EXPECT_EQ(calc.txteskitl.text(), "19.234");
    EXPECT_EQ(calc.txteskitl.caretPosition(), 6u);
}

TEST_F(CalculatorTest, DeletingTheDotBringsItBack)
{
    type(calc.txteskitl, "1234");
    // This edit stands for deleting the dot: "1234" with the caret at 1 is regrouped to "1.234"
    // and the caret moves to the end.
    calc.edit(calc.txteskitl, "1234", 1);
    EXPECT_EQ(calc.txteskitl.text(), "1.234");
    EXPECT_EQ(calc.txteskitl.caretPosition(), 5u);
}

TEST_F(CalculatorTest, AfterACommaTheStaleGroupingIsKept)
{
    type(calc.txteskitl, "1234,6");
    // Position 5 is just before the comma in "1.234,6"; the new digit makes "12345", but the
    // grouping from before stays because the text has a comma.
    calc.select(calc.txteskitl, 5, 5);
    calc.typeCharacter(calc.txteskitl, U'5');
    EXPECT_EQ(calc.txteskitl.text(), "1.2345,6");
}

TEST_F(CalculatorTest, TheOldLiraRatesStopAtTwelveDigits)
{
    // Fourteen keys are typed, but the fifteen-character limit of the old-lira rate fields is full
    // after twelve digits.
    type(calc.txteskidolarkur, "12345678901234");
    EXPECT_EQ(calc.txteskidolarkur.text(), "123.456.789.012");
}

TEST_F(CalculatorTest, APasteIsCutToTheTypedLengthLimitAndGoesThroughTheRules)
{
    calc.paste(calc.txteskitl, "12345678901234567890123");
    // Nineteen digits are more than the grouped form holds: the general float format shows them.
    EXPECT_EQ(calc.txteskitl.text(), "1,23456789012346E18");
    calc.focusField(&calc.txtyenitl);
    put(calc.txtyenitl, "");
    calc.paste(calc.txtyenitl, "1.234,56 TL");
    EXPECT_EQ(calc.txtyenitl.text(), "1.234,56");
    EXPECT_EQ(calc.bilgi(), "1.234 YTL,56 YKr");
}

TEST_F(CalculatorTest, TypingOrPastingReplacesTheSelectionWithinTheLengthLimit)
{
    type(calc.txteskitl, "123456789012345");
    ASSERT_EQ(calc.txteskitl.text(), "123.456.789.012.345");
    // Typing over "123." leaves 13 digits, regrouped as "9.456.789.012.345" in 17 characters.
    calc.select(calc.txteskitl, 0, 4); // "123."
    calc.typeCharacter(calc.txteskitl, U'9');
    EXPECT_EQ(calc.txteskitl.text(), "9.456.789.012.345");

    calc.select(calc.txteskitl, 17, 15); // "45", selected backwards from the end
    calc.paste(calc.txteskitl, "6789");
    // Two characters gone, room for four again: all of "6789" fits ("9.456.789.012.36789").
    EXPECT_EQ(calc.txteskitl.text(), "945.678.901.236.789");

    calc.select(calc.txteskitl, 0, 19);
    // Backspace over the whole selection leaves an empty text, which stays empty and reports
    // nothing.
    calc.typeCharacter(calc.txteskitl, U'\b');
    EXPECT_EQ(calc.txteskitl.text(), "");
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(CalculatorTest, ACharacterTheKeyFilterDropsLeavesTheSelection)
{
    type(calc.txteskitl, "1234");
    calc.select(calc.txteskitl, 0, 5);
    // The filter drops 'x' before the selection is replaced, so both the text and the selection
    // stay as they were.
    calc.typeCharacter(calc.txteskitl, U'x');
    EXPECT_EQ(calc.txteskitl.text(), "1.234");
    EXPECT_EQ(calc.txteskitl.selectionEnd(), 5u);
}

TEST_F(CalculatorTest, ResultsWrittenIntoAFieldLoseTheirCurrencySuffix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.234.567,89 TL", "1.234.567,89"}, {"0 TL", "0"}, {"0,00 TL", "0,00"}};
    for (const auto& [written, shown] : cases) {
        put(calc.txteskidolar, written);
        EXPECT_EQ(calc.txteskidolar.text(), shown);
    }
}

TEST_F(CalculatorTest, ATextOfAnyLengthWrittenIntoAFieldEndsQuickly)
{
    // Each field gets a text of letters and then one of digits at every length; the test passes as
    // long as all the writes return.
    for (const std::size_t length : {30u, 300u, 999u, 1001u, 200000u}) {
        for (Field* field : calc.memoFields()) {
            put(*field, std::string(length, 'T'));
            put(*field, std::string(length, '9'));
        }
    }
    SUCCEED();
}

// --- Focus

TEST_F(CalculatorTest, EnteringAZeroFieldEmptiesItAndLeavingItEmptyPutsZeroBack)
{
    calc.focusField(&calc.txtyenitl);
    // The fixture left the old-lira field entered; moving on puts its "0" back and makes it
    // sonkutu, while the newly entered field, which read "0", is emptied.
    EXPECT_EQ(calc.txtyenitl.text(), "");
    EXPECT_EQ(calc.aktifkutu(), &calc.txtyenitl);
    EXPECT_EQ(calc.txteskitl.text(), "0");
    EXPECT_EQ(calc.sonkutu(), &calc.txteskitl);
}

TEST_F(CalculatorTest, EnteringAFieldKeepsANumberButEmptiesZeroAndMultiLineTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"5", "5"}, {"0\r\n", ""}, {"5\r\n6", ""}, {"1.234", "1.234"}};
    for (const auto& [before, after] : cases) {
        // Each case first leaves the field, so that the focus below enters it again, and starts
        // from an empty text without running a change handler.
        calc.focusField(nullptr);
        clearLines(calc.txteskidolar);
        put(calc.txteskidolar, before);
        calc.focusField(&calc.txteskidolar);
        EXPECT_EQ(calc.txteskidolar.text(), after) << '"' << before << '"';
    }
}

TEST_F(CalculatorTest, EmptyingAMultiLineNewLiraTextKeepsTheLabel)
{
    type(calc.txtyenitl, "12");
    EXPECT_EQ(calc.bilgi(), "12 YTL");
    calc.focusField(nullptr);
    clearLines(calc.txtyenitl);
    calculator::TestAccess::userEdit(calc.txtyenitl, "5\r\n6",
                                     0); // a pasted second line: the rules leave it
    const std::string label = calc.bilgi();
    // Entering empties the two lines without a change, so the label built from the earlier text is
    // kept.
    calc.focusField(&calc.txtyenitl);
    EXPECT_EQ(calc.txtyenitl.text(), "");
    EXPECT_EQ(calc.bilgi(), label);
}

TEST_F(CalculatorTest, TheExitHandlerRunsBeforeTheEnterHandler)
{
    calc.focusField(&calc.txtyenitl);
    EXPECT_EQ(calc.sonkutu(), &calc.txteskitl);
    EXPECT_EQ(calc.aktifkutu(), &calc.txtyenitl);
    // Focus on a button: the field is left, nothing is entered.
    calc.focusField(nullptr);
    // Only leaving runs here: the left field becomes sonkutu, aktifkutu keeps pointing at it, and
    // its empty text becomes "0".
    EXPECT_EQ(calc.sonkutu(), &calc.txtyenitl);
    EXPECT_EQ(calc.aktifkutu(), &calc.txtyenitl);
    EXPECT_EQ(calc.txtyenitl.text(), "0");
}

TEST_F(CalculatorTest, TheDecimalsFieldIsNeverAFocusReference)
{
    // Entering the decimals field changes neither reference; both still point at the old-lira
    // field that the fixture entered.
    calc.focusField(&calc.txtbasamaksayisi);
    EXPECT_EQ(calc.sonkutu(), &calc.txteskitl);
    EXPECT_EQ(calc.aktifkutu(), &calc.txteskitl);
}

TEST_F(CalculatorTest, LeavingAnEmptyDecimalsFieldPutsTwoBack)
{
    calc.focusField(&calc.txtbasamaksayisi);
    calc.edit(calc.txtbasamaksayisi, "", 0);
    calc.focusField(&calc.txteskitl);
    EXPECT_EQ(calc.txtbasamaksayisi.text(), "2");
}

TEST_F(CalculatorTest, TheDecimalsFieldTakesOneCharacterOfAnyKind)
{
    calc.focusField(&calc.txtbasamaksayisi);
    calc.select(calc.txtbasamaksayisi, 1, 1);
    // Backspace after the "2" empties the field, 'x' is taken, and '4' no longer fits the
    // one-character limit.
    calc.typeCharacter(calc.txtbasamaksayisi, U'\b');
    calc.typeCharacter(calc.txtbasamaksayisi, U'x');
    calc.typeCharacter(calc.txtbasamaksayisi, U'4');
    EXPECT_EQ(calc.txtbasamaksayisi.text(), "x");
    EXPECT_FALSE(calc.reminderTimerEnabled()) << "the decimals field has no key-down handler";
}

// --- Reset

TEST_F(CalculatorTest, ResetClearsTheAmountsAndKeepsTheRates)
{
    put(calc.txteskitl, "1.000.000");
    put(calc.txtyenitl, "1,00");
    put(calc.txteskidolarkur, "1.350.000");
    calc.focusField(&calc.txteskieuro);
    // A key typed into an amount field starts the reminder timer, and the assertions below rely on
    // that.
    calc.typeCharacter(calc.txteskieuro, U'7');
    ASSERT_EQ(calc.bilgi(), "1 YTL,00 YKr");
    ASSERT_TRUE(calc.reminderTimerEnabled());

    calc.cxButton1Click();

    for (Field* field : {&calc.txteskitl, &calc.txtyenitl, &calc.txteskidolar, &calc.txteskieuro}) {
        EXPECT_EQ(field->text(), "0") << field->name();
    }
    EXPECT_EQ(calc.txteskidolarkur.text(), "1.350.000");
    EXPECT_EQ(calc.bilgi(), "");
    EXPECT_TRUE(calc.reminderTimerEnabled()) << "reset does not stop the reminder";
    EXPECT_EQ(calc.aktifkutu(), &calc.txteskieuro);
}

} // namespace
