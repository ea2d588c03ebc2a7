// The time chart's window under Xvfb: the two lists and their headers on a
// document of 12 panels, clicks, the wheel, the panes, header clicks, and a
// screenshot with probes of the three card colours.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "manager/core/assignments.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/ui/chartlists.h"
#include "manager/timechart/ui/panelicons.h"
#include "manager/timechart/ui/timechartformview.h"
#include "manager/timechart/ui/timespandialog.h"
#include "manager/timechart/ui/wxcanvas.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"
#include "tests/manager/timechart/chart_window_fixture.h"
#include "tests/manager/timechart/idle_actions.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using namespace timechart;
using namespace chartwindowtest;

class TimeChartWindowTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        OpenChart(wxSize(1000, 540));
    }

    // A left press and release on a list's row, with Ctrl when asked.
    void ClickRow(CChartRowsWindow* list, int row, bool ctrl = false) {
        const wxPoint at(60, kHeaderHeight + row * kRowHeight + kRowHeight / 2);
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            Mouse(list, type, at, ctrl);
        }
        guitest::Pump(50);
    }
};

// The cases that press keys or move the pointer: one at a time among such suites.
class TimeChartWindowTestWithInput : public TimeChartWindowTest {};

TEST_F(TimeChartWindowTestWithInput, ListsHeadersAndRowsInStep) {
    CPanelListCtrl* panels = view->PanelList();
    CTimeChartListCtrl* chart = view->ChartList();
    EXPECT_EQ(panels->GetPosition().x, 0);
    EXPECT_EQ(chart->GetPosition().x, 180);
    EXPECT_EQ(panels->GetSize().x, 180);
    EXPECT_EQ(panels->Header()->GetSize().y, 40);
    EXPECT_EQ(chart->Header()->GetSize().y, 40);
    EXPECT_EQ(panels->RowRect(1).y - panels->RowRect(0).y, 48);
    EXPECT_EQ(panels->RowAt(40 + 4 * 48 + 1), 4);
    // Twelve rows and a month of days do not fit: both scroll bars stand
    // beside the chart, not only while the pointer moves over it.
    EXPECT_LT(chart->GetClientSize().x, chart->GetSize().x);
    EXPECT_LT(chart->GetClientSize().y, chart->GetSize().y);

    // A real click on row 4 of the panel-name list selects row 4 of both.
    wxUIActionSimulator sim;
    sim.MouseMove(panels->ClientToScreen(wxPoint(90, 40 + 4 * 48 + 24)));
    sim.MouseClick();
    guitest::PumpUntil([&] { return view->Model().Rows().IsSelected(4); });
    EXPECT_TRUE(view->Model().Rows().IsSelected(4));
    EXPECT_EQ(view->Model().GetSelectedCount(), 1);
    EXPECT_EQ(main.panes[177], "[Group] /Station    [Panes name] Panel 14 ( host14 )");
    // And one in the chart list selects there, for both.
    ClickRow(chart, 4);
    EXPECT_EQ(view->Model().Rows().SelectedRows(), std::vector<size_t>{4});

    ClickRow(panels, 5, true);
    ClickRow(panels, 6, true);
    EXPECT_EQ(main.panes[178], "Number of panels 12 ( Select 3 )");
    ClickRow(chart, 7, true);
    ClickRow(chart, 7, true);
    EXPECT_EQ(main.panes[178], "The number of Panels 12 ( 3 selected )");

    // A wheel step in either list scrolls both one row.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    chart->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_TRUE(guitest::PumpUntil([&] {
        return view->Model().Rows().TopRow() == 1 && panels->RowAt(41) == 1 &&
               chart->RowAt(41) == 1;
    }));
    EXPECT_EQ(view->Model().Rows().TopRow(), 1);
    EXPECT_EQ(panels->RowAt(41), 1);
    EXPECT_EQ(chart->RowAt(41), 1);
    wheel.m_wheelRotation = 120;
    panels->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(view->Model().Rows().TopRow(), 0);

    // Right in the panel-name list is swallowed.
    wxKeyEvent right(wxEVT_KEY_DOWN);
    right.m_keyCode = WXK_RIGHT;
    EXPECT_TRUE(panels->GetEventHandler()->ProcessEvent(right));
}

