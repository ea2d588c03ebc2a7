// The plug-in's log: line forms, the cut to the last lines, and several
// processes writing and cutting one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "endpoint/child_process.h"
#include "log_lines.h"
#include "os/fileio.h"
#include "os/named_mutex.h"
#include "plugin-ftppush/pluginlog.h"
#include "tests/support/testsupport.h"

namespace {

std::string Numbered(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

class PluginLogTest : public ::testing::Test {
protected:
    std::string Path() const { return env.Root() / "zuna.log"; }
    testsupport::ScopedTestEnvironment env;
};

}  // namespace

TEST_F(PluginLogTest, TheCutKeepsTheLastLines) {
    struct Case {
        const char* what;
        std::string before;
        int keep;
        std::string after;
    } cases[] = {
        {"1500 lines", Numbered(0, 1500), 1024, Numbered(476, 1500)},
        {"10 lines", Numbered(0, 10), 1024, Numbered(0, 10)},
        {"LF ends and a last line without one", "a\nb\r\nc", 2, "b\r\nc\r\n"},
        {"nothing kept", Numbered(0, 3), 0, ""},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(Path(), c.before);
        CPluginLog log;
        log.SetPath(Path().c_str());
        log.KeepLastLines(c.keep);
        EXPECT_EQ(testsupport::ReadFile(Path()), c.after) << c.what;
    }
}

TEST_F(PluginLogTest, TheCutMakesAMissingFile) {
    CPluginLog log;
    log.SetPath(Path().c_str());
    log.KeepLastLines(1024);
    ASSERT_TRUE(os::IsRegularFile(Path()));
    EXPECT_EQ(os::FileSize(Path()), 0);
}

TEST_F(PluginLogTest, LinesEndInCrLfAndALineFeedInsideBreaksTheLine) {
    CPluginLog log;
    log.SetPath(Path().c_str());
    log.Error("first\nsecond");
    log.Trace("CreateProcess() Succeeded : PATH='p' PARAMS='q'");
    const std::string text = testsupport::ReadFile(Path());
    const std::vector<std::string> lines = hoistertest::CrLfLines(text);
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::string rest;
    ASSERT_TRUE(hoistertest::WithoutStamp(lines[0], rest)) << lines[0];
    EXPECT_EQ(rest, "ERROR: first");
    EXPECT_EQ(lines[1], "second");
    ASSERT_TRUE(hoistertest::WithoutStamp(lines[2], rest)) << lines[2];
    EXPECT_EQ(rest, "Trace: CreateProcess() Succeeded : PATH='p' PARAMS='q'");
    log.KeepLastLines(2);
    EXPECT_EQ(testsupport::ReadFile(Path()).find("first"), std::string::npos)
        << "the line feed made a line of its own";
}

TEST_F(PluginLogTest, EveryLineEndReachesTheFileAsOneCrLf) {
    // A message may already carry CR LF (texts from the host); it must not
    // become CR CR LF.
    struct Case {
        const char* message;
        const char* rest;  // after "stamp: ERROR: "
    } cases[] = {
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"ends in CR LF\r\n", "ends in CR LF\r\n\r\n"},
        {"lone CR\rstays", "lone CR\rstays\r\n"},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(Path(), "");
        CPluginLog log;
        log.SetPath(Path().c_str());
        log.Error(c.message);
        std::string rest;
        ASSERT_TRUE(hoistertest::WithoutStamp(testsupport::ReadFile(Path()), rest)) << c.message;
        EXPECT_EQ(rest, std::string("ERROR: ") + c.rest) << c.message;
    }
    testsupport::WriteFile(Path(), "");
    CPluginLog log;
    log.SetPath(Path().c_str());
    log.WriteLine("x\r\ny\n");
    EXPECT_EQ(testsupport::ReadFile(Path()), "x\r\ny\r\n");
}

