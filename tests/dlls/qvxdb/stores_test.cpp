/*
 * Checks the qvxdb library's text stores: schedules, timetables and programs. Each test writes its
 * store files into a TempFolder of its own, then opens them or lists the folder through the QVXDB
 * calls. An open gives a handle, which the getters take and a matching close call ends; a result
 * of 0 is a refusal, with its reason in QVXDB_GetLastErrorMessage. The three sample texts below
 * are the valid input shared by the first tests, while the later ones alter a short valid start so
 * that it must be refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "qvxdb/qvxdb.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Every field ends with a comma, the last one included, so a comma inside a value needs a
// backslash: the file holds "Spring\, lobby" and the name reads back as "Spring, lobby". DEFAULT
// stands between the two DAY lines so that the order of the entries can be checked.
const char kSchedule[] =
    "LUMELLE SCHEDULE,1,\r\n"
    "NAME,Spring\\, lobby,\r\n"
    "VALUE,77,\r\n"
    "DAY,2026,5,1,Weekday.ltt,\r\n"
    "DEFAULT,Holiday.ltt,\r\n"
    "DAY,2026,5,3,Holiday.ltt,\r\n"
    "END,\r\n";

// An ITEM holds its kind, start hour, minute and second, the same three for the end, then a file
// or command. The samples cover the edges: the command starts and ends at 12:30:00, and the last
// item runs to 24:00:00.
const char kTimetable[] =
    "LUMELLE TIMETABLE,1,\r\n"
    "NAME,Weekday,\r\n"
    "TAG,-5,\r\n"
    "ITEM,0,9,0,0,12,30,0,Morning.lprg,\r\n"
    "ITEM,1,12,30,0,12,30,0,3,\r\n"
    "ITEM,0,13,0,0,24,0,0,Evening.lprg,\r\n"
    "END,\r\n";

// PLAY names pane 1, so the PANE line has to come before it. The thumbnail is given relative to
// the folder of the program file.
const char kProgram[] =
    "LUMELLE PROGRAM,1,\r\n"
    "NAME,Morning news,\r\n"
    "TAG,12,\r\n"
    "PLAYTIME,3725,\r\n"
    "SCREEN,0,0,1920,1080,\r\n"
    "THUMBNAIL,thumb.png,\r\n"
    "PANE,1,0,0,1920,1080,0,\r\n"
    "PLAY,1,img/a.jpg,\r\n"
    "END,\r\n";

TEST(QvxdbStores, ReadsAScheduleWithItsDaysTimetablesAndPrograms) {
    TempFolder dir;
    WriteFile(dir / "Spring.lsch", kSchedule);
    WriteFile(dir / "Weekday.ltt", kTimetable);
    WriteFile(dir / "Morning.lprg", kProgram);

    QVXDB_HANDLE s = QVXDB_OpenSchedule((dir / "Spring.lsch").c_str());
    ASSERT_NE(s, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_SCHEDULE_INFO info{};
    ASSERT_TRUE(QVXDB_GetScheduleInfo(s, &info));
    EXPECT_EQ(std::string(info.Path), dir / "Spring.lsch");
    EXPECT_STREQ(info.Name, "Spring, lobby");
    struct stat st {};
    ASSERT_EQ(stat(info.Path, &st), 0);
    // LastWriteTime counts in file time units, so it is converted to Unix seconds first; the
    // nanoseconds of st_mtim are left out of the comparison.
    EXPECT_EQ(os::UnixFromFileTime(info.LastWriteTime), st.st_mtim.tv_sec);
    int value = 0;
    EXPECT_TRUE(QVXDB_GetScheduleValue(s, &value));
    EXPECT_EQ(value, 77);

    // The DEFAULT entry counts as a day too: two DAY lines and one DEFAULT give 3. Holiday.ltt was
    // never written, so a schedule opens even when a timetable it names is absent.
    ASSERT_EQ(QVXDB_GetScheduleDayCount(s), 3);
    QVXDB_SCHEDULE_DAY day{};
    ASSERT_TRUE(QVXDB_GetScheduleDay(s, 0, &day));
    EXPECT_EQ(day.Year, 2026);
    EXPECT_EQ(day.Month, 5);
    EXPECT_EQ(day.Day, 1);
    EXPECT_STREQ(day.TimetableFile, "Weekday.ltt");
    EXPECT_EQ(day.IsDefault, 0);
    // Index 1 is the DEFAULT line, which shows that entries keep the order of the file and that
    // the default is told apart by its flag alone.
    ASSERT_TRUE(QVXDB_GetScheduleDay(s, 1, &day));
    EXPECT_NE(day.IsDefault, 0);
    EXPECT_STREQ(day.TimetableFile, "Holiday.ltt");
    // Indexes run from 0 to 2 here, so 3, equal to the count, is the first one refused.
    EXPECT_FALSE(QVXDB_GetScheduleDay(s, 3, &day));
    EXPECT_TRUE(QVXDB_CloseSchedule(s));

    QVXDB_HANDLE t = QVXDB_OpenTimetableRef((dir / "Weekday.ltt").c_str());
    ASSERT_NE(t, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_TIMETABLE_INFO ti{};
    ASSERT_TRUE(QVXDB_GetTimetableInfo(t, &ti));
    EXPECT_STREQ(ti.Name, "Weekday");
    EXPECT_EQ(ti.Tag, -5);
    ASSERT_EQ(QVXDB_GetTimetableItemCount(t), 3);
    QVXDB_TIMETABLE_ITEM item{};
    ASSERT_TRUE(QVXDB_GetTimetableItem(t, 1, &item));
    EXPECT_EQ(item.Kind, QVXDB_ITEM_COMMAND);
    // For a command the last field comes back as its text, "3", in the member that otherwise holds
    // a program file.
    EXPECT_STREQ(item.ProgramFile, "3");
    ASSERT_TRUE(QVXDB_GetTimetableItem(t, 2, &item));
    EXPECT_EQ(item.Kind, QVXDB_ITEM_PROGRAM);
    EXPECT_EQ(item.StartHour, 13);
    // Midnight at the end of the day stays 24:00 and is not turned into hour 0.
    EXPECT_EQ(item.EndHour, 24);
    EXPECT_EQ(item.EndMinute, 0);
    EXPECT_STREQ(item.ProgramFile, "Evening.lprg");
    QVXDB_CloseTimetable(t);

    QVXDB_HANDLE p = QVXDB_OpenProgramRef((dir / "Morning.lprg").c_str());
    ASSERT_NE(p, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_PROGRAM_INFO pi{};
    ASSERT_TRUE(QVXDB_GetProgramInfo(p, &pi));
    EXPECT_STREQ(pi.Name, "Morning news");
    EXPECT_EQ(pi.Tag, 12);
    EXPECT_EQ(pi.PlayTime, 3725u);
    EXPECT_EQ(std::string(pi.Path), dir / "Morning.lprg");
    QVXDB_CloseProgram(p);
}

TEST(QvxdbStores, EnumeratesOnlyTheStoreFilesOfAFolder) {
    TempFolder dir;
    // b is written before a, yet a is expected first below, so the listing must not follow the
    // order of creation.
    WriteFile(dir / "b.lsch", kSchedule);
    WriteFile(dir / "a.lsch", kSchedule);
    WriteFile(dir / "Weekday.ltt", kTimetable);
    WriteFile(dir / "Catalog.csv", "x,y,z,\r\n");
    WriteFile(dir / "broken.lsch", "LUMELLE SCHEDULE,1,\r\nNAME,x,\r\n");  // no END
    mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "sub/c.lsch", kSchedule);

    // With no buffer and a max of 0 the call only counts. Two remain: the .ltt and .csv files are
    // of other kinds, broken.lsch cannot be read to its end, and sub/c.lsch lies in a sub-folder.
    EXPECT_EQ(QVXDB_EnumSchedules(dir.Path().c_str(), nullptr, 0), 2);
    // Zeroed at the start, so that an entry the call leaves alone still shows an empty path.
    QVXDB_SCHEDULE_INFO infos[3] = {};
    EXPECT_EQ(QVXDB_EnumSchedules(dir.Path().c_str(), infos, 1), 2) << "the count, not the filled";
    EXPECT_EQ(std::string(infos[0].Path), dir / "a.lsch");
    EXPECT_EQ(infos[1].Path[0], 0) << "nothing past max is written";
    EXPECT_EQ(QVXDB_EnumSchedules(dir.Path().c_str(), infos, 3), 2);
    EXPECT_EQ(std::string(infos[1].Path), dir / "b.lsch");

    WriteFile(dir / "Morning.lprg", kProgram);
    QVXDB_PROGRAM_INFO pinfo{};
    EXPECT_EQ(QVXDB_EnumPrograms(dir.Path().c_str(), &pinfo, 1), 1);
    EXPECT_EQ(pinfo.PlayTime, 3725u);
    // A folder that doesn't exist counts as 0 files, not as a negative error value.
    EXPECT_EQ(QVXDB_EnumSchedules((dir / "missing").c_str(), nullptr, 0), 0);
}

TEST(QvxdbStores, AProgramFolderOpensTheProgramInsideAndGivesItsThumbnail) {
    TempFolder dir;
    mkdir((dir / "00000003").c_str(), 0755);
    // This file makes sure that the program is picked out from among other files in the folder.
    WriteFile(dir / "00000003/readme.txt", "not a program");
    WriteFile(dir / "00000003/Preset.lprg", kProgram);
    QVXDB_HANDLE p = QVXDB_OpenProgram((dir / "00000003").c_str());
    ASSERT_NE(p, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_PROGRAM_INFO info{};
    ASSERT_TRUE(QVXDB_GetProgramInfo(p, &info));
    // The handle can be closed this early because the thumbnail call below works from the filled
    // info, not from the handle.
    QVXDB_CloseProgram(p);
    EXPECT_STREQ(info.Name, "Morning news");

    std::string image;
    EXPECT_FALSE(QVXDB_GetProgramThumbnail(&info, image)) << "the image file is missing";
    WriteFile(dir / "00000003/thumb.png", "png");
    EXPECT_TRUE(QVXDB_GetProgramThumbnail(&info, image));
    // The THUMBNAIL entry "thumb.png" is joined to the folder of the program file, giving a full
    // path.
    EXPECT_EQ(image, dir / "00000003/thumb.png");

    mkdir((dir / "empty").c_str(), 0755);
    EXPECT_EQ(QVXDB_OpenProgram((dir / "empty").c_str()), 0u);
}

TEST(QvxdbStores, BadStoreFilesAreRefusedWithAReason) {
    TempFolder dir;
    // Valid as far as it goes, so a case built on it is refused for the part it adds.
    const std::string head = "LUMELLE SCHEDULE,1,\r\nNAME,S,\r\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Some cases sit right beside valid input: February 2026 has 28 days, so the 30th is no date,
    // and "DAY,2026,5,a.ltt," is one value short. A timetable must be a bare file name, so even
    // the sub-folder in "x/a.ltt" is refused.
    const Case cases[] = {
        {"truncated", head + "DAY,2026,5,1,a.ltt,\r\n"},
        {"cut inside a line", head + "DAY,2026,5,1,a.ltt,\r\nEN"},
        {"timetable in a parent folder", head + "DAY,2026,5,1,../a.ltt,\r\nEND,\r\n"},
        {"timetable by absolute path", head + "DAY,2026,5,1,/etc/passwd,\r\nEND,\r\n"},
        {"timetable in a sub-folder", head + "DEFAULT,x/a.ltt,\r\nEND,\r\n"},
        {"timetable with a backslash", head + "DEFAULT,..\\\\a.ltt,\r\nEND,\r\n"},
        {"timetable named ..", head + "DEFAULT,..,\r\nEND,\r\n"},
        {"no such date", head + "DAY,2026,2,30,a.ltt,\r\nEND,\r\n"},
        {"date field missing", head + "DAY,2026,5,a.ltt,\r\nEND,\r\n"},
        {"unknown version", "LUMELLE SCHEDULE,2,\r\nNAME,S,\r\nEND,\r\n"},
        {"wrong kind", "LUMELLE TIMETABLE,1,\r\nNAME,S,\r\nEND,\r\n"},
        {"no name", "LUMELLE SCHEDULE,1,\r\nEND,\r\n"},
        {"over-long name",
         "LUMELLE SCHEDULE,1,\r\nNAME," + std::string(256, 'n') + ",\r\nEND,\r\n"},
        {"text after the end", head + "END,\r\nDEFAULT,a.ltt,\r\n"},
        {"unknown entry", head + "COLOR,red,\r\nEND,\r\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "s.lsch", c.text);
        EXPECT_EQ(QVXDB_OpenSchedule((dir / "s.lsch").c_str()), 0u);
        EXPECT_NE(std::string(QVXDB_GetLastErrorMessage()), "");
    }

    const std::string thead = "LUMELLE TIMETABLE,1,\r\nNAME,T,\r\n";
    // 24:00:00 is accepted as an end in kTimetable, but one second more is not, and a start at 24
    // is refused even with an end that is valid.
    const Case timetables[] = {
        {"program outside the folder", thead + "ITEM,0,9,0,0,10,0,0,../p.lprg,\r\nEND,\r\n"},
        {"end past the day", thead + "ITEM,0,9,0,0,24,0,1,p.lprg,\r\nEND,\r\n"},
        {"start at 24", thead + "ITEM,0,24,0,0,24,0,0,p.lprg,\r\nEND,\r\n"},
        {"minute 60", thead + "ITEM,0,9,60,0,10,0,0,p.lprg,\r\nEND,\r\n"},
        {"no name", "LUMELLE TIMETABLE,1,\r\nTAG,3,\r\nEND,\r\n"},
    };
    for (const Case& c : timetables) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "t.ltt", c.text);
        EXPECT_EQ(QVXDB_OpenTimetable((dir / "t.ltt").c_str()), 0u);
    }

    // Pane 1 is declared here so that the PLAY case fails on its path alone. Unlike a timetable
    // name, content may lie in a sub-folder, as img/a.jpg does in kProgram; "img/../../x.jpg"
    // steps into img and then climbs out above the program's folder.
    const std::string phead = "LUMELLE PROGRAM,1,\r\nNAME,P,\r\nPANE,1,0,0,10,10,0,\r\n";
    const Case programs[] = {
        {"content in a parent folder", phead + "PLAY,1,img/../../x.jpg,\r\nEND,\r\n"},
        {"thumbnail by absolute path", phead + "THUMBNAIL,/etc/x.png,\r\nEND,\r\n"},
        {"play before any pane", "LUMELLE PROGRAM,1,\r\nNAME,P,\r\nPLAY,1,a.jpg,\r\nEND,\r\n"},
        {"no name", "LUMELLE PROGRAM,1,\r\nTAG,3,\r\nEND,\r\n"},
    };
    for (const Case& c : programs) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "p.lprg", c.text);
        EXPECT_EQ(QVXDB_OpenProgram((dir / "p.lprg").c_str()), 0u);
    }
    EXPECT_EQ(QVXDB_OpenSchedule((dir / "none.lsch").c_str()), 0u);
    // A null path is refused like a missing file, with a handle of 0.
    EXPECT_EQ(QVXDB_OpenSchedule(nullptr), 0u);
}

// The reason names the line by its number in the file, blank lines counted,
// and a line of more fields than any entry has is refused with its count.
TEST(QvxdbStores, ARefusedLineIsNamedByItsNumberAndCount) {
    TempFolder dir;
    const std::string head = "LUMELLE SCHEDULE,1,\r\nNAME,S,\r\n\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"an unknown entry", head + "COLOR,red,\r\nEND,\r\n", "line 4: unknown entry \"COLOR\""},
        {"a line after the end", head + "END,\r\n\nDEFAULT,a.ltt,\r\n", "line 6 follows the end"},
        {"too few values", head + "DAY,2026,5,a.ltt,\r\nEND,\r\n",
         "line 4: \"DAY\" needs 4 values, found 3"},
        {"more fields than any entry has", head + "DAY" + std::string(12, ',') + "\r\nEND,\r\n",
         "line 4: \"DAY\" has 11 values, more than any entry"},
        {"a line of commas", head + std::string(100000, ',') + "\r\nEND,\r\n",
         "line 4: \"\" has 99999 values, more than any entry"},
        {"a head of commas", std::string(100000, ','), "not a LUMELLE SCHEDULE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "s.lsch", c.text);
        EXPECT_EQ(QVXDB_OpenSchedule((dir / "s.lsch").c_str()), 0u);
        const std::string error = QVXDB_GetLastErrorMessage();
        // Searched for, not compared whole, so the message may carry other text around the reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Line ends by the hundred thousand before the end are passed over.
    WriteFile(dir / "s.lsch", head + std::string(100000, '\n') + "DEFAULT,a.ltt,\r\nEND,\r\n");
    const QVXDB_HANDLE s = QVXDB_OpenSchedule((dir / "s.lsch").c_str());
    EXPECT_NE(s, 0u) << QVXDB_GetLastErrorMessage();
    QVXDB_CloseSchedule(s);
}

}  // namespace