TEST_F(TimeChartWindowTest, HeadersSortPickDaysAndSwitchScales) {
    ClickRow(view->PanelList(), 2);
    CPanelItem* selected = ItemAt(2);

    // The panel-name header reverses both lists (key 1 was current).
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(50, 20));
    view->PanelList()->Header()->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(guitest::PumpUntil([&] { return ItemAt(0)->Name == "Panel 21"; }));
    EXPECT_EQ(ItemAt(0)->Name, "Panel 21");
    EXPECT_EQ(view->Model().Rows().SelectedItems(), std::vector<CPanelItem*>{selected});

    // A day of the daily scale becomes current; nothing is sorted.
    wxWindow* header = view->ChartList()->Header();
    const os::DateTime start = view->Model().State().RangeStart();
    press.SetPosition(wxPoint(160 + 3 * 60 + 10, 25));
    header->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(view->Model().State().CurrentDate(), start.AddDays(3));
    EXPECT_EQ(ItemAt(0)->Name, "Panel 21");
    guitest::Pump(100);
    guitest::SaveScreenshot(frame, "tc-day-picked");

    // A double click opens that day hourly; on the hours, back to daily.
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetPosition(wxPoint(160 + 3 * 60 + 10, 25));
    header->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(view->Model().State().scaleType, SCALE_HOURLY);
    guitest::Pump(100);
    guitest::SaveScreenshot(frame, "tc-hourly");
    // The day arrows move the day the main view leaves to the chart.
    press.SetPosition(wxPoint(300, 8));
    header->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(view->Model().State().CurrentDate(), start.AddDays(4));
    press.SetPosition(wxPoint(170, 8));
    header->GetEventHandler()->ProcessEvent(press);
    header->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(view->Model().State().CurrentDate(), start.AddDays(2));
    dclick.SetPosition(wxPoint(500, 25));
    header->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(view->Model().State().scaleType, SCALE_DAILY);

    // Mode 5 hides the panel-name list and keeps its rows.
    main.mode = VIEWMODE_STATUS_THUMBNAIL;
    view->RebuildColumns();
    EXPECT_TRUE(guitest::PumpUntil([&] { return !view->PanelList()->IsShown(); }));
    EXPECT_FALSE(view->PanelList()->IsShown());
    EXPECT_EQ(view->ChartList()->GetPosition().x, 0);
    EXPECT_EQ(view->Model().Rows().Count(), 12u);
    main.mode = VIEWMODE_SCHEDULE;
    view->RebuildColumns();
    EXPECT_TRUE(view->PanelList()->IsShown());
}

TEST_F(TimeChartWindowTest, TickRepaintsOnlyWithPullPanelsAndScreenshot) {
    EXPECT_FALSE(view->Model().OnTimer(kRefreshTimerId));
    CHttpPullStandardPlugin pull;
    doc.FindPanel("host12")->PullPlugin = &pull;
    EXPECT_TRUE(view->Model().OnTimer(kRefreshTimerId));

    // A private message reaches the view through its own event queue.
    struct Seen : tctest::IdleActions {
        int fix = 0;
        void FixFile() override { ++fix; }
    } seen;
    view->Model().SetActions(&seen);
    view->PostPrivateMessage(WM_FIX_FILE, 0, 0);
    EXPECT_EQ(seen.fix, 0);
    guitest::PumpUntil([&] { return seen.fix == 1; });
    EXPECT_EQ(seen.fix, 1);
    view->Model().SetActions(nullptr);

    ClickRow(view->PanelList(), 4);
    view->RefreshRows();
    guitest::Pump(300);
    const std::string path = guitest::SaveScreenshot(frame, "tc-skeleton");
    ASSERT_FALSE(path.empty());
    wxImage shot(wxString::FromUTF8(path));
    ASSERT_TRUE(shot.IsOk());
    const auto card = [&](int row) {
        return PixelAt(shot, view->PanelList(), frame, 8, 40 + row * 48 + 24);
    };
    EXPECT_EQ(card(4), wxColour(255, 157, 35));   // selected
    EXPECT_EQ(card(2), wxColour(153, 102, 102));  // pull
    EXPECT_EQ(card(0), wxColour(102, 102, 153));  // push
    // The schedule rows: a panel without a schedule has the plain box and
    // white day cells.
    EXPECT_EQ(PixelAt(shot, view->ChartList(), frame, 40, 40 + 4), wxColour(218, 220, 230));
    EXPECT_EQ(PixelAt(shot, view->ChartList(), frame, 420, 40 + 24), wxColour(255, 255, 255));
    guitest::Pump(50);
    doc.FindPanel("host12")->PullPlugin = nullptr;
}

