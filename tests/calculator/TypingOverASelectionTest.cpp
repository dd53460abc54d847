// Typing or pasting over a selection replaces it, whatever the selected text was: also when
// the first key leaves the field's text as it was.
#include "CalculatorFixture.h"

#include <string>
#include <vector>

using calculator::Field;

namespace {

struct Action {
    enum Kind { Type, Paste } kind;
    const char* text;
};

struct SelectionCase {
    const char* name;
    const char* before; // typed into the field first
    std::size_t anchor; // then selected from here ...
    std::size_t caret;  // ... to here
    std::vector<Action> actions;
    const char* after;
};

class TypingOverASelection : public CalculatorTest,
                             public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(TypingOverASelection, ReplacesItAndGoesOnAfterTheCaret)
{
    const SelectionCase& c = GetParam();
    for (Field* field : {&calc.txteskitl, &calc.txtyenidolarkur}) {
        SCOPED_TRACE(field->name());
        type(*field, c.before);
        calc.select(*field, c.anchor, c.caret);
        for (const Action& action : c.actions) {
            if (action.kind == Action::Paste) {
                calc.paste(*field, action.text);
            } else {
                for (const char32_t key : decode(action.text)) {
                    calc.typeCharacter(*field, key);
                }
            }
        }
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->selectionStart(), field->selectionEnd()) << "nothing stays selected";
        EXPECT_EQ(field->caretPosition(), numbertext::characterCount(field->text()));
    }
    EXPECT_TRUE(desktop.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingOverASelection,
    ::testing::Values(
        SelectionCase{"SameFirstCharacter", "5", 0, 1, {{Action::Type, "50"}}, "50"},
        SelectionCase{
            "SameFirstCharacterSelectedBackwards", "7", 1, 0, {{Action::Type, "78"}}, "78"},
        SelectionCase{"SameGroupedText", "1234", 0, 5, {{Action::Type, "12345"}}, "12.345"},
        SelectionCase{"Longer", "5", 0, 1, {{Action::Type, "123456"}}, "123.456"},
        SelectionCase{"Shorter", "123456", 0, 7, {{Action::Type, "9"}}, "9"},
        SelectionCase{"PartOfTheText", "12345", 0, 2, {{Action::Type, "9"}}, "9.345"},
        SelectionCase{
            "PastingTheSameText", "5", 0, 1, {{Action::Paste, "5"}, {Action::Type, "0"}}, "50"},
        SelectionCase{"PastingLonger", "5", 0, 1, {{Action::Paste, "5000000"}}, "5.000.000"},
        SelectionCase{"PastingShorter", "5000000", 0, 9, {{Action::Paste, "7"}}, "7"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
