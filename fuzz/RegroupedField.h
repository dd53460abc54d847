#pragma once

#include "numbertext/AmountText.h"

#include <algorithm>
#include <cstddef>
#include <string>

// A field whose change handler is the regrouping rule alone, as the old-side amount fields
// have. It keeps the caret exactly as the rule asked for it and counts how often the handler
// ran and how deep the runs nested.
class RegroupedField : public numbertext::AmountField {
public:
    std::string text() const override { return m_text; }

    void setText(const std::string& text) override
    {
        if (text == m_text) {
            return;
        }
        m_text = text;
        m_caret = 0;
        m_caretSet = false;
        ++m_runs;
        ++m_depth;
        m_deepest = std::max(m_deepest, m_depth);
        numbertext::basamakla(*this);
        --m_depth;
    }

    void setCaretPosition(std::size_t position) override
    {
        m_caret = position;
        m_caretSet = true;
    }

    std::size_t caret() const { return m_caret; }
    // Whether the rule moved the caret after the last write.
    bool caretSet() const { return m_caretSet; }
    std::size_t runs() const { return m_runs; }
    std::size_t deepest() const { return m_deepest; }

private:
    std::string m_text;
    std::size_t m_caret = 0;
    bool m_caretSet = false;
    std::size_t m_runs = 0;
    std::size_t m_depth = 0;
    std::size_t m_deepest = 0;
};
