// The schedule box on a recording canvas.
#include "manager/timechart/core/schedulepainters.h"

#include <gtest/gtest.h>

#include <map>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/core/retrievedschedule.h"
#include "manager/timechart/core/schedulechart.h"
#include "pluginhost/pluginbase.h"
#include "tests/support/testsupport.h"

namespace timechart {
namespace {

using Op = RecordingCanvas::Op;

// A document that knows a few schedules and counts its loads.
struct FakeDocument : DocumentOps {
    // Owns the records. FindScheduleInfo hands out pointers into this map, which stay valid until
    // their entry is removed.
    std::map<std::string, CScheduleInfo> schedules;
    // Lets a test see whether painting asked the document to load a schedule, as the box without a
    // schedule must not.
    int reloads = 0;
    // The document holds no panels, because the painters tested here receive theirs as an
    // argument.
    size_t PanelCount() const override { return 0; }
    CPanelStatus* PanelAt(size_t) const override { return nullptr; }
    CPanelStatus* FindPanel(CPanelItem*) override { return nullptr; }
    XmlPluginCapabilities Capabilities(const CPanelStatus*) const override { return {}; }
    std::array<int, 3> PluginCounts() const override { return {0, 0, 0}; }
    int PullNumber(const CPanelStatus*) const override { return 0; }
    int XmlNumber(const CPanelStatus*) const override { return 0; }
    int FullNumber(const CPanelStatus*) const override { return 0; }
    int ReloadScheduleInfo(const std::string&) override { return ++reloads; }
    // An unknown path gives null, a case the painters have to handle. The cast is needed because
    // the interface returns a changeable record from a const method.
    CScheduleInfo* FindScheduleInfo(const std::string& path) const override {
        auto it = schedules.find(path);
        return it == schedules.end() ? nullptr : const_cast<CScheduleInfo*>(&it->second);
    }
    // Not owned. While it is null no day has a timetable, and once set it is returned for any path
    // and date.
    CTimetableInfo* timetable = nullptr;
    CTimetableInfo* GetTimetableAt(const std::string&, const os::DateTime&) override {
        return timetable;
    }
    std::string ViewerInfoDbPath() const override { return std::string(); }
    // The limit in minutes for a waiting pull panel. The retrieved box is tested with 70 and 59 on
    // either side of it.
    int PullWarningMinutes() const override { return 60; }
};

class ScheduleBoxTest : public ::testing::Test {
protected:
    // The file is really written, because the box painter reports an assigned file that is not on
    // disk and paints nothing. The document keeps its record under the same path, so both lookups
    // succeed.
    ScheduleBoxTest() {
        testsupport::WriteFile(file, "schedule");
        CScheduleInfo info;
        info.Path = file;
        info.Name = "Spring Sale";
        info.FirstDate[0] = 2026, info.FirstDate[1] = 4, info.FirstDate[2] = 1;
        info.LastDate[0] = 2026, info.LastDate[1] = 6, info.LastDate[2] = 30;
        doc.schedules[file] = info;
    }
    // The section's name "spring" differs from the record's "Spring Sale", which shows that the
    // painted name comes from the document. The requested fields are filled for the confirmed
    // state and are not cleared for the others.
    void Assign(int state) {
        panel.Schedule.State = state;
        panel.Schedule.File = file;
        panel.Schedule.Name = "spring";
        if (state == SCHEDULE_STATE_REQUESTED) {
            panel.Schedule.RequestedFile = file;
            panel.Schedule.RequestedName = "spring";
        }
    }
    testsupport::TempFolder folder;
    // Built from the folder, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    std::string file = folder / "spring.sch";
    FakeDocument doc;
    CPanelStatus panel;
    RecordingCanvas canvas;
    const Rect box{0, 96, 160, 144};
};

TEST_F(ScheduleBoxTest, ConfirmedBoxHasPadlockAndNameShifted) {
    Assign(SCHEDULE_STATE_REQUESTED);
    EXPECT_FALSE(PaintScheduleBox(canvas, box, doc, &panel, false).missingAssignment);
    const auto& calls = canvas.Calls();
    ASSERT_GE(calls.size(), 2u);
    // The fill leaves one pixel free at the right and three at the bottom of the 160 by 48 box.
    EXPECT_EQ(calls[1].rect, (Rect{0, 96, 159, 141}));
    EXPECT_EQ(calls[1].colour, kBoxConfirmed);
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Spring Sale");
    // The padlock covers 2 to 20, so the name starts at 24, where an assigned schedule's name
    // starts at 0.
    EXPECT_EQ(texts[0].rect, (Rect{24, 106, 154, 144}));
    EXPECT_EQ(texts[1].text, "[ 2026/4/1 - 2026/6/30 ]");
    // The padlock is painted last and therefore lies on top of the box.
    EXPECT_EQ(calls.back().op, Op::Bitmap);
    EXPECT_EQ(calls.back().bitmap, BitmapId::Padlock);
    EXPECT_EQ(calls.back().rect, (Rect{2, 97, 20, 117}));
    EXPECT_TRUE(calls.back().masked);
}

TEST_F(ScheduleBoxTest, BoxColourByStateAndSelection) {
    struct Case {
        int state;
        bool selected;
        Rgb colour;
    } cases[] = {
        {SCHEDULE_STATE_NONE, false, kBoxNormal},
        {SCHEDULE_STATE_ASSIGNED, false, kBoxNormal},
        {SCHEDULE_STATE_REQUESTED, false, kBoxConfirmed},
        {SCHEDULE_STATE_NONE, true, kBoxSelected},
        {SCHEDULE_STATE_ASSIGNED, true, kBoxSelected},
        {SCHEDULE_STATE_REQUESTED, true, kBoxSelected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.selected ? ", selected" : ""));
        // A fresh section for each case, as Assign would leave the requested file and name of an
        // earlier case in place.
        panel.Schedule = CScheduleSection();
        if (c.state != SCHEDULE_STATE_NONE) {
            Assign(c.state);
        }
        // The calls are read by index, so those of the previous case have to go first.
        canvas.Clear();
        PaintScheduleBox(canvas, box, doc, &panel, c.selected);
        ASSERT_GE(canvas.Calls().size(), 2u);
        EXPECT_EQ(canvas.Calls()[1].colour, c.colour) << c.state << " " << c.selected;
        // An assigned name is not shifted.
        if (c.state == SCHEDULE_STATE_ASSIGNED) {
            EXPECT_EQ(canvas.Texts()[0].rect.l, 0);
        }
    }
}

// The panel is left as constructed, with nothing assigned. Selection picks the other triangle
// bitmap, and the text gets the whole box as its rectangle.
TEST_F(ScheduleBoxTest, NoScheduleShowsTextAndTriangle) {
    PaintScheduleBox(canvas, box, doc, &panel, true);
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].text.find("No Schedule"), std::string::npos);
    EXPECT_EQ(texts[0].rect, box);
    const auto& last = canvas.Calls().back();
    EXPECT_EQ(last.bitmap, BitmapId::BoxTriangleSelected);
    EXPECT_EQ(last.rect, (Rect{143, 96, 158, 141}));
    EXPECT_EQ(doc.reloads, 0);
}

