/*
 * Checks that CDailyLog writes one file for each day, purges files by the date in their name,
 * stops at a size cap and shares the file with other threads and processes. The fixture fixes
 * clock, time zone, program path and data folder, so names and stamps are known beforehand and
 * files can be compared as whole text. Cases lay out the Log folder, write through the log and
 * read the result back from disk. Rivals are played by flock on the day file, by threads holding
 * the log mutex and by a helper program on the real clock. Clock, timings and module path belong
 * to the whole process, so TearDown puts them back.
 */
#include "shared/dailylog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "os/datetime.h"
#include "os/fileio.h"
#include "os/named_mutex.h"
#include "os/process.h"
#include "os/program_path.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/logfile.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;
using namespace std::chrono_literals;

namespace {

// Central European time: 2026-03-29 has 23 hours, 2026-10-25 has 25.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The C library takes up a changed TZ for certain only after tzset, so the two calls belong
// together.
void SetTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

// The moment is worked out once and captured by value, so the clock then stands still: lines
// written after one SetNow carry the same stamp until the next call.
void SetNow(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    const time_t t = os::DateTime(year, month, day, hour, minute, second).ToTimeT();
    os::SetClockForTest([t] { return os::Clock::from_time_t(t); });
}

}  // namespace

// Each test has its own data folder (the default one below a private XDG data
// home), runtime folder, time zone and clock.
class DailyLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before SetTimeZone, because setenv may leave the pointer from
        // getenv dangling. An empty optional records that TZ was not set at all.
        const char* tz = std::getenv("TZ");
        if (tz) {
            oldTz = tz;
        }
        SetTimeZone("UTC0");
        // Drops a folder remembered from an earlier test, so that the lookup runs again in this
        // test's environment.
        ResetDataFolderCacheForTest();
        const std::string programFolder = env.Root() / "program";
        mkdir(programFolder.c_str(), 0755);
        // The program's file name becomes the log's prefix: Marvik gives Marvik-20261214.log.
        programPath = programFolder + "/Marvik";
        os::SetModulePathForTest(programPath);
        data = env.DefaultDataFolder();
        // Makes the data folder only. The Log folder stays absent, so that a case can see the log
        // create it; cases that place files there call MakeLogFolder first.
        ASSERT_EQ(CreateFolderPath(data), os::S_OK);
        // The source of the stamp 2026/12/14 09:05:03 and of the file date 20261214 in the
        // expectations below.
        SetNow(2026, 12, 14, 9, 5, 3);
    }
    void TearDown() override {
        os::SetClockForTest({});
        logfile::SetTimingsForTest({});
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
        // A TZ that was not set is removed again instead of being given a value. Either way tzset
        // has to follow, or later tests would run in this test's zone.
        if (oldTz) {
            SetTimeZone(oldTz->c_str());
        } else {
            unsetenv("TZ");
            tzset();
        }
    }
    std::string LogFolder() const { return data + "/Log"; }
    std::string LogPath(const std::string& name) const { return LogFolder() + "/" + name; }
    void MakeLogFolder() const { mkdir(LogFolder().c_str(), 0775); }
    // Without a number the ini file is removed, which brings back the default of 30 days. Call it
    // before the CDailyLog is made, as the cases here do.
    void SetKeepDays(std::optional<int> days) const {
        if (days) {
            WriteFile(data + "/CZSetup.ini", "[Log]\r\nDays=" + std::to_string(*days) + "\r\n");
        } else {
            unlink((data + "/CZSetup.ini").c_str());
        }
    }

    testsupport::ScopedTestEnvironment env;
    std::optional<std::string> oldTz;
    std::string programPath;
    std::string data;
};

