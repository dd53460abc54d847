/*
 * Implements the checking desktop's callbacks so that each one either records what the calculator
 * asked for or ends the run through fail when the request breaks a property. The timer and colour
 * callbacks require a real change before storing the new state, and the getters expose it. The
 * error callback accepts only the known report shapes and counts them. The transfer callback
 * requires a number text to come back unchanged through StrToFloat and then FloatToStr.
 */
#include "fuzz/CheckingDesktop.h"

#include "fuzz/Require.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

namespace {

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The messages of the error family, as the report shows them: a full stop added after a last
// character that sorts after ".".
bool isKnownReport(const std::string& message)
{
    if (message == "Floating point division by zero." ||
        message == "Invalid floating point operation." || message == "Floating point overflow.") {
        return true;
    }
    // The two conversion reports quote the refused text first, so only the opening quote and the
    // fixed ending are checked, and the text between them may be anything.
    return message.size() > 1 && message.front() == '\'' &&
           (endsWith(message, "' is not a valid floating point value.") ||
            endsWith(message, "' is not a valid integer value."));
}

} // namespace

void CheckingDesktop::focusChanged(calculator::Field&)
{
    // A desktop without widgets has no focus of its own to move.
}

void CheckingDesktop::reminderTimerChanged(bool enabled)
{
    require(enabled != m_timerEnabled, "the reminder timer was switched to the state it had");
    m_timerEnabled = enabled;
}

void CheckingDesktop::calculateButtonColorChanged(calculator::ButtonColor color)
{
    require(color != m_color, "the button colour was changed to the one it had");
    m_color = color;
}

void CheckingDesktop::reportError(const std::string& message)
{
    if (!isKnownReport(message)) {
        fail("an error report of an unknown shape: " + quoted(message));
    }
    // Only reports that passed the shape check are counted.
    ++m_errors;
}

void CheckingDesktop::transferValue(const std::string& number)
{
    try {
        // A text that reads to a different general form, such as "1,50" coming back as "1,5",
        // fails the run just as a text that does not read at all.
        if (numbertext::FloatToStr(numbertext::StrToFloat(number)) != number) {
            fail("the transferred number " + quoted(number) + " is not a general number text");
        }
    } catch (const numbertext::EConvertError&) {
        fail("the transferred number " + quoted(number) + " does not read");
    }
}
