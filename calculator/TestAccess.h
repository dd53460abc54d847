#pragma once

#include "calculator/Calculator.h"
#include "calculator/Field.h"

#include <cstddef>
#include <string>

namespace calculator {

// The one way for tests and fuzzers to reach past the calculator's events: write a field as
// the program's own rules do, outside any event, and call the rules that only handlers call.
class TestAccess {
public:
    // A write by the program: the change handler runs inside it when the text differs.
    static void write(Field& field, const std::string& text) { field.setText(text); }
    // Empties the field without running its change handler.
    static void clearLines(Field& field) { field.clearLines(); }
    // The user's edit, as the field's own text box makes it.
    static void userEdit(Field& field, const std::string& text, std::size_t caret)
    {
        field.userEdit(text, caret);
    }
    static void setChangeHandler(Field& field, Field::Handler handler)
    {
        field.setChangeHandler(std::move(handler));
    }
    static void setCaretPosition(Field& field, std::size_t position)
    {
        field.setCaretPosition(position);
    }
    static double basamaksizyap(Calculator& calculator, Field& field)
    {
        return calculator.basamaksizyap(field);
    }
    static int decimals(const Calculator& calculator) { return calculator.decimals(); }
};

} // namespace calculator
