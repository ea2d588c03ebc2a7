/*
 * Checks the way from an unpacked schedule folder to the program file to play. The choices of a
 * day entry, a timetable item and a usable file name are tested on plain values, without files.
 * FindPreviewProgram is then run on a real folder, where it goes from the schedule to the day's
 * timetable and on to the item covering the time. Each step that can fail has its own message,
 * which a scripted prompt records.
 */
#include "previewer/core/lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "os/fileio.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/previewer/peeker_fixture.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::WriteFile;

ScheduleDayRecord Dated(int y, int m, int d, const char* file) {
    return {true, y, m, d, false, file};
}
// A default entry has no date. Its zeros match no real day, so it can be chosen only as the
// fallback.
ScheduleDayRecord Default(const char* file) {
    return {true, 0, 0, 0, true, file};
}

TEST(ProgramChoice, DayEntryIsTheDatedOneElseTheLastDefault) {
    struct Case {
        const char* name;
        std::vector<ScheduleDayRecord> days;
        int expected;
    };
    ScheduleDayRecord unreadable = Dated(2026, 5, 1, "x");
    unreadable.readable = false;
    // The expected value is an index into the row's days, or -1 for none. Among entries for the
    // day the first wins, among defaults the last: asked for 1 May, the row with defaults at 0 and
    // 2 and an entry for 2 May at 1 gives 2.
    const Case cases[] = {
        {"dated after the default", {Default("d"), Dated(2026, 5, 1, "t")}, 1},
        {"dated before the default", {Dated(2026, 5, 1, "t"), Default("d")}, 0},
        {"first of two dated", {Dated(2026, 5, 1, "t"), Dated(2026, 5, 1, "u")}, 0},
        {"later of two defaults", {Default("d"), Dated(2026, 5, 2, "t"), Default("e")}, 2},
        {"unreadable passed over", {unreadable, Default("d")}, 1},
        {"nothing fits", {Dated(2026, 5, 2, "t")}, -1},
        {"empty", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseScheduleDay(c.days, 2026, 5, 1), c.expected);
    }
}

TEST(ProgramChoice, ItemCoversFromItsStartUpToBeforeItsEnd) {
    auto item = [](int sh, int sm, int ss, int eh, int em, int es) {
        return TimetableItemRecord{true, sh, sm, ss, eh, em, es, "p"};
    };
    // Where items overlap the earlier one in the list wins: 12:45 lies in both 1 and 2 and gives
    // 1, while 13:30 is past the end of 1 and gives 2.
    const std::vector<TimetableItemRecord> day = {
        item(9, 0, 0, 12, 0, 0),    // 0
        item(12, 0, 0, 13, 0, 0),   // 1
        item(12, 30, 0, 14, 0, 0),  // 2: overlaps 1
        item(23, 0, 0, 24, 0, 0),   // 3
    };
    struct Case {
        int h, m, s;
        int expected;
    };
    const Case cases[] = {
        {9, 0, 0, 0},    {11, 59, 59, 0},  {12, 0, 0, 1},  // the end belongs to the next item
        {12, 45, 0, 1},  {13, 30, 0, 2},   {8, 59, 59, -1},
        {23, 59, 30, 3}, {23, 59, 59, -1},  // 24:00:00 counts as 23:59:59, which is exclusive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m) + ":" + std::to_string(c.s));
        time_t at = os::DateTime(2026, 5, 1, c.h, c.m, c.s).ToTimeT();
        EXPECT_EQ(ChooseTimetableItem(day, at), c.expected);
    }
    TimetableItemRecord unreadable = item(0, 0, 0, 24, 0, 0);
    unreadable.readable = false;
    // Hour 25 is not a time, so this item is passed over like the unreadable one. Records passed
    // over still count in the index, hence the expected 2.
    TimetableItemRecord noTime = item(25, 0, 0, 24, 0, 0);
    EXPECT_EQ(ChooseTimetableItem({unreadable, noTime, item(0, 0, 0, 24, 0, 0)},
                                  os::DateTime(2026, 5, 1, 10, 0, 0).ToTimeT()),
              2);
}

