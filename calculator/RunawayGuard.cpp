/*
 * Counts change handler runs in two ways: depth for nesting, and runs, which resets only when an
 * outermost run starts at depth zero, so the run limit applies to each outermost write.
 */
#include "calculator/RunawayGuard.h"

#include "numbertext/Exception.h"

namespace calculator {

RunawayGuard::Run::Run(RunawayGuard& guard) : m_guard(guard)
{
    if (m_guard.m_depth == 0) {
        m_guard.m_runs = 0;
    }
    if (m_guard.m_depth >= kMaxNesting || m_guard.m_runs >= kMaxRunsPerWrite) {
        throw numbertext::Exception("Too many nested changes");
    }
    ++m_guard.m_depth;
    ++m_guard.m_runs;
}

RunawayGuard::Run::~Run()
{
    --m_guard.m_depth;
}

} // namespace calculator
