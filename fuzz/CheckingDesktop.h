#pragma once

#include "calculator/Desktop.h"

#include <cstddef>
#include <string>

// A desktop that checks what the calculator asks of it: switches that switch, error reports of
// the known shapes only, transfers of plain numbers that read back as themselves.
class CheckingDesktop : public calculator::Desktop {
public:
    void focusChanged(calculator::Field& field) override;
    void reminderTimerChanged(bool enabled) override;
    void calculateButtonColorChanged(calculator::ButtonColor color) override;
    void reportError(const std::string& message) override;
    void transferValue(const std::string& number) override;

    bool timerEnabled() const { return m_timerEnabled; }
    calculator::ButtonColor color() const { return m_color; }
    // Error reports so far.
    std::size_t errors() const { return m_errors; }

private:
    bool m_timerEnabled = false;
    calculator::ButtonColor m_color = calculator::ButtonColor::Default;
    std::size_t m_errors = 0;
};
