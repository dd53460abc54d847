#include "calculator/Field.h"

#include "numbertext/Exception.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using calculator::Field;

namespace {

TEST(FieldWrite, RunsTheChangeHandlerInsideTheWriteOnlyWhenTheTextDiffers)
{
    Field field("f", 19, true);
    std::vector<std::string> seen;
    field.setChangeHandler([&](Field& f) { seen.push_back(f.text()); });

    field.setText("5");
    field.setText("5");
    field.setText("6");
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "6"}));
}

TEST(FieldWrite, HandlersNestInsideWritesOfOtherFields)
{
    Field a("a", 19, true);
    Field b("b", 19, true);
    std::vector<std::string> order;
    a.setChangeHandler([&](Field&) {
        order.push_back("a begins");
        b.setText("x");
        order.push_back("a ends");
    });
    b.setChangeHandler([&](Field&) { order.push_back("b"); });

    a.setText("1");
    EXPECT_EQ(order, (std::vector<std::string>{"a begins", "b", "a ends"}));
}

TEST(FieldWrite, EmptyingAllLinesRunsNoHandler)
{
    Field field("f", 19, true);
    int runs = 0;
    field.setText("5\r\n6");
    field.setChangeHandler([&](Field&) { ++runs; });
    field.clearLines();
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(runs, 0);
}

TEST(FieldLines, CountsLinesWithoutAnEmptyLastOne)
{
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},           {"5", 1},    {"0\r\n", 1},   {"5\r\n6", 2},
        {"5\r\n6\r\n", 2}, {"\r\n", 1}, {"5\n6\n7", 3}, {"\r\n\r\n", 2}};
    for (const auto& [text, lines] : cases) {
        Field field("f", 19, true);
        field.setText(text);
        EXPECT_EQ(field.lineCount(), lines) << '"' << text << '"';
    }
}

TEST(FieldCaret, StaysInsideTheTextAndCountsCharacters)
{
    Field field("f", 19, true);
    field.setText("12\u00BE");
    field.setCaretPosition(99);
    EXPECT_EQ(field.caretPosition(), 3u);
    field.userEdit("1", 5);
    EXPECT_EQ(field.caretPosition(), 1u);
}

TEST(FieldWrite, ARunawayChainOfNestedWritesEndsAsAnError)
{
    Field field("f", 19, true);
    int depth = 0;
    field.setChangeHandler([&](Field& f) {
        ++depth;
        f.setText(f.text() + "1");
    });
    EXPECT_THROW(field.setText("1"), numbertext::Exception);
    EXPECT_LT(depth, 100);
}

} // namespace
