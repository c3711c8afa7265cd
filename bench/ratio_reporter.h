#pragma once
// Prints each benchmark as usual (with repetitions, only the aggregates),
// then each measured path as a ratio of its limit measured in the same run,
// so that a busy machine slows both alike. With repetitions (interleaved at
// random), each round of the path is set against the same round of its
// limit; the ratio printed is the median of the rounds' ratios, with the
// lowest and highest round beside it, and the ratio of the CPU times, which
// a busy disk does not blur.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qm::bench {

// The rounds every ratio is the median of, unless the command line says otherwise.
inline constexpr int kRounds = 5;

// Puts the default rounds (interleaved at random) before the command line's
// own options, which take precedence when given. With interleaving each
// round runs for about `minSeconds` divided by the rounds; 0 keeps the
// library's default. `storage` keeps the texts.
inline void addDefaultRounds(int& argc, char**& argv, std::vector<char*>& storage, double minSeconds = 0)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static std::string minTime;
    storage.assign(argv, argv + argc);
    storage.insert(storage.begin() + 1, {repetitions, interleave});
    if (minSeconds > 0) {
        minTime = "--benchmark_min_time=" + std::to_string(minSeconds);
        storage.insert(storage.begin() + 1, minTime.data());
    }
    storage.push_back(nullptr);
    argc = static_cast<int>(storage.size()) - 1;
    argv = storage.data();
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `measured` and `limit` are benchmark names (function name, then
    // "/argument" for a benchmark with arguments). A ratio is the limit's time
    // over the measured one (how near the limit the path runs) unless
    // `asTimes` is set, which prints the measured time over the limit's.
    struct Pair {
        std::string measured;
        std::string limit;
        bool asTimes = false;
    };
    // Plain text (no colours, counters beside each row), so that scripts read it
    // as it stands; a display reporter of one's own does not take the
    // command line's output options.
    explicit RatioReporter(std::vector<Pair> pairs) : ConsoleReporter(OO_None), m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            // With repetitions only the aggregates are shown; every round is kept.
            if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1)
                shown.push_back(r);
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration)
                continue;
            Rounds& rounds = m_rounds[nameOf(r)];
            const auto index = static_cast<std::size_t>(std::max<int64_t>(0, r.repetition_index));
            if (rounds.real.size() <= index) {
                rounds.real.resize(index + 1, 0);
                rounds.cpu.resize(index + 1, 0);
            }
            rounds.real[index] = r.real_accumulated_time / static_cast<double>(r.iterations);
            rounds.cpu[index] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Pair& p : m_pairs) {
            const auto m = m_rounds.find(p.measured);
            const auto l = m_rounds.find(p.limit);
            if (m == m_rounds.end() || l == m_rounds.end())
                continue;
            std::vector<double> ratios, cpu;
            for (std::size_t i = 0; i < std::min(m->second.real.size(), l->second.real.size()); ++i) {
                const double mt = m->second.real[i], lt = l->second.real[i];
                if (mt <= 0 || lt <= 0)
                    continue;
                ratios.push_back(p.asTimes ? mt / lt : lt / mt);
                const double mc = m->second.cpu[i], lc = std::max(l->second.cpu[i], 1e-12);
                cpu.push_back(p.asTimes ? mc / lc : lc / std::max(mc, 1e-12));
            }
            if (ratios.empty())
                continue;
            const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
            const double low = *lo, high = *hi;
            std::printf("ratio %-36s %6.2fx %s %s (median of %zu rounds%s, rounds %.2f-%.2f; %.3f ms vs %.3f ms; "
                        "CPU %.2fx)\n",
                        p.measured.c_str(), median(ratios), p.asTimes ? "the time of" : "the rate of",
                        p.limit.c_str(), ratios.size(), ratios.size() < kRounds ? ", too few" : "", low, high,
                        median(m->second.real) * 1e3, median(l->second.real) * 1e3, median(cpu));
        }
        std::fflush(stdout);
    }

    // The median of a list (the mean of the middle two for an even count).
    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    struct Rounds {
        std::vector<double> real, cpu;
    };
    static std::string nameOf(const Run& r)
    {
        return r.run_name.args.empty() ? r.run_name.function_name
                                       : r.run_name.function_name + "/" + r.run_name.args;
    }

    std::vector<Pair> m_pairs;
    std::map<std::string, Rounds> m_rounds;
};

} // namespace qm::bench
