#include "calculator/Field.h"

#include "numbertext/Exception.h"

#include <algorithm>

namespace calculator {

namespace {

// Change handlers write other fields, so writes nest. The rules nest a handful of levels at
// most for any text a field can hold; a deeper nesting can only come from a runaway text and
// ends as an ordinary error, which the regrouping rule swallows.
constexpr int kMaxNesting = 64;
thread_local int t_nesting = 0;

class NestingGuard {
public:
    NestingGuard()
    {
        if (t_nesting >= kMaxNesting) {
            throw numbertext::Exception("Too many nested changes");
        }
        ++t_nesting;
    }
    ~NestingGuard() { --t_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

} // namespace

Field::Field(std::string name, std::size_t maxLength, bool memo)
    : m_name(std::move(name)), m_maxLength(maxLength), m_memo(memo)
{}

void Field::setText(const std::string& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    // A control whose text is replaced puts its caret at the start.
    m_caret = 0;
    m_anchor = 0;
    if (m_onChange) {
        NestingGuard guard;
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
        setCaretPosition(caret);
        return;
    }
    m_text = text;
    setCaretPosition(caret);
    if (m_onChange) {
        NestingGuard guard;
        m_onChange(*this);
    }
}

} // namespace calculator
