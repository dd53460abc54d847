#pragma once

#include "calculator/Field.h"
#include "calculator/RunawayGuard.h"

#include <cstddef>
#include <string>
#include <vector>

// A field whose change handler is the regrouping rule alone, as the old-side amount fields
// have, with a runaway guard of its own. It records every text written into it and counts how
// often the handler ran and how deep the runs nested.
class RegroupedField {
public:
    // The field holds `text` with the caret at `caret`; no handler has run.
    explicit RegroupedField(const std::string& text = std::string(), std::size_t caret = 0);

    calculator::Field& field() { return m_field; }
    std::string text() const { return m_field.text(); }
    std::size_t caret() const { return m_field.caretPosition(); }

    // A write by the program, as a calculation's result is written.
    void write(const std::string& text);
    // The regrouping rule applied to the field as it stands.
    void regroup();

    // Each text that a write put into the field, in order, nested writes included.
    std::vector<std::string> writes;
    std::size_t runs() const { return m_runs; }
    std::size_t deepest() const { return m_deepest; }

private:
    calculator::RunawayGuard m_guard;
    calculator::Field m_field;
    std::size_t m_runs = 0;
    std::size_t m_depth = 0;
    std::size_t m_deepest = 0;
};
