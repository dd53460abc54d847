// Start-up benchmark driver: launches each program in turn (A B A B ...) on the current X
// display, and prints a table of start-up time and peak memory beside the first program's.
//   startup_bench [--runs N] LABEL TITLE PROGRAM [LABEL TITLE PROGRAM ...]
#include "bench/startup/StartupProbe.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Subject {
    std::string label;
    std::string title;
    std::string program;
    std::vector<StartupSample> samples;
};

struct Spread {
    double median;
    double min;
    double max;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// The machine's load: other work on it makes the wall-clock figures wander.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    file >> one >> five;
    return one + " " + five;
}

template <typename Field> Spread spreadOf(const Subject& subject, Field field)
{
    std::vector<double> values;
    for (const StartupSample& sample : subject.samples) {
        values.push_back(field(sample));
    }
    return spreadOf(values);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: startup_bench [--runs N] LABEL TITLE PROGRAM [LABEL TITLE PROGRAM ...]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        StartupProbe probe;
        int runs = 9;
        std::size_t next = 0;
        if (arguments.size() >= 2 && arguments[0] == "--runs") {
            runs = std::max(1, std::stoi(arguments[1]));
            next = 2;
        }
        if ((arguments.size() - next) % 3 != 0 || arguments.size() == next) {
            return usage();
        }
        std::vector<Subject> subjects;
        for (; next < arguments.size(); next += 3) {
            subjects.push_back({arguments[next], arguments[next + 1], arguments[next + 2], {}});
        }

        const auto timeout = std::chrono::seconds(20);
        // One unrecorded start each, so that no program pays alone for cold caches.
        for (Subject& subject : subjects) {
            probe.measure({subject.program}, subject.title, timeout);
        }
        for (int run = 0; run < runs; ++run) {
            for (Subject& subject : subjects) {
                // Lets the window manager finish with the previous program's windows.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                const StartupSample sample =
                    probe.measure({subject.program}, subject.title, timeout);
                subject.samples.push_back(sample);
                std::fprintf(stderr,
                             "run %d %-11s mapped %6.1f ms  idle %6.1f ms  CPU %6.1f ms  "
                             "VmHWM %6ld KiB\n",
                             run + 1, subject.label.c_str(), sample.mappedMs, sample.idleMs,
                             sample.cpuMs, sample.peakKiB);
            }
        }

        std::printf("\n%d runs each, alternating; ratios are medians over %s's medians; "
                    "load average now %s\n\n",
                    runs, subjects.front().label.c_str(), loadAverage().c_str());
        std::printf("%-11s | %-33s | %-33s | %-33s\n", "", "launch to mapped and idle (ms)",
                    "CPU time until idle (ms)", "peak memory, VmHWM (MiB)");
        std::printf("%-11s |", "program");
        for (int column = 0; column < 3; ++column) {
            std::printf(" %7s %6s %6s %9s |", "median", "min", "max", "ratio");
        }
        std::printf("\n");
        const std::array<double (*)(const StartupSample&), 3> columns = {
            [](const StartupSample& s) { return s.idleMs; },
            [](const StartupSample& s) { return s.cpuMs; },
            [](const StartupSample& s) { return double(s.peakKiB) / 1024; },
        };
        for (const Subject& subject : subjects) {
            std::printf("%-11s |", subject.label.c_str());
            for (const auto& column : columns) {
                const Spread spread = spreadOf(subject, column);
                const Spread floor = spreadOf(subjects.front(), column);
                std::printf(" %7.1f %6.1f %6.1f %8.2fx |", spread.median, spread.min, spread.max,
                            spread.median / floor.median);
            }
            std::printf("\n");
        }
        // Each run of a program is compared with the floor's run just before it, which saw the
        // same load on the machine: the median of these ratios drifts less than the ratio of
        // the medians when the machine's speed wanders during the benchmark.
        std::printf("\nrun-by-run ratios to %s (median, quartiles):\n",
                    subjects.front().label.c_str());
        for (std::size_t index = 1; index < subjects.size(); ++index) {
            std::printf("%-11s |", subjects[index].label.c_str());
            for (std::size_t column = 0; column < 2; ++column) {
                std::vector<double> ratios;
                for (std::size_t run = 0; run < subjects[index].samples.size(); ++run) {
                    ratios.push_back(columns[column](subjects[index].samples[run]) /
                                     columns[column](subjects.front().samples[run]));
                }
                std::sort(ratios.begin(), ratios.end());
                const std::size_t n = ratios.size();
                std::printf(" %-6s %5.2fx (%4.2f-%4.2f) |", column == 0 ? "time" : "CPU",
                            spreadOf(ratios).median, ratios[n / 4], ratios[(3 * n) / 4]);
            }
            std::printf("\n");
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.what());
        return 1;
    }
}
