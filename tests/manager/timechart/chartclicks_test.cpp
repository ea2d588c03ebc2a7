// Clicks, context menus and double clicks on the schedule and
// retrieved-schedule rows: the status texts, the menus as offered, what a
// choice calls, and the popups.
#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/progressmenus.h"
#include "manager/timechart/core/texts.h"
#include "pluginhost/xmlplugin.h"

namespace tctest {
namespace {

struct ScriptedMenus : MenuHost {
    std::vector<MenuItems> shown;
    int choice = 0;
    // Chooses `choice` when it is there and not greyed, as a user can.
    int TrackMenu(const MenuItems& items) override {
        shown.push_back(items);
        for (const MenuItem& m : items) {
            if (m.id == choice && m.enabled) {
                return choice;
            }
        }
        return 0;
    }
    // The ids of the last menu with their state: "+id" enabled, "-id" greyed.
    std::vector<std::string> Last() const {
        std::vector<std::string> out;
        for (const MenuItem& m : shown.back()) {
            out.push_back(m.id == 0 ? "|" : (m.enabled ? "+" : "-") + std::to_string(m.id));
        }
        return out;
    }
};

struct RecordingPopups : Popups {
    std::vector<std::string> calls;
    bool visible = false;
    void PlaceNear(Popup, int x, int y) override {
        calls.push_back("place " + std::to_string(x) + "," + std::to_string(y));
    }
    void ShowText(Popup, const std::string& text, const std::string& title) override {
        visible = true;
        calls.push_back("text " + title + ": " + text);
    }
    void ShowImage(Popup, const std::string& file, const std::string&) override {
        visible = true;
        calls.push_back("image " + file);
    }
    void Hide(Popup) override {
        visible = false;
        calls.push_back("hide");
    }
    bool IsVisible(Popup) const override { return visible; }
};

class ChartClickTest : public ChartTest {
protected:
    ChartClickTest() {
        AddPanels(2);
        chart.SetInteraction(&popups, &menus);
        CTimetableItem news;
        news.ProgramName = "News";
        news.ProgramPath = "/p/news.prg";
        news.StartHour = 10, news.EndHour = 11;
        timetable.Path = "/t/weekday.ltt";
        timetable.Name = "Weekday";
        timetable.Items = {news};
        ops.timetable = &timetable;
    }
    void Assign(size_t row, int state) {
        CScheduleSection& s = Status(row).Schedule;
        s.State = state;
        s.File = "/s/spring.lsch";
        s.Name = "spring";
        if (state == SCHEDULE_STATE_REQUESTED) {
            s.RequestedFile = "/w/spring.lsch";
            s.RequestedName = "Spring";
        }
    }
    // The first list x of a minute on the hour axis.
    int XOfMinute(int minute) {
        for (int x = kHourAxisHit; x < kHourAxisHit + 100000; ++x) {
            if (chart.State().HitTestMinute(x) == minute) {
                return x;
            }
        }
        ADD_FAILURE() << "no x for minute " << minute;
        return 0;
    }
    ChartPoint At(int row, int x) { return ChartPoint{row, x, x, 40 + row * 48}; }
    // Two pixels a minute, so every minute has its x.
    void Hourly() {
        chart.SetScale(3);
        chart.State().hourlyWidth = 2880;
    }

