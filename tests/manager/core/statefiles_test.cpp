/*
 * Checks how the document model saves its panel records to eight CSV files in a work folder and
 * loads them again. A test either builds records in memory, saves them and compares the bytes, or
 * writes a file by hand, loads it and inspects the records. Order matters when loading:
 * Schedule.csv creates the records, and the other files fill records that are already there. Two
 * fields of a record steer the saving: Stale keeps it out of the files, and a non-null PullPlugin
 * gives it lines in the three pull files as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "manager/core/marvikdocmodel.h"
#include "tests/manager/core/workfolder_fixture.h"
#include "tests/support/testsupport.h"

namespace {

// The tests need a PullPlugin that is not null, not a working plugin. No object lives at address
// 16, so this pointer may be stored and compared but not dereferenced.
CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});
const char* const kStateFiles[] = {"Schedule.csv",    "Interrupt.csv", "Telop.csv",
                                   "Updater.csv",     "Watch.csv",     "WatchPull.csv",
                                   "ControlPull.csv", "GetCabPull.csv"};
// The text a date without a value has in the saved files. Expected lines are built from it, so it
// must match the model's output character for character.
const char* const kNoDate = "1900/01/01 00:00:00";

class StateFiles : public WorkFolderTest {
protected:
    // A record as a rebuild leaves it: linked (not stale), pull or push.
    CPanelStatus* Panel(CMarvikDocModel& m, const std::string& key, bool pull) {
        CPanelStatus* p = m.AppendPanel(key);
        // A record fresh from AppendPanel counts as unclaimed and would be left out of the saved
        // files, so the flag is cleared here as a rebuild would do.
        p->Stale = 0;
        p->PullPlugin = pull ? kPull : nullptr;
        return p;
    }
    // What the start-up does: Schedule.csv makes the records, the rebuild
    // claims them, the other seven fill them.
    void LoadAll(CMarvikDocModel& m, const std::vector<std::string>& pullKeys) {
        // A failed ASSERT leaves this helper but not the test that called it. Callers therefore
        // have to check the record count themselves before they use the records.
        ASSERT_TRUE(m.LoadScheduleCsv());
        for (const auto& p : m.Panels()) {
            p->Stale = 0;
            // The files do not say which panels are pull panels, so the caller names them. Without
            // the plugin set here, a later save would write no lines for them in the pull files.
            for (const auto& key : pullKeys) {
                if (p->HostKey == key) {
                    p->PullPlugin = kPull;
                }
            }
        }
        EXPECT_TRUE(m.LoadInterruptCsv());
        EXPECT_TRUE(m.LoadTelopCsv());
        EXPECT_TRUE(m.LoadUpdaterCsv());
        EXPECT_TRUE(m.LoadWatchCsv());
        EXPECT_TRUE(m.LoadWatchPullCsv());
        EXPECT_TRUE(m.LoadControlPullCsv());
        EXPECT_TRUE(m.LoadGetCabPullCsv());
    }
};

// Builds n unset date columns with a comma after each one, so Dates(2) yields "1900/01/01
// 00:00:00,1900/01/01 00:00:00,". The text that follows must not begin with a separator of its own
// unless an empty column is meant.
std::string Dates(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += std::string(kNoDate) + ",";
    }
    return s;
}

}  // namespace

// Pins the exact bytes of untouched records, so a changed default, column order or line ending
// shows up here.
TEST_F(StateFiles, NewRecordsWriteTheDefaultLines) {
    Panel(model, "@pull", true);
    Panel(model, "push", false);
    model.AppendPanel("stale");  // not claimed by any item: never written
    model.SaveAllStateFiles();

    // Columns after the key: state 0, another 0, request id -1, five empty texts, four dates, an
    // empty message and the without-contents flag. The -1 means that no request is running.
    const std::string schedule = ",0,0,-1,,,,,," + Dates(4) + ",0,\r\n";
    EXPECT_EQ(Read("Schedule.csv"), "@pull" + schedule + "push" + schedule);
    // The three distribution files share this start, with the request id in the third column.
    // Interrupt.csv adds its without-contents flag and Updater.csv its kind, while Telop.csv ends
    // after the message.
    const std::string dist = ",0,-1,,,,," + Dates(3) + ",";
    EXPECT_EQ(Read("Interrupt.csv"), "@pull" + dist + "0,\r\npush" + dist + "0,\r\n");
    EXPECT_EQ(Read("Telop.csv"), "@pull" + dist + "\r\npush" + dist + "\r\n");
    EXPECT_EQ(Read("Updater.csv"), "@pull" + dist + "0,\r\npush" + dist + "0,\r\n");
    // Watch.csv is the odd one: its first line holds the general settings, 5 being the default
    // interval, and its panel lines end without a comma.
    EXPECT_EQ(Read("Watch.csv"), std::string("1,1,0,5,,,0,\r\n") + "@pull,0,0,," + kNoDate +
                                     "\r\npush,0,0,," + kNoDate + "\r\n");
    // The push panel must not appear in the pull files, although it is linked and is written to
    // the other five.
    EXPECT_EQ(Read("WatchPull.csv"), "@pull,0,-1,,0,0," + Dates(3) + "0,,\r\n");
    EXPECT_EQ(Read("ControlPull.csv"), "@pull,0,-1,,\r\n");
    EXPECT_EQ(Read("GetCabPull.csv"), "@pull,0,-1,\r\n");
}

TEST_F(StateFiles, NoPanelsWriteEmptyFiles) {
    model.SaveAllStateFiles();
    for (const char* name : kStateFiles) {
        // With no panels Watch.csv still gets its settings line. The other seven files must exist
        // and be empty.
        const std::string expected = std::string(name) == "Watch.csv" ? "1,1,0,5,,,0,\r\n" : "";
        EXPECT_EQ(Read(name), expected) << name;
    }
}

TEST_F(StateFiles, RoundTripOfAllEightFilesKeepsTextAndIsByteStable) {
    // Holds what could break a CSV line: the separator, the escape character, a line break and
    // multi-byte text. CR and LF turn into one blank each, which is why the text read back has two
    // blanks.
    const std::string odd = "a,b\\c\r\nd 日本語";
    const std::string oddRead = "a,b\\c  d 日本語";  // a line break is written as blanks
    const os::DateTime d1(2024, 3, 5, 14, 7, 0), d2(2025, 12, 31, 23, 59, 59);

    // The key contains a comma and ends in a backslash. Unless that backslash is escaped on
    // saving, it would swallow the separator behind it and join the key with the next column.
    CPanelStatus* p = Panel(model, "@ビューア,1\\", true);
    // The values are assigned by position, so they depend on the order in which the section
    // declares its members. The different suffixes and request ids, and the alternating dates,
    // make two swapped columns show up as a wrong value below.
    p->Schedule = {odd + "f", odd + "rf", odd + "n", odd + "rn", 2,    odd + "pk", 77,
                   d1,        d2,         d1,        d2,         0x0F, odd + "m"};
    p->ScheduleWithoutContents = 1;
    p->Interrupt = {odd + "if", odd + "in", odd + "irn", "PKG-1", 78, d1, d2, d1, 0x1D, odd};
    p->InterruptWithoutContents = 1;
    p->Telop = {"%TELOP_STOP%", "テロップ", "テロップ", "PKG-2", 79, d2, d1, d2, 0x05, ""};
    p->Updater = {"/u/file.bin", "u", "u", "PKG-3", 80, d1, d1, d1, 1, "x"};
    p->UpdaterKind = 5;
    p->AutoWatch = 1;
    p->CaptureScreen = 1;
    p->FilesFolder = odd + "files";
    p->LogsDate = d2;
    // State 1 is used for the pull commands because loading keeps it. A state such as 8 would come
    // back as 0 and spoil the comparison.
    p->WatchState = 1;
    p->WatchRequestId = 81;
    p->WatchName = "Status Check";
    p->LogRequestState = 1;
    p->LogRequestItems = 0x240;
    p->WatchRequestDate = d1;
    p->WatchStartDate = d2;
    p->WatchEndDate = d1;
    p->WatchFlags = 0x05;
    p->WatchTitle = odd + "title";
    p->ControlState = 1;
    p->ControlRequestId = 82;
    p->ControlName = odd + "ctl";
    p->DataRequestState = 1;
    p->DataRequestId = 83;
    Panel(model, "push", false)->Schedule.Name = "plain";
    model.GeneralSettings = {1, 0, 0, 1, 1, 42, odd + "app", odd + "args"};
    model.SaveAllStateFiles();

    CMarvikDocModel loaded;
    // The second model shares nothing with the first but the work folder, so whatever it holds
    // after loading must have come through the files.
    Configure(loaded);
    LoadAll(loaded, {"@ビューア,1\\"});
    ASSERT_EQ(loaded.GetPanelCount(), 2u);
    const CPanelStatus* q = loaded.FindPanel("@ビューア,1\\");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Schedule.File, oddRead + "f");
    EXPECT_EQ(q->Schedule.RequestedFile, oddRead + "rf");
    EXPECT_EQ(q->Schedule.Name, oddRead + "n");
    EXPECT_EQ(q->Schedule.RequestedName, oddRead + "rn");
    EXPECT_EQ(q->Schedule.State, 2);
    EXPECT_EQ(q->Schedule.PackageId, oddRead + "pk");
    EXPECT_EQ(q->Schedule.RequestId, 77);
    EXPECT_EQ(q->Schedule.RequestDate, d1);
    EXPECT_EQ(q->Schedule.DistributeDate, d2);
    EXPECT_EQ(q->Schedule.StartDate, d1);
    EXPECT_EQ(q->Schedule.EndDate, d2);
    EXPECT_EQ(q->Schedule.Flags, 0x0F);
    EXPECT_EQ(q->Schedule.Message, oddRead + "m");
    EXPECT_EQ(q->ScheduleWithoutContents, 1);
    EXPECT_EQ(q->Interrupt.File, oddRead + "if");
    EXPECT_EQ(q->Interrupt.Name, oddRead + "in");
    EXPECT_EQ(q->Interrupt.RequestedName, oddRead + "irn");
    EXPECT_EQ(q->Interrupt.PackageId, "PKG-1");
    EXPECT_EQ(q->Interrupt.RequestId, 78);
    EXPECT_EQ(q->Interrupt.EndDate, d1);
    EXPECT_EQ(q->Interrupt.Flags, 0x1D);
    EXPECT_EQ(q->Interrupt.Message, oddRead);
    EXPECT_EQ(q->InterruptWithoutContents, 1);
    EXPECT_EQ(q->Telop.File, "%TELOP_STOP%");
    EXPECT_EQ(q->Telop.Name, "テロップ");
    EXPECT_EQ(q->Telop.StartDate, d1);
    EXPECT_EQ(q->Updater.RequestId, 80);
    EXPECT_EQ(q->UpdaterKind, 5);
    EXPECT_EQ(q->AutoWatch, 1);
    EXPECT_EQ(q->CaptureScreen, 1);
    EXPECT_EQ(q->FilesFolder, oddRead + "files");
    EXPECT_EQ(q->LogsDate, d2);
    EXPECT_EQ(q->WatchState, 1);
    EXPECT_EQ(q->WatchRequestId, 81);
    EXPECT_EQ(q->WatchName, "Status Check");
    EXPECT_EQ(q->LogRequestState, 1);
    EXPECT_EQ(q->LogRequestItems, 0x240);
    EXPECT_EQ(q->WatchRequestDate, d1);
    EXPECT_EQ(q->WatchStartDate, d2);
    EXPECT_EQ(q->WatchEndDate, d1);
    EXPECT_EQ(q->WatchFlags, 0x05);
    EXPECT_EQ(q->WatchTitle, oddRead + "title");
    EXPECT_EQ(q->ControlState, 1);
    EXPECT_EQ(q->ControlRequestId, 82);
    EXPECT_EQ(q->ControlName, oddRead + "ctl");
    EXPECT_EQ(q->DataRequestState, 1);
    EXPECT_EQ(q->DataRequestId, 83);
    EXPECT_EQ(loaded.FindPanel("push")->Schedule.Name, "plain");
    const CGeneralSettings& g = loaded.GeneralSettings;
    EXPECT_EQ(g.AutoWatch, 0);  // automatic checking is off after every start
    EXPECT_EQ(g.RetrieveFileVersion, 0);
    EXPECT_EQ(g.RetrieveProgram, 0);
    EXPECT_EQ(g.RetrievePanelStatus, 1);
    EXPECT_EQ(g.RetrievePcInfo, 1);
    EXPECT_EQ(g.WatchInterval, 42);
    EXPECT_EQ(g.ThumbnailApp, oddRead + "app");
    EXPECT_EQ(g.ThumbnailArgs, oddRead + "args");

    // Save -> reload -> save gives the same bytes.
    std::vector<std::string> first;
    for (const char* name : kStateFiles) {
        first.push_back(Read(name));
        // The old file is deleted once its bytes are remembered. Otherwise a second save that
        // wrote nothing would leave the first file in place and pass the comparison.
        ASSERT_EQ(remove((work + "/" + name).c_str()), 0);
    }
    // The second save starts from the texts as they were read, where line breaks are already
    // blanks. Equal bytes show that saving and loading change nothing further after the first
    // pass.
    loaded.SaveAllStateFiles();
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(Read(kStateFiles[i]), first[i]) << kStateFiles[i];
    }
}

// Three lines with two different keys give two records in the order of first appearance. For "a"
// the first line wins, so the request id is 5 and not 6.
TEST_F(StateFiles, ScheduleLinesMakeRecordsOncePerKey) {
    Write("Schedule.csv",
          "a,1,3,5,,A1,/a1,,,2024/01/02 03:04:05,,,,,0,\r\n"
          "b,1,0,-1,,B,/b,,,,,,,,0,\r\n"
          "a,2,3,6,,A2,/a2,,,,,,,,0,\r\n");
    ASSERT_TRUE(model.LoadScheduleCsv());
    ASSERT_EQ(model.GetPanelCount(), 2u);
    const CPanelStatus* a = model.GetPanel(0);
    EXPECT_EQ(a->HostKey, "a");
    // A record made from a file is stale until a rebuild finds an item with its key.
    EXPECT_EQ(a->Stale, 1);
    EXPECT_EQ(a->Schedule.Name, "A1");
    EXPECT_EQ(a->Schedule.RequestId, 5);
    EXPECT_EQ(a->Schedule.RequestDate, os::DateTime(2024, 1, 2, 3, 4, 5));

    // The rebuild claims "b" only; "a" is no longer in the tree.
    CPanelItem b;
    b.HostKey = "b";
    // Do not use the pointer a after this call, since the rebuild drops the record it points to.
    // The record of "b" must survive with its loaded contents, not be replaced by an empty one.
    model.RebuildPanels({&b});
    ASSERT_EQ(model.GetPanelCount(), 1u);
    EXPECT_EQ(model.GetPanel(0)->Schedule.Name, "B");
}

TEST_F(StateFiles, ScheduleLineFillsARecordThatAlreadyExists) {
    CPanelStatus* p = Panel(model, "a", false);
    // The first line of each key counts, for existing and new records alike.
    Write("Schedule.csv",
          "a,1,0,-1,,Name,/f,,,,,,,,0,\r\n"
          "b,1,0,-1,,B1,/f,,,,,,,,0,\r\n"
          "b,1,0,-1,,B2,/f,,,,,,,,0,\r\n"
          "a,1,0,-1,,Again,/f,,,,,,,,0,\r\n");
    ASSERT_TRUE(model.LoadScheduleCsv());
    ASSERT_EQ(model.GetPanelCount(), 2u);
    EXPECT_EQ(p->Schedule.Name, "Name");
    // Loading fills the section of a linked record without marking it stale again. If it did, the
    // record would be missing from the next save.
    EXPECT_EQ(p->Stale, 0);
    EXPECT_EQ(model.GetPanel(1)->Schedule.Name, "B1");
}

// A damaged line must still give a record, with each unreadable or absent column reset and the
// readable ones kept. An absent request id reads as 0, unlike the -1 of a new record.
TEST_F(StateFiles, MissingAndBadFieldsReadAsReset) {
    struct Case {
        const char* line;
        int state;
        int requestId;
        const char* message;
        os::DateTime requestDate, startDate, endDate;
    };
    const os::DateTime no = os::DateTime::NoDate();
    const os::DateTime start(2024, 3, 5, 14, 7, 0);
    // In the last case the message column holds a backslash, a comma and an x. The backslash makes
    // the comma part of the text, so the message is ",x" and the 1 behind it stays in its own
    // column.
    const Case cases[] = {
        // Each bad date is reset on its own.
        {"k,1,0,4,,,,,,not a date,,2024/03/05 14:07:00,2024/13/40 99:00:00,msg,0,", 1, 4, "msg", no,
         start, no},
        // A line that ends early leaves the rest empty.
        {"k,1,", 1, 0, "", no, no, no},
        {"k", 0, 0, "", no, no, no},
        // LF alone ends a line as well.
        {"k,2,0,9,,,,,,2024/03/05 14:07:00,,,,\\,x,1,", 2, 9, ",x", start, no, no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new model per case keeps the record count at 1 and stops values of the case before
        // from hiding a column that was not reset.
        CMarvikDocModel m;
        Configure(m);
        Write("Schedule.csv", std::string(c.line) + "\n");
        ASSERT_TRUE(m.LoadScheduleCsv());
        ASSERT_EQ(m.GetPanelCount(), 1u) << c.line;
        const CScheduleSection& s = m.GetPanel(0)->Schedule;
        EXPECT_EQ(s.State, c.state) << c.line;
        EXPECT_EQ(s.RequestId, c.requestId) << c.line;
        EXPECT_EQ(s.Message, c.message) << c.line;
        EXPECT_EQ(s.RequestDate, c.requestDate) << c.line;
        EXPECT_EQ(s.StartDate, c.startDate) << c.line;
        EXPECT_EQ(s.EndDate, c.endDate) << c.line;
    }
}

// Unlike Schedule.csv, a section file creates no records. The unknown line comes first to show
// that skipping it does not end the reading.
TEST_F(StateFiles, SectionLinesForUnknownKeysAreSkipped) {
    Panel(model, "known", false);
    Write("Interrupt.csv",
          "unknown,1,5,,X,/x,,,,,,0,\r\n"
          "known,1,6,,Y,/y,,,,,,1,\r\n");
    ASSERT_TRUE(model.LoadInterruptCsv());
    ASSERT_EQ(model.GetPanelCount(), 1u);
    EXPECT_EQ(model.FindPanel("known")->Interrupt.RequestId, 6);
    EXPECT_EQ(model.FindPanel("known")->InterruptWithoutContents, 1);
}

TEST_F(StateFiles, SectionLinesFindTheirRecordsInAnyOrder) {
    // Lines mostly in record order with gaps, then out of order, then a key
    // two records hold (the first record's, as every lookup gives it).
    for (int i = 0; i < 200; ++i) {
        Panel(model, "k" + std::to_string(i), false);
    }
    Panel(model, "k7", false);
    std::string lines;
    std::vector<int> order;
    // The step is 1 after a multiple of 3 and 2 after the number behind it, giving 0, 1, 3, 4, 6,
    // 7 and so on up to 199. Numbers such as 2, 5 and 8 get no line.
    for (int i = 0; i < 200; i += (i % 3) + 1) {
        order.push_back(i);
    }
    // These five keys already had a line in the first pass. They repeat the same request id, so
    // the result does not depend on which of the two lines counts.
    for (int i : {199, 1, 150, 0, 100}) {
        order.push_back(i);
    }
    for (int i : order) {
        lines += "k" + std::to_string(i) + ",1," + std::to_string(1000 + i) + ",,,,,,,,,0,\r\n";
    }
    Write("Interrupt.csv", lines);
    ASSERT_TRUE(model.LoadInterruptCsv());
    for (int i : order) {
        EXPECT_EQ(model.GetPanel(size_t(i))->Interrupt.RequestId, 1000 + i) << i;
    }
    // Record 200 shares the key k7 with record 7. The line for k7 goes to record 7, which gets
    // 1007, and this one keeps the -1 it started with.
    EXPECT_EQ(model.GetPanel(200)->Interrupt.RequestId, -1) << "the second record of k7";
    EXPECT_EQ(model.GetPanel(2)->Interrupt.RequestId, -1) << "no line";
}

TEST_F(StateFiles, AKeyHoldingACarriageReturnLoadsAsTheKeyItIsSavedUnder) {
    // A CR is saved as a blank; read back as one, "a\rb" and "a b" are one
    // panel's lines instead of two keys that merge after the next save.
    Panel(model, "a b", true);
    Write("ControlPull.csv", "a\rb,1,600,power on,\r\n");
    ASSERT_TRUE(model.LoadControlPullCsv());
    EXPECT_EQ(model.FindPanel("a b")->ControlRequestId, 600);
    // Saving again shows that the line has settled: one line, under the key with the blank.
    ASSERT_TRUE(model.SaveControlPullCsv());
    EXPECT_EQ(Read("ControlPull.csv"), "a b,1,600,power on,\r\n");
}

TEST_F(StateFiles, MissingFileLeavesSectionsAsTheyAre) {
    CPanelStatus* p = Panel(model, "k", false);
    p->Telop.Name = "kept";
    // A missing file is reported by false and must not be treated like an empty one, which could
    // clear what the records hold.
    EXPECT_FALSE(model.LoadTelopCsv());
    EXPECT_FALSE(model.LoadScheduleCsv());
    EXPECT_EQ(p->Telop.Name, "kept");
    EXPECT_EQ(model.GetPanelCount(), 1u);
}

TEST_F(StateFiles, UpdaterKindComesFromTheFileEndingWhenNotStored) {
    struct Case {
        const char* file;
        int stored;
        int expected;
    };
    // A stored kind of 0 means unknown, and the file ending decides instead, in upper or lower
    // case. A name without an ending, or one that is nothing but an ending, stays 0. The last case
    // shows that a stored 2 wins over the .upd ending.
    const Case cases[] = {
        {"/u/a.UPD", 0, 1}, {"/u/a.ini", 0, 2}, {"/u/a.Prg", 0, 4},
        {"/u/a.cab", 0, 3}, {"/u/a.lst", 0, 3}, {"/u/a.zip", 0, 5},
        {"abc", 0, 0},      {".upd", 0, 0},     {"/u/a.upd", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CMarvikDocModel m;
        Configure(m);
        Panel(m, "k", false);
        Write("Updater.csv",
              "k,0,-1,,n," + std::string(c.file) + ",,,,,," + std::to_string(c.stored) + ",\r\n");
        ASSERT_TRUE(m.LoadUpdaterCsv());
        EXPECT_EQ(m.GetPanel(0)->UpdaterKind, c.expected) << c.file;
    }
}

TEST_F(StateFiles, PullCommandsThatHadEndedShowNoState) {
    struct Case {
        int state;
        int flags;
        int expectedState;
        int expectedFlags;
    };
    // State 1 survives loading together with its flags. States 8, 16 and 32 come back as 0 with
    // cleared flags, while state 9 with flags 1 loses its state but keeps the 1.
    const Case cases[] = {
        {1, 0x05, 1, 0x05}, {8, 0x0D, 0, 0}, {16, 0x15, 0, 0},
        {32, 0x21, 0, 0},   {9, 0x01, 0, 1}, {0, 0x00, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", flags " << c.flags);
        CMarvikDocModel m;
        Configure(m);
        CPanelStatus* p = Panel(m, "@v", true);
        // The same state goes into all three pull files, since they must follow one rule.
        // WatchPull.csv alone carries flags.
        const std::string s = std::to_string(c.state);
        Write("WatchPull.csv", "@v," + s + ",41,Status Check,1,64," + Dates(3) +
                                   std::to_string(c.flags) + ",Title,\r\n");
        Write("ControlPull.csv", "@v," + s + ",42,power on,\r\n");
        Write("GetCabPull.csv", "@v," + s + ",43,\r\n");
        ASSERT_TRUE(m.LoadWatchPullCsv());
        ASSERT_TRUE(m.LoadControlPullCsv());
        ASSERT_TRUE(m.LoadGetCabPullCsv());
        EXPECT_EQ(p->WatchState, c.expectedState) << c.state;
        EXPECT_EQ(p->WatchFlags, c.expectedFlags) << c.flags;
        EXPECT_EQ(p->ControlState, c.expectedState) << c.state;
        EXPECT_EQ(p->DataRequestState, c.expectedState) << c.state;
        // Identifiers and texts are kept either way.
        EXPECT_EQ(p->WatchRequestId, 41);
        EXPECT_EQ(p->ControlRequestId, 42);
        EXPECT_EQ(p->DataRequestId, 43);
        EXPECT_EQ(p->WatchTitle, "Title");
        EXPECT_EQ(p->ControlName, "power on");
    }
}

TEST_F(StateFiles, WatchLinesEndWithoutACommaAndMayBeShort) {
    Panel(model, "full", false);
    Panel(model, "short", false);
    // The line for this record ends in LF alone and the others in CRLF. As no comma closes the
    // date, the line ending itself must not become part of it.
    CPanelStatus* crlf = Panel(model, "lf", false);
    crlf->FilesFolder = "old";
    Write("Watch.csv",
          "1,1,0,0,app,,0,\r\n"
          "full,1,0,/files/full,2024/03/05 14:07:00\r\n"
          "short,1,1\r\n"
          "lf,0,1,/f,2023/01/02 00:00:01\n");
    ASSERT_TRUE(model.LoadWatchCsv());
    const CPanelStatus* full = model.FindPanel("full");
    EXPECT_EQ(full->AutoWatch, 1);
    EXPECT_EQ(full->FilesFolder, "/files/full");
    EXPECT_EQ(full->LogsDate, os::DateTime(2024, 3, 5, 14, 7, 0));
    const CPanelStatus* shortLine = model.FindPanel("short");
    EXPECT_EQ(shortLine->CaptureScreen, 1);
    // The short line stops after its third column, so the folder reads as empty and the date as
    // unset.
    EXPECT_EQ(shortLine->FilesFolder, "");
    EXPECT_TRUE(shortLine->LogsDate.IsNoDate());
    EXPECT_EQ(crlf->LogsDate, os::DateTime(2023, 1, 2, 0, 0, 1));
    EXPECT_EQ(model.GeneralSettings.ThumbnailApp, "app");
    EXPECT_EQ(model.GeneralSettings.WatchInterval, 1);  // 0 is raised to the minimum
}

TEST_F(StateFiles, WatchIntervalIsKeptWithinOneToSixty) {
    // The interval is the fourth column of the settings line. Values outside the range are moved
    // to the nearer limit: -5 becomes 1 and 61 becomes 60.
    for (auto [stored, expected] :
         {std::pair{0, 1}, {-5, 1}, {1, 1}, {60, 60}, {61, 60}, {999999, 60}}) {
        Write("Watch.csv", "1,1,0," + std::to_string(stored) + ",,,0,\r\n");
        ASSERT_TRUE(model.LoadWatchCsv());
        EXPECT_EQ(model.GeneralSettings.WatchInterval, expected) << stored;
    }
}

TEST_F(StateFiles, SaveFailsWithoutItsFolder) {
    CMarvikDocModel m;
    m.SetDataFolder(dir.Path());
    // The folder does not exist, and a save must report that with false. Callers can rely on the
    // result to notice that nothing was stored.
    m.SetWorkFolder(dir / "missing");
    EXPECT_FALSE(m.SaveScheduleCsv());
    EXPECT_FALSE(m.SaveWatchCsv());
}

TEST_F(StateFiles, SaveReplacesTheWholeFile) {
    // The old content is far longer than the new line. If the save wrote over the start without
    // cutting the file, the remaining x characters would show up in the comparison.
    Write("Schedule.csv", std::string(5000, 'x') + "\r\n");
    Panel(model, "k", false);
    ASSERT_TRUE(model.SaveScheduleCsv());
    EXPECT_EQ(Read("Schedule.csv"), "k,0,0,-1,,,,,," + Dates(4) + ",0,\r\n");
}
