#pragma once

#include <string>

namespace calculator {

class Field;

enum class ButtonColor { Default, Red };

// What the calculator needs from the desktop it runs on. The shell implements it with widgets;
// tests implement it with a few lines that record the calls.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The calculator gave the input focus to this field; its exit and enter handlers have run.
    virtual void focusChanged(Field& field) = 0;
    // The reminder timer was switched on (a fresh 500 ms period starts) or off.
    virtual void reminderTimerChanged(bool enabled) = 0;
    // The calculate button's normal colour changed.
    virtual void calculateButtonColorChanged(ButtonColor color) = 0;
    // An error left an event handler; the message already ends as the report shows it.
    virtual void reportError(const std::string& message) = 0;
    // F2: type this plain number into the program the user worked in before.
    virtual void transferValue(const std::string& number) = 0;
};

} // namespace calculator