TEST_F(PluginLogTest, WithoutAPathNothingIsWritten) {
    CPluginLog log;
    log.SetPath(nullptr);
    log.Error("lost");
    log.Trace("lost");
    log.KeepLastLines(1);
    EXPECT_FALSE(os::PathExists(Path()));
}

TEST_F(PluginLogTest, AWriterWaitsWhileAnotherHoldsTheMutexOrTheFile) {
    // Another writer appends its line while it holds the log's mutex, or only
    // the file (it stopped waiting for the mutex): ours must follow it.
    enum Lock { kMutex, kFile };
    for (Lock lock : {kMutex, kFile}) {
        SCOPED_TRACE(lock == kMutex ? "held: the log's mutex" : "held: the file");
        testsupport::WriteFile(Path(), "");
        os::NamedMutex mutex(CPluginLog::kMutexName);
        const int held = ::open(Path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(held, 0);
        if (lock == kMutex) {
            ASSERT_EQ(mutex.Wait(0), os::NamedMutex::kAcquired);
        } else {
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
        std::atomic<bool> started{false};
        std::thread writer([&] {
            CPluginLog log;
            log.SetPath(Path().c_str());
            started = true;
            log.WriteLine("after\n");
        });
        while (!started) {
            std::this_thread::yield();
        }
        // Time enough for a writer that ignored the lock to have written.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string whileHeld = testsupport::ReadFile(Path());
        EXPECT_TRUE(os::WriteAll(held, "held\r\n", 6));
        if (lock == kMutex) {
            mutex.Release();
        }
        ::close(held);
        writer.join();
        EXPECT_EQ(whileHeld, "") << "written while the other held the log";
        EXPECT_EQ(testsupport::ReadFile(Path()), "held\r\nafter\r\n");
    }
}

TEST_F(PluginLogTest, AReaderNeverFindsTheFileCutHalfway) {
    // The cut replaces the file in one step: whoever reads it meanwhile sees
    // the old lines or the kept ones, never a missing or short file.
    testsupport::WriteFile(Path(), Numbered(0, 3000));
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            std::string text;
            if (!os::ReadWholeFile(Path(), text) || text.size() < 1024 * 10) {
                ++bad;
            }
        }
    });
    CPluginLog log;
    log.SetPath(Path().c_str());
    for (int i = 0; i < 50; ++i) {
        log.Trace("padding so that every cut has work to do");
        log.KeepLastLines(1024);
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

TEST_F(PluginLogTest, TwoProcessesWriteAndCutOneFile) {
    testsupport::WriteFile(Path(), Numbered(0, 1500));
    const std::string writer = testsupport::HelperPath("hoister_log_writer");
    const pid_t a = fakes::SpawnChild({writer, Path(), "300", "A"});
    const pid_t b = fakes::SpawnChild({writer, Path(), "300", "B"});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(fakes::WaitChildExit(a), 0);
    EXPECT_EQ(fakes::WaitChildExit(b), 0);

    // Every line whole, each writer's lines all there and in order, and the
    // old lines cut to at most 1024 before them.
    std::map<std::string, int> next{{"A", 0}, {"B", 0}};
    int old = 0;
    const std::string text = testsupport::ReadFile(Path());
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    for (const std::string& one : hoistertest::CrLfLines(text)) {
        std::string rest;
        if (hoistertest::WithoutStamp(one, rest)) {
            // "Trace: A line 12"
            ASSERT_EQ(rest.rfind("Trace: ", 0), 0u) << one;
            const std::string writer = rest.substr(7, 1);
            ASSERT_EQ(rest.substr(8, 6), " line ") << one;
            EXPECT_EQ(rest.substr(14), std::to_string(next[writer]++)) << one;
        } else {
            EXPECT_EQ(one.rfind("line ", 0), 0u) << one;
            ++old;
        }
    }
    EXPECT_EQ(next["A"], 300);
    EXPECT_EQ(next["B"], 300);
    // Each process cut once before or between the other's lines.
    EXPECT_LE(old, 1024);
    EXPECT_GE(old, 1024 - 300);
}
