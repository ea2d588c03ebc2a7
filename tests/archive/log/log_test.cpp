#include "archive/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "os/datetime.h"
#include "os/fileio.h"
#include "os/logsink.h"
#include "os/program_path.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define SANITIZER_REPORTS 1
#endif

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr const char* kStamp = "2026/12/14 09:05:03";

class RecordingPrompt : public CLogPrompt {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// Old log content of exactly `size` bytes: numbered CR LF lines of varying
// length, the last one padded to fit.
std::string MakeLog(size_t size) {
    std::string text;
    for (int i = 0; size - text.size() > 80; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%s: Trace: old line %d%.*s\r\n", kStamp, i, i % 13,
                      "xxxxxxxxxxxxx");
        text += line;
    }
    return text + std::string(size - text.size() - 2, 'p') + "\r\n";
}

// What the new file must start with: every whole line that starts after the
// cut 131,072 bytes before the end.
std::string ExpectedCarry(const std::string& old) {
    const size_t cut = old.size() - size_t(CLog::kSizeLimit / 4);
    return old.substr(old.find('\n', cut) + 1);
}

// Compares two large texts and reports the first difference only.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) {
        ++i;
    }
    const size_t from = i < 40 ? 0 : i - 40;
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
           << i << ":\n  actual   ..." << ::testing::PrintToString(actual.substr(from, 80))
           << "\n  expected ..." << ::testing::PrintToString(expected.substr(from, 80));
}

// Takes what is written to stderr for the scope of the object, while the
// sanitizers' reports still reach the real stderr.
class StderrCapture {
public:
    StderrCapture() {
#if defined(SANITIZER_REPORTS)
        m_real = ::dup(STDERR_FILENO);
        __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(m_real)));
#endif
        testing::internal::CaptureStderr();
    }
    ~StderrCapture() {
        if (!m_taken) {
            Take();
        }
#if defined(SANITIZER_REPORTS)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(STDERR_FILENO)));
        ::close(m_real);
#endif
    }
    std::string Take() {
        m_taken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    int m_real = -1;
    bool m_taken = false;
};

}  // namespace