// The distribution, panel information and status list views as the
// operator sees them, each with probes of its cell colours away from text.
TEST_F(TimeChartWindowTest, StatusViewScreenshots) {
    frame->SetSize(1270, 600);
    guitest::Pump(200);
    CHttpPullStandardPlugin pull;
    CFullPlugin full;
    const std::string program = dir.Path() + "/news.prg";
    testsupport::WriteFile(program, "x");
    const os::DateTime at(2024, 5, 1, 9, 5, 0);
    // Row 0: a push schedule confirmed; row 1: a failed one; row 2: a full
    // plug-in; row 3: a pull viewer.
    CPanelStatus& p0 = *doc.FindPanel(ItemAt(0)->HostKey);
    CPanelStatus& p1 = *doc.FindPanel(ItemAt(1)->HostKey);
    CPanelStatus& p2 = *doc.FindPanel(ItemAt(2)->HostKey);
    CPanelStatus& p3 = *doc.FindPanel(ItemAt(3)->HostKey);
    p0.Schedule.RequestedName = "Spring";
    p0.Schedule.RequestDate = p0.Schedule.DistributeDate = at;
    p0.Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
    p1.Schedule.RequestedName = "Spring";
    p1.Schedule.Flags =
        DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED | DIST_FLAG_STARTED | DIST_FLAG_ERROR;
    p1.Schedule.Message = "Could not connect";
    p2.FullPlugin = &full;
    p3.PullPlugin = &pull;
    for (CDistSection* s : {&p0.Interrupt, &p0.Telop, &p0.Updater}) {
        s->File = program;
        s->Name = s->RequestedName = "news.prg";
        s->RequestDate = at;
        s->Flags = DIST_FLAG_REQUESTED;
    }
    p1.Interrupt.File = p1.Telop.File = p1.Updater.File = program;
    p1.Interrupt.Name = p1.Telop.Name = p1.Updater.Name = "news.prg";
    // The status list: row 0 answered, row 1 did not, row 3 waits.
    doc.GeneralSettings.RetrievePanelStatus = 1;
    p0.LastWatchDate = p1.LastWatchDate = at;
    p0.WatchResultValid = 1;
    p0.PanelModel = "LCD";
    p0.FileVersion = "5.2.0.1";
    p3.WatchState = COMMAND_STATE_RUNNING;
    p3.FileVersion = "4.9.0.7";
    view->Model().Rows().SetSelected(1, true);
    // Row 4's break-in program file is gone: the paint only reports it, and
    // the document drops it once, after the paint pass.
    CPanelStatus& p4 = *doc.FindPanel(ItemAt(4)->HostKey);
    p4.Interrupt.File = dir.Path() + "/gone.prg";
    p4.Interrupt.Name = "gone.prg";
    int drops = 0;
    view->Model().SetMissingAssignmentsDropper([&] {
        ++drops;
        doc.DropMissingAssignments();
    });

    const auto shoot = [&](int mode, const char* name) {
        main.mode = mode;
        view->RebuildColumns();
        view->RefreshRows();
        guitest::Pump(300);
        const std::string path = guitest::SaveScreenshot(frame, name);
        EXPECT_FALSE(path.empty());
        return wxImage(wxString::FromUTF8(path));
    };
    const auto at_ = [&](const wxImage& shot, int x, int row, int dy) {
        return PixelAt(shot, view->ChartList(), frame, x, kHeaderHeight + row * kRowHeight + dy);
    };
    const wxColour grey(191, 191, 191), white(255, 255, 255);

    wxImage shot = shoot(VIEWMODE_DELIVERY_STATUS, "tc-m2");
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(at_(shot, 2, 0, 43), white);
    EXPECT_EQ(at_(shot, 882, 0, 20), grey) << "the row right of the cells";
    EXPECT_EQ(at_(shot, 219, 1, 5), wxColour(0, 0, 0)) << "frame of phase 1";
    // The arrow into phase 2 (grey chevrons) is drawn at (L+201, T+15).
    EXPECT_NE(at_(shot, 210, 0, 22), white);

    shot = shoot(VIEWMODE_PANEL_INFO, "tc-m3");
    EXPECT_EQ(at_(shot, 3, 0, 3), white);
    EXPECT_EQ(at_(shot, 219, 0, 5), wxColour(0, 0, 0));

    shot = shoot(VIEWMODE_STATUS_LIST, "tc-m4");
    EXPECT_EQ(at_(shot, 323, 0, 3), wxColour(200, 255, 200)) << "answered";
    EXPECT_EQ(at_(shot, 323, 1, 3), wxColour(255, 200, 200)) << "no response";
    EXPECT_EQ(at_(shot, 443, 1, 3), wxColour(255, 255, 230)) << "panel status awaited";
    EXPECT_EQ(at_(shot, 1023, 0, 3), wxColour(240, 240, 240)) << "PC information off";
    EXPECT_EQ(at_(shot, 803, 0, 3), wxColour(200, 255, 200)) << "file version reported";
    EXPECT_EQ(at_(shot, 803, 3, 3), wxColour(255, 255, 230)) << "file version of a waiting viewer";
    EXPECT_EQ(at_(shot, 3, 1, 3), wxColour(255, 220, 177)) << "selected options cell";

    shot = shoot(VIEWMODE_INTERRUPT, "tc-m6");
    EXPECT_EQ(at_(shot, 40, 0, 43), grey) << "requested box";
    EXPECT_EQ(at_(shot, 40, 1, 43), wxColour(255, 220, 177)) << "selected box";
    EXPECT_EQ(at_(shot, 40, 3, 43), wxColour(218, 220, 230)) << "idle box";
    EXPECT_EQ(at_(shot, 200, 0, 43), grey) << "cells of a requested program";
    EXPECT_EQ(at_(shot, 200, 1, 43), white);
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(p4.Interrupt.File.empty());

    shot = shoot(VIEWMODE_TELOP, "tc-m7");
    EXPECT_EQ(at_(shot, 270, 2, 10), white) << "crossed cell of the full plug-in";
    EXPECT_EQ(at_(shot, 200, 0, 43), grey);

    shot = shoot(VIEWMODE_UPDATER, "tc-m8");
    EXPECT_EQ(at_(shot, 40, 0, 43), grey);
    EXPECT_EQ(at_(shot, 620, 0, 43), grey) << "phase 3 of a requested update";

    main.mode = VIEWMODE_SCHEDULE;
    view->RebuildColumns();
    p2.FullPlugin = nullptr;
    p3.PullPlugin = nullptr;
}

