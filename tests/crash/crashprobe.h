// Runs the crash probe programs (crash_probe.cpp) on the test's data folder
// and collects what a crash leaves behind.
#pragma once

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace crashtest {

struct ProbeResult {
    int status = -1;  // wait status; -1 when the probe hung and was killed
    std::string out;
    std::string err;
};

// Starts <probe folder>/<program> with args and waits for it (at most 20 s).
// AddressSanitizer installs its own handlers for SIGSEGV, SIGBUS and SIGFPE
// and ignores the program's sigaction for them unless told otherwise, so the
// probe runs with handle_segv=0 (and the other handle_* options off) and
// allow_user_segv_handler=1: the crash handler under test then gets the
// signal exactly as in a build without the sanitizer.
ProbeResult RunProbe(const std::string& program, const std::vector<std::string>& args);

// A data folder (the default one of the test environment) with its Log
// folder.
class CrashFolders {
public:
    CrashFolders();
    const std::string& Data() const { return m_data; }
    const std::string& Log() const { return m_log; }
    void WriteCrashIni(const std::string& generalKeys) const;
    // Names in the Log folder, sorted.
    std::vector<std::string> LogFiles() const;
    void ClearLog() const;

private:
    testsupport::ScopedTestEnvironment m_env;
    std::string m_data;
    std::string m_log;
};

}  // namespace crashtest
