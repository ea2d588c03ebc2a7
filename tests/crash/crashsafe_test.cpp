// The handler's building blocks, driven in a normal context.
#include "crash/crashsafe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "os/fileio.h"
#include "os/profile.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// Keeps the permission, setuid, setgid and sticky bits and drops the file type. When stat fails
// the zeroed struct gives 0, which matches none of the modes expected here.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Both ends are included: Lines(2, 300) makes 299 lines.
std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

}  // namespace

// The folder and the extension are ignored, but the rest must match in full: neither the shorter
// "Tap" nor the longer "TapwellX" counts as Tapwell. A name that begins with its dot gives 0, as
// does Fieldhand outside the input watcher build.
TEST(CrashedProgramCode, MatchesTheFileNameIgnoringCaseAndExtension) {
    struct Case {
        const char* file;
        bool inputWatcherBuild;
        int code;
    } cases[] = {
        {"Showbox", false, 1},   {"/opt/lumelle/TICKO", false, 2},
        {"Tapwell", true, 5},    {"tapwell.exe", false, 5},
        {"Newsglass", false, 9}, {"Barkeep", false, 10},
        {"Fieldhand", true, 11}, {"Fieldhand", false, 0},
        {"Peeker", false, 0},    {"TapwellX", true, 0},
        {"Tap", true, 0},        {".tapwell", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crash::CrashedProgramCode(c.file, c.inputWatcherBuild), c.code) << c.file;
    }
}

TEST(FixedText, FormatsNumbersAndStopsAtItsCapacity) {
    char buffer[64];
    crash::FixedText text(buffer, sizeof buffer);
    text.AppendDecimal(7, 2).AppendChar(' ').AppendDecimal(-42).AppendChar(' ');
    // INT64_MIN has no positive counterpart in 64 bits, so formatting it by simply negating it
    // would overflow.
    text.AppendDecimal(INT64_MIN).AppendChar(' ').AppendHex(0xBEEF, 8);
    EXPECT_STREQ(buffer, "07 -42 -9223372036854775808 0x0000beef");

    // Six bytes hold five characters and the terminating zero, so the text is cut after "abcde"
    // and the overflow is remembered.
    char small[6];
    crash::FixedText cut(small, sizeof small);
    cut.Append("abcdefgh");
    EXPECT_STREQ(small, "abcde");
    EXPECT_TRUE(cut.Overflowed());
}

