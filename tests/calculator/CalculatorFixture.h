#pragma once

#include "RecordingDesktop.h"
#include "calculator/Calculator.h"
#include "calculator/TestAccess.h"
#include "numbertext/Utf8Text.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

// The calculator as the window shows it right after start: the fields in their start state
// and the focus in the old-lira field.
class CalculatorTest : public ::testing::Test {
protected:
    CalculatorTest()
    {
        calc.formCreate();
        calc.focusField(&calc.txteskitl);
    }

    // The user moves into the field and types the text key by key.
    void type(calculator::Field& field, std::string_view text)
    {
        calc.focusField(&field);
        for (char32_t c : decode(text)) {
            calc.typeCharacter(field, c);
        }
    }

    // The user moves into the field and presses Enter.
    void pressEnter(calculator::Field& field)
    {
        calc.focusField(&field);
        calc.typeCharacter(field, U'\r');
    }

    // Puts a text into a field the way a write of the program does.
    static void put(calculator::Field& field, const std::string& text)
    {
        calculator::TestAccess::write(field, text);
    }
    // Empties a field without running its change handler.
    static void clearLines(calculator::Field& field) { calculator::TestAccess::clearLines(field); }

    static std::u32string decode(std::string_view utf8)
    {
        return numbertext::decodeCharacters(utf8);
    }

    RecordingDesktop desktop;
    calculator::Calculator calc{desktop};
};