    CTimetableInfo timetable;
    ScriptedMenus menus;
    RecordingPopups popups;
};

TEST_F(ChartClickTest, LeftClickTellsWhatLiesUnderTheMouse) {
    chart.OnChartClick(At(0, 20));
    EXPECT_EQ(main.panes[177], "[Schedule] ");
    Assign(0, SCHEDULE_STATE_ASSIGNED);
    chart.OnChartClick(At(0, 20));
    EXPECT_EQ(main.panes[177], "[Schedule] spring");
    Assign(0, SCHEDULE_STATE_REQUESTED);
    chart.OnChartClick(At(0, 20));
    EXPECT_EQ(main.panes[177], "[Schedule] Spring (distributed)");

    // Daily: the timetable of the day under the mouse, of the shown schedule.
    chart.OnChartClick(At(0, 160 + 2 * 60 + 5));
    EXPECT_EQ(main.panes[177], "[Timetable] Weekday");
    EXPECT_EQ(ops.timetableLookups.back().first, "/w/spring.lsch");
    EXPECT_EQ(ops.timetableLookups.back().second, chart.State().RangeStart().AddDays(2));

    // Hourly: the program at its end minute, not one minute later.
    Hourly();
    chart.OnChartClick(At(0, XOfMinute(11 * 60)));
    EXPECT_EQ(main.panes[177], "[Program] News (10:00 - 11:00)");
    chart.OnChartClick(At(0, XOfMinute(10 * 60)));
    chart.OnChartClick(At(0, XOfMinute(11 * 60 + 1)));
    EXPECT_EQ(main.panes[177], "[Program] ");
    const int x = XOfMinute(11 * 60);
    EXPECT_EQ(popups.calls,
              (std::vector<std::string>{"place " + std::to_string(x) + ",40", "image /p/news.prg",
                                        "image /p/news.prg", "hide"}));
    chart.OnChartClick(At(0, 200));
    EXPECT_EQ(main.panes[177], "[Timetable] Weekday");
    EXPECT_GT(main.buttons, 0);  // each click restarts the refresh timer
}

TEST_F(ChartClickTest, BoxMenuOffersWhatTheSelectionAllows) {
    Select({0});
    chart.OnChartRightClick(At(0, 20));
    // No schedule: no editor; assign only.
    EXPECT_EQ(menus.Last(), (std::vector<std::string>{"-32859", "|", "+32774", "-32775", "-32786",
                                                      "|", "-32866", "-32867"}));

    // An assigned schedule on a waiting pull panel.
    Assign(0, SCHEDULE_STATE_ASSIGNED);
    MakePull(0);
    Status(0).Schedule.State = SCHEDULE_STATE_REQUESTED;
    Status(0).Schedule.Flags = DIST_FLAG_REQUESTED;
    menus.choice = ID_STOP_WAITING;
    chart.OnChartRightClick(At(0, 20));
    EXPECT_EQ(menus.Last().back(), "+32990");
    EXPECT_EQ(menus.Last().front(), "-32859");  // confirmed: no editor
    ASSERT_EQ(window.posted.size(), 1u);
    EXPECT_EQ(window.posted[0][0], WM_CANCEL_FILE);

    Assign(0, SCHEDULE_STATE_ASSIGNED);
    Status(0).Schedule.Flags = 0;
    for (int id : {ID_OPEN_SCHEDULE_EDITOR, ID_MENU_ASSIGN_SCHEDULE, ID_COPY_SCHEDULE}) {
        menus.choice = id;
        chart.OnChartRightClick(At(0, 20));
    }
    EXPECT_EQ(menus.Last().back(), "-32867");  // no stop item without a waiting panel
    // Copy is greyed without a common schedule to copy.
    EXPECT_EQ(actions.calls,
              (std::vector<std::string>{"Schedule /s/spring.lsch", "AssignSchedule"}));
}

TEST_F(ChartClickTest, ConfirmedRowsOpenNoEditor) {
    Assign(0, SCHEDULE_STATE_REQUESTED);
    Hourly();
    const ChartPoint program = At(0, XOfMinute(10 * 60 + 30));
    for (int id : {ID_OPEN_PROGRAM_EDITOR, ID_PREVIEW_PROGRAM}) {
        menus.choice = id;
        chart.OnChartRightClick(program);
    }
    EXPECT_EQ(menus.Last(), (std::vector<std::string>{"-32832", "+32833"}));
    menus.choice = ID_OPEN_TIMETABLE_EDITOR;
    chart.OnChartRightClick(At(0, 200));
    EXPECT_EQ(menus.Last(), (std::vector<std::string>{"-32829"}));
    chart.OnChartDoubleClick(At(0, 20));
    chart.OnChartDoubleClick(At(0, 200));
    chart.OnChartDoubleClick(program);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"Preview /p/news.prg"}));

    // Assigned: the same gestures open the editors.
    Assign(0, SCHEDULE_STATE_ASSIGNED);
    menus.choice = ID_OPEN_PROGRAM_EDITOR;
    chart.OnChartRightClick(program);
    chart.OnChartDoubleClick(At(0, 20));
    chart.OnChartDoubleClick(At(0, 200));
    chart.OnChartDoubleClick(program);
    EXPECT_EQ(actions.calls,
              (std::vector<std::string>{"Preview /p/news.prg", "Program /p/news.prg",
                                        "Schedule /s/spring.lsch", "Timetable /t/weekday.ltt",
                                        "Program /p/news.prg"}));
    // A double click on an empty box starts the assignment.
    chart.OnChartDoubleClick(At(1, 20));
    EXPECT_EQ(actions.calls.back(), "AssignSchedule");
}

