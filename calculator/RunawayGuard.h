#pragma once

#include <cstddef>

namespace calculator {

// Change handlers write other fields, so writes nest. For any text a field can hold the rules
// nest a handful of levels and run a few dozen handlers per write; a runaway text (hundreds of
// capital T's, each cutting three characters and running the handler once more) would nest
// deep enough to exhaust the stack and run handlers quadratically often. One guard per
// calculator bounds both: past either limit a change handler does not run and the write raises
// an ordinary error instead, which the regrouping rule swallows.
class RunawayGuard {
public:
    // Change handlers nested inside one another.
    static constexpr int kMaxNesting = 64;
    // Change handlers run inside one outermost write.
    static constexpr int kMaxRunsPerWrite = 256;

    // Marks one change handler's run; throws numbertext::Exception past either limit.
    class Run {
    public:
        explicit Run(RunawayGuard& guard);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        RunawayGuard& m_guard;
    };

private:
    int m_depth = 0;
    int m_runs = 0;
};

} // namespace calculator