// The check comes before the first drawing call, so the canvas stays empty. The painter reports
// the loss through its result and leaves the section for the caller to deal with.
TEST_F(ScheduleBoxTest, DeletedAssignedScheduleIsReportedNotPainted) {
    Assign(SCHEDULE_STATE_ASSIGNED);
    panel.Schedule.File = folder / "gone.sch";
    EXPECT_TRUE(PaintScheduleBox(canvas, box, doc, &panel, false).missingAssignment);
    EXPECT_TRUE(canvas.Calls().empty());
    EXPECT_EQ(panel.Schedule.File, folder / "gone.sch");  // the painter changed nothing
}

// The file is still on disk here, so nothing is reported as missing, but without a record there is
// no name to paint after the background. A null panel draws nothing at all.
TEST_F(ScheduleBoxTest, UnknownScheduleOrPanelStopsSafely) {
    Assign(SCHEDULE_STATE_ASSIGNED);
    doc.schedules.clear();
    PaintScheduleBox(canvas, box, doc, &panel, false);
    EXPECT_EQ(canvas.Calls().size(), 2u);  // the box background only
    canvas.Clear();
    PaintScheduleBox(canvas, box, doc, nullptr, false);
    EXPECT_TRUE(canvas.Calls().empty());
}

CScheduleDayEntry Day(int y, int m, int d, const std::string& name) {
    CScheduleDayEntry e;
    e.Year = y, e.Month = m, e.Day = d;
    e.TimetableName = name;
    e.TimetableTag = 0x0000FF;  // red
    return e;
}