TEST_F(ChartClickTest, TimetableCellOnlyInTheHourlyScale) {
    Assign(0, SCHEDULE_STATE_ASSIGNED);
    menus.choice = ID_OPEN_TIMETABLE_EDITOR;
    chart.OnChartRightClick(At(0, 200));  // daily: the day cell under x 200
    EXPECT_EQ(ops.timetableLookups.back().second, chart.State().RangeStart());
    Hourly();
    chart.State().SetCurrentDate(chart.State().RangeStart().AddDays(5));
    chart.OnChartRightClick(At(0, 200));  // hourly: the timetable cell, current day
    EXPECT_EQ(ops.timetableLookups.back().second, chart.State().RangeStart().AddDays(5));
    EXPECT_EQ(menus.shown.size(), 2u);
    EXPECT_EQ(actions.calls,
              (std::vector<std::string>{"Timetable /t/weekday.ltt", "Timetable /t/weekday.ltt"}));
    // No timetable in force: no menu.
    ops.timetable = nullptr;
    chart.OnChartRightClick(At(0, 200));
    EXPECT_EQ(menus.shown.size(), 2u);
}

TEST_F(ChartClickTest, RetrievedScheduleBoxClickAndMenu) {
    main.mode = VIEWMODE_PANEL_SCHEDULE;
    Select({0});
    chart.OnChartClick(At(0, 20));
    EXPECT_EQ(main.panes[177], "[Retrieve status] -");
    EXPECT_TRUE(popups.calls.empty());

    // A failed retrieval: the message popup titled with the panel's name.
    Status(0).DataRequestState = COMMAND_STATE_FAILED;
    Status(0).DataRequestMessage = "timed out";
    chart.OnChartClick(At(0, 20));
    EXPECT_EQ(main.panes[177], "[Retrieve status] Retrieve errortimed out");
    EXPECT_EQ(popups.calls.back(), "text Panel 00: Retrieve errortimed out");

    // The box's menu; a day cell has none.
    menus.choice = ID_RETRIEVE_SCHEDULE;
    chart.OnChartRightClick(At(0, 300));
    EXPECT_TRUE(menus.shown.empty());
    chart.OnChartRightClick(At(0, 20));
    EXPECT_EQ(menus.Last(), (std::vector<std::string>{"-32863"}));
    // A double click does nothing here.
    chart.OnChartDoubleClick(At(1, 20));
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(ChartClickTest, ProgressViewMenusAndDoubleClicks) {
    Select({0});
    // Mode 6: a requested program has no editor; a free one has.
    main.mode = VIEWMODE_INTERRUPT;
    Status(0).Interrupt.File = "/p/sale.prg";
    Status(0).Interrupt.Flags = DIST_FLAG_REQUESTED;
    chart.OnChartRightClick(At(0, 20));
    EXPECT_EQ(menus.Last(), (std::vector<std::string>{"-32832", "|", "-32798", "-32912", "-32799",
                                                      "|", "-32800", "|", "-32873", "+32874"}));
    Status(0).Interrupt.Flags = 0;
    menus.choice = ID_OPEN_PROGRAM_EDITOR_7001;
    chart.OnChartRightClick(At(0, 20));
    EXPECT_EQ(menus.Last()[0], "+32832");
    chart.OnChartRightClick(At(0, 400));  // the phase cells: no menu
    EXPECT_EQ(menus.shown.size(), 2u);
    chart.OnChartDoubleClick(At(0, 20));  // a file: its editor
    Status(0).Interrupt.File = "%PROGRAM_STOP%";
    chart.OnChartDoubleClick(At(0, 20));  // the stop command: nothing
    Status(0).Interrupt.File.clear();
    menus.choice = ID_ASSIGN_PROGRAM_STOP;
    chart.OnChartDoubleClick(At(0, 20));  // empty: the two assign items
    EXPECT_EQ(menus.Last(), (std::vector<std::string>{"+32798", "+32912"}));
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"Program /p/sale.prg", "Program /p/sale.prg",
                                                       "AssignProgramStop"}));

    // Mode 7: a new scroll message opens the editor without a file.
    main.mode = VIEWMODE_TELOP;
    actions.calls.clear();
    menus.choice = ID_NEW_TELOP;
    chart.OnChartRightClick(At(0, 20));
    EXPECT_EQ(menus.Last().size(), 12u);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"Telop "}));

    // Mode 8: the system-file items by kind; a panel with a viewer update
    // has no double-click popup, an xml-kind panel without UPDATER neither.
    main.mode = VIEWMODE_UPDATER;
    actions.calls.clear();
    menus.choice = ID_ASSIGN_MY_CONTENTS;
    chart.OnChartDoubleClick(At(0, 20));
    EXPECT_EQ(menus.Last(),
              (std::vector<std::string>{"+32936", "+32937", "-32940", "+32939", "+32996"}));
    menus.choice = ID_PASTE_UPDATER;
    chart.OnChartRightClick(At(0, 20));
    EXPECT_EQ(menus.Last()[5], "-7008");
    Status(0).UpdaterKind = 5;
    chart.OnChartDoubleClick(At(0, 20));
    CXmlPlugin xml;
    caps[&xml] = XmlPluginCapabilities{};
    Status(1).XmlPlugin = &xml;
    chart.OnChartDoubleClick(At(1, 20));
    EXPECT_EQ(menus.shown.size(), 6u);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"System 32939", "Paste 8"}));
}

