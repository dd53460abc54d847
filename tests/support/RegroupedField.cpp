#include "RegroupedField.h"

#include "calculator/Regrouping.h"
#include "calculator/TestAccess.h"

#include <algorithm>

using calculator::TestAccess;

RegroupedField::RegroupedField(const std::string& text, std::size_t caret)
    : m_field("field", 19, true, m_guard)
{
    TestAccess::write(m_field, text);
    TestAccess::setCaretPosition(m_field, caret);
    TestAccess::setChangeHandler(m_field, [this](calculator::Field& field) {
        writes.push_back(field.text());
        ++m_runs;
        ++m_depth;
        m_deepest = std::max(m_deepest, m_depth);
        // Lowers the depth on leaving, by return or by exception, so a run nested inside basamakla
        // counts one level deeper and the depth comes back afterwards.
        struct Leave {
            std::size_t& depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        calculator::basamakla(field);
    });
}

void RegroupedField::write(const std::string& text)
{
    TestAccess::write(m_field, text);
}

void RegroupedField::regroup()
{
    // Calls the rule directly rather than through a write, so the handler's counters change only
    // if the rule itself writes.
    calculator::basamakla(m_field);
}
