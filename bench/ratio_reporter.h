#pragma once
// Prints each benchmark as usual, then each measured path as a ratio of its
// limit measured in the same run, so that a busy machine slows both alike
// (with repetitions, interleaved at random, the medians are compared), and
// the ratio of their CPU times, which a busy disk does not blur.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qm::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `measured` and `limit` are benchmark function names. A ratio is the
    // limit's time over the measured one (how near the limit the path runs)
    // unless `asTimes` is set, which prints the measured time over the limit's.
    struct Pair {
        std::string measured;
        std::string limit;
        bool asTimes = false;
    };
    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0)
                continue;
            // With repetitions, the median stands for the benchmark.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration && m_median.count(name))
                continue;
            if (r.run_type == Run::RT_Aggregate)
                m_median[name] = true;
            m_seconds[name] = r.real_accumulated_time / static_cast<double>(r.iterations);
            m_cpuSeconds[name] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Pair& p : m_pairs) {
            const auto m = m_seconds.find(p.measured);
            const auto l = m_seconds.find(p.limit);
            if (m == m_seconds.end() || l == m_seconds.end() || m->second <= 0 || l->second <= 0)
                continue;
            const double cpu = m_cpuSeconds[p.measured] / std::max(m_cpuSeconds[p.limit], 1e-12);
            if (p.asTimes)
                std::printf("ratio %-28s %6.2fx the time of %s (CPU %.2fx)\n", p.measured.c_str(),
                            m->second / l->second, p.limit.c_str(), cpu);
            else
                std::printf("ratio %-28s %6.2fx the rate of %s (CPU %.2fx per item)\n", p.measured.c_str(),
                            l->second / m->second, p.limit.c_str(), cpu);
        }
        std::fflush(stdout);
    }

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_cpuSeconds;
    std::map<std::string, bool> m_median;
};

} // namespace qm::bench
