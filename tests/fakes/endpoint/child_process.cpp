/*
 * Starts programs as child processes, waits for them with a time limit, and lets a test follow
 * what they log. Waiting is done by polling: waitpid for a child's end, and rereading the whole
 * file for a log line. ScopedChild hands its pid over to the first wait, so that the child is
 * reaped by that wait or by the destructor, not by both.
 */
#include "endpoint/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <utility>

extern char** environ;

namespace fakes {

// The first argument must be the program's path, because posix_spawn, unlike posix_spawnp, does
// not search PATH. The child inherits this process's environment.
pid_t SpawnChild(const std::vector<std::string>& args) {
    if (args.empty()) {
        return -1;
    }
    std::vector<char*> argv;
    // The pointers borrow from args, which outlives the call.
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// With a timeout of 0 the loop is never entered, so the child is killed without being polled.
int WaitChildStatus(pid_t pid, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie remains.
    waitpid(pid, &status, 0);
    return -1;
}

int WaitChildExit(pid_t pid, int timeoutMs) {
    const int status = WaitChildStatus(pid, timeoutMs);
    // On Linux a child that ends with 3 has the wait status 768, from which WEXITSTATUS takes the
    // 3.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScopedChild::~ScopedChild() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

int ScopedChild::Exit(int timeoutMs) {
    // The pid is cleared before the wait, so the destructor cannot signal a number the system may
    // have given to another process.
    return WaitChildExit(std::exchange(m_pid, -1), timeoutMs);
}

int ScopedChild::WaitStatus(int timeoutMs) {
    return WaitChildStatus(std::exchange(m_pid, -1), timeoutMs);
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

namespace {

// Reads before it looks at the clock, so even a timeout of 0 gets one full check. Reopening the
// file each round also picks up a log created later.
template <typename Match>
bool WaitForMatch(const std::string& path, int timeoutMs, Match match) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const std::string& l : ReadLines(path)) {
            if (match(l)) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool WaitForLine(const std::string& path, const std::string& line, int timeoutMs) {
    return WaitForMatch(path, timeoutMs, [&](const std::string& l) { return l == line; });
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
    return WaitForMatch(path, timeoutMs,
                        [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

namespace {
// Stays null until a log is opened, and lines written before that are dropped.
FILE* g_programLog = nullptr;
}  // namespace

void OpenProgramLog(const std::string& path) {
    g_programLog = std::fopen(path.c_str(), "a");
}

void ProgramLogLine(const std::string& line) {
    if (g_programLog) {
        std::fprintf(g_programLog, "%s\n", line.c_str());
        std::fflush(g_programLog);
    }
}

}  // namespace fakes