// Another group in the chart: the scroll bars follow its rows, as the main
// view only has the rows repainted.
TEST_F(TimeChartWindowTest, ScrollBarsFollowANewSetOfRows) {
    CTimeChartListCtrl* chart = view->ChartList();
    EXPECT_EQ(chart->GetScrollRange(wxVERTICAL), 12);
    view->Model().DeleteAllRows();
    for (size_t i = 0; i < 2; ++i) {
        view->Model().AddPanelRow(ptrs[i]);
    }
    view->Model().SortRows();
    EXPECT_TRUE(guitest::PumpUntil([&] {
        return chart->GetScrollRange(wxVERTICAL) == 2 &&
               chart->GetClientSize().x == chart->GetSize().x;
    }));
    EXPECT_EQ(chart->GetScrollRange(wxVERTICAL), 2);
    EXPECT_EQ(chart->GetClientSize().x, chart->GetSize().x) << "no vertical bar for two rows";
    for (size_t i = 2; i < ptrs.size(); ++i) {
        view->Model().AddPanelRow(ptrs[i]);
    }
    view->Model().SortRows();
    EXPECT_TRUE(guitest::PumpUntil([&] { return chart->GetScrollRange(wxVERTICAL) == 12; }));
    EXPECT_EQ(chart->GetScrollRange(wxVERTICAL), 12);
}

