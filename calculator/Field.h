#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace calculator {

class Calculator;
class RunawayGuard;
class TestAccess;

// One input field of the calculator: its text is the only store of its value. Texts are UTF-8;
// positions and lengths count characters (code points). Anyone may read a field; only the
// calculator writes it, inside its event boundary (and tests, through TestAccess).
class Field {
public:
    using Handler = std::function<void(Field&)>;

    Field(std::string name, std::size_t maxLength, bool memo, RunawayGuard& guard);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& name() const { return m_name; }
    // Memo fields are the eight amount and rate fields; the decimals field is not one.
    bool isMemo() const { return m_memo; }
    // The limit, in characters, on what the user types or pastes; texts the program writes may
    // be longer.
    std::size_t maxLength() const { return m_maxLength; }

    std::string text() const { return m_text; }
    const std::string& textRef() const { return m_text; }
    // The number of lines, not counting an empty last line ("5\r\n6" has 2, "0\r\n" has 1).
    std::size_t lineCount() const;

    std::size_t caretPosition() const { return m_caret; }
    // The end of the selection that the caret is not at; the caret itself when nothing is
    // selected.
    std::size_t anchorPosition() const { return m_anchor; }
    // The selected characters [selectionStart, selectionEnd); empty when they are equal.
    std::size_t selectionStart() const { return std::min(m_anchor, m_caret); }
    std::size_t selectionEnd() const { return std::max(m_anchor, m_caret); }

private:
    friend class Calculator;
    friend class TestAccess;
    friend void basamakla(Field& field);

    // Replaces the text; when it differs, the change handler runs before this returns.
    void setText(const std::string& text);
    // Empties the text without running the change handler.
    void clearLines();
    // Puts the caret at a position and selects nothing.
    void setCaretPosition(std::size_t position);
    // Selects from `anchor` to `caret` (either may come first); the caret ends at `caret`.
    void setSelection(std::size_t anchor, std::size_t caret);
    // An edit by the user (typing, deleting, pasting): the text and the caret as the edit left
    // them, then the change handler when the text differs.
    void userEdit(const std::string& text, std::size_t caret);
    void setChangeHandler(Handler handler) { m_onChange = std::move(handler); }
    void runChangeHandler();

    std::string m_name;
    std::size_t m_maxLength;
    bool m_memo;
    RunawayGuard& m_guard;
    std::string m_text;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    Handler m_onChange;
};

} // namespace calculator