// A left click on a distribution row explains the phase under the mouse;
// an awaited pull viewer and a failure open the message popup, titled with
// the panel's name and placed only when it is not showing yet.
TEST_F(ChartClickTest, DeliveryPhasesTellTheirDatesAndOpenThePopupWhereNeeded) {
    main.mode = VIEWMODE_DELIVERY_STATUS;
    CFullPlugin full;
    CScheduleSection& s = Status(0).Schedule;
    s.RequestedName = "Spring";
    s.RequestDate = os::DateTime(2024, 4, 30, 18, 0, 0);
    s.DistributeDate = os::DateTime(2024, 5, 1, 9, 5, 0);
    s.StartDate = os::DateTime(2024, 5, 1, 9, 6, 0);
    s.EndDate = os::DateTime(2024, 5, 1, 9, 7, 0);
    s.Message = "Disk full\r\nretry";
    const std::string next = "[Next access date time from Viewer PC] 2026/05/17 09:00";
    const std::string late = "(It is delayed by 1 hours than schedule)";
    struct Case {
        int flags;
        bool pull, fullPlugin;
        int x;
        std::string status;
        std::string popup;  // "" none
    };
    const Case cases[] = {
        {DIST_FLAG_REQUESTED, false, false, 0,
         "[Distribution fixed] 2024/4/30 18:00    [Schedule] Spring", ""},
        {0, false, false, 219, "[Distribution fixed] ", ""},
        {DIST_FLAG_SCHEDULED, false, false, 220, "[Scheduled to be distributed] 2024/5/1 9:05   ",
         ""},
        {DIST_FLAG_SCHEDULED, true, false, 439, "[Release] 2024/5/1 9:05   " + next + late,
         next + late},
        {DIST_FLAG_SCHEDULED | DIST_FLAG_STARTED, true, false, 300, "[Release] 2024/5/1 9:05   ",
         ""},
        {0, true, false, 300, "[Release] ", ""},
        {DIST_FLAG_STARTED, false, false, 440, "[Distribution start] 2024/5/1 9:06", ""},
        {DIST_FLAG_STARTED, false, true, 659, "[Distribution start] ", ""},
        {DIST_FLAG_FINISHED, false, false, 660, "[Distribution complete] 2024/5/1 9:07", ""},
        {DIST_FLAG_ERROR, false, false, 879,
         "[Distribution error] 2024/5/1 9:07  Disk full\r\nretry",
         "[Distribution error] 2024/5/1 9:07  Disk full\r\nretry"},
        {0, false, false, 800, "[Distribution complete] ", ""},
    };
    for (const Case& c : cases) {
        s.Flags = c.flags;
        Status(0).PullPlugin = c.pull ? &pull : nullptr;
        Status(0).FullPlugin = c.fullPlugin ? &full : nullptr;
        Status(0).NextAccessTime = os::DateTime(2026, 5, 17, 9, 0, 0);
        popups.calls.clear();
        popups.visible = false;
        chart.OnChartClick(At(0, c.x));
        EXPECT_EQ(main.panes[177], c.status) << c.x;
        const std::vector<std::string> expected =
            c.popup.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{"place " + std::to_string(c.x) + ",40",
                                                       "text Panel 00: " + c.popup};
        EXPECT_EQ(popups.calls, expected) << c.x;
    }
    // Left of the row and right of the cells: the pane keeps its text.
    main.panes[177] = "kept";
    chart.OnChartClick(At(0, 880));
    chart.OnChartClick(At(0, -1));
    EXPECT_EQ(main.panes[177], "kept");
    // A popup already showing keeps its place and only gets the new text.
    popups.visible = true;
    popups.calls.clear();
    chart.OnChartClick(At(1, 700));
    EXPECT_EQ(main.panes[177], "[Distribution complete] ");
    Status(1).Schedule.Flags = DIST_FLAG_ERROR;
    chart.OnChartClick(At(1, 700));
    EXPECT_EQ(popups.calls, (std::vector<std::string>{"text Panel 01: [Distribution error] "
                                                      "1900/1/1 0:00  "}));
}

