// Starting programs: posix_spawn with an argument vector, never a shell.
// Children inherit no descriptor but stdin, stdout and stderr (everything
// else is closed in the child), so a child never holds a parent's lock.
// Children that are not waited for are reaped by one background thread, so
// detached starts leave no zombie.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace os {

struct SpawnOptions {
    bool wait = false;                  // wait for the child to end
    std::string workingFolder;          // empty: the caller's
    std::vector<std::string> extraEnv;  // "NAME=value" added to the environment
};

// Starts argv[0] (searched in PATH when it has no '/') with argv. Returns the
// child's pid, or -1 when the program could not be started (missing, not
// executable). With wait set, *exitStatus receives the wait status.
pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                   int* exitStatus = nullptr);

// The file SpawnProcess starts for argv[0] = `program`: a name with a '/'
// is that path itself (relative to the current folder); any other name is
// looked up as posix_spawnp does, in the folders of PATH in order (PATH
// unset: `whenPathUnset`, posix_spawnp's "/bin:/usr/bin" unless a caller
// that runs the file itself names others; an empty folder: the current
// one), and the first executable regular file of that name is the one.
// Empty when there is none.
std::string FindProgram(const std::string& program, const char* whenPathUnset = "/bin:/usr/bin");

// The one splitter for command lines that users configure (an application
// and its arguments in a settings file). Rules, with no expansion of any kind
// (no variables, globs or redirections):
//   - blanks and tabs separate arguments;
//   - "..." groups text with blanks; inside it \" and \\ stand for " and \;
//   - '...' groups text literally;
//   - outside quotes a backslash takes the next character literally.
// An unterminated quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace os