TEST_F(DailyLogTest, WritesCrLfLinesIntoTheDayFileCreatingTheLogFolder) {
    ASSERT_FALSE(os::PathExists(LogFolder()));
    CDailyLog log;
    log.Trace("x");
    log.Error("boom");
    // A line break inside the text becomes CR LF, and the part after it gets no stamp of its own.
    log.Trace("first\nsecond");
    const std::string expected =
        "2026/12/14 09:05:03: Trace: x\r\n"
        "2026/12/14 09:05:03: ERROR: boom\r\n"
        "2026/12/14 09:05:03: Trace: first\r\n"
        "second\r\n";
    EXPECT_EQ(log.CurrentFilePath(), LogPath("Marvik-20261214.log"));
    EXPECT_EQ(ReadFile(LogPath("Marvik-20261214.log")), expected);

    // Past midnight the next line goes to the next day's file.
    SetNow(2026, 12, 15, 0, 0, 1);
    // The same object changes files by itself; the first day's file must stay as it was.
    log.Trace("y");
    EXPECT_EQ(ReadFile(LogPath("Marvik-20261215.log")), "2026/12/15 00:00:01: Trace: y\r\n");
    EXPECT_EQ(ReadFile(LogPath("Marvik-20261214.log")), expected);
}

// Asks IsKeptFile directly with a name and a day, so no log file is needed.
TEST_F(DailyLogTest, KeepsDayFilesByTheirDateAndTheKeepDays) {
    struct Case {
        std::optional<int> keepDays;  // nullopt: no CZSetup.ini
        os::DateTime today;
        const char* name;
        bool kept;
    };
    const os::DateTime dec14(2026, 12, 14);
    // A file is kept when its age in days lies from 0 to the keep days, both included. With 0 only
    // today's file stays; with -1 not even that, as an age of 0 is already more than -1. 20251214
    // is 365 days old and stays within 400. Days past a month's end run on: February 2026 has 28,
    // so 20260231 is March 3.
    const Case cases[] = {
        {30, dec14, "Marvik-20261214.log", true},
        {30, dec14, "Marvik-20261114.log", true},   // 30 days
        {30, dec14, "Marvik-20261113.log", false},  // 31 days
        {30, dec14, "Marvik-20261215.log", false},  // tomorrow
        {30, dec14, "Marvik-backup.log", false},
        {30, dec14, "Marvik-20261200.log", false},  // day 0
        {30, dec14, "Marvik-20261232.log", false},  // day 32
        {30, dec14, "Marvik-20261314.log", false},  // month 13
        {30, dec14, "Marvik-19691231.log", false},  // before 1970
        {30, dec14, "Marvik-30011214.log", false},  // after 3000
        {30, dec14, "Marvik-2026121.log", true},    // day read up to the dot: the 1st
        {30, dec14, "Marvik-20261131.log", true},   // November 31 is December 1
        {30, os::DateTime(2026, 3, 5), "Marvik-20260231.log", true},   // March 3
        {30, os::DateTime(2026, 3, 2), "Marvik-20260231.log", false},  // March 3 is tomorrow
        {std::nullopt, dec14, "Marvik-20261114.log", true},            // default 30
        {std::nullopt, dec14, "Marvik-20261113.log", false},
        {0, dec14, "Marvik-20261214.log", true},
        {0, dec14, "Marvik-20261213.log", false},
        {-1, dec14, "Marvik-20261214.log", false},
        {400, dec14, "Marvik-20251214.log", true},
    };
    for (const Case& c : cases) {
        SetKeepDays(c.keepDays);
        // A new log for each row, so that none carries over the keep days of the row before.
        CDailyLog log;
        EXPECT_EQ(log.IsKeptFile(c.name, c.today), c.kept)
            << c.name << " today " << c.today.Format() << " keep "
            << (c.keepDays ? std::to_string(*c.keepDays) : "unset");
    }
}

