/*
 * Keeps one field's text, caret and selection anchor, and runs the field's change handler when a
 * program write or a user edit changes the text. Each handler run goes through the calculator's
 * shared runaway guard, which may throw before the handler starts. Caret and anchor are always
 * clamped to the text's character count.
 */
#include "calculator/Field.h"

#include "calculator/RunawayGuard.h"
#include "numbertext/Utf8Text.h"

namespace calculator {

Field::Field(std::string name, std::size_t maxLength, bool memo, RunawayGuard& guard)
    : m_name(std::move(name)), m_maxLength(maxLength), m_memo(memo), m_guard(guard)
{}

void Field::setText(const std::string& text)
{
    // An unchanged text keeps the caret and runs no handler, so a handler that writes back the
    // same text ends the nesting there.
    if (text == m_text) {
        return;
    }
    m_text = text;
    // A control whose text is replaced puts its caret at the start.
    m_caret = 0;
    m_anchor = 0;
    runChangeHandler();
}

void Field::runChangeHandler()
{
    if (m_onChange) {
        // Run throws before the handler when a guard limit is passed; its destructor lowers the
        // depth even when the handler throws.
        RunawayGuard::Run run(m_guard);
        m_onChange(*this);
    }
}

std::size_t Field::lineCount() const
{
    if (m_text.empty()) {
        return 0;
    }
    std::size_t lines = 1;
    bool endsWithBreak = false;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < m_text.size() && m_text[i + 1] == '\n') {
                ++i;
            }
            ++lines;
            endsWithBreak = (i + 1 == m_text.size());
        }
    }
    return endsWithBreak ? lines - 1 : lines;
}

void Field::clearLines()
{
    m_text.clear();
    m_caret = 0;
    m_anchor = 0;
}

void Field::setCaretPosition(std::size_t position)
{
    m_caret = std::min(position, numbertext::characterCount(m_text));
    m_anchor = m_caret;
}

void Field::setSelection(std::size_t anchor, std::size_t caret)
{
    const std::size_t length = numbertext::characterCount(m_text);
    m_anchor = std::min(anchor, length);
    m_caret = std::min(caret, length);
}

void Field::userEdit(const std::string& text, std::size_t caret)
{
    if (text == m_text) {
        // The same text only moves the caret, with no handler.
        setCaretPosition(caret);
        return;
    }
    m_text = text;
    setCaretPosition(caret);
    runChangeHandler();
}

} // namespace calculator
