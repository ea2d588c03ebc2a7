// Wall-clock milliseconds of a piece of work, for the timed benchmark
// programs that print their own figures.
#pragma once

#include <chrono>
#include <functional>

namespace benchsupport {

// Milliseconds of one run of work (nothing warmed first: a first run's cost
// is what it measures).
inline double MillisOnce(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
    return d.count();
}

// Mean milliseconds of one run over `rounds` runs, after one run that warms
// the caches and is not counted.
inline double MillisPerRound(int rounds, const std::function<void()>& work) {
    work();
    return MillisOnce([&] {
               for (int i = 0; i < rounds; ++i) {
                   work();
               }
           }) /
           rounds;
}

}  // namespace benchsupport
