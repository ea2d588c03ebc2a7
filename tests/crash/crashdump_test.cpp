// Crashes real probe programs and checks what they leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "lumelle_version.h"
#include "tests/crash/crashprobe.h"

using crashtest::CrashFolders;
using crashtest::ProbeResult;
using crashtest::RunProbe;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const std::string kVersion = LUMELLE_VERSION_TEXT;

std::string Describe(const ProbeResult& r) {
    return "status " + std::to_string(r.status) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// A status of -1 stands for a probe that did not end, not for a wait status, so it is ruled out
// before the macros take it apart.
bool EndedBySignal(const ProbeResult& r, int signal) {
    return r.status != -1 && WIFSIGNALED(r.status) && WTERMSIG(r.status) == signal;
}

// The single dump of the Log folder, or "".
std::string FindDump(const CrashFolders& folders) {
    std::string found;
    for (const std::string& name : folders.LogFiles()) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0) {
            // Two dumps give the same empty result as none, so a caller that checks for a name
            // also checks that there is just one.
            if (!found.empty()) {
                return "";
            }
            found = name;
        }
    }
    return found;
}

std::string HistoryOf(const CrashFolders& folders) {
    return ReadFile(folders.Log() + "/CrashDump.log");
}

// "<program>-Ver.<version>-YYYYMMDD-hhmmss-Crashed.dmp"
bool IsDumpName(const std::string& name, const std::string& program) {
    std::string head = program + "-Ver." + kVersion + "-";
    std::string tail = "-Crashed.dmp";
    // The stamp has 15 characters: eight for the date, a dash and six for the time. Testing the
    // full length first keeps the positions computed from the end within the name.
    if (name.size() != head.size() + 15 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    std::string stamp = name.substr(head.size(), 15);
    for (size_t i = 0; i < stamp.size(); ++i) {
        // Position 8 is the dash, as in "20240506-070809". The cast is needed because isdigit is
        // undefined for negative char values.
        if (i == 8 ? stamp[i] != '-' : !std::isdigit(static_cast<unsigned char>(stamp[i]))) {
            return false;
        }
    }
    return true;
}

// Counts line ends, so a last line without one is not counted.
int CountLines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(CrashHandler, EachCrashSignalLeavesAReportAndEndsWithThatSignal) {
    // Only segv and bus print the address they are about to touch, so only their reports can be
    // compared with it. The stack case has no stack left when it faults: a report from it shows
    // that the handler runs on a stack of its own.
    struct Case {
        const char* how;
        int signal;
        bool knownAddress;
    } cases[] = {
        {"segv", SIGSEGV, true}, {"bus", SIGBUS, true},     {"ill", SIGILL, false},
        {"fpe", SIGFPE, false},  {"abort", SIGABRT, false}, {"stack", SIGSEGV, false},
    };
    CrashFolders folders;
    folders.WriteCrashIni("dumplevel=0\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The folder is shared by all cases, and a dump left from the case before would make
        // FindDump return nothing.
        folders.ClearLog();
        ProbeResult r = RunProbe("Newsglass", {c.how});
        EXPECT_TRUE(EndedBySignal(r, c.signal)) << Describe(r);

        // Only the dump and the history, since no snapshot was asked for.
        std::string dump = FindDump(folders);
        ASSERT_TRUE(IsDumpName(dump, "Newsglass")) << dump;
        EXPECT_EQ(folders.LogFiles(), (std::vector<std::string>{"CrashDump.log", dump}));

        std::string report = ReadFile(folders.Log() + "/" + dump);
        // The space after the number keeps it from matching the beginning of a longer one.
        std::string signalLine = "Signal: " + std::to_string(c.signal) + " ";
        EXPECT_NE(report.find(signalLine), std::string::npos) << report.substr(0, 600);
        EXPECT_NE(report.find("Program: " + std::string(CRASH_PROBE_DIR) + "/Newsglass\n"),
                  std::string::npos);
        EXPECT_NE(report.find("\nRegisters:\n"), std::string::npos);
        // The crashed code is named by module and offset, for addr2line.
        size_t trace = report.find("\nBacktrace:\n#0 0x");
        size_t map = report.find("\nMemory map:\n");
        // The positions are used to cut out the backtrace below, so a missing heading has to end
        // the test here.
        ASSERT_NE(trace, std::string::npos);
        ASSERT_NE(map, std::string::npos);
        // The search is limited to the backtrace, so that a match elsewhere in the report cannot
        // stand in for a named frame.
        EXPECT_NE(report.substr(trace, map - trace).find("/Newsglass+0x"), std::string::npos)
            << report.substr(trace, map - trace);
        // The kernel lists the stack near the end of the map, so finding it shows that the copy
        // was not cut short.
        EXPECT_NE(report.find("[stack]", map), std::string::npos);
        if (c.knownAddress) {
            size_t at = r.out.find("fault-address 0x");
            ASSERT_NE(at, std::string::npos) << r.out;
            // "fault-address 0x" is 16 characters long, so this takes the digits from there to the
            // line end.
            std::string printed = r.out.substr(at + 16, r.out.find('\n', at) - at - 16);
            // The report pads the address to 16 digits while %p does not: a printed 7f12a4c00000
            // is looked for as 00007f12a4c00000.
            EXPECT_NE(report.find("Fault address: 0x" + std::string(16 - printed.size(), '0') +
                                  printed + "\n"),
                      std::string::npos)
                << report.substr(0, 600);
        }
    }
}

TEST(CrashHandler, OneCrashNamesEveryFileAfterItsTime) {
    CrashFolders folders;
    folders.WriteCrashIni("dumplevel=0\r\nlog_snapshot=1\r\nini_snapshot=1\r\n");
    const std::string& log = folders.Log();
    WriteFile(log + "/Showbox.log", "showbox log\r\n");
    WriteFile(log + "/Cadenza.log", "cadenza log\r\n");
    WriteFile(log + "/RunningLog.csv", "a,b\r\n");
    WriteFile(log + "/PlayLog-20240506.csv", "played today\r\n");
    WriteFile(log + "/PlayLog-20240505.csv", "played yesterday\r\n");
    WriteFile(log + "/Other.log", "not in the list\r\n");
    const std::string& data = folders.Data();
    WriteFile(data + "/CZsetup.ini", "[Log]\r\nDays=30\r\n");
    // Spelled "FTPSetup.ini" in the list; found whatever its case.
    WriteFile(data + "/FTPsetup.ini", "[Setup]\r\nUser=ftp\r\nPassword=secret\r\n");
    WriteFile(data + "/Tapwell.ini", "[Application]\r\nMode=1\r\n");
    chmod((data + "/FTPsetup.ini").c_str(), 0600);

    // The fixed time makes the names predictable and also chooses the play log: only the one dated
    // 20240506 is copied.
    ProbeResult r = RunProbe("Newsglass", {"segv", "--time=2024/05/06 07:08:09"});
    ASSERT_TRUE(EndedBySignal(r, SIGSEGV)) << Describe(r);

    const std::string stamp = "20240506-070809-Crashed";
    std::vector<std::string> expected{
        "Cadenza-" + stamp + ".log",
        "Cadenza.log",
        "CrashDump.log",
        "CZsetup-" + stamp + ".ini",
        "FTPSetup-" + stamp + ".ini",
        "Newsglass-Ver." + kVersion + "-" + stamp + ".dmp",
        "Other.log",
        "PlayLog-20240505.csv",
        "PlayLog-20240506-" + stamp + ".csv",
        "PlayLog-20240506.csv",
        "RunningLog-" + stamp + ".csv",
        "RunningLog.csv",
        "Showbox-" + stamp + ".log",
        "Showbox.log",
        "Tapwell-" + stamp + ".ini",
    };
    std::sort(expected.begin(), expected.end());
    // The whole folder is compared, so a copy too many fails as well: Other.log, the play log of
    // the day before and CrashDump.ini get none. The originals stay beside their copies, and the
    // FTP copy takes the list's spelling, not that of the file.
    EXPECT_EQ(folders.LogFiles(), expected);

    EXPECT_EQ(HistoryOf(folders), "2024/05/06 07:08:09,Newsglass," + stamp + "\r\n");
    EXPECT_NE(ReadFile(log + "/Newsglass-Ver." + kVersion + "-" + stamp + ".dmp")
                  .find("\nTime: 2024/05/06 07:08:09\n"),
              std::string::npos);
    EXPECT_EQ(ReadFile(log + "/Showbox-" + stamp + ".log"), "showbox log\r\n");
    EXPECT_EQ(ReadFile(log + "/PlayLog-20240506-" + stamp + ".csv"), "played today\r\n");
    EXPECT_EQ(ReadFile(log + "/Tapwell-" + stamp + ".ini"), "[Application]\r\nMode=1\r\n");
    // The snapshot leaves the PC with the logs: no password in it, and no
    // wider access than the original.
    std::string ftp = log + "/FTPSetup-" + stamp + ".ini";
    EXPECT_EQ(ReadFile(ftp), "[Setup]\r\nUser=ftp\r\nPassword=\r\n");
    struct stat st {};
    ASSERT_EQ(stat(ftp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CrashHandler, WritesNothingWhenOffOrWithoutALogFolder) {
    // A missing or negative dumplevel leaves the handler unarmed, whatever log_snapshot says. A
    // missing Log folder does not: the handler is armed but finds no place to write.
    struct Case {
        const char* name;
        const char* ini;  // nullptr: no CrashDump.ini
        bool logFolder;
        bool armed;
    } cases[] = {
        {"no CrashDump.ini", nullptr, true, false},
        {"negative dumplevel", "dumplevel=-1\r\nlog_snapshot=1\r\n", true, false},
        {"no dumplevel", "log_snapshot=1\r\n", true, false},
        {"no Log folder", "dumplevel=0\r\nlog_snapshot=1\r\nini_snapshot=1\r\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashFolders folders;
        if (c.ini) {
            folders.WriteCrashIni(c.ini);
        }
        WriteFile(folders.Log() + "/Showbox.log", "x\r\n");
        WriteFile(folders.Data() + "/Tapwell.ini", "[Application]\r\n");
        if (!c.logFolder) {
            // rmdir removes only an empty folder, so the log written above has to go first.
            unlink((folders.Log() + "/Showbox.log").c_str());
            rmdir(folders.Log().c_str());
        }
        ProbeResult r = RunProbe("Tapwell", {"segv", "--input-watcher-build"});
        EXPECT_NE(r.out.find(c.armed ? "armed 1" : "armed 0"), std::string::npos) << r.out;
        // Off, the program crashes as if the handler were absent.
        EXPECT_TRUE(EndedBySignal(r, SIGSEGV)) << Describe(r);
        if (c.logFolder) {
            EXPECT_EQ(folders.LogFiles(), std::vector<std::string>{"Showbox.log"});
        } else {
            struct stat st {};
            // The handler must not make the folder itself, so stat has to fail after the crash.
            EXPECT_NE(stat(folders.Log().c_str(), &st), 0) << "the Log folder was created";
        }
    }
}

TEST(CrashHandler, AFullHistoryDropsItsOldestLine) {
    CrashFolders folders;
    folders.WriteCrashIni("dumplevel=0\r\n");
    std::string old;
    // 300 lines fill the history exactly. The crash adds one, so Old1 goes, Old2 comes first and
    // the count stays at 300.
    for (int i = 1; i <= 300; ++i) {
        old += "2020/01/01 00:00:00,Old" + std::to_string(i) + ",20200101-000000-Crashed\r\n";
    }
    WriteFile(folders.Log() + "/CrashDump.log", old);
    ProbeResult r = RunProbe("Tapwell", {"abort", "--time=2024/12/31 23:59:58"});
    ASSERT_TRUE(EndedBySignal(r, SIGABRT)) << Describe(r);
    std::string history = HistoryOf(folders);
    EXPECT_EQ(CountLines(history), 300);
    EXPECT_EQ(history.substr(0, history.find('\n') + 1),
              "2020/01/01 00:00:00,Old2,20200101-000000-Crashed\r\n");
    const std::string newest = "2024/12/31 23:59:58,Tapwell,20241231-235958-Crashed\r\n";
    EXPECT_EQ(history.substr(history.size() - newest.size()), newest);
}

TEST(CrashHandler, RebootCountsDownAndRunsTheConfiguredCommand) {
    CrashFolders folders;
    testsupport::TempFolder bin;
    std::string marker = bin / "reboots";
    // The blank in the name is deliberate: the command works only if its quotes are respected when
    // it is split into arguments.
    std::string script = bin / "fake reboot";
    // Each run appends one line with its arguments, so the marker shows both how often the command
    // ran and what it was given.
    WriteFile(script, "#!/bin/sh\necho \"$@\" >> \"" + marker + "\"\n");
    chmod(script.c_str(), 0755);
    auto iniWith = [&](const std::string& reboot, const std::string& command) {
        return "dumplevel=0\r\nreboot=" + reboot + "\r\nreboot_command=" + command + "\r\n";
    };
    const std::string command = "\"" + script + "\" -r now";
    auto rebootValue = [&] {
        std::string ini = ReadFile(folders.Data() + "/CrashDump.ini");
        // "reboot_command=" cannot match here because of its underscore. The value starts 7
        // characters on, after "reboot=", and ends before the carriage return.
        size_t at = ini.find("reboot=");
        return ini.substr(at + 7, ini.find('\r', at) - at - 7);
    };
    auto crash = [&] {
        ProbeResult r = RunProbe("Tapwell", {"segv", "--input-watcher-build"});
        EXPECT_TRUE(EndedBySignal(r, SIGSEGV)) << Describe(r);
    };

    // reboot=2: two crashes reboot, counting down; then reboot is off.
    folders.WriteCrashIni(iniWith("2", command));
    crash();
    EXPECT_EQ(rebootValue(), "1");
    // The marker is read as soon as the probe has ended, so the command must have done its work by
    // then.
    EXPECT_EQ(ReadFile(marker), "-r now\n");
    crash();
    EXPECT_EQ(rebootValue(), "0");
    // At 0 the crash runs nothing and the count does not go on to -1, which would mean rebooting
    // after every crash.
    crash();
    EXPECT_EQ(rebootValue(), "0");
    EXPECT_EQ(ReadFile(marker), "-r now\n-r now\n");

    // A negative count reboots after every crash and is never rewritten.
    unlink(marker.c_str());
    folders.WriteCrashIni(iniWith("-1", command));
    crash();
    crash();
    EXPECT_EQ(rebootValue(), "-1");
    EXPECT_EQ(ReadFile(marker), "-r now\n-r now\n");

    // A settings file that anyone may write names no command to run.
    unlink(marker.c_str());
    folders.WriteCrashIni(iniWith("3", command));
    // Done after the file is written, since the mode is what this case is about; the contents are
    // as valid as before.
    chmod((folders.Data() + "/CrashDump.ini").c_str(), 0666);
    crash();
    EXPECT_EQ(rebootValue(), "3");
    // The marker was removed above, so an empty text means that the command never ran.
    EXPECT_EQ(ReadFile(marker), "");

    // A command that cannot be started leaves reboot off: nothing counts down.
    unlink(marker.c_str());
    // The / binds tighter than the +, so the path is joined first and the quotes go around the
    // whole of it.
    folders.WriteCrashIni(iniWith("3", "\"" + bin / "missing" + "\""));
    crash();
    EXPECT_EQ(rebootValue(), "3");
    // The failed command does not cost the record: the crash is still in the history.
    EXPECT_FALSE(HistoryOf(folders).empty());
}

TEST(CrashHandler, ACrashInsideTheAllocatorStillWritesTheDump) {
    CrashFolders folders;
    folders.WriteCrashIni("dumplevel=0\r\nlog_snapshot=1\r\n");
    WriteFile(folders.Log() + "/Showbox.log", "x\r\n");
    ProbeResult r = RunProbe("Newsglass", {"inmalloc"});
    // An allocation in the handler shows in one of two ways. In the plain build it can wait for
    // ever on the lock held by the faulting malloc, which ends as -1 here; under AddressSanitizer
    // the probe's hooks print the message looked for next.
    ASSERT_NE(r.status, -1) << "the handler hung";
    EXPECT_EQ(r.err.find("allocation while the allocator was busy"), std::string::npos) << r.err;
    // Any signal will do, because damaged list links may lead to a fault or to an abort by the C
    // library.
    EXPECT_TRUE(WIFSIGNALED(r.status)) << Describe(r);
    EXPECT_NE(FindDump(folders), "");
    EXPECT_EQ(CountLines(HistoryOf(folders)), 1);
}

TEST(CrashHandler, ThreadsCrashingTogetherLeaveOneRecord) {
    CrashFolders folders;
    folders.WriteCrashIni("dumplevel=0\r\n");
    ProbeResult r = RunProbe("Peeker", {"threads"});
    EXPECT_TRUE(EndedBySignal(r, SIGSEGV)) << Describe(r);
    // FindDump returns nothing for two dumps as well, so this fails if a second thread writes its
    // own.
    EXPECT_NE(FindDump(folders), "");
    std::string history = HistoryOf(folders);
    EXPECT_EQ(CountLines(history), 1) << history;
    EXPECT_NE(history.find(",Peeker,"), std::string::npos);
}

// A step that never returns (here: a crash history that is a pipe nobody
// writes to) must not keep the crashed program alive: the handler's time
// limit ends it with its crash's signal, the dump written before kept.
TEST(CrashHandler, AStepThatBlocksEndsAtTheTimeLimit) {
    CrashFolders folders;
    folders.WriteCrashIni("dumplevel=0\r\n");
    // A pipe without a partner blocks whoever opens or reads it in the usual way, which holds the
    // handler at its history step.
    ASSERT_EQ(mkfifo((folders.Log() + "/CrashDump.log").c_str(), 0600), 0);
    ProbeResult r = RunProbe("Newsglass", {"segv", "--time-limit=2"});
    // Tells a limit that never fired from one that ended the probe with the wrong signal, which
    // the next check finds.
    ASSERT_NE(r.status, -1) << "the handler hung";
    EXPECT_TRUE(EndedBySignal(r, SIGSEGV)) << Describe(r);
    EXPECT_NE(FindDump(folders), "");
}