TEST_F(DailyLogTest, WriteDeletesOldDayFilesAndTheObsoleteSingleFile) {
    MakeLogFolder();
    // Marvik-20261114.log is exactly 30 days old and stays. Vigilo.log belongs to another program
    // and must not be touched.
    for (const char* name : {"Marvik.log", "Marvik-20261114.log", "Marvik-20261113.log",
                             "Marvik-20261215.log", "Marvik-backup.log", "Vigilo.log"}) {
        WriteFile(LogPath(name), "old\r\n");
    }
    // A folder whose name reads as a very old day file: the purge may remove files only.
    mkdir(LogPath("Marvik-20000101.log").c_str(), 0775);

    CDailyLog log;
    // One written line is enough to set off the purge.
    log.Trace("x");
    EXPECT_FALSE(os::PathExists(LogPath("Marvik.log")));
    EXPECT_TRUE(os::PathExists(LogPath("Marvik-20261114.log")));
    EXPECT_FALSE(os::PathExists(LogPath("Marvik-20261113.log")));
    EXPECT_FALSE(os::PathExists(LogPath("Marvik-20261215.log")));
    EXPECT_FALSE(os::PathExists(LogPath("Marvik-backup.log")));
    EXPECT_TRUE(os::PathExists(LogPath("Vigilo.log")));
    EXPECT_TRUE(os::IsFolder(LogPath("Marvik-20000101.log")));
    EXPECT_TRUE(os::PathExists(LogPath("Marvik-20261214.log")));
}

// Lines after the first may skip the folder scan while the folder stays the
// same; a new file or a new day must still be seen.
TEST_F(DailyLogTest, LaterLinesStillPurgeNewFilesAndOnTheNextDay) {
    MakeLogFolder();
    // Today's file is there beforehand, so the first line creates nothing and leaves the folder's
    // modification time alone.
    WriteFile(LogPath("Marvik-20261214.log"), "");
    WriteFile(LogPath("Marvik-20261114.log"), "old\r\n");  // 30 days: kept today
    // Real time, not the test clock, because file times come from the system. An old modification
    // time makes the folder look long unchanged, the state in which a scan may be skipped.
    const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, LogFolder().c_str(), hourAgo, 0), 0);

    CDailyLog log;
    log.Trace("one");
    log.Trace("two");
    EXPECT_TRUE(os::PathExists(LogPath("Marvik-20261114.log")));

    // Creating a file renews the folder's modification time, the sign by which the next line can
    // tell that it must scan again.
    WriteFile(LogPath("Marvik-20261215.log"), "from tomorrow\r\n");
    log.Trace("three");
    EXPECT_FALSE(os::PathExists(LogPath("Marvik-20261215.log")));

    // Set back once more, so that only the new day is left as a reason to scan. On December 15 the
    // file of November 14 is 31 days old, one too many.
    ASSERT_EQ(utimensat(AT_FDCWD, LogFolder().c_str(), hourAgo, 0), 0);
    log.Trace("four");
    SetNow(2026, 12, 15, 0, 0, 0);
    log.Trace("next day");
    EXPECT_FALSE(os::PathExists(LogPath("Marvik-20261114.log")));
}

TEST_F(DailyLogTest, NegativeKeepDaysStartsTodaysFileAfreshBeforeEachLine) {
    SetKeepDays(-1);
    CDailyLog log;
    log.Trace("one");
    log.Trace("two");
    // With -1 today's file is never kept, so the purge before the second line removes the first
    // one.
    EXPECT_EQ(ReadFile(LogPath("Marvik-20261214.log")), "2026/12/14 09:05:03: Trace: two\r\n");
}

// A day of 23 hours must not keep a file dated tomorrow or 31 days back; one of
// 25 hours must not drop a file that is exactly keep-days old.
TEST_F(DailyLogTest, PurgeCountsCalendarDaysAcrossDaylightSavingChanges) {
    SetTimeZone(kCentralEurope);
    // Elapsed hours would give wrong ages here. From February 27 to March 30, 00:10, is 31
    // calendar days but only 30 days, 23 hours and 10 minutes of time, because of the short day;
    // the file must still go. February 28 is exactly 30 days back and stays, as does September 26
    // seen from October 26.
    struct Case {
        os::DateTime now;
        const char* name;
        bool kept;
    } const cases[] = {
        {os::DateTime(2026, 3, 29, 0, 30), "Marvik-20260330.log", false},
        {os::DateTime(2026, 3, 29, 23, 30), "Marvik-20260330.log", false},
        {os::DateTime(2026, 3, 30, 0, 10), "Marvik-20260227.log", false},
        {os::DateTime(2026, 3, 30, 12, 0), "Marvik-20260228.log", true},
        {os::DateTime(2026, 10, 25, 23, 30), "Marvik-20261026.log", false},
        {os::DateTime(2026, 10, 26, 0, 10), "Marvik-20260925.log", false},
        {os::DateTime(2026, 10, 26, 0, 10), "Marvik-20260926.log", true},
    };
    MakeLogFolder();
    CDailyLog log;
    // The rows are worked out for 30 days, the value without an ini file.
    ASSERT_EQ(log.KeepDays(), 30);
    for (const Case& c : cases) {
        WriteFile(LogPath(c.name), "old\r\n");
        SetNow(c.now.Year(), c.now.Month(), c.now.Day(), c.now.Hour(), c.now.Minute());
        // Called directly, so no line is written and only the file of the row is in play.
        log.PurgeOldFiles(os::DateTime::Now());
        EXPECT_EQ(os::PathExists(LogPath(c.name)), c.kept) << c.name << " at " << c.now.Format();
        // Removes a file that was kept, so each row starts with an empty folder.
        unlink(LogPath(c.name).c_str());
    }
}

