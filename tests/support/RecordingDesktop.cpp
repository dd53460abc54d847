/*
 * Counts every show and records only what changed since the previous one, by comparing against
 * private copies of the last focus, timer state and colour. A timer that stays on but was started
 * again counts as a fresh switch-on.
 */
#include "RecordingDesktop.h"

void RecordingDesktop::show(const calculator::Calculator& calculator)
{
    ++shows;
    if (calculator.focused() != m_focus) {
        m_focus = calculator.focused();
        focusMoves.push_back(m_focus ? m_focus->name() : std::string());
    }
    if (calculator.reminderTimerEnabled() != m_timerEnabled ||
        (m_timerEnabled && calculator.reminderTimerStarts() != m_timerStarts)) {
        m_timerEnabled = calculator.reminderTimerEnabled();
        timerSwitches.push_back(m_timerEnabled);
    }
    m_timerStarts = calculator.reminderTimerStarts();
    if (calculator.hesaplaColor() != m_color) {
        m_color = calculator.hesaplaColor();
        colors.push_back(m_color);
    }
}