TEST(LocalTimeTable, AgreesWithTheCLibraryAcrossDaylightSavingChanges) {
    const char* oldTz = std::getenv("TZ");
    // A copy, because setenv may invalidate the pointer getenv returned. From then on oldTz only
    // tells whether TZ was set.
    std::string saved = oldTz ? oldTz : "";
    // Central European rules, written out so no zone database is needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // localtime_r is not required to look at TZ again by itself, so the C library is told of the
    // new rules here.
    tzset();
    time_t start = 1704067200;  // 2024-01-01 00:00:00 UTC
    crash::LocalTimeTable table;
    // The table is prepared once, for the start time, and must then answer for every probe up to
    // 732 days later.
    table.Prepare(start);
    // Every half hour for two years, and each second around the changes of 2024.
    std::vector<time_t> probes;
    for (time_t t = start; t < start + 2 * 366 * 86400; t += 1800) {
        probes.push_back(t);
    }
    // Both changes fall at 01:00 UTC: in March local time jumps from 02:00 to 03:00, in October
    // from 03:00 back to 02:00. Probing two seconds to either side catches a table that switches
    // one second early or late.
    for (time_t change : {time_t(1711846800), time_t(1729990800)}) {
        for (time_t t = change - 2; t <= change + 2; ++t) {
            probes.push_back(t);
        }
    }
    int mismatches = 0;
    for (time_t t : probes) {
        struct tm expected {};
        localtime_r(&t, &expected);
        crash::CrashTime got = table.ToLocal(t);
        bool same = got.year == expected.tm_year + 1900 && got.month == expected.tm_mon + 1 &&
                    got.day == expected.tm_mday && got.hour == expected.tm_hour &&
                    got.minute == expected.tm_min && got.second == expected.tm_sec;
        // Counts each mismatch but reports only the first three, so a wrong offset does not flood
        // the output with thousands of failures.
        if (!same && ++mismatches <= 3) {
            ADD_FAILURE() << "time " << t << " gives " << got.hour << ":" << got.minute
                          << ", expected " << expected.tm_hour << ":" << expected.tm_min;
        }
    }
    // TZ belongs to the whole process, so later tests need it back. Unset and empty are different
    // settings, hence the two branches.
    if (oldTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(FindFileIgnoringCase, PrefersTheExactNameAndSkipsFolders) {
    TempFolder dir;
    WriteFile(dir / "FTPsetup.ini", "a");
    mkdir((dir / "tapwell.ini").c_str(), 0700);
    char out[512];
    ASSERT_TRUE(crash::FindFileIgnoringCase(dir.Path().c_str(), "FTPSetup.ini", out, sizeof out));
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(std::string(out), dir / "FTPsetup.ini");
    // The only name that matches without regard to case is a folder, so nothing is found.
    EXPECT_FALSE(crash::FindFileIgnoringCase(dir.Path().c_str(), "Tapwell.ini", out, sizeof out));
    EXPECT_FALSE(crash::FindFileIgnoringCase(dir.Path().c_str(), "Knobwork.ini", out, sizeof out));

    // Both files match without regard to case, so the exact name has to win whichever one the
    // folder lists first.
    WriteFile(dir / "CZsetup.ini", "exact");
    WriteFile(dir / "CZSETUP.INI", "other");
    ASSERT_TRUE(crash::FindFileIgnoringCase(dir.Path().c_str(), "CZsetup.ini", out, sizeof out));
    EXPECT_EQ(ReadFile(out), "exact");
}

TEST(AppendHistoryLine, KeepsAtMostThreeHundredLines) {
    const std::string line = "2024/05/06 07:08:09,Tapwell,20240506-070809-Crashed\r\n";
    struct Case {
        const char* name;
        bool exists;
        std::string before;
        std::string after;
    } cases[] = {
        {"missing file", false, "", line},
        {"short history", true, Lines(1, 5), Lines(1, 5) + line},
        {"299 lines", true, Lines(1, 299), Lines(1, 299) + line},
        {"300 lines", true, Lines(1, 300), Lines(2, 300) + line},
        {"over the limit", true, Lines(1, 320), Lines(22, 320) + line},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::string path = dir / "CrashDump.log";
        if (c.exists) {
            WriteFile(path, c.before);
            // An unusual mode, so that a rewritten file which fell back to a default mode would be
            // noticed.
            chmod(path.c_str(), 0640);
        }
        ASSERT_TRUE(crash::AppendHistoryLine(path.c_str(), line.data(), line.size(), 300))
            << c.name;
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
        EXPECT_FALSE(os::PathExists(path + ".tmp")) << c.name;
        if (c.exists) {
            EXPECT_EQ(ModeOf(path), 0640u) << c.name;
        }
    }
}

TEST(AppendHistoryLine, WritesNothingWithoutItsFolder) {
    TempFolder dir;
    std::string path = dir / "Log/CrashDump.log";
    // The length 3 covers "x\r\n". The missing Log folder must not be created on the way.
    EXPECT_FALSE(crash::AppendHistoryLine(path.c_str(), "x\r\n", 3, 300));
    struct stat st {};
    EXPECT_NE(stat((dir / "Log").c_str(), &st), 0);
}

// The value goes together with the blanks before it, while the key, its indentation and the line
// end stay. A section header named Password has no "=" and is kept, a key of 300 characters passes
// through whole, and without the blank flag the text is copied as it is.
TEST(CopySnapshot, BlanksPasswordValuesOfSettingsFilesOnly) {
    struct Case {
        std::string source;
        bool blank;
        std::string copy;
    } cases[] = {
        {"[Setup]\r\nUser=bob\r\nPassword=secret\r\n", true,
         "[Setup]\r\nUser=bob\r\nPassword=\r\n"},
        {"FtpPass = a b\nPWD=1\nMyContents=/x=y\n", true, "FtpPass =\nPWD=\nMyContents=/x=y\n"},
        {"  passwd=last line without end", true, "  passwd="},
        {"no key here\r\n[Password]\r\n", true, "no key here\r\n[Password]\r\n"},
        {"Password=kept in a log\r\n", false, "Password=kept in a log\r\n"},
        {std::string(300, 'k') + "=v\r\n", true, std::string(300, 'k') + "=v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.source));
        TempFolder dir;
        WriteFile(dir / "in.ini", c.source);
        // The copy must take over this narrow mode, even though it replaces an older file.
        chmod((dir / "in.ini").c_str(), 0600);
        WriteFile(dir / "out.ini", "older copy");
        ASSERT_TRUE(
            crash::CopySnapshot((dir / "in.ini").c_str(), (dir / "out.ini").c_str(), c.blank));
        EXPECT_EQ(ReadFile(dir / "out.ini"), c.copy) << c.source;
        EXPECT_FALSE(os::PathExists(dir / "out.ini.tmp")) << c.source;
        EXPECT_EQ(ModeOf(dir / "out.ini"), 0600u);
    }
    TempFolder dir;
    EXPECT_FALSE(crash::CopySnapshot((dir / "missing").c_str(), (dir / "out").c_str(), false));
}

// The function returns the value from before the countdown and writes back one less only when it
// is positive: 2 is returned and 1 stored, while 0, -1, a missing key or a value that is no number
// leave the file alone. The changed line is written without its blanks and quotes, "12abc" counts
// as 12 and becomes 11, and of two equal sections only the first is used.
TEST(CountDownProfileInt, ReadsLikeTheProfileFunctionsAndRewritesOnlyItsLine) {
    struct Case {
        std::string before;
        int value;
        std::string after;  // empty: unchanged
    } cases[] = {
        {"[General]\r\ndumplevel=0\r\nreboot=2\r\n", 2, "[General]\r\ndumplevel=0\r\nreboot=1\r\n"},
        {"[general]\r\n  REBOOT = \"3\" \r\nrelay_to_cadenza=5\r\n", 3,
         "[general]\r\nreboot=2\r\nrelay_to_cadenza=5\r\n"},
        {"[General]\nreboot=1", 1, "[General]\nreboot=0"},
        {"[General]\r\nreboot=-1\r\n", -1, ""},
        {"[General]\r\nreboot=0\r\n", 0, ""},
        {"[Other]\r\nreboot=5\r\n[General]\r\ndumplevel=0\r\n", 0, ""},
        {"[General]\r\n;reboot=4\r\nreboot=x\r\n", 0, ""},
        {"[General]\r\nreboot=1\r\n[General]\r\nreboot=9\r\n", 1,
         "[General]\r\nreboot=0\r\n[General]\r\nreboot=9\r\n"},
        {"\xEF\xBB\xBF[General]\r\nreboot=12abc\r\n", 12, "\xEF\xBB\xBF[General]\r\nreboot=11\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        TempFolder dir;
        std::string ini = dir / "CrashDump.ini";
        WriteFile(ini, c.before);
        chmod(ini.c_str(), 0640);
        // Read before the countdown changes the file, to show that both readers agree on the same
        // text.
        EXPECT_EQ(os::GetProfileInt("General", "reboot", 0, ini), c.value) << c.before;
        EXPECT_EQ(crash::CountDownProfileInt(ini.c_str(), "General", "reboot", 0), c.value)
            << c.before;
        // Compares the whole file, so a lost byte order mark, changed line ends or a touched
        // neighbouring line would fail as well.
        EXPECT_EQ(ReadFile(ini), c.after.empty() ? c.before : c.after) << c.before;
        EXPECT_FALSE(os::PathExists(ini + ".tmp")) << c.before;
        EXPECT_EQ(ModeOf(ini), 0640u);
    }
}
