/*
 * Tests a Field on its own through TestAccess. A change handler runs inside the write that changes
 * the text, nests inside another field's handler, and is skipped when all lines are cleared. A
 * chain of writes that never ends is stopped by the runaway guard with a numbertext::Exception.
 * Line counts and the caret are checked as well.
 */
#include "calculator/Field.h"

#include "calculator/RunawayGuard.h"
#include "calculator/TestAccess.h"
#include "numbertext/Exception.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using calculator::Field;
using calculator::TestAccess;

namespace {

// Fields outside a calculator share a guard of their own.
calculator::RunawayGuard guard;

TEST(FieldWrite, RunsTheChangeHandlerInsideTheWriteOnlyWhenTheTextDiffers)
{
    Field field("f", 19, true, guard);
    std::vector<std::string> seen;
    TestAccess::setChangeHandler(field, [&](Field& f) { seen.push_back(f.text()); });

    TestAccess::write(field, "5");
    // Writing the same text again is no change, so the handler runs twice in all.
    TestAccess::write(field, "5");
    TestAccess::write(field, "6");
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "6"}));
}

TEST(FieldWrite, HandlersNestInsideWritesOfOtherFields)
{
    Field a("a", 19, true, guard);
    Field b("b", 19, true, guard);
    std::vector<std::string> order;
    TestAccess::setChangeHandler(a, [&](Field&) {
        order.push_back("a begins");
        TestAccess::write(b, "x");
        order.push_back("a ends");
    });
    TestAccess::setChangeHandler(b, [&](Field&) { order.push_back("b"); });

    TestAccess::write(a, "1");
    EXPECT_EQ(order, (std::vector<std::string>{"a begins", "b", "a ends"}));
}

TEST(FieldWrite, EmptyingAllLinesRunsNoHandler)
{
    Field field("f", 19, true, guard);
    int runs = 0;
    TestAccess::write(field, "5\r\n6");
    TestAccess::setChangeHandler(field, [&](Field&) { ++runs; });
    TestAccess::clearLines(field);
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(runs, 0);
}

TEST(FieldLines, CountsLinesWithoutAnEmptyLastOne)
{
    // An empty last line after a final break is not counted, so "5\r\n6\r\n" gives 2 and "\r\n"
    // gives 1; a bare line feed also breaks lines.
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},           {"5", 1},    {"0\r\n", 1},   {"5\r\n6", 2},
        {"5\r\n6\r\n", 2}, {"\r\n", 1}, {"5\n6\n7", 3}, {"\r\n\r\n", 2}};
    for (const auto& [text, lines] : cases) {
        Field field("f", 19, true, guard);
        TestAccess::write(field, text);
        EXPECT_EQ(field.lineCount(), lines) << '"' << text << '"';
    }
}

TEST(FieldCaret, StaysInsideTheTextAndCountsCharacters)
{
    Field field("f", 19, true, guard);
    TestAccess::write(field, "12\u00BE");
    // "12¾" has three characters in four bytes, so a caret set to 99 stops at 3.
    TestAccess::setCaretPosition(field, 99);
    EXPECT_EQ(field.caretPosition(), 3u);
    TestAccess::userEdit(field, "1", 5);
    EXPECT_EQ(field.caretPosition(), 1u);
}

TEST(FieldWrite, ARunawayChainOfNestedWritesEndsAsAnError)
{
    Field field("f", 19, true, guard);
    int depth = 0;
    TestAccess::setChangeHandler(field, [&](Field& f) {
        ++depth;
        // Each handler run appends a digit, so every write changes the text and starts the next
        // one; the guard has to end the chain in fewer than 100 runs.
        TestAccess::write(f, f.text() + "1");
    });
    EXPECT_THROW(TestAccess::write(field, "1"), numbertext::Exception);
    EXPECT_LT(depth, 100);
}

} // namespace
