#pragma once

#include "calculator/Calculator.h"
#include "numbertext/Utf8Text.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

// A desktop that records what the calculator asked of it.
class RecordingDesktop : public calculator::Desktop {
public:
    void focusChanged(calculator::Field& field) override { focusMoves.push_back(field.name()); }
    void reminderTimerChanged(bool enabled) override { timerSwitches.push_back(enabled); }
    void calculateButtonColorChanged(calculator::ButtonColor color) override
    {
        colors.push_back(color);
    }
    void reportError(const std::string& message) override { errors.push_back(message); }
    void transferValue(const std::string& number) override { transfers.push_back(number); }

    std::vector<std::string> focusMoves;
    std::vector<bool> timerSwitches;
    std::vector<calculator::ButtonColor> colors;
    std::vector<std::string> errors;
    std::vector<std::string> transfers;
};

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
    static void put(calculator::Field& field, const std::string& text) { field.setText(text); }

    static std::u32string decode(std::string_view utf8)
    {
        return numbertext::decodeCharacters(utf8);
    }

    RecordingDesktop desktop;
    calculator::Calculator calc{desktop};
};