// Each test has its own data folder, program folder, time zone and clock.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            oldTz = tz;
        }
        setenv("TZ", "UTC0", 1);
        tzset();
        ResetDataFolderCacheForTest();
        programFolder = env.Root() / "program";
        mkdir(programFolder.c_str(), 0755);
        os::SetModulePathForTest(programFolder + "/Newsglass");
        data = env.DefaultDataFolder();
        const time_t t = os::DateTime(2026, 12, 14, 9, 5, 3).ToTimeT();
        os::SetClockForTest([t] { return os::Clock::from_time_t(t); });
    }
    void TearDown() override {
        os::SetClockForTest({});
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
        if (oldTz) {
            setenv("TZ", oldTz->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    testsupport::ScopedTestEnvironment env;
    std::optional<std::string> oldTz;
    std::string programFolder;
    std::string data;
};

TEST_F(LogTest, RelativePathsLandBelowTheChosenBaseAndAbsoluteOnesAreKept) {
    const std::string absolute = env.Root() / "elsewhere/Newsloom.log";
    struct Case {
        CLog::Base base;
        std::string path;
        std::string expected;
    } const cases[] = {
        {CLog::Base::kDataFolder, "Log/Vigilo.log", data + "/Log/Vigilo.log"},
        {CLog::Base::kProgramFolder, "Log/Newsglass.log", programFolder + "/Log/Newsglass.log"},
        {CLog::Base::kDataFolder, absolute, absolute},
        {CLog::Base::kProgramFolder, absolute, absolute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CLog log(c.base);
        log.SetFilePath(c.path);
        std::string full;
        ASSERT_TRUE(log.GetFilePath(full)) << c.path;
        EXPECT_EQ(full, c.expected);
        log.Trace("x");
        log.Error("y");
        log.Trace("two\nlines");
        EXPECT_EQ(ReadFile(c.expected), std::string(kStamp) + ": Trace: x\r\n" + kStamp +
                                            ": ERROR: y\r\n" + kStamp + ": Trace: two\r\nlines\r\n")
            << c.path;
        unlink(c.expected.c_str());
    }
    // The data folder base made the data folder itself.
    EXPECT_TRUE(os::IsFolder(data + "/Log"));
}

TEST_F(LogTest, WithoutAPathLinesGoToThePromptAndNothingIsWritten) {
    RecordingPrompt prompt;
    CLog log;
    log.SetPrompt(&prompt);
    log.SetFilePath(nullptr);
    log.Trace("early");
    log.SetFilePath("");
    log.Error("still early");
    EXPECT_EQ(prompt.shown,
              (std::vector<std::string>{std::string(kStamp) + ": Trace: early\n",
                                        std::string(kStamp) + ": ERROR: still early\n"}));
    std::string full;
    ASSERT_TRUE(log.GetFilePath(full));
    EXPECT_EQ(full, data + "/unknown.log");
    EXPECT_FALSE(os::PathExists(full));

    std::string text = "unchanged";
    EXPECT_EQ(log.ReadAllLines(text), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST_F(LogTest, RotationKeepsTheOldFileAsBackupAndCarriesTheLastQuartersWholeLines) {
    struct Case {
        const char* what;
        std::string old;
    };
    std::vector<Case> cases;
    cases.push_back({"cut inside a line", MakeLog(size_t(CLog::kSizeLimit) + 1)});
    {
        // Cut exactly at a line start: that line counts as cut and is dropped.
        const size_t quarter = size_t(CLog::kSizeLimit / 4);
        const std::string old = MakeLog(size_t(CLog::kSizeLimit) + 1 - quarter) + MakeLog(quarter);
        ASSERT_EQ(old[old.size() - quarter - 1], '\n');
        cases.push_back({"cut at a line start", old});
    }
    {
        // A line of an older writer with a bare LF comes back with CR LF.
        std::string old = MakeLog(size_t(CLog::kSizeLimit) + 1);
        const size_t crlf = old.rfind("\r\n", old.size() - 1000);
        old[crlf] = 'y';  // the line grows by one byte and loses its CR
        cases.push_back({"bare line feed", old});
    }
    for (const Case& c : cases) {
        const std::string path = data + "/Log/Vigilo.log";
        CreateFolderPath(data + "/Log");
        WriteFile(path, c.old);
        CLog log;
        log.SetFilePath("Log/Vigilo.log");
        log.Trace("new");
        EXPECT_TRUE(SameBytes(ReadFile(path + ".bak"), c.old)) << c.what;
        std::string carried = ExpectedCarry(c.old);
        // Every carried line ends in CR LF on disk.
        for (size_t i = carried.find('\n'); i != std::string::npos; i = carried.find('\n', i + 2)) {
            if (carried[i - 1] != '\r') {
                carried.insert(i, 1, '\r');
            }
        }
        const std::string now = ReadFile(path);
        EXPECT_TRUE(SameBytes(now, carried + kStamp + ": Trace: new\r\n")) << c.what;
        EXPECT_EQ(now.find("\r\r\n"), std::string::npos) << c.what;
        unlink((path + ".bak").c_str());
    }
}

TEST_F(LogTest, RotatesOnlyAboveTheLimitAndReplacesTheBackup) {
    const std::string path = data + "/Log/Tempora.log";
    CreateFolderPath(data + "/Log");
    CLog log;
    log.SetFilePath("Log/Tempora.log");

    const std::string atLimit = MakeLog(size_t(CLog::kSizeLimit));
    WriteFile(path, atLimit);
    log.Trace("one more");
    EXPECT_FALSE(os::PathExists(path + ".bak"));
    EXPECT_TRUE(SameBytes(ReadFile(path), atLimit + kStamp + ": Trace: one more\r\n"));

    log.Trace("rotates");
    const std::string firstBackup = ReadFile(path + ".bak");
    EXPECT_TRUE(SameBytes(firstBackup, atLimit + kStamp + ": Trace: one more\r\n"));

    const std::string second = MakeLog(size_t(CLog::kSizeLimit) + 500);
    WriteFile(path, second);
    log.Trace("again");
    EXPECT_TRUE(SameBytes(ReadFile(path + ".bak"), second));
    EXPECT_TRUE(SameBytes(ReadFile(path), ExpectedCarry(second) + kStamp + ": Trace: again\r\n"));
}

TEST_F(LogTest, FailedRenameAppendsToTheOldFileAndTriesAgainWithTheNextLine) {
    const std::string path = data + "/Log/Vigilo.log";
    CreateFolderPath(path + ".bak/keep");  // a backup that cannot be replaced
    const std::string old = MakeLog(size_t(CLog::kSizeLimit) + 10);
    WriteFile(path, old);
    CLog log;
    log.SetFilePath("Log/Vigilo.log");
    log.Trace("kept in the old file");
    EXPECT_TRUE(SameBytes(ReadFile(path), old + kStamp + ": Trace: kept in the old file\r\n"));
    EXPECT_TRUE(os::IsFolder(path + ".bak/keep"));

    DeleteFolderTree(path + ".bak");
    log.Trace("now rotated");
    EXPECT_TRUE(
        SameBytes(ReadFile(path + ".bak"), old + kStamp + ": Trace: kept in the old file\r\n"));
}

// The Log folder is writable by the suite's group: a link planted in a log's
// place neither receives the lines nor, rotated away, hands its target's
// tail to the new log.
TEST_F(LogTest, ALinkInTheLogsPlaceIsNeverWrittenThroughNorCarried) {
    const std::string path = data + "/Log/Vigilo.log";
    CreateFolderPath(data + "/Log");
    const std::string target = env.Root() / "secret";
    const std::string secret = MakeLog(size_t(CLog::kSizeLimit) + 10);
    WriteFile(target, secret);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    CLog log;
    log.SetFilePath("Log/Vigilo.log");
    log.Trace("one");
    log.Trace("two");
    EXPECT_TRUE(SameBytes(ReadFile(target), secret));
    EXPECT_EQ(ReadFile(path).find("old line"), std::string::npos);
}

TEST_F(LogTest, ReadAllLinesTrimsEachLineAndEndsItWithCrLf) {
    CLog log;
    log.SetFilePath("Log/Tempora.log");
    std::string text = "unchanged";
    EXPECT_EQ(log.ReadAllLines(text), 0);  // a missing log is created empty
    EXPECT_EQ(text, "");
    EXPECT_TRUE(os::IsRegularFile(data + "/Log/Tempora.log"));

    WriteFile(data + "/Log/Tempora.log", "first  \r\nsecond\t\n\r\nlast");
    EXPECT_EQ(log.ReadAllLines(text), 4);
    EXPECT_EQ(text, "first\r\nsecond\r\n\r\nlast\r\n");

    log.DeleteLogFile();
    EXPECT_FALSE(os::PathExists(data + "/Log/Tempora.log"));
}

TEST_F(LogTest, ThePlatformLinesGoToTheLogThatTookThemWhileItLives) {
    const std::string vigilo = data + "/Log/Vigilo.log";
    const std::string other = data + "/Log/Other.log";
    {
        CLog log;
        log.SetFilePath("Log/Vigilo.log");
        log.TakePlatformLines();
        os::LogError("transfer detail");
        std::thread([] { os::LogTrace("from a worker"); }).join();
        {
            CLog second;
            second.SetFilePath("Log/Other.log");
            second.TakePlatformLines();
            os::LogError("to the second");
            log.TakePlatformLines();
        }  // not the sink's log any more: the first keeps the lines
        os::LogError("back to the first");
    }
    os::LogError("after the log went: stderr");  // must not reach a destroyed log
    EXPECT_EQ(ReadFile(vigilo), std::string(kStamp) + ": ERROR: transfer detail\r\n" + kStamp +
                                    ": Trace: from a worker\r\n" + kStamp +
                                    ": ERROR: back to the first\r\n");
    EXPECT_EQ(ReadFile(other), std::string(kStamp) + ": ERROR: to the second\r\n");
}

// Workers write platform lines while the log that takes them ends: each line
// lands whole in the log before it closes or goes to stderr, never into the
// ended log (the sanitizers see a write into it), and none is lost.
TEST_F(LogTest, PlatformLinesFromWorkersWhileTheLogEndsLandInItOrOnStderr) {
    const std::string path = data + "/Log/Vigilo.log";
    constexpr int kWorkers = 4;
    constexpr int kRounds = 20;
    int written = 0;
    StderrCapture capture;
    for (int round = 0; round < kRounds; ++round) {
        auto* log = new CLog;
        log->SetFilePath("Log/Vigilo.log");
        log->TakePlatformLines();
        std::atomic<int> lines{0};
        std::atomic<bool> ended{false};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&] {
                // Until a few lines after the end, so some race with it.
                for (int after = 0; after < 3;) {
                    os::LogTrace("worker line");
                    ++lines;
                    after += ended ? 1 : 0;
                }
            });
        }
        while (lines < kWorkers * 2) {
            std::this_thread::yield();
        }
        delete log;
        ended = true;
        for (std::thread& worker : workers) {
            worker.join();
        }
        written += lines;
    }
    const std::string stderrText = capture.Take();
    const std::vector<std::string> inLog = testsupport::TextLines(ReadFile(path));
    const std::vector<std::string> onStderr = testsupport::TextLines(stderrText);
    for (const std::string& line : inLog) {
        ASSERT_EQ(line, std::string(kStamp) + ": Trace: worker line");
    }
    for (const std::string& line : onStderr) {
        ASSERT_EQ(line, "Trace: worker line");
    }
    EXPECT_EQ(inLog.size() + onStderr.size(), size_t(written));
    EXPECT_GE(onStderr.size(), size_t(kRounds)) << "lines after the end go to stderr";
}
