/*
 * Runs qvxdb-tool as a child process and checks its exit codes, its printed text and the files it
 * leaves. Tool starts the program inside a TempFolder, and the tests then look at the result
 * through the QVXDB_ calls, the tool's own listing commands or a plain check that no file exists.
 * Writing and reading are thus checked against each other. Steps within a test build on earlier
 * ones, so their order matters.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/process.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedTestEnvironment;
using testsupport::TempFolder;

// Runs qvxdb-tool with args; stdout goes to a file whose text is returned.
int Tool(const TempFolder& dir, std::vector<std::string> args, std::string* out = nullptr) {
    std::string outPath = dir / "tool-out.txt";
    // With sh -c, the word after the script becomes $0 and the rest become "$@", so each argument
    // arrives whole, such as "Spring, east" with its space. Only outPath is pasted into the script
    // text, so it must hold no single quote.
    std::string script = "\"$0\" \"$@\" > '" + outPath + "' 2>/dev/null";
    std::vector<std::string> argv = {"/bin/sh", "-c", script,
                                     testsupport::HelperPath("qvxdb-tool")};
    argv.insert(argv.end(), args.begin(), args.end());
    os::SpawnOptions opts;
    opts.wait = true;
    int status = -1;
    if (os::SpawnProcess(argv, opts, &status) <= 0)
        return -1;
    if (out)
        *out = ReadFile(outPath);
    // The tool is the script's last command, so the shell passes on its exit code. WEXITSTATUS has
    // a meaning only after a normal exit; otherwise -1 stands for failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QvxdbTool, AScheduleStoreMadeByTheToolIsReadBackWithItsDaysAndTimetables) {
    TempFolder dir;
    std::string s = dir / "Spring.lsch";
    std::string t = dir / "Weekday.ltt";
    std::string p = dir / "Morning.lprg";
    // The schedule names Weekday.ltt before that file is made, so the tool has to accept
    // references to files that do not exist yet.
    ASSERT_EQ(Tool(dir, {"schedule", s, "--name", "Spring, east", "--value", "5", "--day",
                         "2026-05-01=Weekday.ltt", "--default", "Weekday.ltt"}),
              0);
    ASSERT_EQ(Tool(dir, {"timetable", t, "--name", "Weekday", "--play",
                         "09:00:00-24:00:00=Morning.lprg", "--command", "08:55:00=2"}),
              0);
    ASSERT_EQ(Tool(dir, {"program", p, "--name", "Morning", "--playtime", "90", "--screen",
                         "0,0,480,272", "--pane", "0,0,480,272", "--file", "img/a.jpg"}),
              0);

    QVXDB_HANDLE h = QVXDB_OpenSchedule(s.c_str());
    ASSERT_NE(h, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_SCHEDULE_INFO info{};
    QVXDB_GetScheduleInfo(h, &info);
    EXPECT_STREQ(info.Name, "Spring, east");
    // The dated day and the default each take one entry; the dated one is at index 0.
    ASSERT_EQ(QVXDB_GetScheduleDayCount(h), 2);
    QVXDB_SCHEDULE_DAY day{};
    ASSERT_TRUE(QVXDB_GetScheduleDay(h, 0, &day));
    // Packs the date into one number: 2026 * 10000 + 5 * 100 + 1 = 20260501.
    EXPECT_EQ(day.Year * 10000 + day.Month * 100 + day.Day, 20260501);
    QVXDB_CloseSchedule(h);
    h = QVXDB_OpenTimetableRef((dir.Path() + "/" + day.TimetableFile).c_str());
    ASSERT_NE(h, 0u);
    // The play item is at index 0 although the command's 08:55:00 comes before 09:00:00, so items
    // are not indexed by time.
    ASSERT_EQ(QVXDB_GetTimetableItemCount(h), 2);
    QVXDB_TIMETABLE_ITEM item{};
    QVXDB_GetTimetableItem(h, 0, &item);
    EXPECT_STREQ(item.ProgramFile, "Morning.lprg");
    // Midnight at the end of the day stays 24 and does not wrap to 0.
    EXPECT_EQ(item.EndHour, 24);
    QVXDB_GetTimetableItem(h, 1, &item);
    EXPECT_EQ(item.Kind, QVXDB_ITEM_COMMAND);
    QVXDB_CloseTimetable(h);
    QVXDB_PROGRAM_INFO pinfo{};
    EXPECT_EQ(QVXDB_EnumPrograms(dir.Path().c_str(), &pinfo, 1), 1);
    EXPECT_EQ(pinfo.PlayTime, 90u);

    std::string listing;
    ASSERT_EQ(Tool(dir, {"list", dir.Path()}, &listing), 0);
    EXPECT_NE(listing.find("\"Spring, east\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"Morning\""), std::string::npos) << listing;
}

TEST(QvxdbTool, BadInputWritesNothing) {
    TempFolder dir;
    std::string s = dir / "bad.lsch";
    // All cases share one path, so a file left by one would also fail those after it.
    const std::vector<std::vector<std::string>> cases = {
        {"schedule", s, "--name", "X", "--day", "2026-02-30=a.ltt"},  // no such date
        {"schedule", s, "--name", "X", "--day", "2026-05-01=../a.ltt"},
        {"schedule", s, "--day", "2026-05-01=a.ltt"},  // no name
        {"schedule", s, "--name", "X", "--bogus", "1"},
        {"timetable", s, "--name", "X", "--play", "25:00:00-26:00:00=a.lprg"},
        {"program", s, "--name", "X", "--file", "a.jpg"},  // file before any pane
        {"frobnicate", s},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_NE(Tool(dir, args), 0) << args[0] << " " << args.back();
        EXPECT_NE(access(s.c_str(), F_OK), 0);
        EXPECT_NE(access((s + ".new").c_str(), F_OK), 0);
    }
}

TEST(QvxdbTool, AddsAndListsTablesUnderTheLock) {
    ScopedTestEnvironment env;
    TempFolder dir;
    std::string groups = dir / "Groups.csv";
    std::string hosts = dir / "Hosts.csv";
    std::string out;
    ASSERT_EQ(Tool(dir, {"add-group", groups, "--name", "Top"}, &out), 0);
    EXPECT_EQ(out, "1\n");
    ASSERT_EQ(Tool(dir, {"add-group", groups, "--name", "Child", "--parent", "1"}), 0);
    ASSERT_EQ(Tool(dir, {"groups", groups}, &out), 0);
    // A child group is indented two spaces below its parent.
    EXPECT_EQ(out, "1  \"Top\"\n  2  \"Child\"\n");

    ASSERT_EQ(Tool(dir, {"add-host", hosts, "--key", "@lobby", "--group", "2", "--mac",
                         "00AB00CD00EF", "--plugin", "PC-HTTP-PULL"}),
              0);
    // The count of 1 below confirms that the refused key added no row.
    EXPECT_NE(Tool(dir, {"add-host", hosts, "--key", "@LOBBY"}), 0) << "same key, other case";
    QVXDB_HANDLE t = QVXDB_OpenHostTable(hosts.c_str());
    ASSERT_NE(t, 0u);
    EXPECT_EQ(QVXDB_GetHostCount(t), 1);
    EXPECT_EQ(QVXDB_FindHostByMac(t, "00AB00CD00EF", nullptr), 0);
    QVXDB_CloseHostTable(t);

    ASSERT_EQ(Tool(dir,
                   {"add-reserve", dir / "Reserve.csv", "--title", "Morning", "--path", "/srv/pkg",
                    "--host", "@lobby", "--at", "2026-12-14 10:00:00", "--schedule"},
                   &out),
              0);
    ASSERT_EQ(Tool(dir, {"reserves", dir / "Reserve.csv"}, &out), 0);
    // The last word comes from --schedule, which takes no value.
    EXPECT_NE(out.find("2026-12-14 10:00:00  @lobby  \"Morning\"  /srv/pkg schedule"),
              std::string::npos)
        << out;
}

}  // namespace
