// CI's smoke run of a benchmark (scripts/bench-smoke sets
// LUMELLE_BENCH_SMOKE=1): one short round on small inputs, which shows the
// benchmark still builds, runs and checks what it measures, not its figures.
#pragma once

#include <cstdlib>
#include <cstring>

namespace benchsupport {

inline bool SmokeRun() {
    const char* value = std::getenv("LUMELLE_BENCH_SMOKE");
    return value && *value && std::strcmp(value, "0") != 0;
}

// `full` normally, `smoke` in a smoke run.
template <class T>
T SmokeOr(T full, T smoke) {
    return SmokeRun() ? smoke : full;
}

}  // namespace benchsupport
