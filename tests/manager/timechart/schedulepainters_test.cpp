// The schedule box on a recording canvas.
#include "manager/timechart/core/schedulepainters.h"

#include <gtest/gtest.h>

#include <map>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/painters.h"
#include "tests/support/testsupport.h"

namespace timechart {
namespace {

using Op = RecordingCanvas::Op;

// A document that knows a few schedules and counts its loads.
struct FakeDocument : DocumentOps {
    std::map<std::string, CScheduleInfo> schedules;
    int reloads = 0;
    size_t PanelCount() const override { return 0; }
    CPanelStatus* PanelAt(size_t) const override { return nullptr; }
    CPanelStatus* FindPanel(CPanelItem*) override { return nullptr; }
    XmlPluginCapabilities Capabilities(const CPanelStatus*) const override { return {}; }
    std::array<int, 3> PluginCounts() const override { return {0, 0, 0}; }
    int PullNumber(const CPanelStatus*) const override { return 0; }
    int XmlNumber(const CPanelStatus*) const override { return 0; }
    int FullNumber(const CPanelStatus*) const override { return 0; }
    int ReloadScheduleInfo(const std::string&) override { return ++reloads; }
    CScheduleInfo* FindScheduleInfo(const std::string& path) const override {
        auto it = schedules.find(path);
        return it == schedules.end() ? nullptr : const_cast<CScheduleInfo*>(&it->second);
    }
    CTimetableInfo* GetTimetableAt(const std::string&, const os::DateTime&) override {
        return nullptr;
    }
    std::string ViewerInfoDbPath() const override { return std::string(); }
    int PullWarningMinutes() const override { return 60; }
};

class ScheduleBoxTest : public ::testing::Test {
protected:
    ScheduleBoxTest() {
        testsupport::WriteFile(file, "schedule");
        CScheduleInfo info;
        info.Path = file;
        info.Name = "Spring Sale";
        info.FirstDate[0] = 2026, info.FirstDate[1] = 4, info.FirstDate[2] = 1;
        info.LastDate[0] = 2026, info.LastDate[1] = 6, info.LastDate[2] = 30;
        doc.schedules[file] = info;
    }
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
    EXPECT_EQ(calls[1].rect, (Rect{0, 96, 159, 141}));
    EXPECT_EQ(calls[1].colour, kBoxConfirmed);
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Spring Sale");
    EXPECT_EQ(texts[0].rect, (Rect{24, 106, 154, 144}));
    EXPECT_EQ(texts[1].text, "[ 2026/4/1 - 2026/6/30 ]");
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
        panel.Schedule = CScheduleSection();
        if (c.state != SCHEDULE_STATE_NONE) {
            Assign(c.state);
        }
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

TEST_F(ScheduleBoxTest, DeletedAssignedScheduleIsReportedNotPainted) {
    Assign(SCHEDULE_STATE_ASSIGNED);
    panel.Schedule.File = folder / "gone.sch";
    EXPECT_TRUE(PaintScheduleBox(canvas, box, doc, &panel, false).missingAssignment);
    EXPECT_TRUE(canvas.Calls().empty());
    EXPECT_EQ(panel.Schedule.File, folder / "gone.sch");  // the painter changed nothing
}

TEST_F(ScheduleBoxTest, UnknownScheduleOrPanelStopsSafely) {
    Assign(SCHEDULE_STATE_ASSIGNED);
    doc.schedules.clear();
    PaintScheduleBox(canvas, box, doc, &panel, false);
    EXPECT_EQ(canvas.Calls().size(), 2u);  // the box background only
    canvas.Clear();
    PaintScheduleBox(canvas, box, doc, nullptr, false);
    EXPECT_TRUE(canvas.Calls().empty());
}

}  // namespace
}  // namespace timechart