TEST_F(DailyLogTest, SizeCapStopsWritingAboveFiftyMebibytesAndFreesTheMutex) {
    MakeLogFolder();
    const std::string path = LogPath("Marvik-20261214.log");
    const std::string line = "2026/12/14 09:05:03: Trace: at the cap\r\n";
    WriteFile(path, "");
    // Extends the empty file to exactly the cap as a hole, without writing 50 MiB.
    ASSERT_EQ(truncate(path.c_str(), CDailyLog::kSizeCap), 0);

    CDailyLog log;
    log.Trace("at the cap");
    // A file exactly at the cap still takes a line, so it may end past the cap by that line's
    // length.
    ASSERT_EQ(os::FileSize(path), CDailyLog::kSizeCap + int64_t(line.size()));
    std::string tail(line.size(), '\0');
    int fd = open(path.c_str(), O_RDONLY);
    // Reads only the bytes behind the cap, which are the new line.
    ASSERT_EQ(pread(fd, tail.data(), tail.size(), CDailyLog::kSizeCap), ssize_t(tail.size()));
    close(fd);
    EXPECT_EQ(tail, line);

    // One byte over the cap: the next line is dropped and the size stays.
    ASSERT_EQ(truncate(path.c_str(), CDailyLog::kSizeCap + 1), 0);
    log.Trace("over the cap");
    EXPECT_EQ(os::FileSize(path), CDailyLog::kSizeCap + 1);

    // Another thread (threads of one process exclude each other too) finds
    // the mutex free.
    auto result = std::async(std::launch::async, [] {
        os::NamedMutex mutex(logfile::kLogMutexName);
        // Wait(0) does not block, so a mutex still held after the dropped line would show up here
        // as not acquired.
        auto r = mutex.Wait(0);
        if (r == os::NamedMutex::kAcquired) {
            mutex.Release();
        }
        return r;
    });
    EXPECT_EQ(result.get(), os::NamedMutex::kAcquired);
}

TEST_F(DailyLogTest, WaitsWhileAnotherWriterHoldsTheFileAndLosesTheLineWhenItNeverLetsGo) {
    // 40 tries 25 ms apart last about 1 s, well beyond the 100 ms for which the file is held.
    logfile::SetTimingsForTest({.mutexWaitMs = 10000, .openRetries = 40, .retryDelayMs = 25});
    MakeLogFolder();
    const std::string path = LogPath("Marvik-20261214.log");
    // A flock belongs to the open file, not to the process, so this descriptor shuts out the log's
    // own even within one process.
    int holder = open(path.c_str(), O_RDWR | O_CREAT, 0664);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::thread release([holder] {
        std::this_thread::sleep_for(100ms);
        // Closing the only descriptor also drops its lock.
        close(holder);
    });
    CDailyLog log;
    log.Trace("waited");
    release.join();
    EXPECT_EQ(ReadFile(path), "2026/12/14 09:05:03: Trace: waited\r\n");

    // Two tries 10 ms apart run out while the file is still held, since it is closed only after
    // Trace has returned.
    logfile::SetTimingsForTest({.mutexWaitMs = 10000, .openRetries = 2, .retryDelayMs = 10});
    holder = open(path.c_str(), O_RDWR);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    log.Trace("lost");
    close(holder);
    EXPECT_EQ(ReadFile(path), "2026/12/14 09:05:03: Trace: waited\r\n");
}

