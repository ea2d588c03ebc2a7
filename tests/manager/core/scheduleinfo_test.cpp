/*
 * Checks how the document model reads schedules, timetables and programs from text files and keeps
 * them as records. Schedule days name timetable files and timetable items name program files, so
 * the fixture writes all three levels into a temporary folder before a test starts. A test then
 * calls a reload method, whose result is 0 on failure, and inspects the record through a lookup.
 * Records stay in the model between calls, so a change on disk shows only after a record is
 * flagged or all are reloaded. The last test uses the same files to decide which panel assignments
 * are dropped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

using testsupport::WriteFile;

namespace {

// Fixture stores: the suite's folders under Data, plus a folder of its own
// ("elsewhere") and one whose name only begins like the schedules folder.
class ScheduleInfo : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"Data/Schedules", "Data/Timetables", "Data/Programs", "elsewhere",
                              "Data/SchedulesOld"}) {
            // A fatal failure here makes the test framework skip the test body, so no test runs on
            // a half-built store.
            ASSERT_EQ(CreateFolderPath(dir / f), os::S_OK);
        }
        model.SetDataFolder(dir.Path());
        model.SetWorkFolder(dir / "Marvik");
        Program("Data/Programs/p1.lprg", "Opening", 11);
        Program("Data/Programs/p2.lprg", "Evening", 12);
        // Same file name as the program in the store but another name and tag, so a test can tell
        // which folder was searched.
        Program("elsewhere/p1.lprg", "Local opening", 13);
        // The items are out of time order on purpose of the span check: the earliest start,
        // 8:30:15, stands last. The list also holds a command item and an item whose program file
        // does not exist.
        Timetable("Data/Timetables/tt-a.ltt", "Morning", 21,
                  "ITEM,0,9,0,0,12,0,0,p1.lprg,\r\n"
                  "ITEM,1,12,0,0,12,0,1,POWER OFF,\r\n"
                  "ITEM,0,13,0,0,14,0,0,missing.lprg,\r\n"
                  "ITEM,0,20,0,0,24,0,0,p2.lprg,\r\n"
                  "ITEM,0,8,30,15,9,0,0,p1.lprg,\r\n");
        Timetable("Data/Timetables/tt-b.ltt", "Holiday", 22, "ITEM,0,10,0,0,11,0,0,p2.lprg,\r\n");
        Timetable("Data/Timetables/commands.ltt", "Commands", 23,
                  "ITEM,1,6,0,0,6,0,1,POWER ON,\r\n");
        // A decoy with tag 24. A lookup beside weekly.lsch would find it, while the timetables
        // folder gives Morning with tag 21.
        Timetable("Data/Schedules/tt-a.ltt", "Beside the schedule", 24, "");
        Timetable("elsewhere/tt-a.ltt", "Local", 25, "ITEM,0,7,0,0,8,0,0,p1.lprg,\r\n");
        Timetable("Data/SchedulesOld/tt-a.ltt", "Old folder", 26, "");
        // May 3 stands before May 1, so the first and last dates must come from comparing the
        // days, not from their place in the file.
        const std::string days =
            "DEFAULT,tt-b.ltt,\r\n"
            "DAY,2024,5,3,tt-b.ltt,\r\n"
            "DAY,2024,5,1,tt-a.ltt,\r\n";
        Schedule("Data/Schedules/weekly.lsch", "Weekly", days);
        Schedule("elsewhere/own.lsch", "Own", "DAY,2024,5,1,tt-a.ltt,\r\n");
        Schedule("Data/SchedulesOld/old.lsch", "Old", "DAY,2024,5,1,tt-a.ltt,\r\n");
    }
    // The closing END line is part of a complete file; a schedule without it is rejected, as a
    // later test shows.
    void Program(const char* path, const char* name, int tag) {
        WriteFile(dir / path, std::string("LUMELLE PROGRAM,1,\r\nNAME,") + name + ",\r\nTAG," +
                                  std::to_string(tag) + ",\r\nPLAYTIME,30,\r\nEND,\r\n");
    }
    // The items text must bring its own line ends, because END follows it directly. An empty text
    // gives a timetable without items.
    void Timetable(const char* path, const char* name, int tag, const std::string& items) {
        WriteFile(dir / path, std::string("LUMELLE TIMETABLE,1,\r\nNAME,") + name + ",\r\nTAG," +
                                  std::to_string(tag) + ",\r\n" + items + "END,\r\n");
    }
    // Tests also call this after a reload, to replace a file behind the model's back.
    void Schedule(const char* path, const char* name, const std::string& days) {
        WriteFile(dir / path,
                  std::string("LUMELLE SCHEDULE,1,\r\nNAME,") + name + ",\r\n" + days + "END,\r\n");
    }
    std::string Path(const char* relative) const { return dir / relative; }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    CMarvikDocModel model;
};

}  // namespace

TEST_F(ScheduleInfo, ScheduleInTheStoreTakesItsDaysFromTheTimetablesFolder) {
    const std::string weekly = Path("Data/Schedules/weekly.lsch");
    EXPECT_NE(model.ReloadScheduleInfo(weekly), 0);
    const CScheduleInfo* info = model.FindScheduleInfo(weekly);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Name, "Weekly");
    EXPECT_EQ(info->ReloadPending, 0);
    ASSERT_EQ(info->Days.size(), 3u);
    // Days keep the order of the file, so May 1, the third line, is at index 2.
    EXPECT_EQ(info->Days[2].TimetablePath, Path("Data/Timetables/tt-a.ltt"));
    EXPECT_EQ(info->Days[2].TimetableName, "Morning");
    EXPECT_EQ(info->Days[2].TimetableTag, 21);
    EXPECT_EQ(info->Days[2].Day, 1);
    EXPECT_EQ(info->Days[0].IsDefault, 1);
    // The default entry does not move the range.
    EXPECT_EQ(std::vector<int>(info->FirstDate, info->FirstDate + 3),
              (std::vector<int>{2024, 5, 1}));
    EXPECT_EQ(std::vector<int>(info->LastDate, info->LastDate + 3), (std::vector<int>{2024, 5, 3}));

    // The time of day plays no part in the match: 15:00 on May 1 finds the entry for May 1. No
    // timetable was reloaded beforehand; the schedule's record is enough.
    const CTimetableInfo* may1 = model.GetTimetableAt(weekly, os::DateTime(2024, 5, 1, 15, 0, 0));
    ASSERT_NE(may1, nullptr);
    EXPECT_EQ(may1->Name, "Morning");
    const CTimetableInfo* may3 = model.GetTimetableAt(weekly, os::DateTime(2024, 5, 3));
    ASSERT_NE(may3, nullptr);
    EXPECT_EQ(may3->Name, "Holiday");
    // No fallback to the default entry for a day without its own.
    EXPECT_EQ(model.GetTimetableAt(weekly, os::DateTime(2024, 5, 2)), nullptr);
    // A default-constructed date matches no day and gives null, as does a schedule that has no
    // record.
    EXPECT_EQ(model.GetTimetableAt(weekly, os::DateTime()), nullptr);
    EXPECT_EQ(model.GetTimetableAt(Path("elsewhere/unknown.lsch"), os::DateTime(2024, 5, 1)),
              nullptr);
}

TEST_F(ScheduleInfo, ScheduleOutsideTheStoreTakesItsDaysFromItsOwnFolder) {
    struct Case {
        const char* schedule;
        const char* timetable;
        const char* name;
    };
    const Case cases[] = {
        {"elsewhere/own.lsch", "elsewhere/tt-a.ltt", "Local"},
        // Only a '/' after the folder's name makes a file part of the store.
        {"Data/SchedulesOld/old.lsch", "Data/SchedulesOld/tt-a.ltt", "Old folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(model.ReloadScheduleInfo(Path(c.schedule)), 0) << c.schedule;
        const CScheduleInfo* info = model.FindScheduleInfo(Path(c.schedule));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->Days.size(), 1u);
        EXPECT_EQ(info->Days[0].TimetablePath, Path(c.timetable));
        EXPECT_EQ(info->Days[0].TimetableName, c.name);
    }
    // A timetable outside the store takes its programs from its own folder.
    const CTimetableInfo* local =
        model.GetTimetableAt(Path("elsewhere/own.lsch"), os::DateTime(2024, 5, 1));
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local->Items.size(), 1u);
    // Both folders hold a p1.lprg; the one in the store is named Opening, so this name proves
    // where the program was found.
    EXPECT_EQ(local->Items[0].ProgramName, "Local opening");
    EXPECT_EQ(local->Items[0].ProgramPath, Path("elsewhere/p1.lprg"));
}

TEST_F(ScheduleInfo, TimetableItemsAndTheirSpan) {
    const std::string path = Path("Data/Timetables/tt-a.ltt");
    EXPECT_NE(model.ReloadTimetableInfo(path), 0);
    const CTimetableInfo* tt = model.FindTimetableInfo(path);
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->Tag, 21);
    // The command item and the item of the missing program are left out.
    ASSERT_EQ(tt->Items.size(), 3u);
    // The kept items stay in file order: 9:00 to 12:00, 20:00 to 24:00, then 8:30:15 to 9:00.
    EXPECT_EQ(tt->Items[0].ProgramName, "Opening");
    EXPECT_EQ(tt->Items[0].ProgramPath, Path("Data/Programs/p1.lprg"));
    EXPECT_EQ(tt->Items[0].ProgramTag, 11);
    // Midnight at the end of a day stays 24 and does not wrap to 0, so it can win as the latest
    // end.
    EXPECT_EQ(tt->Items[1].EndHour, 24);
    // The span is taken over all kept items: 8:30:15 comes from the third one and 24:00:00 from
    // the second.
    EXPECT_EQ(std::vector<int>(tt->EarliestStart, tt->EarliestStart + 3),
              (std::vector<int>{8, 30, 15}));
    EXPECT_EQ(std::vector<int>(tt->LatestEnd, tt->LatestEnd + 3), (std::vector<int>{24, 0, 0}));

    const std::string commands = Path("Data/Timetables/commands.ltt");
    EXPECT_NE(model.ReloadTimetableInfo(commands), 0);
    const CTimetableInfo* none = model.FindTimetableInfo(commands);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->Items.empty());
    // Without program items there is no span, and -1 marks that. The command item at 6:00 does not
    // count.
    EXPECT_EQ(std::vector<int>(none->EarliestStart, none->EarliestStart + 3),
              (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(std::vector<int>(none->LatestEnd, none->LatestEnd + 3),
              (std::vector<int>{-1, -1, -1}));

    // A missing file gives 0 and adds no record, so the two timetables loaded above remain the
    // whole list.
    EXPECT_EQ(model.ReloadTimetableInfo(Path("Data/Timetables/none.ltt")), 0);
    EXPECT_EQ(model.TimetableInfos.size(), 2u);
}

TEST_F(ScheduleInfo, MissingTimetableSkipsItsDayAndReportsFailure) {
    const std::string path = Path("Data/Schedules/gap.lsch");
    Schedule("Data/Schedules/gap.lsch", "Gap",
             "DAY,2024,6,1,tt-a.ltt,\r\nDAY,2024,6,2,gone.ltt,\r\nDAY,2024,6,3,tt-b.ltt,\r\n");
    // 0 does not mean that no record exists: the schedule is kept with the days that could be
    // read. A caller that needs to know must look the record up.
    EXPECT_EQ(model.ReloadScheduleInfo(path), 0);
    const CScheduleInfo* info = model.FindScheduleInfo(path);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->Days.size(), 2u);
    EXPECT_EQ(info->Days[0].Day, 1);
    EXPECT_EQ(info->Days[1].Day, 3);
    // A current record counts as read.
    EXPECT_EQ(model.ReloadScheduleInfo(path), 1);
}

TEST_F(ScheduleInfo, RecordsAreReadOnceUntilFlagged) {
    const std::string weekly = Path("Data/Schedules/weekly.lsch");
    ASSERT_NE(model.ReloadScheduleInfo(weekly), 0);
    Schedule("Data/Schedules/weekly.lsch", "Weekly v2", "DAY,2024,7,1,tt-a.ltt,\r\n");
    // 1 is the answer for a record that is already current. The file is not compared, so the old
    // name stays although the disk holds v2.
    EXPECT_EQ(model.ReloadScheduleInfo(weekly), 1);
    EXPECT_EQ(model.FindScheduleInfo(weekly)->Name, "Weekly");

    ASSERT_NE(model.ReloadScheduleInfo(Path("elsewhere/own.lsch")), 0);
    ASSERT_EQ(std::remove(Path("elsewhere/own.lsch").c_str()), 0);
    // Rereads the records whether flagged or not: weekly.lsch takes its new content, and own.lsch,
    // now deleted, loses its record.
    model.ReloadAllScheduleInfos();
    ASSERT_EQ(model.ScheduleInfos.size(), 1u);  // the unreadable one dropped out
    EXPECT_EQ(model.FindScheduleInfo(weekly)->Name, "Weekly v2");
    // Index 1 is the month; the range moved from May to July with the new day list.
    EXPECT_EQ(model.FindScheduleInfo(weekly)->FirstDate[1], 7);

    const std::string tt = Path("Data/Timetables/tt-b.ltt");
    ASSERT_NE(model.ReloadTimetableInfo(tt), 0);
    Timetable("Data/Timetables/tt-b.ltt", "Holiday v2", 22, "");
    model.FindTimetableInfo(tt)->ReloadPending = 1;  // as a fetched viewer schedule flags it
    EXPECT_EQ(model.FindTimetableInfo(tt)->Name, "Holiday");  // usable until reloaded
    EXPECT_NE(model.ReloadTimetableInfo(tt), 0);
    EXPECT_EQ(model.FindTimetableInfo(tt)->Name, "Holiday v2");
    model.ReloadAllTimetableInfos();
    // The one record is tt-b.ltt, which was reloaded by name above. Timetables that the schedules
    // merely mention, such as tt-a.ltt, add none here.
    EXPECT_EQ(model.TimetableInfos.size(), 1u);
}

TEST_F(ScheduleInfo, ScheduleLookupsByCase) {
    const std::string weekly = Path("Data/Schedules/weekly.lsch");
    ASSERT_NE(model.ReloadScheduleInfo(weekly), 0);
    const std::string upper = Path("Data/Schedules/WEEKLY.lsch");
    // The reload counts the cached record; the exact lookups do not.
    EXPECT_EQ(model.ReloadScheduleInfo(upper), 1);
    EXPECT_EQ(model.ScheduleInfos.size(), 1u);
    EXPECT_EQ(model.FindScheduleInfo(upper), nullptr);
    EXPECT_EQ(model.GetTimetableAt(upper, os::DateTime(2024, 5, 1)), nullptr);
}

TEST_F(ScheduleInfo, UnreadableScheduleLeavesNoRecordAndIsTriedAgain) {
    const std::string path = Path("Data/Schedules/later.lsch");
    EXPECT_EQ(model.ReloadScheduleInfo(path), 0);
    WriteFile(path, "LUMELLE SCHEDULE,1,\r\nNAME,Truncated,\r\n");  // no END line
    // The file opens and has a valid start, but without its END line it counts as unreadable, and
    // no partial record is left behind.
    EXPECT_EQ(model.ReloadScheduleInfo(path), 0);
    EXPECT_TRUE(model.ScheduleInfos.empty());
    Schedule("Data/Schedules/later.lsch", "Later", "");
    // Earlier failures are not remembered, so a reload succeeds as soon as the file is complete.
    // Having no days is not an error.
    EXPECT_NE(model.ReloadScheduleInfo(path), 0);
    const CScheduleInfo* info = model.FindScheduleInfo(path);
    ASSERT_NE(info, nullptr);
    // -1 in the year marks a range without any dated day.
    EXPECT_EQ(info->FirstDate[0], -1);
    EXPECT_EQ(info->LastDate[0], -1);
}

namespace {

TEST_F(ScheduleInfo, DropMissingAssignmentsOnlyBeforeTheDistributionBegins) {
    const std::string gone = Path("Data/Schedules/gone.lsch");
    const std::string kept = Path("Data/Schedules/weekly.lsch");
    // The first pointer is used after the second append, so adding a panel must not move the
    // panels already there.
    CPanelStatus* a = model.AppendPanel("a");
    CPanelStatus* b = model.AppendPanel("b");
    a->Schedule.File = b->Schedule.File = gone;
    a->Schedule.Name = "Gone";
    // The two panels share a missing file and differ in state: assigned may still be dropped,
    // requested may not.
    a->Schedule.State = SCHEDULE_STATE_ASSIGNED;
    b->Schedule.State = SCHEDULE_STATE_REQUESTED;
    a->Interrupt.File = gone;
    a->Interrupt.Name = "Gone";
    b->Interrupt.File = gone;
    // For an interrupt the flag, not a state, shows that distribution has begun; panel a has no
    // such flag and loses its entry.
    b->Interrupt.Flags = DIST_FLAG_REQUESTED;
    // A command word in place of a path. It must survive although no file of that name exists.
    a->Telop.File = "%TELOP_STOP%";
    a->Updater.File = gone;
    a->UpdaterKind = 3;
    b->Updater.File = kept;
    model.DropMissingAssignments();
    EXPECT_EQ(a->Schedule.State, SCHEDULE_STATE_NONE);
    // The joined text is empty only if both parts are, so this checks that the name is cleared
    // along with the file.
    EXPECT_EQ(a->Schedule.File + a->Schedule.Name, "");
    EXPECT_EQ(b->Schedule.File, gone) << "a requested schedule stays";
    EXPECT_EQ(a->Interrupt.File + a->Interrupt.Name, "");
    EXPECT_EQ(b->Interrupt.File, gone) << "a distribution under way stays";
    EXPECT_EQ(a->Telop.File, "%TELOP_STOP%");
    EXPECT_EQ(a->Updater.File, "");
    // The kind goes back to 0 together with the file, so no kind is left without an updater.
    EXPECT_EQ(a->UpdaterKind, 0);
    EXPECT_EQ(b->Updater.File, kept);
}

}  // namespace