TEST(ProgramChoice, PlainFileNames) {
    for (const char* name : {"a.lprg", "a..b", "名前.lprg"}) {
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    }
    // The name is joined to the schedule's folder, so anything that could lead out of it is
    // refused: separators of both kinds, "." and "..". Two dots inside a longer name, as in
    // "a..b", are harmless and accepted.
    for (const char* name : {"", ".", "..", "../a", "a/b", "a\\b", "/etc/passwd"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
}

class ProgramLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
        folder = data + "/PreviewCache/00000000";
        ASSERT_EQ(CreateFolderPath(folder), os::S_OK);
    }
    void TearDown() override { ResetDataFolderCacheForTest(); }

    testsupport::ScopedTestEnvironment env;
    std::string data;
    std::string folder;
    testsupport::ScriptedPrompt prompt;
};

// The same time of day is asked for on two days. 1 May has an entry of its own and gives the
// evening program; 2 May has none and falls back to the default day's timetable.
TEST_F(ProgramLookup, FindsTheProgramOfTheDayAndTime) {
    peekertest::ScheduleStore store(folder);
    std::string program;
    ASSERT_TRUE(
        FindPreviewProgram(folder, os::DateTime(2026, 5, 1, 13, 30, 0).ToTimeT(), prompt, program));
    EXPECT_EQ(program, folder + "/Evening.lprg");
    ASSERT_TRUE(
        FindPreviewProgram(folder, os::DateTime(2026, 5, 2, 13, 30, 0).ToTimeT(), prompt, program));
    EXPECT_EQ(program, folder + "/Morning.lprg");  // the default day
    EXPECT_TRUE(prompt.Asked().empty());
}

// One folder is taken through the failures from the last step of the lookup back to the first. The
// messages pile up in a single prompt, so after the first stage only the newest is compared.
TEST_F(ProgramLookup, EachFailureIsReported) {
    const time_t at = os::DateTime(2026, 5, 1, 12, 30, 0).ToTimeT();  // between two items
    std::string program;
    {
        peekertest::ScheduleStore store(folder);
        EXPECT_FALSE(FindPreviewProgram(folder, at, prompt, program));
        ASSERT_EQ(prompt.AskedIds(), std::vector<int>{IDS_NO_PROGRAM});
        EXPECT_EQ(prompt::TextOf(prompt.Asked().back()), "There is no relevant program.");
    }
    // The only entry is for 2 May and there is no default, so nothing fits 1 May. The lookup stops
    // before it would open Day.ltt, which need not exist.
    WriteFile(folder + "/Web.lsch",
              "LUMELLE SCHEDULE,1,\r\nNAME,Web,\r\nDAY,2026,5,2,Day.ltt,\r\nEND,\r\n");
    EXPECT_FALSE(FindPreviewProgram(folder, at, prompt, program));
    EXPECT_EQ(prompt.AskedIds().back(), IDS_NO_TIMETABLE);

    // Here the default entry does fit, but the timetable it names is not in the folder.
    WriteFile(folder + "/Web.lsch",
              "LUMELLE SCHEDULE,1,\r\nNAME,Web,\r\nDEFAULT,Gone.ltt,\r\nEND,\r\n");
    EXPECT_FALSE(FindPreviewProgram(folder, at, prompt, program));
    EXPECT_EQ(prompt.AskedIds().back(), IDS_TIMETABLE_OPEN_FAILED);
    EXPECT_EQ(prompt::TextOf(prompt.Asked().back()),
              "Failed to open the timetable. - " + folder + "/Gone.ltt");

    // No schedule at all: the folder goes, so the next preview downloads again.
    unlink((folder + "/Web.lsch").c_str());
    EXPECT_FALSE(FindPreviewProgram(folder, at, prompt, program));
    EXPECT_EQ(prompt.AskedIds().back(), IDS_SCHEDULE_NOT_FOUND);
    EXPECT_EQ(prompt::TextOf(prompt.Asked().back()), "Schedule file is not found. - " + folder);
    EXPECT_FALSE(os::PathExists(folder));
    for (const auto& asked : prompt.Asked()) {
        EXPECT_EQ(asked.icon, prompt::Icon::Warning);
    }
}

}  // namespace