TEST_F(DailyLogTest, WritesWithoutTheMutexWhenAnotherWriterKeepsItTooLong) {
    // The log gives up on the mutex after 150 ms; the retries for opening the file do not come
    // into play, as nobody holds it.
    logfile::SetTimingsForTest({.mutexWaitMs = 150, .openRetries = 101, .retryDelayMs = 100});
    // held lets Trace start only once the mutex is taken, and done keeps it taken until Trace has
    // returned. The holder thread releases it itself, as the thread that took it.
    std::promise<void> held, done;
    std::thread holder([&] {
        os::NamedMutex mutex(logfile::kLogMutexName);
        mutex.Wait(-1);
        held.set_value();
        done.get_future().wait();
        mutex.Release();
    });
    held.get_future().wait();
    CDailyLog log;
    const auto start = std::chrono::steady_clock::now();
    log.Trace("anyway");
    const auto waited = std::chrono::steady_clock::now() - start;
    done.set_value();
    holder.join();
    // The full wait shows that the log did try for the mutex, and the line in the file shows that
    // it wrote without it.
    EXPECT_GE(waited, 150ms);
    EXPECT_EQ(ReadFile(LogPath("Marvik-20261214.log")), "2026/12/14 09:05:03: Trace: anyway\r\n");
}

TEST_F(DailyLogTest, TwoProcessesWritingAtOnceLeaveEveryLineIntact) {
    constexpr int kLines = 2000;
    // Starts the helper and waits for its end. The status stays -1 if the helper never ran, so the
    // checks for 0 catch that too.
    auto run = [this](const char* tag) {
        int status = -1;
        os::SpawnOptions options;
        options.wait = true;
        os::SpawnProcess({testsupport::HelperPath("dailylog_test_helper"), "write", programPath,
                          std::to_string(kLines), tag},
                         options, &status);
        return status;
    };
    // Each blocking run gets its own thread, so that the two helpers write at the same time.
    auto a = std::async(std::launch::async, run, "A");
    auto b = std::async(std::launch::async, run, "B");
    ASSERT_EQ(a.get(), 0);
    ASSERT_EQ(b.get(), 0);

    // The helpers use the real clock; a run across midnight spans two files.
    std::string all;
    // Yesterday's file is read before today's, which keeps each tag's numbers in rising order.
    for (int back = 1; back >= 0; --back) {
        const std::string name =
            os::DateTime::FromTimeT(time(nullptr) - back * 86400).Format("Marvik-%Y%m%d.log");
        if (os::PathExists(LogPath(name))) {
            all += ReadFile(LogPath(name));
        }
    }
    // "YYYY/MM/DD HH:MM:SS: Trace: <tag> <n>" CR LF, each tag's n counting up.
    std::map<char, int> next;
    int lines = 0;
    size_t start = 0;
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = all.substr(start, end - start);
        const bool stamped = os::DateTime::Parse(line.substr(0, 19)).IsValid();
        const std::string kind = line.substr(19, 9);
        // The stamp takes places 0 to 18, ": Trace: " 19 to 27, the tag 28 and a space 29; the
        // number starts at 30 and CR ends the line. The shortest line, with one digit, has 32
        // characters.
        ASSERT_TRUE(stamped && kind == ": Trace: " && line.size() > 31 && line[29] == ' ' &&
                    line.back() == '\r')
            << "line " << lines << ": " << line;
        const char tag = line[28];
        // Size less 31 leaves the digits alone: 30 characters before them and the CR after. Each
        // tag starts from 0 in the map, so a lost, doubled or misplaced line breaks the count.
        EXPECT_EQ(line.substr(30, line.size() - 31), std::to_string(next[tag]++)) << line;
        ++lines;
    }
    // Nothing follows the last line break, so no half-written line is left at the end.
    EXPECT_EQ(start, all.size());
    EXPECT_EQ(lines, 2 * kLines);
    EXPECT_EQ(next['A'], kLines);
    EXPECT_EQ(next['B'], kLines);
}