TEST_F(ChartClickTest, ProgressRowsNameTheirSectionAndPhases) {
    CDistSection& telop = Status(0).Telop;
    telop.Name = "sale";
    telop.RequestedName = "Sale";
    telop.RequestDate = os::DateTime(2024, 5, 1, 9, 5, 0);
    telop.StartDate = os::DateTime(2024, 5, 1, 9, 6, 0);
    telop.EndDate = os::DateTime(2024, 5, 1, 9, 30, 0);
    telop.Message = "refused";
    Status(0).Interrupt.Name = "break";
    Status(0).Updater.Name = "ini";
    struct Case {
        int mode, flags, x;
        const char* status;
        bool popup;
    };
    const Case cases[] = {
        {VIEWMODE_TELOP, DIST_FLAG_REQUESTED, 159, "[Scroll Message] Sale", false},
        {VIEWMODE_TELOP, 0, 0, "[Scroll Message] sale", false},
        {VIEWMODE_INTERRUPT, 0, 0, "[Program] break", false},
        {VIEWMODE_UPDATER, 0, 0, "[Viewer Update] ini", false},
        {VIEWMODE_TELOP, DIST_FLAG_REQUESTED, 160, "[Distribution fixed] 2024/5/1 9:05   ", false},
        {VIEWMODE_TELOP, DIST_FLAG_STARTED, 380, "[Distribution start] 2024/5/1 9:06", false},
        {VIEWMODE_TELOP, DIST_FLAG_FINISHED, 600, "[Distribution complete] 2024/5/1 9:30", false},
        {VIEWMODE_TELOP, DIST_FLAG_ERROR, 819, "[Distribution error] 2024/5/1 9:30  refused", true},
    };
    for (const Case& c : cases) {
        main.mode = c.mode;
        telop.Flags = c.flags;
        popups.calls.clear();
        chart.OnChartClick(At(0, c.x));
        EXPECT_EQ(main.panes[177], c.status) << c.x;
        EXPECT_EQ(popups.calls.size(), c.popup ? 2u : 0u) << c.x;
    }
    // An awaited pull viewer: the popup shows the access text with its line
    // breaks, the status bar on one line.
    main.mode = VIEWMODE_TELOP;
    MakePull(0);
    Status(0).NextAccessTime = os::DateTime(2026, 5, 17, 10, 20, 0);
    Status(0).NextAccessValue = 3;
    telop.Flags = DIST_FLAG_REQUESTED;
    popups.calls.clear();
    popups.visible = true;
    chart.OnChartClick(At(0, 200));
    const std::string body =
        FormatNextAccess(&Status(0)) + FormatAccessDelay(&Status(0), true, clock.now);
    ASSERT_NE(body.find("\r\n"), std::string::npos);
    EXPECT_EQ(popups.calls, (std::vector<std::string>{"text Panel 00: " + body}));
    std::string oneLine = body;
    std::erase_if(oneLine, [](char ch) { return ch == '\r' || ch == '\n'; });
    EXPECT_EQ(main.panes[177], "[Distribution fixed] 2024/5/1 9:05   " + oneLine);
    // Communicating: no popup.
    telop.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_STARTED;
    popups.calls.clear();
    chart.OnChartClick(At(0, 200));
    EXPECT_TRUE(popups.calls.empty());
    EXPECT_EQ(main.panes[177], "[Distribution fixed] 2024/5/1 9:05   ");
}