CTimetableItem Item(const std::string& name, int sh, int eh, int tag) {
    CTimetableItem item;
    item.ProgramName = name;
    item.StartHour = sh;
    item.EndHour = eh;
    // Tags hold red in the lowest byte, so 0xFF0000 is blue and 0x00FFFF is yellow.
    item.ProgramTag = tag;
    return item;
}

class RowPaintTest : public ::testing::Test {
protected:
    // The range runs from 17 May to 16 June 2026. The four entries lie on its first and last day
    // and on the days just outside them, so a bound that is off by one shows up.
    RowPaintTest() : state(os::DateTime(2026, 5, 17)) {
        CScheduleInfo info;
        info.Path = "k";
        info.Days = {Day(2026, 5, 16, "before"), Day(2026, 5, 17, "first"),
                     Day(2026, 6, 16, "last"), Day(2026, 6, 17, "after")};
        doc.schedules["k"] = info;
        row.scheduleKey = "k";
        timetable.Name = "Weekday";
        timetable.Tag = 0x00FF00;
        timetable.Items = {Item("late", 23, 24, 0xFF0000), Item("sun", 8, 9, 0x00FFFF)};
    }
    std::vector<RecordingCanvas::Call> Lines() const {
        std::vector<RecordingCanvas::Call> out;
        for (const auto& c : canvas.Calls()) {
            if (c.op == Op::Line) {
                out.push_back(c);
            }
        }
        return out;
    }
    // Finds a text by its content wherever it stands. The result points into the canvas and must
    // not be used after Clear.
    const RecordingCanvas::Call* TextCall(const std::string& text) const {
        for (const auto& c : canvas.Calls()) {
            if (c.op == Op::Text && c.text == text) {
                return &c;
            }
        }
        return nullptr;
    }
    ChartState state;
    FakeDocument doc;
    CTimetableInfo timetable;
    ScheduleRow row;
    RecordingCanvas canvas;
    // Starts right of the 160 wide box and holds 31 day columns of 60 pixels.
    const Rect rect{160, 0, 160 + 31 * 60 + 2, 48};
};