// A double click on an empty box starts the assignment of a schedule.
TEST_F(TimeChartWindowTest, DoubleClickOnAnEmptyBoxAssigns) {
    CTimeChartListCtrl* chart = view->ChartList();
    struct Seen : tctest::IdleActions {
        int assigns = 0;
        void AssignSchedule() override { ++assigns; }
    } seen;
    view->Model().SetActions(&seen);
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetPosition(wxPoint(60, 40 + 3 * 48 + 20));
    chart->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(seen.assigns, 1);
    view->Model().SetActions(nullptr);
}

// The main view's Confirm Distribution reaches the schedule confirm through
// the view's queue: its settings dialog for the push panels, and on Cancel
// the state file saved with nothing confirmed.
TEST_F(TimeChartWindowTest, ConfirmDistributionOpensTheSettingsOfTheSelectedType) {
    struct Settings : Dialogs {
        std::vector<std::pair<int, int>> asked;
        bool SelectTerminalType(const std::string&, std::vector<int>&) override { return false; }
        bool RedistributionSettings(int, int, CScheduleOptions&) override { return false; }
        bool DistributionSettings(int pull, int xml, CScheduleOptions&) override {
            asked.emplace_back(pull, xml);
            return false;
        }
    } settings;
    view->SetDialogs(&settings);
    const std::string schedule = dir.Path() + "/Spring.lsch";
    testsupport::WriteFile(schedule, "LUMELLE SCHEDULE,1,\r\nNAME,Spring,\r\nEND,\r\n");
    for (const char* key : {"host13", "host14"}) {
        CAssignments::AssignSchedule(doc.FindPanel(key), "Spring", schedule);
    }
    ClickRow(view->PanelList(), 3);
    ClickRow(view->PanelList(), 4, true);
    view->PostPrivateMessage(WM_FIX_FILE, 0, 0);
    guitest::PumpUntil([&] {
        return settings.asked == (std::vector<std::pair<int, int>>{{0, 0}});
    });
    EXPECT_EQ(settings.asked, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(doc.FindPanel("host13")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_TRUE(testsupport::ReadFile(doc.WorkFolder() + "/Schedule.csv").find("host14") !=
                std::string::npos);
    view->SetDialogs(nullptr);
}

// The display interval dialog: OK with a start not below the end says so
// and stays open; a valid span ends it with OK.
TEST(TimeSpanDialogTest, RefusesAnEmptySpanAndStaysOpen) {
    testsupport::ScriptedPrompt prompt{prompt::Answer::Ok};
    CTimeSpanDialog dialog(nullptr, prompt);
    dialog.m_startHour = 8;
    dialog.m_endHour = 20;
    dialog.Show();
    guitest::Pump(100);
    EXPECT_EQ(dialog.StartChoice()->GetCount(), 25u);
    EXPECT_EQ(dialog.EndChoice()->GetString(24), "24:00");
    EXPECT_EQ(dialog.StartChoice()->GetStringSelection(), "8:00");
    const auto pressOk = [&] {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        dialog.GetEventHandler()->ProcessEvent(ok);
    };
    dialog.EndChoice()->SetSelection(8);
    pressOk();
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{344});
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]), "The time span is invalid.");
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.m_endHour, 8);
    guitest::SaveScreenshot(&dialog, "tc-time-span");
    dialog.StartChoice()->SetSelection(23);
    dialog.EndChoice()->SetSelection(24);
    pressOk();
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(dialog.m_startHour, 23);
    EXPECT_EQ(dialog.m_endHour, 24);
}