TEST_F(ChartClickTest, PanelInfoAndStatusListCellsExplainThemselves) {
    main.mode = VIEWMODE_PANEL_INFO;
    chart.OnChartClick({1, 10, 10, 60});
    EXPECT_EQ(main.panes[177], "[IP address or hostname] host01");
    chart.OnChartClick({1, 1100, 900, 60});
    EXPECT_EQ(main.panes[177], "[IP address or hostname] host01") << "right of the cells";

    main.mode = VIEWMODE_STATUS_LIST;
    std::vector<std::string> opened;
    chart.SetFolderOpener([&](const std::string& f) { opened.push_back(f); });
    Status(0).WatchState = COMMAND_STATE_FAILED;
    Status(0).WatchMessage = "timeout";
    chart.OnChartClick({0, 200, 200, 60});
    EXPECT_EQ(popups.calls.back(),
              "text Panel 00: Monitoring\uFF1A"
              "Communication Error -   (timeout)    "
              "Control\uFF1A-");

    // Retrieved files open only from inside the work folder.
    const std::string inside = dir.Path() + "/Marvik/files";
    const std::string outside = dir.Path() + "/elsewhere";
    mkdir(inside.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    Status(1).LogsDate = os::DateTime(2024, 5, 1, 9, 5, 0);
    Status(1).FilesFolder = inside;
    chart.OnChartClick({1, 1300, 1300, 60});
    EXPECT_EQ(main.panes[177], "[Last checked time of system setting files] 2024/5/1 9:05");
    Status(1).FilesFolder = outside;
    chart.OnChartClick({1, 1300, 1300, 60});
    EXPECT_EQ(opened, (std::vector<std::string>{inside}));

    // A tile of a pull viewer awaited by both requests shows the message
    // window once per part.
    MakePull(1);
    Status(1).WatchState = Status(1).ControlState = COMMAND_STATE_RUNNING;
    popups.calls.clear();
    chart.OnClickStatusThumbnail({1, 0, 30, 30});
    ASSERT_EQ(popups.calls.size(), 2u);  // already shown: only the texts
    EXPECT_EQ(popups.calls[0], popups.calls[1]);
    EXPECT_EQ(popups.calls[0].rfind("text Panel 01: [Next access", 0), 0u);
    EXPECT_EQ(main.panes[177].rfind("[Status Monitoring Options] ", 0), 0u);
}

// A deleted assigned schedule met while painting is dropped once after the
// pass, and a pass that still meets it (the drop kept it) asks no more, so
// painting never loops.
TEST_F(ChartTest, MissingAssignmentDroppedOnceAfterThePaint) {
    int drops = 0;
    chart.SetMissingAssignmentsDropper([&] { ++drops; });
    EXPECT_TRUE(chart.EndPaintPass(true));
    EXPECT_FALSE(chart.EndPaintPass(true));  // queued already
    chart.DropAfterPaint();
    EXPECT_EQ(drops, 1);
    EXPECT_GT(window.rowRepaints, 0);
    EXPECT_GT(main.buttons, 0);
    EXPECT_FALSE(chart.EndPaintPass(true));  // the same finding
    EXPECT_FALSE(chart.EndPaintPass(false));
    EXPECT_TRUE(chart.EndPaintPass(true));  // a new one
}

// The display interval chosen in the dialog: 8:00 to 20:00 hourly is 12
// hours at 1000 px a day plus the box and timetable cell and the margin.
TEST_F(ChartTest, TimeSpanRebuildsTheHourlyColumn) {
    chart.SetTimeSpan(8, 20);
    EXPECT_EQ(window.relayouts, 1);
    chart.SetScale(3);
    EXPECT_EQ(chart.ColumnWidth(), 12 * 1000 / 24 + 355);
    EXPECT_EQ(chart.ColumnWidth(), 855);
}

}  // namespace
}  // namespace tctest
