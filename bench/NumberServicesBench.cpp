// The number services beside the C library conversions of the same values: snprintf "%.17Le"
// for the writers (they call it once and build the text around it) and strtold for the reader.
// After the usual table it prints each service's cost as a multiple of the C library's.
#include "numbertext/NumberServices.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

using namespace numbertext;

namespace {

// Amounts and rates as the calculator meets them, and a few far from them.
const std::array<long double, 10> values = {
    1234567.891L, 0.125L, 5000000.0L,  1.005L,       1.0L / 3.0L,
    1.5e-5L,      42.0L,  987654.321L, 1.4567890e6L, 123456789012.5L,
};

// The same values as the calculator's fields hold them, and (with the locale's radix character
// in place of ",", filled in by main) as the C library reads them.
constexpr std::array<std::string_view, 10> fieldTexts = {
    "1234567,891", "0,125", "5000000",    "1,005",     "0,333333333333333333",
    "1,5e-5",      "42",    "987654,321", "1456789,0", "123456789012,5",
};
std::array<std::string, 10> cTexts;

void BM_snprintf_Le(benchmark::State& state)
{
    std::size_t i = 0;
    char text[64];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.17Le", values[i]);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_snprintf_Le);

void BM_FloatToStrF(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToStrF(values[i], FloatFormat::Currency, 18, 2));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_FloatToStrF);

void BM_FloatToStr(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToStr(values[i]));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_FloatToStr);

void BM_strtold(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtold(cTexts[i].c_str(), nullptr));
        i = (i + 1) % cTexts.size();
    }
}
BENCHMARK(BM_strtold);

void BM_StrToFloat(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrToFloat(fieldTexts[i]));
        i = (i + 1) % fieldTexts.size();
    }
}
BENCHMARK(BM_StrToFloat);

// Keeps the fastest CPU time per benchmark (of all repetitions) for the ratio summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double nanoseconds = run.cpu_accumulated_time * 1e9 / run.iterations;
            auto [it, inserted] = m_best.emplace(run.run_name.function_name, nanoseconds);
            if (!inserted)
                it->second = std::min(it->second, nanoseconds);
        }
    }

    void printRatio(const char* service, const char* reference) const
    {
        const auto s = m_best.find(std::string("BM_") + service);
        const auto r = m_best.find(std::string("BM_") + reference);
        if (s == m_best.end() || r == m_best.end())
            return;
        std::printf("%-12s %8.1f ns   %-12s %8.1f ns   ratio %.2f\n", service, s->second, reference,
                    r->second, s->second / r->second);
    }

private:
    std::map<std::string, double> m_best;
};

} // namespace

int main(int argc, char** argv)
{
    // Like the program, which takes the C locale from the environment at start.
    std::setlocale(LC_ALL, "");
    const std::string radix = std::localeconv()->decimal_point;
    for (std::size_t i = 0; i < fieldTexts.size(); ++i)
        cTexts[i] = StringReplace(fieldTexts[i], ",", radix);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCost beside the C library (aim: ratio within 2):\n");
    reporter.printRatio("FloatToStrF", "snprintf_Le");
    reporter.printRatio("FloatToStr", "snprintf_Le");
    reporter.printRatio("StrToFloat", "strtold");
    benchmark::Shutdown();
    return 0;
}
