/*
 * Checks that a mutex known by its name shuts out other processes and other threads, can be taken
 * again by its owner, and comes free when its holder is killed. For the process side, StartHelper
 * forks a helper with its stdout on a pipe, and ReadLine waits for the word it prints, so a test
 * goes on only once the helper has reached the needed state. The thread side uses objects of the
 * same name, or one shared object, within the test process.
 */
#include "os/named_mutex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/testsupport.h"

using os::NamedMutex;
using namespace std::chrono_literals;

namespace {

// Starts the helper with a pipe on its stdout; returns the pid.
pid_t StartHelper(const std::vector<std::string>& args, int* readFd) {
    int fds[2];
    // O_CLOEXEC closes both pipe ends at execv; the copy dup2 puts on descriptor 1 does not carry
    // the flag, so stdout stays open in the helper.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        std::vector<char*> argv;
        std::string path = testsupport::HelperPath("os_test_helper");
        argv.push_back(path.data());
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only if execv fails; _exit keeps the forked copy from returning into gtest.
        _exit(127);
    }
    // While the parent kept its own write end open, ReadLine would never see end of file from a
    // helper that died silently.
    close(fds[1]);
    *readFd = fds[0];
    return pid;
}

// Reads byte by byte up to the newline, which is dropped. End of file or an error also ends the
// line, so a helper that printed nothing gives "".
std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

std::string RunHelper(const std::vector<std::string>& args) {
    int fd = -1;
    pid_t pid = StartHelper(args, &fd);
    std::string line = ReadLine(fd);
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return line;
}

}  // namespace

class NamedMutexTest : public ::testing::Test {
protected:
    testsupport::ScopedTestEnvironment env;
};

TEST_F(NamedMutexTest, SecondProcessTimesOutWhileHeldAndGetsItAfterRelease) {
    NamedMutex mutex("Global\\QVX Test Lock");
    ASSERT_TRUE(mutex.IsOpen());
    ASSERT_EQ(mutex.Wait(1000), NamedMutex::kAcquired);
    EXPECT_EQ(RunHelper({"try", "Global\\QVX Test Lock"}), "timeout");
    mutex.Release();
    EXPECT_EQ(RunHelper({"try", "Global\\QVX Test Lock"}), "acquired");
}

TEST_F(NamedMutexTest, WaitTimesOutAfterAboutTheTimeout) {
    int fd = -1;
    pid_t pid = StartHelper({"hold", "m1", "3000"}, &fd);
    ASSERT_EQ(ReadLine(fd), "held");
    NamedMutex mutex("m1");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mutex.Wait(200), NamedMutex::kTimeout);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The 10 ms below the timeout allow for clock rounding; there is no upper limit, since a busy
    // machine may wake the thread late.
    EXPECT_GE(elapsed, 190ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fd);
}

TEST_F(NamedMutexTest, KilledHolderFreesTheMutex) {
    int fd = -1;
    pid_t pid = StartHelper({"hold", "m2", "60000"}, &fd);
    ASSERT_EQ(ReadLine(fd), "held");
    NamedMutex mutex("m2");
    EXPECT_EQ(mutex.Wait(0), NamedMutex::kTimeout);
    kill(pid, SIGKILL);
    // Reaping first makes sure the holder is gone before the next wait starts.
    waitpid(pid, nullptr, 0);
    close(fd);
    EXPECT_EQ(mutex.Wait(2000), NamedMutex::kAcquired);
    mutex.Release();
}

TEST_F(NamedMutexTest, ThreadsOfOneProcessExcludeEachOtherAndOwnerMayReenter) {
    NamedMutex a("m3");
    NamedMutex b("m3");  // a second object of the same name in this process
    ASSERT_EQ(a.Wait(100), NamedMutex::kAcquired);
    ASSERT_EQ(a.Wait(100), NamedMutex::kAcquired);  // re-entry
    std::atomic<int> result{-1};
    // The wait runs in another thread because the owner's thread is allowed to re-enter.
    std::thread other([&] { result = b.Wait(100); });
    other.join();
    EXPECT_EQ(result, NamedMutex::kTimeout);
    a.Release();
    std::thread stillHeld([&] { result = b.Wait(50); });
    stillHeld.join();
    EXPECT_EQ(result, NamedMutex::kTimeout) << "one release of two levels must keep it held";
    a.Release();
    std::thread free([&] {
        result = b.Wait(1000);
        if (result == NamedMutex::kAcquired) {
            b.Release();
        }
    });
    free.join();
    EXPECT_EQ(result, NamedMutex::kAcquired);
}

TEST_F(NamedMutexTest, CountedThreadsNeverOverlap) {
    NamedMutex mutex("m4");
    // Plain ints on purpose: the mutex alone guards them. The total is 4 threads * 200 rounds =
    // 800.
    int inside = 0, maxInside = 0, total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                ASSERT_EQ(mutex.Wait(-1), NamedMutex::kAcquired);
                ++inside;
                maxInside = std::max(maxInside, inside);
                ++total;
                --inside;
                mutex.Release();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(total, 800);
}

TEST_F(NamedMutexTest, ChildStartedByHolderDoesNotKeepTheLock) {
    // The helper takes the mutex, starts "sleep 5" and exits; the sleeping
    // child must not have inherited the lock.
    EXPECT_EQ(RunHelper({"spawn-and-exit", "m5"}), "spawned");
    NamedMutex mutex("m5");
    EXPECT_EQ(mutex.Wait(500), NamedMutex::kAcquired);
    mutex.Release();
}
