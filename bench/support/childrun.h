// Running one measured piece of work in a child process, so that its time
// and peak resident size are its own (the parent's memory is not counted
// beyond what the child touches).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

}  // namespace benchsupport