// Other threads log through the manager's one log (the endpoint reader, for
// one): lines from two threads, while the day changes under them, all arrive
// whole, and the current file can be asked for meanwhile.
TEST_F(DailyLogTest, TwoThreadsWritingThroughOneLogLeaveEveryLineIntact) {
    constexpr int kLines = 300;
    // Midnight passes halfway through.
    const time_t day1 = os::DateTime(2026, 12, 14, 23, 59, 59).ToTimeT();
    std::atomic<int> calls{0};
    // Time moves with the calls: the first 300 readings give 23:59:59, later ones one second more,
    // which is the next day. The counter is atomic because several threads read the clock.
    os::SetClockForTest([&] { return os::Clock::from_time_t(day1 + (calls++ >= kLines)); });
    CDailyLog log;
    std::atomic<bool> writing{true};
    // Only the reader thread touches this set until it is joined, so it needs no lock.
    std::set<std::string> seenPaths;
    std::thread reader([&] {
        while (writing) {
            seenPaths.insert(log.CurrentFilePath());
        }
    });
    auto write = [&](const char* tag) {
        for (int i = 0; i < kLines; ++i) {
            log.Trace(std::string(tag) + " " + std::to_string(i));
        }
    };
    std::thread a(write, "A");
    std::thread b(write, "B");
    a.join();
    b.join();
    // Cleared after both writers have ended, so the reader keeps asking through the change of day.
    writing = false;
    reader.join();

    const std::string day1Path = LogPath("Marvik-20261214.log");
    const std::string day2Path = LogPath("Marvik-20261215.log");
    std::map<char, std::set<int>> numbers;
    for (const std::string& path : {day1Path, day2Path}) {
        const std::string all = ReadFile(path);
        size_t start = 0;
        // Split at CR LF here, so the line no longer holds the CR and its shortest length is 31
        // instead of 32.
        for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = all.substr(start, end - start);
            ASSERT_TRUE(line.size() > 30 && line.substr(19, 9) == ": Trace: " && line[29] == ' ')
                << line;
            numbers[line[28]].insert(std::atoi(line.c_str() + 30));
        }
        EXPECT_EQ(start, all.size()) << path;
    }
    // The set holds each number once, so 300 entries mean that none of 0 to 299 was lost. The
    // order of the lines is not checked.
    EXPECT_EQ(numbers['A'].size(), size_t(kLines));
    EXPECT_EQ(numbers['B'].size(), size_t(kLines));
    // The reader starts before the writers and may ask before there is a day file; such answers
    // are left out.
    seenPaths.erase("");
    for (const std::string& path : seenPaths) {
        EXPECT_TRUE(path == day1Path || path == day2Path) << path;
    }
}

