// The test support's private folders: a scoped environment's runtime folder
// lies inside the test process's, and the folders a killed test process
// left behind are removed by the next one. A private X server ends with its
// test process however that ends.
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xdisplay.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(TestSupport, AScopedRuntimeFolderLiesInsideTheProcesssOwn) {
    const std::string process = std::getenv("LUMELLE_RUNTIME_DIR");
    std::string scoped;
    {
        testsupport::ScopedTestEnvironment env;
        scoped = env.RuntimeFolder();
        EXPECT_EQ(scoped.rfind(process + "/", 0), 0u) << scoped;
        EXPECT_EQ(std::getenv("LUMELLE_RUNTIME_DIR"), scoped);
        EXPECT_LT(scoped.size(), 60u) << "room for a socket name";
    }
    EXPECT_EQ(std::getenv("LUMELLE_RUNTIME_DIR"), process);
    EXPECT_FALSE(Exists(scoped));
}

TEST(TestSupport, OnlyFoldersOfEndedProcessesAreRemoved) {
    testsupport::TempFolder base;
    const std::string ended = std::to_string(testsupport::EndedProcess());
    const std::string running = std::to_string(::getpid());
    const std::string names[] = {
        "probe-" + ended + "-abc123",    // removed
        "probe-" + running + "-abc123",  // this process
        "probe-1-abc123",                // a running process
        "other-" + ended + "-abc123",    // another program's
        "probe-" + ended + "-abc",       // not a folder name of ours
        "probe-x" + ended + "-abc123",
    };
    for (const std::string& name : names) {
        ASSERT_EQ(::mkdir((base / name).c_str(), 0700), 0) << name;
    }
    testsupport::WriteFile(base / names[0] + "/file", "left behind");

    testsupport::RemoveFoldersOfEndedProcesses(base.Path(), "probe");
    EXPECT_FALSE(Exists(base / names[0]));
    for (size_t i = 1; i < std::size(names); ++i) {
        EXPECT_TRUE(Exists(base / names[i])) << names[i];
    }
}

// A test process killed before its clean-up (here: ended without running
// destructors) leaves its home and runtime folder; the next test process
// removes them.
TEST(TestSupport, TheNextTestProcessRemovesTheFoldersOfAKilledOne) {
    testsupport::TempFolder scratch;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t killed = ::fork();
    if (killed == 0) {
        ::setenv("LUMELLE_TEST_SCRATCH", scratch.Path().c_str(), 1);
        testsupport::TestProcessEnvironment environment("probe");
        const std::string paths =
            std::string(std::getenv("HOME")) + "\n" + std::getenv("LUMELLE_RUNTIME_DIR");
        (void)!::write(fds[1], paths.data(), paths.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string paths;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        paths.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    ::waitpid(killed, nullptr, 0);
    const std::string home = paths.substr(0, paths.find('\n'));
    const std::string runtime = paths.substr(paths.find('\n') + 1);
    ASSERT_TRUE(Exists(home)) << paths;
    ASSERT_TRUE(Exists(runtime)) << paths;

    const pid_t next = ::fork();
    if (next == 0) {
        ::setenv("LUMELLE_TEST_SCRATCH", scratch.Path().c_str(), 1);
        { testsupport::TestProcessEnvironment environment("probe"); }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(next, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(Exists(home));
    EXPECT_FALSE(Exists(runtime));
    EXPECT_TRUE(testsupport::ListFolder(scratch.Path()).empty());
}

// The IDs of a process's children.
std::vector<long> Children(long pid) {
    std::vector<long> children;
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        for (long child = 0; std::fscanf(f, "%ld", &child) == 1;) {
            children.push_back(child);
        }
        std::fclose(f);
    }
    return children;
}

// Whether the X server of that process ID is gone (its ID unused, or used
// by another program since).
bool ServerGone(long pid) {
    std::string comm;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
    char buffer[64] = {};
    if (f) {
        if (std::fgets(buffer, sizeof buffer, f)) {
            comm = buffer;
        }
        std::fclose(f);
    }
    return comm.rfind("Xvfb", 0) != 0;
}

// A window test that dies without running destructors (a sanitizer report,
// abort, _exit, kill -9) does not leave its private X server running.
TEST(TestSupport, APrivateXServerEndsWithATestProcessThatDiesWithoutDestructors) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "kill -9" : "_exit");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t test = ::fork();
        if (test == 0) {
            ::close(fds[0]);
            testsupport::PrivateDisplay display;
            // The server: the process named Xvfb below this one.
            long server = 0;
            std::vector<long> below = display.Ok() ? Children(::getpid()) : std::vector<long>();
            for (size_t i = 0; i < below.size() && server == 0; ++i) {
                if (!ServerGone(below[i])) {
                    server = below[i];
                }
                const std::vector<long> more = Children(below[i]);
                below.insert(below.end(), more.begin(), more.end());
            }
            (void)!::write(fds[1], &server, sizeof server);
            if (killed) {
                ::pause();
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        long server = 0;
        const bool reported = ::read(fds[0], &server, sizeof server) == sizeof server;
        ::close(fds[0]);
        if (killed) {
            ::kill(test, SIGKILL);
        }
        ::waitpid(test, nullptr, 0);
        ASSERT_TRUE(reported);
        if (server == 0) {
            GTEST_SKIP() << "no Xvfb (or no /proc children lists) here";
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ServerGone(pid_t(server)) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(ServerGone(pid_t(server))) << "Xvfb " << server << " still runs";
        if (!ServerGone(pid_t(server))) {
            ::kill(pid_t(server), SIGTERM);
        }
    }
}

}  // namespace