TEST_F(RowPaintTest, DailyEntriesInsideTheRangeOnly) {
    // The last day lies 30 days after the first, which makes 31 columns. The entries of the
    // fixture fit no other range.
    ASSERT_EQ(state.RangeDays(), 30);
    DrawItemTimeChartDaily(canvas, rect, state, doc, row);
    EXPECT_EQ(TextCall("before"), nullptr);
    EXPECT_EQ(TextCall("after"), nullptr);
    ASSERT_NE(TextCall("first"), nullptr);
    EXPECT_EQ(TextCall("first")->rect, (Rect{161, 0, 220, 45}));
    ASSERT_NE(TextCall("last"), nullptr);
    // The last day has index 30, so its text starts at 160 + 1800 + 1 = 1961, one pixel inside its
    // column.
    EXPECT_EQ(TextCall("last")->rect.l, 160 + 60 * 30 + 1);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(RowPaintTest, StruckCellsWhenThePanelCannotReport) {
    row.struck = true;
    row.scheduleView = false;
    DrawItemTimeChartDaily(canvas, rect, state, doc, row);
    // One line for each of the 31 day columns.
    EXPECT_EQ(Lines().size(), 31u);
    canvas.Clear();
    // With a timetable at hand, the missing name below can come from striking alone. The cell must
    // not fall back to "None" either.
    doc.timetable = &timetable;
    PaintScheduleHourly(canvas, rect, state, doc, row);
    // The timetable cell is struck and says nothing.
    EXPECT_EQ(TextCall("Weekday"), nullptr);
    EXPECT_EQ(TextCall("None"), nullptr);
}

TEST_F(RowPaintTest, HourlyProgramsAndLabels) {
    doc.timetable = &timetable;
    // With this width the 24 hours take 1000 pixels from 160 + 177 on, so 23:00 falls at 1380 *
    // 1000 / 1440 = 958.
    const Rect r{160, 0, 160 + 1355, 48};
    PaintScheduleHourly(canvas, r, state, doc, row);
    const auto* late = TextCall("late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->rect, (Rect{160 + 177 + 958, 0, 160 + 177 + 1000, 45}));
    EXPECT_EQ(late->colour, (Rgb{255, 255, 255}));  // blue
    const auto* sun = TextCall("sun");
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->colour, (Rgb{0, 0, 0}));  // yellow
    ASSERT_NE(TextCall("Weekday"), nullptr);
    // No time span known: no time line.
    for (const auto& t : canvas.Texts()) {
        EXPECT_EQ(t.text.find("[ "), std::string::npos) << t.text;
    }
    // 23 grid lines, before and over the programs.
    EXPECT_EQ(Lines().size(), 46u);

    // The pointers found above end here, so the texts are looked up again after the second paint.
    canvas.Clear();
    // Once the earliest start and latest end are known, the time line appears under the name.
    timetable.EarliestStart[0] = 8, timetable.EarliestStart[1] = 0;
    timetable.LatestEnd[0] = 24, timetable.LatestEnd[1] = 0;
    row.greyed = true;
    PaintScheduleHourly(canvas, r, state, doc, row);
    ASSERT_NE(TextCall("[ 8:00 - 24:00 ]"), nullptr);
    // Greying replaces the white that the blue program had before.
    EXPECT_EQ(TextCall("late")->colour, (Rgb{128, 128, 128}));
}

// Both a known schedule without a timetable for the day and a key the document does not know end
// in "None" instead of an empty cell.
TEST_F(RowPaintTest, HourlyWithoutTimetableShowsNone) {
    PaintScheduleHourly(canvas, rect, state, doc, row);
    ASSERT_NE(TextCall("None"), nullptr);
    row.scheduleKey = "unknown";
    canvas.Clear();
    PaintScheduleHourly(canvas, rect, state, doc, row);
    ASSERT_NE(TextCall("None"), nullptr);
}

class RetrievedBoxTest : public ::testing::Test {
protected:
    // With a request date the box counts as asked. The test for a panel never asked takes the date
    // away again.
    RetrievedBoxTest() { panel.DataRequestDate = os::DateTime(2026, 5, 17, 9, 5, 0); }
    std::vector<RecordingCanvas::Call> Texts() const { return canvas.Texts(); }
    FakeDocument doc;
    CPanelStatus panel;
    RecordingCanvas canvas;
    const Rect box{0, 0, 160, 48};
    const os::DateTime now{2026, 5, 17, 12, 0, 0};
};

TEST_F(RetrievedBoxTest, NeverAskedShowsDashInGrey) {
    panel.DataRequestDate = os::DateTime::NoDate();
    DrawItemPanelScheduleBox(canvas, box, doc, &panel, now);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "-");
    EXPECT_EQ(Texts()[0].colour, kRetrieveIdle);
    // The click text is made separately from the painting and has to agree with it.
    EXPECT_EQ(RetrieveStatusClickText(RetrieveBoxClick(doc, panel, now).status),
              "[Retrieve status] -");
}

