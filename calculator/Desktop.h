#pragma once

#include <string>

namespace calculator {

class Calculator;

// What the calculator needs from the desktop it runs on. The shell implements it with widgets;
// tests implement it with a few lines that record the calls.
class Desktop {
public:
    virtual ~Desktop() = default;

    // An event has been handled (the outermost one, when events nest): bring the screen up to
    // date with the calculator's fields, carets and selections, breakdown label, focus,
    // calculate button colour and reminder timer.
    virtual void show(const Calculator& calculator) = 0;
    // An error left an event handler; the message already ends as the report shows it. The
    // screen already shows what the handler wrote before the error.
    virtual void reportError(const std::string& message) = 0;
    // F2: type this plain number into the program the user worked in before. The screen is up
    // to date.
    virtual void transferValue(const std::string& number) = 0;
};

} // namespace calculator