// A batch keeps the file open and held: lines of its thread and of others
// reach the disk at once and nested batches leave it open. The log mutex is
// taken for each line only: another process's lines do not wait for the
// batch's end.
TEST_F(DailyLogTest, BatchHoldsTheDayFileUntilItsEndAndTheMutexForEachLineOnly) {
    const std::string path = LogPath("Marvik-20261214.log");
    // Tries the mutex from another thread and lets go at once, so the probe shuts nobody out
    // afterwards.
    auto mutexFree = [] {
        return std::async(std::launch::async,
                          [] {
                              os::NamedMutex mutex(logfile::kLogMutexName);
                              const auto r = mutex.Wait(0);
                              if (r == os::NamedMutex::kAcquired) {
                                  mutex.Release();
                              }
                              return r == os::NamedMutex::kAcquired;
                          })
            .get();
    };
    // Opens the file a second time, so its flock competes with the batch's own. LOCK_NB returns at
    // once, and close drops a lock that was gained.
    auto fileFree = [&] {
        const int fd = open(path.c_str(), O_RDONLY);
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    };
    // Set as the last act inside the batch. The child's result is true only if its process ended
    // before that.
    std::atomic<bool> batchEnded{false};
    // The child writes with the real clock, into the real day's file.
    auto child = [&] {
        int status = -1;
        os::SpawnOptions options;
        options.wait = true;
        os::SpawnProcess(
            {testsupport::HelperPath("dailylog_test_helper"), "write", programPath, "2", "C"},
            options, &status);
        return status == 0 && !batchEnded;
    };

    CDailyLog log;
    std::future<bool> other;
    {
        CDailyLog::Batch batch(log);
        log.Trace("one");
        // Joined at once, so "two" is sure to stand after "one".
        std::thread([&] { log.Trace("two"); }).join();
        // Read while the batch is open: the lines are on disk already, and a flock does not hinder
        // a plain read.
        EXPECT_EQ(ReadFile(path),
                  "2026/12/14 09:05:03: Trace: one\r\n2026/12/14 09:05:03: Trace: two\r\n");
        {
            // The end of the inner batch must not close the file; the probe below still finds it
            // held.
            CDailyLog::Batch inner(log);
            log.Trace("three");
        }
        EXPECT_FALSE(fileFree());
        EXPECT_TRUE(mutexFree()) << "free between the batch's lines";
        other = std::async(std::launch::async, child);
        // The limit keeps the test from hanging: if the child had to wait for the batch, this
        // check fails and the batch then ends anyway.
        EXPECT_EQ(other.wait_for(20s), std::future_status::ready);
        log.Trace("four");
        batchEnded = true;
    }
    EXPECT_TRUE(other.get()) << "the other process wrote while the batch was open";
    EXPECT_TRUE(fileFree());
    EXPECT_TRUE(mutexFree());
    // (On a real 2026-12-14 the child's lines follow in the same file.)
    EXPECT_EQ(ReadFile(path).rfind("2026/12/14 09:05:03: Trace: one\r\n"
                                   "2026/12/14 09:05:03: Trace: two\r\n"
                                   "2026/12/14 09:05:03: Trace: three\r\n"
                                   "2026/12/14 09:05:03: Trace: four\r\n",
                                   0),
              0u);
    const std::string today = os::DateTime::FromTimeT(time(nullptr)).Format("Marvik-%Y%m%d.log");
    // Asked for 2 lines, the helper numbers them 0 and 1, so "C 1" is its last.
    EXPECT_NE(ReadFile(LogPath(today)).find("Trace: C 1\r\n"), std::string::npos);
}

// Within a batch a new day goes to the new day's file, the cap still holds,
// and a batch whose file cannot be had leaves each line to the one-by-one road.
TEST_F(DailyLogTest, BatchFollowsTheDayTheCapAndFallsBackWhenTheFileIsHeld) {
    const std::string day1 = LogPath("Marvik-20261214.log");
    const std::string day2 = LogPath("Marvik-20261215.log");
    CDailyLog log;
    {
        CDailyLog::Batch batch(log);
        log.Trace("a");
        // The day changes inside the batch, so it has to let go of the first file and take the
        // next.
        SetNow(2026, 12, 15, 0, 0, 1);
        log.Trace("b");
        // Grown through its path while the batch holds it open, so the batch has to look at the
        // size again before the next line.
        ASSERT_EQ(truncate(day2.c_str(), CDailyLog::kSizeCap + 1), 0);
        log.Trace("over the cap");
    }
    EXPECT_EQ(ReadFile(day1), "2026/12/14 09:05:03: Trace: a\r\n");
    EXPECT_EQ(os::FileSize(day2), CDailyLog::kSizeCap + 1);
    // Emptied so that the last check can compare the whole file.
    ASSERT_EQ(truncate(day2.c_str(), 0), 0);

    logfile::SetTimingsForTest({.mutexWaitMs = 10000, .openRetries = 2, .retryDelayMs = 10});
    // Locked before the batch begins, so the batch cannot get the file and its first line runs out
    // of tries.
    const int holder = open(day2.c_str(), O_RDWR);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    {
        CDailyLog::Batch batch(log);
        log.Trace("lost");
        // Once the lock is gone the next line gets through, though the batch began without the
        // file.
        close(holder);
        log.Trace("kept");
    }
    EXPECT_EQ(ReadFile(day2), "2026/12/15 00:00:01: Trace: kept\r\n");
}
