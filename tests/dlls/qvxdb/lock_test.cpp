/*
 * Checks that the database lock shuts out other processes and other threads, and that its owner
 * may take it more than once. For the first test a helper program takes the lock, creates one file
 * to say so and lets go when a second file appears. A short sleep gives the waiting thread time to
 * get in wrongly before its flag is read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/process.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ScopedTestEnvironment;

// Looks up to 5000 times at 1 ms intervals, so a helper that never starts fails the test after
// some seconds and does not hang it.
bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 5000; ++i) {
        if (access(path.c_str(), F_OK) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(QvxdbLock, ExcludesAnotherProcessUntilItReleases) {
    ScopedTestEnvironment env;
    std::string locked = env.Root() / "locked";
    std::string release = env.Root() / "release";
    ASSERT_GT(os::SpawnProcess({testsupport::HelperPath("qvxdb_lock_helper"), locked, release}), 0);
    ASSERT_TRUE(WaitForFile(locked));

    std::atomic<bool> got{false};
    std::thread waiter([&] {
        if (QVXDB_Lock()) {
            got = true;
            QVXDB_Unlock();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(got.load()) << "the lock was taken while another process held it";
    testsupport::WriteFile(release, "");
    waiter.join();
    EXPECT_TRUE(got.load());
}

TEST(QvxdbLock, NestsInOneThreadAndExcludesOtherThreads) {
    ScopedTestEnvironment env;
    ASSERT_TRUE(QVXDB_Lock());
    ASSERT_TRUE(QVXDB_Lock());
    std::atomic<bool> got{false};
    std::thread other([&] {
        if (QVXDB_Lock()) {
            got = true;
            QVXDB_Unlock();
        }
    });
    // Two locks need two unlocks; this first one only takes the depth from 2 to 1.
    EXPECT_TRUE(QVXDB_Unlock());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load()) << "one of two levels released must still exclude";
    EXPECT_TRUE(QVXDB_Unlock());
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_FALSE(QVXDB_Unlock()) << "nothing is held any more";
}

}  // namespace