TEST_F(RetrievedBoxTest, StatesAndTheirTexts) {
    // This record exists in the document alone and no file is written, so the retrieved box finds
    // its name by lookup and not on disk.
    CScheduleInfo info;
    info.Name = "Spring Sale";
    doc.schedules["/r/s.sch"] = info;
    struct Case {
        const char* what;
        int state;
        std::string file;
        std::vector<std::string> texts;
        Rgb colour;
    } cases[] = {
        {"retrieved",
         COMMAND_STATE_NONE,
         "/r/s.sch",
         {"Spring Sale", "Retrieve\uff1a2026/5/17  9:05"},
         kBlack},
        {"no schedule",
         COMMAND_STATE_NONE,
         "",
         {"(No schedule)", "Retrieve\uff1a2026/5/17  9:05"},
         kRetrieveIdle},
        {"file gone",
         COMMAND_STATE_FINISHED,
         "/r/gone.sch",
         {"(No schedule)", "Retrieve\uff1a2026/5/17  9:05"},
         kRetrieveIdle},
        {"failed", COMMAND_STATE_FAILED, "", {"Retrieve error", "timed out"}, kRetrieveLate},
        {"push running", COMMAND_STATE_RUNNING, "", {"Now retrieving..."}, kRetrieveRunning},
    };
    // Set for all the cases but expected in the failed one alone, which shows that the other
    // states ignore a leftover message.
    panel.DataRequestMessage = "timed out";
    for (const Case& c : cases) {
        panel.DataRequestState = c.state;
        panel.DataRequestResult = c.file;
        canvas.Clear();
        DrawItemPanelScheduleBox(canvas, box, doc, &panel, now);
        const auto texts = Texts();
        // Comparing the number of texts first keeps the index below in range and catches
        // additional lines.
        ASSERT_EQ(texts.size(), c.texts.size()) << c.what;
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.texts[i]) << c.what;
            EXPECT_EQ(texts[i].colour, c.colour) << c.what;
        }
    }
    // The loop ended in the running state, so the failed one is set again. The click text joins
    // the two painted lines with nothing between them.
    panel.DataRequestState = COMMAND_STATE_FAILED;
    const RetrieveClick failed = RetrieveBoxClick(doc, panel, now);
    EXPECT_EQ(failed.status, "Retrieve errortimed out");
    EXPECT_TRUE(failed.popup);
}

TEST_F(RetrievedBoxTest, PullWaitTurnsRedAfterTheLimit) {
    CHttpPullStandardPlugin pullKind;
    // The same running state reads "Now retrieving..." without this pointer and as waiting for
    // access with it.
    panel.PullPlugin = &pullKind;
    panel.DataRequestState = COMMAND_STATE_RUNNING;
    // The document's limit is 60 minutes, so 70 is late and 59 is not. The text stays the same and
    // just the colour changes.
    for (int minutes : {70, 59}) {
        panel.NextAccessTime = now.AddSeconds(-60LL * minutes);
        canvas.Clear();
        DrawItemPanelScheduleBox(canvas, box, doc, &panel, now);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].text, "(Waiting for access)");
        EXPECT_EQ(Texts()[0].colour, minutes == 70 ? kRetrieveLate : kRetrieveRunning) << minutes;
    }
    const RetrieveClick click = RetrieveBoxClick(doc, panel, now);
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the text and leaves the rest open.
    EXPECT_EQ(click.status.rfind("(Waiting for access)   ", 0), 0u);
    EXPECT_TRUE(click.popup);
}

TEST_F(RetrievedBoxTest, PanelThatCannotReport) {
    CFullPlugin full;
    // The kind of panel takes precedence: the fixture has set a request date, yet neither a date
    // nor a retrieve state is shown.
    panel.FullPlugin = &full;
    DrawItemPanelScheduleBox(canvas, box, doc, &panel, now);
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[0].text, "For this function");
    EXPECT_EQ(Texts()[1].text, "It is not supported");
}

}  // namespace
}  // namespace timechart
