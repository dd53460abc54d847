/*
 * Checks the breakdown label that the calculator builds from the new-lira field's text. It covers
 * a table of texts and their labels, a second comma typed key by key, a value written there by a
 * cascade from the old lira, and the empty label at start and after reset. Every case also checks
 * that nothing was reported to the desktop.
 */
#include "CalculatorFixture.h"

#include <string>

namespace {

struct LabelCase {
    const char* text;
    const char* label;
};

class BreakdownLabel : public CalculatorTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(BreakdownLabel, SpellsTheNewLiraOutInLiraAndKurus)
{
    put(calc.txtyenitl, "7"); // a label from before, which every case replaces
    put(calc.txtyenitl, GetParam().text);
    EXPECT_EQ(calc.bilgi(), GetParam().label);
    EXPECT_TRUE(desktop.errors.empty());
}

// The lira part is the text before the comma as it stands, and the kuruş come from the tail:
// "12,345" rounds to 35, "12,3449" to 34, and "1.234,56 TL" loses its suffix before the split.
INSTANTIATE_TEST_SUITE_P(
    Texts, BreakdownLabel,
    ::testing::Values(LabelCase{"1.234,57", "1.234 YTL,57 YKr"}, LabelCase{"1.235", "1.235 YTL"},
                      LabelCase{"2.500.000", "2.500.000 YTL"}, LabelCase{"0", ""},
                      LabelCase{"", ""}, LabelCase{"0,00", "0 YTL,00 YKr"},
                      LabelCase{"0,50", "0 YTL,50 YKr"}, LabelCase{"12,05", "12 YTL,05 YKr"},
                      LabelCase{"12,347", "12 YTL,35 YKr"}, LabelCase{"12,345", "12 YTL,35 YKr"},
                      LabelCase{"12,3449", "12 YTL,34 YKr"}, LabelCase{"12,054", "12 YTL,5 YKr"},
                      // One digit after the comma is tenths; no digit is no kuruş.
                      LabelCase{"12,5", "12 YTL,50 YKr"}, LabelCase{"12,", "12 YTL,00 YKr"},
                      // Kuruş that round to a whole lira carry into the lira part.
                      LabelCase{"12,999", "13 YTL,00 YKr"},
                      LabelCase{"1.999,996", "2.000 YTL,00 YKr"},
                      LabelCase{"999.999,9951", "1.000.000 YTL,00 YKr"},
                      LabelCase{"12,994", "12 YTL,99 YKr"}, LabelCase{"1E24", "1E24 YTL"},
                      LabelCase{"1.234,56 TL", "1.234 YTL,56 YKr"}));

TEST_F(CalculatorTest, TypingASecondCommaIntoTheNewLiraReportsTheTailAndKeepsTheLabel)
{
    type(calc.txtyenitl, "12,3,");
    EXPECT_EQ(calc.bilgi(), "12 YTL,3, YKr");
    EXPECT_TRUE(desktop.errors.empty());
    // The fourth key still lands in the field, but its tail no longer converts, so one error is
    // reported and the label from before stays.
    calc.typeCharacter(calc.txtyenitl, U'4');
    EXPECT_EQ(desktop.errors,
              (std::vector<std::string>{"'3,,4' is not a valid floating point value."}));
    EXPECT_EQ(calc.txtyenitl.text(), "12,3,4");
    EXPECT_EQ(calc.bilgi(), "12 YTL,3, YKr");
}

TEST_F(CalculatorTest, TheLabelFollowsACascadeWrite)
{
    // Enter in the old-lira field writes the new lira, and the label follows that write without
    // any key typed into the new-lira field.
    type(calc.txteskitl, "5000000");
    calc.keyDown(calc.txteskitl, calculator::Calculator::kKeyEnter);
    EXPECT_EQ(calc.txtyenitl.text(), "5,00");
    EXPECT_EQ(calc.bilgi(), "5 YTL,00 YKr");
}

TEST_F(CalculatorTest, TheLabelIsEmptyAtStartAndAfterReset)
{
    EXPECT_EQ(calc.bilgi(), "");
    put(calc.txtyenitl, "3,5");
    calc.cxButton1Click();
    EXPECT_EQ(calc.bilgi(), "");
}

} // namespace
