#include "CalculatorFixture.h"

#include <map>
#include <string>

using calculator::ButtonColor;
using calculator::Field;

namespace {

// One Enter with the named fields set first; every other field keeps its start text.
struct EnterCase {
    const char* name;
    std::map<std::string, std::string> before;
    const char* enterIn;
    std::map<std::string, std::string> after;
};

class EnterCascade : public CalculatorTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterCascade, WritesTheDependentFields)
{
    const EnterCase& c = GetParam();
    calc.focusField(nullptr);
    for (const auto& [name, text] : c.before) {
        Field* field = calc.fieldNamed(name);
        ASSERT_NE(field, nullptr) << name;
        clearLines(*field);
        put(*field, text);
    }
    Field& field = *calc.fieldNamed(c.enterIn);
    calc.focusField(&field);
    calc.keyDown(field, calculator::Calculator::kKeyEnter);

    for (const auto& [name, text] : c.after) {
        EXPECT_EQ(calc.fieldNamed(name)->text(), text) << name;
    }
    EXPECT_TRUE(desktop.errors.empty()) << desktop.errors.front();
    EXPECT_FALSE(calc.reminderTimerEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterCascade,
    ::testing::Values(
        EnterCase{"OldLiraWithoutRates",
                  {{"txteskitl", "1.234.567"}, {"txteskidolar", "7"}, {"txteskieuro", "8"}},
                  "txteskitl",
                  {{"txtyenitl", "1,23"}, {"txteskidolar", "7"}, {"txteskieuro", "8"}}},
        EnterCase{"OldLiraWithBothRates",
                  {{"txteskitl", "135.000.000"},
                   {"txteskidolarkur", "1.350.000"},
                   {"txteskieurokur", "1.700.000"}},
                  "txteskitl",
                  {{"txtyenitl", "135,00"}, {"txteskieuro", "79,41"}, {"txteskidolar", "100,00"}}},
        EnterCase{"QuotientKeepsItsExtendedSignificand",
                  {{"txteskitl", "1.005.000"}},
                  "txteskitl",
                  {{"txtyenitl", "1,01"}}},
        EnterCase{
            "NewLiraToOldLira", {{"txtyenitl", "2,5"}}, "txtyenitl", {{"txteskitl", "2.500.000"}}},
        EnterCase{"DollarsThroughTheDollarRate",
                  {{"txteskidolar", "100"}, {"txteskidolarkur", "1.350.000"}, {"txteskieuro", "3"}},
                  "txteskidolar",
                  {{"txteskitl", "135.000.000"}, {"txtyenitl", "135,00"}, {"txteskieuro", "3"}}},
        EnterCase{"NoDecimals",
                  {{"txteskitl", "1.234.567"}, {"txtbasamaksayisi", "0"}},
                  "txteskitl",
                  {{"txtyenitl", "1"}}},
        EnterCase{"FourDecimals",
                  {{"txteskitl", "1.234.567"}, {"txtbasamaksayisi", "4"}},
                  "txteskitl",
                  {{"txtyenitl", "1,2346"}}},
        EnterCase{"EmptyOldLiraBecomesZero",
                  {{"txteskitl", ""}},
                  "txteskitl",
                  {{"txteskitl", "0"}, {"txtyenitl", "0,00"}}},
        EnterCase{"ZeroNewLiraWithoutRates",
                  {{"txtyenitl", "0"}, {"txteskitl", "5"}},
                  "txtyenitl",
                  {{"txteskitl", "0"}}},
        EnterCase{"ZeroNewLiraWithADollarRate",
                  {{"txtyenitl", "0"}, {"txteskidolarkur", "1.350.000"}, {"txteskidolar", "9"}},
                  "txtyenitl",
                  {{"txteskitl", "0"}, {"txteskidolar", "0,00"}}},
        EnterCase{"DollarsWithAZeroRate",
                  {{"txteskidolar", "100"}, {"txteskieuro", "4"}},
                  "txteskidolar",
                  {{"txteskitl", "0"}, {"txtyenitl", "0,00"}, {"txteskieuro", "4"}}},
        EnterCase{"BelowHalfALiraWithoutDecimals",
                  {{"txteskitl", "400.000"}, {"txtbasamaksayisi", "0"}},
                  "txteskitl",
                  {{"txtyenitl", "0"}}},
        EnterCase{"EighteenDigitsAndMoreAreScientific",
                  {{"txtyenitl", "1.000.000.000.000"}},
                  "txtyenitl",
                  {{"txteskitl", "1E18"}}},
        EnterCase{"EurosThroughTheEuroRate",
                  {{"txteskieuro", "20"},
                   {"txteskieurokur", "1.700.000"},
                   {"txteskidolarkur", "1.350.000"}},
                  "txteskieuro",
                  {{"txteskitl", "34.000.000"}, {"txtyenitl", "34,00"}, {"txteskidolar", "25,19"}}},
        EnterCase{"MultiLineTextIsEmptiedFirst",
                  {{"txteskitl", "5\r\n6"}},
                  "txteskitl",
                  {{"txteskitl", "0"}, {"txtyenitl", "0,00"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Errors

struct ErrorCase {
    const char* name;
    std::map<std::string, std::string> before;
    const char* enterIn;
    const char* report;
    std::map<std::string, std::string> after;
};

class EnterError : public CalculatorTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(EnterError, IsReportedOnceAndTheEarlierWritesStay)
{
    const ErrorCase& c = GetParam();
    calc.focusField(nullptr);
    for (const auto& [name, text] : c.before) {
        put(*calc.fieldNamed(name), text);
    }
    Field& field = *calc.fieldNamed(c.enterIn);
    calc.focusField(&field);
    calc.keyDown(field, calculator::Calculator::kKeyEnter);

    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_EQ(desktop.errors.front(), c.report);
    for (const auto& [name, text] : c.after) {
        EXPECT_EQ(calc.fieldNamed(name)->text(), text) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterError,
    ::testing::Values(
        ErrorCase{"ZeroRateWrittenOtherwise",
                  {{"txteskidolarkur", "0,0"}, {"txteskitl", "5"}, {"txteskidolar", "7"}},
                  "txteskitl",
                  "Floating point division by zero.",
                  {{"txtyenitl", "0,00"}, {"txteskidolar", "7"}}},
        ErrorCase{"ZeroByZero",
                  {{"txteskieurokur", ","}, {"txteskieuro", "6"}},
                  "txteskitl",
                  "Invalid floating point operation.",
                  {{"txtyenitl", "0,00"}, {"txteskieuro", "6"}}},
        ErrorCase{"TwoCommas",
                  {{"txteskitl", "1,2,3"}},
                  "txteskitl",
                  "'1,2,3' is not a valid floating point value.",
                  {{"txtyenitl", "0"}}},
        ErrorCase{"DecimalsNotADigit",
                  {{"txtbasamaksayisi", "x"}, {"txteskitl", "5"}},
                  "txteskitl",
                  "'x' is not a valid integer value.",
                  {{"txtyenitl", "0"}}},
        ErrorCase{"DecimalsEmpty",
                  {{"txtbasamaksayisi", ""}, {"txtyenitl", "5"}, {"txteskieurokur", "2"}},
                  "txtyenitl",
                  "'' is not a valid integer value.",
                  {{"txteskitl", "5.000.000"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculatorTest, AFailedReadingLeavesTheReminderOn)
{
    type(calc.txteskitl, "1,2,3");
    ASSERT_TRUE(calc.reminderTimerEnabled());
    calc.keyDown(calc.txteskitl, calculator::Calculator::kKeyEnter);
    EXPECT_TRUE(calc.reminderTimerEnabled());
}

// --- Rate cascades

TEST_F(CalculatorTest, ANewDollarRateRecalculatesTheFirstAmountThatIsNotZero)
{
    calc.focusField(nullptr);
    put(calc.txtyenitl, "10");
    calc.focusField(&calc.txtyenidolarkur);
    put(calc.txtyenidolarkur, "1,35");
    desktop.focusMoves.clear();

    calc.keyDown(calc.txtyenidolarkur, calculator::Calculator::kKeyEnter);

    EXPECT_EQ(calc.txteskidolarkur.text(), "1.350.000");
    EXPECT_EQ(calc.txteskitl.text(), "10.000.000");
    EXPECT_EQ(calc.txteskidolar.text(), "7,41");
    EXPECT_EQ(calc.focused(), &calc.txtyenidolarkur);
    EXPECT_EQ(calc.txtyenidolarkur.caretPosition(), 4u);
    EXPECT_EQ(calc.sonkutu(), &calc.txtyenitl);
    EXPECT_EQ(calc.aktifkutu(), &calc.txtyenidolarkur);
    // The cascade's moves to the new lira and back are the calculator's own; the screen, shown
    // once after the event, keeps the focus in the rate field.
    EXPECT_TRUE(desktop.focusMoves.empty());
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(CalculatorTest, AnOldEuroRateRecalculatesFromTheOldLira)
{
    calc.focusField(nullptr);
    put(calc.txteskitl, "170.000.000");
    put(calc.txtyenitl, "3");
    calc.focusField(&calc.txteskieurokur);
    put(calc.txteskieurokur, "1.700.000");

    calc.keyDown(calc.txteskieurokur, calculator::Calculator::kKeyEnter);

    EXPECT_EQ(calc.txtyenieurokur.text(), "1,70");
    EXPECT_EQ(calc.txtyenitl.text(), "170,00");
    EXPECT_EQ(calc.txteskieuro.text(), "100,00");
    EXPECT_EQ(calc.sonkutu(), &calc.txteskitl);
    EXPECT_EQ(calc.focused(), &calc.txteskieurokur);
}

TEST_F(CalculatorTest, ARateCascadeWithAllAmountsZeroWritesOnlyThePartner)
{
    type(calc.txteskidolarkur, "2000000");
    desktop.focusMoves.clear();
    calc.keyDown(calc.txteskidolarkur, calculator::Calculator::kKeyEnter);
    EXPECT_EQ(calc.txtyenidolarkur.text(), "2,00");
    EXPECT_EQ(calc.focused(), &calc.txteskidolarkur);
    EXPECT_TRUE(desktop.focusMoves.empty());
    EXPECT_EQ(calc.sonkutu(), &calc.txteskitl);
}

TEST_F(CalculatorTest, AnErrorInTheClickedEnterIsReportedAndTheRateCascadeGoesOn)
{
    calc.focusField(nullptr);
    put(calc.txteskitl, "1,2,3");
    calc.focusField(&calc.txtyenidolarkur);
    type(calc.txtyenidolarkur, "1,35");

    calc.keyDown(calc.txtyenidolarkur, calculator::Calculator::kKeyEnter);

    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_EQ(desktop.errors[0], "'1,2,3' is not a valid floating point value.");
    EXPECT_EQ(calc.focused(), &calc.txtyenidolarkur) << "the cascade gave the focus back";
    EXPECT_FALSE(calc.reminderTimerEnabled()) << "the click stopped the reminder";
}

// --- The calculate button and the reminder

TEST_F(CalculatorTest, TheReminderBlinksFromAKeyUntilTheNextConversion)
{
    calc.typeCharacter(calc.txteskitl, U'5');
    EXPECT_TRUE(calc.reminderTimerEnabled());
    EXPECT_EQ(calc.hesaplaColor(), ButtonColor::Default);
    calc.Timer1Timer();
    EXPECT_EQ(calc.hesaplaColor(), ButtonColor::Red);
    calc.Timer1Timer();
    EXPECT_EQ(calc.hesaplaColor(), ButtonColor::Default);
    calc.Timer1Timer();
    EXPECT_EQ(calc.hesaplaColor(), ButtonColor::Red);

    calc.keyDown(calc.txteskitl, calculator::Calculator::kKeyEnter);
    EXPECT_FALSE(calc.reminderTimerEnabled());
    EXPECT_EQ(calc.hesaplaColor(), ButtonColor::Default);
    EXPECT_EQ(desktop.timerSwitches, (std::vector<bool>{true, false}));
    EXPECT_EQ(desktop.colors, (std::vector<ButtonColor>{ButtonColor::Red, ButtonColor::Default,
                                                        ButtonColor::Red, ButtonColor::Default}));
}

TEST_F(CalculatorTest, AKeyWhileTheTimerRunsDoesNotRestartIt)
{
    calc.typeCharacter(calc.txteskitl, U'5');
    calc.typeCharacter(calc.txteskitl, U'6');
    EXPECT_EQ(desktop.timerSwitches, (std::vector<bool>{true}));
}

TEST_F(CalculatorTest, AMouseClickOnCalculateRecalculatesTheFieldJustLeft)
{
    calc.focusField(nullptr);
    put(calc.txteskieurokur, "1.700.000");
    type(calc.txteskieuro, "20");
    // The click moves the focus to the button first.
    calc.focusField(nullptr);
    calc.hesaplaClick();

    EXPECT_EQ(calc.txteskitl.text(), "34.000.000");
    EXPECT_EQ(calc.txtyenitl.text(), "34,00");
    EXPECT_EQ(calc.focused(), &calc.txteskieuro);
    EXPECT_FALSE(calc.reminderTimerEnabled());
}

TEST_F(CalculatorTest, TheAcceleratorActsOnTheFieldLeftLast)
{
    type(calc.txteskitl, "5000000");
    ASSERT_EQ(calc.txteskitl.text(), "5.000.000");
    calc.hesaplaClick(); // Alt+E: the focus stays where it is
    EXPECT_EQ(calc.txtyenitl.text(), "5,00");

    type(calc.txtyenitl, "7");
    calc.hesaplaClick();
    EXPECT_EQ(calc.focused(), &calc.txteskitl);
    EXPECT_EQ(calc.txtyenitl.text(), "5,00");
    EXPECT_EQ(calc.sonkutu(), &calc.txtyenitl);
}

TEST_F(CalculatorTest, TheCalculateButtonReportsAnErrorOnceAndStillStopsTheReminder)
{
    type(calc.txteskitl, "1,2,3");
    calc.focusField(nullptr);
    calc.hesaplaClick();
    EXPECT_EQ(desktop.errors,
              (std::vector<std::string>{"'1,2,3' is not a valid floating point value."}));
    EXPECT_FALSE(calc.reminderTimerEnabled());
}

// --- F2

TEST_F(CalculatorTest, F2HandsThePlainNumberToTheTransfer)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.234.567,89", "1234567,89"}, {"2.500.000", "2500000"}, {"0", "0"}, {",", "0"}};
    calc.focusField(&calc.txteskidolar);
    for (const auto& [shown, pasted] : cases) {
        put(calc.txteskidolar, shown); // a result written while the focus is in the field
        calc.keyDown(calc.txteskidolar, calculator::Calculator::kKeyF2);
    }
    std::vector<std::string> expected;
    for (const auto& [shown, pasted] : cases) {
        expected.push_back(pasted);
    }
    EXPECT_EQ(desktop.transfers, expected);
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(CalculatorTest, F2InAFieldThatIsNoNumberTransfersNothingAndSaysNothing)
{
    for (const char* text : {"", ".", "1,2,3"}) {
        clearLines(calc.txtyenieurokur);
        put(calc.txtyenieurokur, text);
        calc.keyDown(calc.txtyenieurokur, calculator::Calculator::kKeyF2);
    }
    calc.keyDown(calc.txtbasamaksayisi, calculator::Calculator::kKeyF2);
    EXPECT_TRUE(desktop.transfers.empty());
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_TRUE(calc.reminderTimerEnabled()) << "the key-down started the reminder";
}

} // namespace
