#pragma once

#include "calculator/Calculator.h"
#include "calculator/Desktop.h"

#include <cstddef>
#include <string>
#include <vector>

// The desktop of the unit tests and the fuzzers: it records what the calculator asked of it
// and, of what it was told to show, every change of the focus, the reminder timer and the
// calculate button's colour.
class RecordingDesktop : public calculator::Desktop {
public:
    void show(const calculator::Calculator& calculator) override;
    void reportError(const std::string& message) override { errors.push_back(message); }
    void transferValue(const std::string& number) override { transfers.push_back(number); }

    // The name of each field that the focus was shown in ("" for a button).
    std::vector<std::string> focusMoves;
    // Each time the timer was shown switched on (a fresh period) or off.
    std::vector<bool> timerSwitches;
    std::vector<calculator::ButtonColor> colors;
    std::vector<std::string> errors;
    std::vector<std::string> transfers;
    // How often the calculator told the desktop to show it.
    std::size_t shows = 0;

private:
    const calculator::Field* m_focus = nullptr;
    bool m_timerEnabled = false;
    std::size_t m_timerStarts = 0;
    calculator::ButtonColor m_color = calculator::ButtonColor::Default;
};
