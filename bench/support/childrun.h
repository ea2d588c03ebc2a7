// Running one measured piece of work in a child process, so that its time
// and peak resident size are its own (the parent's memory is not counted
// beyond what the child touches).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace benchsupport {

struct ChildResult {
    double seconds = 0;
    long peakKb = 0;
    int status = 0;  // the exit code; 128 when the child did not exit
};

// Forks, runs body in the child and exits with its result.
inline ChildResult RunChild(const std::function<int()>& body) {
    ChildResult r;
    // What the parent has buffered is written once, not again by the child.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = ru.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

// The fastest of `repeats` runs; a run that does not exit with 0 ends the
// benchmark.
inline ChildResult BestRun(int repeats, const std::function<ChildResult()>& run) {
    ChildResult best;
    for (int i = 0; i < repeats; ++i) {
        const ChildResult r = run();
        if (r.status != 0) {
            std::fprintf(stderr, "a run failed with status %d\n", r.status);
            std::exit(1);
        }
        if (i == 0 || r.seconds < best.seconds) {
            best = r;
        }
    }
    return best;
}

// The fastest of `repeats` runs of body, each in a child process of its own.
inline ChildResult BestChildRun(int repeats, const std::function<int()>& body) {
    return BestRun(repeats, [&] { return RunChild(body); });
}

}  // namespace benchsupport
