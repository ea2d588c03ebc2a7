/*
 * Starts a probe program as a child process with its output sent to files, polls until it ends or
 * the time runs out, and hands back its wait status and what it printed. The folder class prepares
 * the data folder before such a run and lists or empties the Log folder afterwards. The two share
 * no variables: they meet only in the file system and the environment, so a CrashFolders object
 * has to exist before the probe is started and stay alive until its files are checked.
 */
#include "tests/crash/crashprobe.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace crashtest {

ProbeResult RunProbe(const std::string& program, const std::vector<std::string>& args) {
    // Holds the two output files, so it must live until they have been read at the end.
    testsupport::TempFolder outputs;
    std::string path = std::string(CRASH_PROBE_DIR) + "/" + program;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // An inherited ASAN_OPTIONS is dropped, since with two entries of that name it would be
        // open which one the probe obeys. 13 is the length of the compared text, "=" included.
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("ASAN_OPTIONS=" + testsupport::CrashHandlerSanitizerOptions());

    // These arrays point into the strings of argv and env, so neither vector may change from here
    // until the spawn. Both end with the null pointer that posix_spawn requires.
    std::vector<char*> argvPointers, envPointers;
    for (auto& a : argv)
        argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);
    for (auto& e : env)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);

    std::string outPath = outputs / "out", errPath = outputs / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files instead of pipes: a probe that prints a lot cannot block on a full pipe while this
    // side only polls for its end.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = -1;
    int rc =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ProbeResult result;
    // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
    // The status stays -1.
    if (rc != 0) {
        result.err = "cannot start " + path + ": " + std::strerror(rc);
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.status = status;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The second waitpid blocks until the killed child is reaped, so no zombie stays
            // behind. Its status is not copied to the result, which keeps -1 to tell a hang from a
            // crash; the output so far is still read.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.out = testsupport::ReadFile(outPath);
    result.err = testsupport::ReadFile(errPath);
    return result;
}

CrashFolders::CrashFolders() {
    m_data = m_env.DefaultDataFolder();
    m_log = m_data + "/Log";
    // mkdir makes one level at a time, so the parents come first.
    mkdir((m_env.DataHome() + "/Kolta").c_str(), 0700);
    mkdir(m_data.c_str(), 0700);
    mkdir(m_log.c_str(), 0700);
}

void CrashFolders::WriteCrashIni(const std::string& generalKeys) const {
    unlink((m_data + "/CrashDump.ini").c_str());  // a new file, with the usual mode
    testsupport::WriteFile(m_data + "/CrashDump.ini", "[General]\r\n" + generalKeys);
    // Sets the mode explicitly, whatever the umask of the test run.
    chmod((m_data + "/CrashDump.ini").c_str(), 0644);
}

// A missing Log folder gives an empty list. Sorting is needed because readdir promises no order.
std::vector<std::string> CrashFolders::LogFiles() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(m_log.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void CrashFolders::ClearLog() const {
    // LogFiles has read and closed the folder before the first unlink, so nothing is deleted
    // during the listing.
    for (const std::string& name : LogFiles()) {
        unlink((m_log + "/" + name).c_str());
    }
}

}  // namespace crashtest
