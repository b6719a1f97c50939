// Timing two pieces of work in turn inside one benchmark loop, so their ratio
// comes from the same conditions.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace kes::bench {

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

/// Runs `first` then `second`, adding the seconds each took to its total.
template <class First, class Second>
void timeInTurn(double& firstSeconds, double& secondSeconds, First&& first, Second&& second) {
    auto t0 = std::chrono::steady_clock::now();
    first();
    auto t1 = std::chrono::steady_clock::now();
    second();
    auto t2 = std::chrono::steady_clock::now();
    firstSeconds += seconds(t1 - t0);
    secondSeconds += seconds(t2 - t1);
}

/// Counters `<first>_us` and `<second>_us` (a mean per iteration) and their `ratio`.
inline void reportInTurn(benchmark::State& state, const std::string& first, double firstSeconds, const std::string& second,
                         double secondSeconds) {
    const double n = double(state.iterations());
    state.counters[first + "_us"] = firstSeconds / n * 1e6;
    state.counters[second + "_us"] = secondSeconds / n * 1e6;
    state.counters["ratio"] = secondSeconds > 0 ? firstSeconds / secondSeconds : 0;
}

}  // namespace kes::bench