// A plug-in loaded again may keep its icon where the last one was: the
// card shows the new icon, not the one made before.
TEST(PanelTypeIconTest, IconChangedAtTheSameAddressIsDrawnAnew) {
    CXmlPlugin plugin;
    CPanelStatus panel;
    panel.XmlPlugin = &plugin;
    const auto drawnColour = [&](uint8_t r, uint8_t g, uint8_t b) {
        PluginIcon& icon = plugin.Info.Type.IconBitmap;
        icon.Width = icon.Height = 4;
        icon.Rgba.assign(4 * 4 * 4, 255);
        for (size_t i = 0; i < icon.Rgba.size(); i += 4) {
            icon.Rgba[i] = r, icon.Rgba[i + 1] = g, icon.Rgba[i + 2] = b;
        }
        wxBitmap target(8, 8, 24);
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        DrawPanelTypeIcons(dc, &panel, 2, 2);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = target.ConvertToImage();
        return wxColour(image.GetRed(3, 3), image.GetGreen(3, 3), image.GetBlue(3, 3));
    };
    EXPECT_EQ(drawnColour(255, 0, 0), wxColour(255, 0, 0));
    EXPECT_EQ(drawnColour(0, 0, 255), wxColour(0, 0, 255));
}

// The canvas draws a vertical dotted line (the hour grid) from a bitmap and
// a stroked end dot: on the screen it must look as the dotted pen draws it,
// the dot under the end point included, over grounds of every level and
// when drawn twice over (the grid under and over the programs).
TEST(WxCanvasTest, DottedLineLooksAsTheDottedPenDrawsIt) {
    constexpr int kStrips = 64, kTop = 10, kGap = 70;
    static constexpr Rgb kGrid{83, 83, 83};
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Dotted lines", wxPoint(0, 0),
                              wxSize(4 * kStrips + 40, 2 * kGap + 60));
    auto* window = new wxWindow(frame, wxID_ANY);
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    window->Bind(wxEVT_PAINT, [window](wxPaintEvent&) {
        wxPaintDC dc(window);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        for (int half = 0; half < 2; ++half) {
            const int top = kTop + half * kGap;
            WxCanvas canvas(dc);
            for (int i = 0; i < kStrips; ++i) {
                const auto v = uint8_t(i * 255 / (kStrips - 1));
                const int x = 4 + i * 4;
                canvas.Fill({x, top, x + 4, top + kRowHeight},
                            Rgb{v, uint8_t(255 - v), uint8_t(v / 2)});
            }
            // A line on every strip, then again on every other one.
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = pass; i < kStrips; i += 1 + pass) {
                    const int x = 4 + i * 4 + 1;
                    if (half == 0) {
                        dc.SetPen(wxPen(ToWx(kGrid), 1, wxPENSTYLE_DOT));
                        dc.DrawLine(x, top, x, top + kRowHeight);
                    } else {
                        canvas.Line(x, top, x, top + kRowHeight, kGrid, true);
                    }
                }
            }
        }
    });
    frame->Show();
    guitest::Pump(200);
    const std::string path = guitest::SaveScreenshot(frame, "tc-dotted-lines");
    ASSERT_NE(path, "");
    const wxImage shot(wxString::FromUTF8(path));
    const auto at = [&](int x, int y) { return PixelAt(shot, window, frame, x, y); };
    // The first strip's line: a dot at its top, ground two pixels down.
    EXPECT_NE(at(5, kTop + kGap), at(5, kTop + kGap + 2));
    int differing = 0;
    for (int y = 0; y <= kRowHeight + 2; ++y) {
        for (int x = 0; x < 8 + 4 * kStrips; ++x) {
            differing += at(x, kTop + y) != at(x, kTop + kGap + y);
        }
    }
    EXPECT_EQ(differing, 0);
    frame->Destroy();
    guitest::Pump(50);
}

}  // namespace
