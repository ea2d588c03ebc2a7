// Helpers for tests that run a fake program in a process of their own and
// read what it logged.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fakes {

// Starts a program with posix_spawn and leaves the child to the caller
// (os::SpawnProcess would reap it and take the exit status). -1 on failure.
pid_t SpawnChild(const std::vector<std::string>& argv);
// Waits for a child to end; kills it when it outlives the wait. Its wait
// status (for WIFSIGNALED and the like), or -1 when it outlived the wait.
int WaitChildStatus(pid_t pid, int timeoutMs = 20000);
// The same wait: the exit status, or -1 when it was killed or ended by a
// signal.
int WaitChildExit(pid_t pid, int timeoutMs = 20000);
// A started child that never outlives its test (a child left running would
// keep the test's output open): killed and reaped unless waited for.
class ScopedChild {
public:
    explicit ScopedChild(const std::vector<std::string>& argv) : m_pid(SpawnChild(argv)) {}
    ~ScopedChild();
    ScopedChild(const ScopedChild&) = delete;
    ScopedChild& operator=(const ScopedChild&) = delete;
    pid_t Pid() const { return m_pid; }
    // WaitChildExit and WaitChildStatus; the child is the caller's no more.
    int Exit(int timeoutMs = 30000);
    int WaitStatus(int timeoutMs = 30000);

private:
    pid_t m_pid;
};

// The lines of a text file (none when it is missing).
std::vector<std::string> ReadLines(const std::string& path);
// Polls a log file until it holds the line (at once when timeoutMs is 0).
bool WaitForLine(const std::string& path, const std::string& line, int timeoutMs = 10000);
// The same for a line that holds the text (log lines begin with a time).
bool WaitForText(const std::string& path, const std::string& text, int timeoutMs = 10000);

// The fake program's side: appends to its log file (opened once; no file,
// no lines), flushing every line so a test polling the file sees it.
void OpenProgramLog(const std::string& path);
void ProgramLogLine(const std::string& line);

}  // namespace fakes
