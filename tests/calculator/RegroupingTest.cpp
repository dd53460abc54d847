// The regrouping rule of the memo fields, on a field whose change handler is the rule alone.
#include "calculator/Regrouping.h"

#include "RegroupedField.h"
#include "calculator/RunawayGuard.h"
#include "calculator/TestAccess.h"
#include "numbertext/Exception.h"
#include "numbertext/Utf8Text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using calculator::basamakla;
using calculator::Field;
using calculator::TestAccess;
using numbertext::EConvertError;

namespace {

struct RegroupCase {
    const char* text;
    const char* expected;
    bool caretMoved;
};

class Regrouping : public ::testing::TestWithParam<RegroupCase> {};

TEST_P(Regrouping, LeavesTheFieldAsTheRuleSays)
{
    const RegroupCase& c = GetParam();
    // A field's caret stays inside its text, so the empty text's untouched caret is 0.
    const std::size_t kUntouched = std::min<std::size_t>(1, numbertext::characterCount(c.text));
    RegroupedField field(c.text, kUntouched);
    field.regroup();
    EXPECT_EQ(field.text(), c.expected);
    if (c.caretMoved) {
        EXPECT_EQ(field.caret(), numbertext::characterCount(c.expected));
    } else {
        EXPECT_EQ(field.caret(), kUntouched);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Regrouping,
    ::testing::Values(RegroupCase{"1234", "1.234", true}, RegroupCase{"1.2345", "12.345", true},
                      RegroupCase{"1.234.", "1.234", true}, RegroupCase{"05", "5", true},
                      RegroupCase{"00", "0", true}, RegroupCase{"1.234,", "1.234,", true},
                      RegroupCase{"1.234,5.6", "1.234,5.6", true}, RegroupCase{".", ".", false},
                      RegroupCase{"12\u00BE", "12\u00BE", false},
                      RegroupCase{"1.234.567,89 TL", "1.234.567,89", true},
                      RegroupCase{"1.234.568 TL", "1.234.568", true},
                      RegroupCase{"0,00 TL", "0,00", true}, RegroupCase{"0 TL", "0", true},
                      RegroupCase{"1E18", "1E18", true},
                      RegroupCase{"123456789012345678", "123.456.789.012.345.678", true},
                      RegroupCase{"1234567890123456789", "1,23456789012346E18", true},
                      RegroupCase{"0", "0", false}, RegroupCase{"", "", false}));

TEST(RegroupingNesting, EveryCapitalTOfTheStartingTextCutsThreeMoreCharacters)
{
    // The walk goes over the text as it was when the rule started: its second T cuts three
    // characters of what the nested runs left, and each cut regroups in a nested run first.
    RegroupedField field("123.456 TL TL");
    field.regroup();
    EXPECT_EQ(field.writes, (std::vector<std::string>{"123.456 TL", "123.456", "123.", "123"}));
    EXPECT_EQ(field.text(), "123");
}

TEST(RegroupingNesting, ASmallTDoesNotCut)
{
    RegroupedField field("5 tl", 2);
    field.regroup();
    EXPECT_EQ(field.text(), "5 tl");
    EXPECT_EQ(field.caret(), 2u);
}

TEST(RegroupingNesting, AnErrorInANestedHandlerIsSwallowedAndStopsTheRule)
{
    // A change handler that regroups and then fails.
    calculator::RunawayGuard guard;
    Field field("f", 19, true, guard);
    TestAccess::write(field, "1.234 TL");
    TestAccess::setCaretPosition(field, 3);
    TestAccess::setChangeHandler(field, [](Field& f) {
        basamakla(f);
        throw EConvertError("nested");
    });
    EXPECT_NO_THROW(basamakla(field));
    EXPECT_EQ(field.text(), "1.234");
}

TEST(RegroupingNesting, ARunawayTextEndsWithinTheGuardsLimits)
{
    // Every T would cut three characters and nest once more; the guard stops the runs well
    // before the stack or the time would notice.
    for (const std::size_t length : {300u, 3000u, 100000u}) {
        RegroupedField field;
        field.write(std::string(length, 'T'));
        EXPECT_LE(field.runs(),
                  static_cast<std::size_t>(calculator::RunawayGuard::kMaxRunsPerWrite))
            << length;
        EXPECT_LE(field.deepest(), static_cast<std::size_t>(calculator::RunawayGuard::kMaxNesting))
            << length;
    }
}

} // namespace
