#include "CalculatorFixture.h"

#include <string>
#include <vector>

using calculator::Field;

namespace {

// Keys typed into one rate field, with its partner's text after each key.
struct PairingCase {
    const char* name;
    const char* field;
    const char* keys;
    const char* decimals;
    std::vector<std::string> partner;
    const char* typed; // the field's own text at the end
};

class Pairing : public CalculatorTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(Pairing, ThePartnerFollowsKeyByKey)
{
    const PairingCase& c = GetParam();
    put(calc.txtbasamaksayisi, c.decimals);
    Field& field = *calc.fieldNamed(c.field);
    Field& partner = *calc.fieldNamed(std::string(c.field).find("eski") != std::string::npos
                                          ? std::string(c.field).replace(3, 4, "yeni")
                                          : std::string(c.field).replace(3, 4, "eski"));
    calc.focusField(&field);
    const std::u32string keys = decode(c.keys);
    ASSERT_EQ(keys.size(), c.partner.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        calc.typeCharacter(field, keys[i]);
        EXPECT_EQ(partner.text(), c.partner[i]) << "after key " << i;
    }
    EXPECT_EQ(field.text(), c.typed);
    EXPECT_TRUE(desktop.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pairing,
    ::testing::Values(
        PairingCase{"OldDollarRate",
                    "txteskidolarkur",
                    "1350000",
                    "2",
                    {"0,00", "0,00", "0,00", "0,00", "0,01", "0,14", "1,35"},
                    "1.350.000"},
        PairingCase{"NewEuroRate",
                    "txtyenieurokur",
                    "1,7",
                    "2",
                    {"1.000.000", "1.000.000", "1.700.000"},
                    "1,7"},
        PairingCase{"FourDecimals",
                    "txteskieurokur",
                    "1234567",
                    "4",
                    {"0,0000", "0,0000", "0,0001", "0,0012", "0,0123", "0,1235", "1,2346"},
                    "1.234.567"},
        PairingCase{"ZeroThenComma", "txtyenieurokur", "0,5", "2", {"0", "0", "500.000"}, "0,5"},
        PairingCase{"DeletingEveryCharacter",
                    "txteskieurokur",
                    "25\b\b",
                    "2",
                    {"0,00", "0,00", "0,00", "0,00"},
                    ""},
        PairingCase{"SecondComma",
                    "txtyenidolarkur",
                    "1,3,",
                    "2",
                    {"1.000.000", "1.000.000", "1.300.000", "1.300.000"},
                    "1,3,"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculatorTest, DeletingEveryCharacterKeepsThePartnersLastText)
{
    type(calc.txteskieurokur, "2500000");
    ASSERT_EQ(calc.txtyenieurokur.text(), "2,50");
    calc.edit(calc.txteskieurokur, "", 0);
    EXPECT_EQ(calc.txtyenieurokur.text(), "2,50");
}

TEST_F(CalculatorTest, APartnerWrittenByThePairingDoesNotWriteBack)
{
    type(calc.txteskidolarkur, "1234");
    EXPECT_EQ(calc.txteskidolarkur.text(), "1.234");
    EXPECT_EQ(calc.txtyenidolarkur.text(), "0,00");
}

TEST_F(CalculatorTest, LeavingAnUntouchedRatePairsZero)
{
    put(calc.txtyenidolarkur, "5,00");
    calc.focusField(&calc.txteskidolarkur);
    calc.focusField(&calc.txteskitl);
    EXPECT_EQ(calc.txteskidolarkur.text(), "0");
    EXPECT_EQ(calc.txtyenidolarkur.text(), "0,00");

    put(calc.txtyenidolarkur, "0");
    calc.focusField(&calc.txtyenidolarkur);
    calc.focusField(&calc.txteskitl);
    EXPECT_EQ(calc.txtyenidolarkur.text(), "0");
    EXPECT_EQ(calc.txteskidolarkur.text(), "0");

    // The dollar step of the old lira's cascade then skips, since the rate reads "0".
    put(calc.txteskidolar, "9");
    type(calc.txteskitl, "5");
    calc.keyDown(calc.txteskitl, calculator::Calculator::kKeyEnter);
    EXPECT_EQ(calc.txteskidolar.text(), "9");
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(CalculatorTest, EnteringARateThatShowsZeroPairsNothing)
{
    put(calc.txteskidolarkur, "1.350.000"); // not the active field: no pairing
    ASSERT_EQ(calc.txtyenidolarkur.text(), "0");
    calc.focusField(&calc.txtyenidolarkur);
    EXPECT_EQ(calc.txtyenidolarkur.text(), "");
    EXPECT_EQ(calc.txteskidolarkur.text(), "1.350.000");
}

TEST_F(CalculatorTest, CascadesWriteRatesWithoutPairingBack)
{
    // With four decimals a write back would show as "1,3500".
    put(calc.txtbasamaksayisi, "4");
    type(calc.txtyenidolarkur, "1,35");
    clearLines(calc.txteskidolarkur);
    calc.keyDown(calc.txtyenidolarkur, calculator::Calculator::kKeyEnter);
    EXPECT_EQ(calc.txteskidolarkur.text(), "1.350.000");
    EXPECT_EQ(calc.txtyenidolarkur.text(), "1,35") << "the written old rate did not pair back";

    put(calc.txteskitl, "2.700.000");
    calc.focusField(&calc.txteskitl);
    calc.keyDown(calc.txteskitl, calculator::Calculator::kKeyEnter);
    EXPECT_EQ(calc.txteskidolar.text(), "2,0000");
    EXPECT_EQ(calc.txtyenidolarkur.text(), "1,35");
    EXPECT_EQ(calc.txteskidolarkur.text(), "1.350.000");
}

TEST_F(CalculatorTest, AKeystrokeThatConvertsTheRateStopsTheReminder)
{
    calc.typeCharacter(calc.txteskitl, U'5');
    ASSERT_TRUE(calc.reminderTimerEnabled());
    type(calc.txteskieurokur, "1");
    EXPECT_FALSE(calc.reminderTimerEnabled());
    calc.typeCharacter(calc.txteskieurokur, U',');
    calc.typeCharacter(calc.txteskieurokur, U',');
    EXPECT_TRUE(calc.reminderTimerEnabled()) << "\"1,,\" converts nothing";
}

TEST_F(CalculatorTest, ADecimalsFieldWithoutADigitLeavesThePartnerSilently)
{
    put(calc.txtbasamaksayisi, "x");
    type(calc.txteskidolarkur, "1350000");
    EXPECT_EQ(calc.txtyenidolarkur.text(), "0");
    EXPECT_TRUE(desktop.errors.empty());
}

} // namespace
