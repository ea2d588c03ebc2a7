// The manager's main window built as the program builds it, on a data
// folder of its own, under Xvfb: the main view's tabs and buttons by mode,
// the automatic-check buttons, the header's date box and the time chart's
// day choice reaching the main view. Screenshots per mode.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>
#include <wx/translation.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "mainframe_fixture.h"
#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/schedulepackages.h"
#include "manager/timechart/core/seams.h"
#include "manager/timechart/core/timechartmodel.h"
#include "manager/timechart/ui/chartlists.h"
#include "manager/timechart/ui/timechartformview.h"
#include "manager/timechart/ui/timespandialog.h"
#include "manager/ui/choosers.h"
#include "manager/ui/distdialogs.h"
#include "manager/ui/fittext.h"
#include "manager/ui/panes.h"
#include "manager/ui/popups.h"
#include "manager/ui/uitexts.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"
#include "shared/gui/i18n.h"
#include "tests/support/runhelper.h"

namespace {

using namespace marvik::mainview;

// The dialog of the given kind that runs modal, or null.
template <class Dialog>
Dialog* ModalDialog() {
    for (wxWindow* w : wxTopLevelWindows) {
        if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) {
            return d;
        }
    }
    return nullptr;
}

class MainView : public MainFrameTest {
protected:
    void FrameOpened() override {
        view = frame->MainView();
        ASSERT_NE(view, nullptr);
        frame->Bind(EVT_WATCH_START, [this](wxCommandEvent& e) {
            ++watchStarts;
            e.Skip();
        });
    }
    void TearDown() override {
        CMarvikView::SetDialogs({});
        MainFrameTest::TearDown();
    }
    // A click on the tab strip, as the mouse makes it.
    void ClickTab(int index) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.m_x = 1 + 157 * index + 40;
        click.m_y = 10;
        click.SetEventObject(view->Tabs());
        view->Tabs()->GetEventHandler()->ProcessEvent(click);
    }
    void Click(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(view->Button(id));
        view->Button(id)->GetEventHandler()->ProcessEvent(click);
    }
    timechart::ChartState& Chart() { return frame->Chart()->ChartModel().State(); }
    // The data folder's panel table: one panel per row, in that order.
    struct HostRow {
        std::string name, key;
        uint32_t group = 0;
    };
    void WriteHosts(const std::vector<HostRow>& rows) {
        const std::string etc = os::JoinPath(data, "Data/ETC");
        CreateFolderPath(etc);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        for (const HostRow& row : rows) {
            QVXDB_HOST_DATA host{};
            host.GroupId = row.group;
            std::snprintf(host.Name, sizeof host.Name, "%s", row.name.c_str());
            std::snprintf(host.HostKey, sizeof host.HostKey, "%s", row.key.c_str());
            QVXDB_InsertHost(h, -1, &host);
        }
        QVXDB_SaveHostTable(h, os::JoinPath(etc, "Hosts.csv").c_str());
        QVXDB_CloseHostTable(h);
    }

    CMarvikView* view = nullptr;
    int watchStarts = 0;
};

TEST_F(MainView, EachTabSetsItsModeAndShowsItsButtons) {
    doc->Model().TabVisible = {1, 1, 1, 1, 1, 1, 1, 1};
    view->RebuildTabs();
    ASSERT_EQ(view->Tabs()->Strip().Items().size(), 8u);
    EXPECT_EQ(view->m_nViewMode, VIEWMODE_SCHEDULE);
    for (int index : {1, 2, 3, 4, 5, 6, 7, 0}) {
        ClickTab(index);
        const int mode = AllTabs()[size_t(index)].mode;
        EXPECT_EQ(view->m_nViewMode, mode) << "tab " << index;
        for (const Button& b : Buttons()) {
            EXPECT_EQ(view->Button(b.id)->IsShown(), ButtonShown(b.id, mode))
                << "button " << b.id << " in mode " << mode;
            if (ButtonShown(b.id, mode)) {
                // The place of the button, widened where its label needs it.
                const Rect part = *ButtonRect(b.id, mode);
                const Rect r = WidenedRects(mode, view->ButtonWidths()).at(b.id);
                EXPECT_EQ(view->Button(b.id)->GetRect(), wxRect(r.x, r.y, r.width, r.height))
                    << "button " << b.id << " in mode " << mode;
                EXPECT_GE(r.x, part.x);
                EXPECT_GE(r.width, part.width);
            }
        }
        guitest::Pump(100);
        EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-mainview-mode" + std::to_string(mode)),
                  "");
    }
    // No rows selected: the distribution buttons are disabled, the scale
    // buttons enabled.
    EXPECT_FALSE(view->Button(IDC_ASSIGN_SCHEDULE)->IsEnabled());
    EXPECT_TRUE(view->Button(IDC_SCALE_HOUR2000)->IsEnabled());
}

// File > Exit is an item of our own: the toolkit's stock Exit brings a
// Ctrl+Q the manager has no use for.
TEST_F(MainView, FileExitHasNoShortcutOfTheToolkits) {
    const int exit = frame->GetMenuBar()->FindMenuItem("File", "Exit");
    ASSERT_NE(exit, wxNOT_FOUND);
    EXPECT_EQ(exit, marvik::kExitCommandId);
    EXPECT_FALSE(wxIsStockID(exit));
    const std::unique_ptr<wxAcceleratorEntry> accel(
        frame->GetMenuBar()->FindItem(exit)->GetAccel());
    EXPECT_EQ(accel, nullptr);
}

TEST_F(MainView, TheStatusTabKeepsItsOwnDisplayAndStartsCheckingOnce) {
    doc->Model().TabVisible = {1, 0, 0, 1, 0, 0, 0, 0};
    view->RebuildTabs();
    Click(IDC_SCALE_HOUR2000);
    EXPECT_EQ(Chart().scaleType, timechart::SCALE_HOURLY);
    ClickTab(1);
    // The schedule's scale does not make the status tab show thumbnails.
    EXPECT_EQ(view->m_nViewMode, VIEWMODE_STATUS_LIST);
    EXPECT_EQ(view->PressedDisplayButton(), IDC_DISPLAY_LIST);
    Click(IDC_THUMBNAIL_MEDIUM);
    EXPECT_EQ(view->m_nViewMode, VIEWMODE_STATUS_THUMBNAIL);
    ClickTab(0);
    EXPECT_EQ(view->PressedScaleButton(), IDC_SCALE_HOUR2000);
    EXPECT_EQ(Chart().scaleType, timechart::SCALE_HOURLY);
    ClickTab(1);
    EXPECT_EQ(view->m_nViewMode, VIEWMODE_STATUS_THUMBNAIL);
    EXPECT_EQ(view->PressedDisplayButton(), IDC_THUMBNAIL_MEDIUM);

    Click(IDC_WATCH_START);
    Click(IDC_WATCH_START);
    guitest::Pump(200);
    EXPECT_EQ(watchStarts, 1);
    EXPECT_EQ(doc->Model().GeneralSettings.AutoWatch, 1);
    EXPECT_EQ(view->PressedWatchButton(), IDC_WATCH_START);
    Click(IDC_WATCH_STOP);
    EXPECT_EQ(doc->Model().GeneralSettings.AutoWatch, 0);
    EXPECT_EQ(view->m_bWatching, 0);
}

TEST_F(MainView, TheChartsDayChoiceAndTheHeadersDateBoxReachTheMainView) {
    doc->Model().TabVisible = {1, 0, 0, 0, 0, 0, 0, 0};
    view->RebuildTabs();
    Chart().SetRangeStart(os::DateTime(2024, 3, 1));
    Chart().SetRangeEnd(os::DateTime(2024, 3, 20));
    Chart().SetCurrentDate(os::DateTime(2024, 3, 1));
    frame->Chart()->RebuildColumns();

    // A double click on a day of the chart's daily header: that day in the
    // hourly scale, shown by the main view's 1,000-pixel button.
    const timechart::Rect cell = Chart().DayCell(os::DateTime(2024, 3, 5), 30);
    frame->Chart()->ChartModel().OnChartHeaderDoubleClick(cell.l + 2, 10, 0);
    EXPECT_EQ(Chart().CurrentDate(), os::DateTime(2024, 3, 5));
    EXPECT_EQ(Chart().scaleType, timechart::SCALE_HOURLY);
    EXPECT_EQ(view->PressedScaleButton(), IDC_SCALE_HOUR1000);

    // Back to the daily scale, then a new start date in the first box: the
    // range keeps its length and the current date moves into it.
    Click(IDC_SCALE_DAY60);
    EXPECT_TRUE(guitest::PumpUntil([&] { return view->FirstBox().x >= 0; }));
    ASSERT_GE(view->FirstBox().x, 0);
    std::string caption;
    CMarvikView::SetDialogs({[&](const wxString& text, os::DateTime& date) {
                                 caption = text.utf8_string();
                                 date = os::DateTime(2024, 6, 1);
                                 return true;
                             },
                             {},
                             {}});
    view->OnHeaderClick(view->FirstBox().GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(caption, "Set start date");
    EXPECT_EQ(Chart().RangeStart(), os::DateTime(2024, 6, 1));
    EXPECT_EQ(Chart().RangeEnd(), os::DateTime(2024, 6, 20));
    EXPECT_EQ(Chart().CurrentDate(), os::DateTime(2024, 6, 1));
    guitest::Pump(100);
    EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-mainview-header"), "");
}

// Every caption is shown whole: each button's label fits its face without
// a cut word or an ellipsis (the button widened where its place is too
// narrow, the buttons after it moved on), and each tab's name fits its cell
// on at most two lines, clear of the tab's marker.
void ExpectCaptionsWhole(CMarvikView& view, const std::string& screenshot) {
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    for (const Button& b : Buttons()) {
        wxBitmapButton* button = view.Button(b.id);
        const wxString label = button->GetToolTipText();
        if (b.id == IDC_SCALE_DAY60 || b.id == IDC_SCALE_DAY120 || b.id == IDC_SCALE_HOUR1000 ||
            b.id == IDC_SCALE_HOUR2000 || b.id == IDC_SCALE_HOUR4000 || b.id == IDC_DISPLAY_LIST ||
            b.id == IDC_THUMBNAIL_LARGE || b.id == IDC_THUMBNAIL_MEDIUM ||
            b.id == IDC_THUMBNAIL_SMALL) {
            continue;  // their faces show short marks of their own
        }
        const wxSize face = button->GetSize();
        const wxSize box(face.x - 2 * marvik::kFaceLabelMarginX,
                         face.y - 2 * marvik::kFaceLabelMarginY);
        EXPECT_TRUE(
            marvik::FitsWhole(dc, label, box, marvik::ButtonFaceFont(), marvik::kMinLabelPoints))
            << b.id << ": " << label << " in " << face.x << "x" << face.y;
    }
    // Widened buttons keep the gaps of their places: none runs into the next.
    for (int mode = 1; mode <= 9; ++mode) {
        std::vector<std::pair<Rect, Rect>> row;  // placed, and the place's own
        for (const auto& [id, r] : WidenedRects(mode, view.ButtonWidths())) {
            row.emplace_back(r, *ButtonRect(id, mode));
        }
        std::sort(row.begin(), row.end(),
                  [](const auto& a, const auto& b) { return a.second.x < b.second.x; });
        for (size_t i = 1; i < row.size(); ++i) {
            const auto& [prev, prevPart] = row[i - 1];
            const auto& [next, nextPart] = row[i];
            EXPECT_EQ(next.x - (prev.x + prev.width), nextPart.x - (prevPart.x + prevPart.width))
                << "mode " << mode << " at " << nextPart.x;
        }
    }
    for (const Tab& tab : AllTabs()) {
        for (bool selected : {true, false}) {
            const wxRect box = CMVTabCtrl::TextBox(selected);
            EXPECT_GE(box.x, 16) << "clear of the marker";
            EXPECT_TRUE(marvik::FitsWhole(dc, wxGetTranslation(wxString::FromUTF8(tab.text)),
                                          box.GetSize(), view.Tabs()->GetFont(),
                                          marvik::kMinLabelPoints))
                << tab.text << (selected ? " (selected)" : "");
        }
    }
    EXPECT_NE(guitest::SaveScreenshot(view.GetFrame(), screenshot), "");
}

TEST_F(MainView, EveryCaptionIsShownWhole) {
    doc->Model().TabVisible = {1, 1, 1, 1, 1, 1, 1, 1};
    view->RebuildTabs();
    guitest::Pump(200);
    ExpectCaptionsWhole(*view, "marvik-mainview-captions");
}

// The main window as a first start opens it: the screen's work area (no
// layout is stored yet).
TEST_F(MainView, AFirstStartTakesTheScreen) {
    EXPECT_EQ(frame->GetRect(), wxDisplay(0u).GetClientArea());
    EXPECT_EQ(doc->Model().WindowLayout[2], wxDisplay(0u).GetClientArea().width);
}

// The same main window under a Japanese locale.
class JapaneseMainView : public MainView {
protected:
    void PrepareData() override {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        ASSERT_TRUE(InitProgramTranslations("Marvik"));
    }
    void TearDown() override {
        MainView::TearDown();
        wxTranslations::Set(nullptr);
        unsetenv("LC_ALL");
    }
};

TEST_F(JapaneseMainView, EveryCaptionIsShownWhole) {
    doc->Model().TabVisible = {1, 1, 1, 1, 1, 1, 1, 1};
    view->RebuildTabs();
    EXPECT_EQ(view->Tabs()->Strip().Items().size(), 8u);
    guitest::Pump(200);
    ExpectCaptionsWhole(*view, "marvik-mainview-captions-ja");
    ClickTab(6);
    guitest::Pump(200);
    EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-mainview-captions-ja-mode7"), "");
}

// The header's boxes carry their tool tips: start and end date in the daily
// scale, date and time range in the hourly one; elsewhere none.
TEST_F(MainView, TheHeaderBoxesCarryTheirToolTips) {
    doc->Model().TabVisible = {1, 0, 0, 0, 0, 0, 0, 0};
    view->RebuildTabs();
    guitest::Pump(100);
    auto tipOver = [&](const wxRect& box) {
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(box.GetPosition() + wxPoint(5, 5));
        view->Pane()->GetEventHandler()->ProcessEvent(move);
        return view->Pane()->GetToolTipText();
    };
    EXPECT_EQ(tipOver(view->FirstBox()), "Change display area(Start date)");
    EXPECT_EQ(tipOver(view->SecondBox()), "Change display area(End date)");
    EXPECT_EQ(tipOver(wxRect(430, 45, 2, 2)), "");
    Click(IDC_SCALE_HOUR1000);
    guitest::Pump(100);
    EXPECT_EQ(tipOver(view->FirstBox()), "Change display area(Date)");
    EXPECT_EQ(tipOver(view->SecondBox()), "Change display area(Time range)");
}

// The hourly date box opens the date dialog with the dialog's own caption
// (the box's tool tip is no title); Cancel keeps the chart's date.
TEST_F(MainView, TheHourlyDateBoxOpensTheDateSetting) {
    doc->Model().TabVisible = {1, 0, 0, 0, 0, 0, 0, 0};
    view->RebuildTabs();
    Click(IDC_SCALE_HOUR1000);
    ASSERT_TRUE(guitest::PumpUntil([&] { return view->FirstBox().x >= 0; }));
    const os::DateTime before = Chart().CurrentDate();
    wxString caption;
    wxTheApp->CallAfter([&] {
        guitest::PumpUntil([] { return ModalDialog<CDateDialog>() != nullptr; }, 5000);
        if (CDateDialog* dialog = ModalDialog<CDateDialog>()) {
            caption = dialog->GetTitle();
            dialog->EndModal(wxID_CANCEL);
        }
    });
    view->OnHeaderClick(view->FirstBox().GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(caption, "Date Setting");
    EXPECT_EQ(Chart().CurrentDate(), before);
}

// The hourly time-range box opens the display interval dialog: 5:00 to 3:00
// is refused with message 344 and the dialog stays open; 3:00 to 5:00 is
// taken.
TEST_F(MainView, TheTimeRangeBoxRefusesAnEmptySpanAndStaysOpen) {
    doc->Model().TabVisible = {1, 0, 0, 0, 0, 0, 0, 0};
    view->RebuildTabs();
    Click(IDC_SCALE_HOUR1000);
    guitest::Pump(100);
    prompt.Push(prompt::Answer::Ok);
    bool stayedOpen = false;
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(
            guitest::PumpUntil([] { return ModalDialog<CTimeSpanDialog>() != nullptr; }, 5000));
        CTimeSpanDialog& d = *ModalDialog<CTimeSpanDialog>();
        const auto pressOk = [&] {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(d.FindWindow(wxID_OK));
            d.GetEventHandler()->ProcessEvent(ok);
        };
        d.StartChoice()->SetSelection(5);
        d.EndChoice()->SetSelection(3);
        pressOk();
        stayedOpen = d.IsModal() && d.IsShown();
        guitest::Pump(100);
        guitest::SaveScreenshot(&d, "marvik-mainview-time-span-refused");
        d.StartChoice()->SetSelection(3);
        d.EndChoice()->SetSelection(5);
        pressOk();
    });
    view->OnHeaderClick(view->SecondBox().GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{344});
    EXPECT_EQ(prompt::TextOf(prompt.Asked().at(0)), "The time span is invalid.");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Chart().startHour, 3);
    EXPECT_EQ(Chart().endHour, 5);
}

// The settings a schedule's re-distribution asks for: the pull viewers'
// timed choice, the content options hidden (the package is sent as built),
// and the time and power choices handed back; Cancel hands back nothing.
TEST_F(MainView, AScheduleRedistributionAsksForTimeAndPowerOnly) {
    auto* dialogs = dynamic_cast<timechart::Dialogs*>(frame->Chart());
    ASSERT_NE(dialogs, nullptr);
    ASSERT_GE(doc->Model().BuiltInPlugins.GetCount(), 1);
    auto whenOpen = [&](std::function<void(CDistributionDialog&)> step) {
        wxTheApp->CallAfter([=] {
            ASSERT_TRUE(guitest::PumpUntil(
                [] { return ModalDialog<CDistributionDialog>() != nullptr; }, 3000));
            guitest::Pump(100);
            CDistributionDialog& d = *ModalDialog<CDistributionDialog>();
            step(d);
            if (d.IsModal()) {
                d.EndModal(wxID_CANCEL);
            }
        });
    };

    CScheduleOptions options;
    options.Hour = 7;
    whenOpen([](CDistributionDialog& d) {
        EXPECT_FALSE(d.m_now->IsEnabled());
        EXPECT_TRUE(d.m_atDate->GetValue());
        EXPECT_FALSE(d.m_merge->IsShown());
        EXPECT_FALSE(d.m_difference->IsShown());
    });
    EXPECT_FALSE(dialogs->RedistributionSettings(1, 0, options));
    EXPECT_EQ(options.Hour, 7);

    whenOpen([](CDistributionDialog& d) {
        EXPECT_TRUE(d.m_now->IsEnabled());
        EXPECT_FALSE(d.m_merge->IsShown());
        d.m_atDate->SetValue(true);
        d.m_time.date->SetValue(wxDateTime(20, wxDateTime::Jun, 2026));
        d.m_time.hours->SetSelection(14);
        d.m_time.minutes->SetSelection(6);
        d.m_powerOff->SetValue(true);
        guitest::SaveScreenshot(&d, "marvik-redistribution-settings");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(d.FindWindow(wxID_OK));
        d.ProcessWindowEvent(ok);
    });
    ASSERT_TRUE(dialogs->RedistributionSettings(0, 0, options));
    EXPECT_EQ(options.Timing, 1);
    EXPECT_EQ(options.Date, os::DateTime(2026, 6, 20));
    EXPECT_EQ(options.Hour, 14);
    EXPECT_EQ(options.Minute, 30);
    EXPECT_EQ(options.PowerOnBefore, 0);
    EXPECT_EQ(options.PowerOffAfter, 1);
    EXPECT_EQ(options.Merge, 0);
}

// The chart in the frame with two panels of a Hosts.csv of its own, as the
// operator meets it after a start.
class ChartInFrame : public MainView {
protected:
    void PrepareData() override { WriteHosts({{"Lobby 1", "10.0.0.1"}, {"Lobby 2", "10.0.0.2"}}); }
    void FrameOpened() override {
        MainView::FrameOpened();
        frame->TreeView()->SelectRoot();
    }
    void SetUp() override {
        MainView::SetUp();
        ASSERT_EQ(frame->Chart()->GetRowCount(), 2);
    }
    void ShowMode(int mode) {
        doc->Model().TabVisible = {1, 1, 1, 1, 1, 1, 1, 1};
        view->RebuildTabs();
        for (size_t i = 0; i < AllTabs().size(); ++i) {
            if (AllTabs()[i].mode == mode) {
                ClickTab(int(i));
            }
        }
        ASSERT_EQ(view->m_nViewMode, mode);
        guitest::Pump(100);
    }
    CPanelItem* Row(size_t row) { return frame->Chart()->ChartModel().Rows().ItemAt(row); }
    CPanelStatus& Panel(size_t row) { return *doc->Model().FindPanel(Row(row)->HostKey); }
    wxWindow* ChartList() {
        return static_cast<CTimeChartFormView*>(frame->Chart()->Window())->ChartList();
    }
    // A left press on a row of the chart list at list x.
    void ClickRow(size_t row, int x) {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.m_x = x;
        press.m_y = timechart::kHeaderHeight + int(row) * timechart::kRowHeight + 20;
        press.SetEventObject(ChartList());
        ChartList()->GetEventHandler()->ProcessEvent(press);
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.m_x = press.m_x;
        release.m_y = press.m_y;
        ChartList()->GetEventHandler()->ProcessEvent(release);
        guitest::Pump(150);
    }
};

// A failed distribution's end phase opens the frame's message popup near the
// click, inside the screen, titled with the panel; a second panel's failure
// reuses it where it stands; changing the tab hides it.
TEST_F(ChartInFrame, AFailedPhaseOpensTheMessagePopupNearTheClick) {
    ShowMode(VIEWMODE_DELIVERY_STATUS);
    for (size_t row : {0u, 1u}) {
        CScheduleSection& s = Panel(row).Schedule;
        s.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_ERROR;
        s.RequestedName = "Spring.lsch";
        s.RequestDate = os::DateTime(2026, 4, 30, 18, 0, 0);
        s.EndDate = os::DateTime(2026, 5, 1, 9, 7, 0);
        s.Message = row == 0 ? "Disk full" : "Refused";
    }
    CMessageWnd* message = frame->MessageWnd();
    ASSERT_FALSE(message->IsShown());

    ClickRow(0, 100);  // phase 1: a text, no popup
    EXPECT_FALSE(message->IsShown());
    EXPECT_EQ(frame->StatusPaneText(177),
              "[Distribution fixed] 2026/4/30 18:00    [Schedule] Spring.lsch");

    ClickRow(0, 700);
    ASSERT_TRUE(guitest::PumpUntil([&] { return message->Alpha() == 100; }, 3000));
    EXPECT_EQ(message->GetTitle(), wxString::FromUTF8(Row(0)->Name));
    EXPECT_EQ(message->Edit()->GetValue(), "[Distribution error] 2026/5/1 9:07  Disk full");
    EXPECT_EQ(frame->StatusPaneText(177), message->Edit()->GetValue());
    const wxPoint click = ChartList()->ClientToScreen(wxPoint(700, timechart::kHeaderHeight + 20));
    const wxRect area = wxDisplay(wxDisplay::GetFromPoint(click)).GetClientArea();
    const wxRect placed = message->GetScreenRect();
    EXPECT_TRUE(area.Contains(placed)) << placed.x << "," << placed.y;
    EXPECT_LE(placed.x, click.x);
    EXPECT_LE(placed.y, click.y);
    guitest::SaveScreenshot(message, "marvik-chart-error-popup");

    ClickRow(1, 700);
    EXPECT_EQ(message->GetScreenRect().GetPosition(), placed.GetPosition());
    EXPECT_EQ(message->GetTitle(), wxString::FromUTF8(Row(1)->Name));
    EXPECT_EQ(message->Edit()->GetValue(), "[Distribution error] 2026/5/1 9:07  Refused");

    ShowMode(VIEWMODE_SCHEDULE);
    EXPECT_FALSE(message->IsShown());
}

// The menus of the main view's assign buttons, with the labels offered
// ("(greyed)" marks a disabled item), answering `choice`.
struct PopupAnswer {
    int choice = wxID_NONE;
    std::vector<wxString> offered;
    CMarvikView::Dialogs Dialogs() {
        CMarvikView::Dialogs dialogs;
        dialogs.choosePopupItem = [this](wxMenu& menu) {
            offered.clear();
            for (wxMenuItem* item : menu.GetMenuItems()) {
                offered.push_back(item->GetItemLabel() + (item->IsEnabled() ? "" : " (greyed)"));
            }
            return choice;
        };
        return dialogs;
    }
};

// How often the log says the state file was written since `from`.
size_t SavesOf(const char* file, size_t from) {
    const std::string log = testsupport::ReadFile(theLog().CurrentFilePath()).substr(from);
    const std::string line = std::string("[Save Status]") + file + "\r\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++count;
    }
    return count;
}

size_t LogSize() {
    return testsupport::ReadFile(theLog().CurrentFilePath()).size();
}

// The break-in program button's stop command goes to the selected panel
// only, is written to Interrupt.csv once, and its row shows it.
TEST_F(ChartInFrame, TheProgramButtonsStopCommandShowsOnTheSelectedRow) {
    ShowMode(VIEWMODE_INTERRUPT);
    ClickRow(0, 80);
    ASSERT_TRUE(view->Button(IDC_ASSIGN_PROGRAM)->IsEnabled());
    EXPECT_EQ(frame->StatusPaneText(177), "[Program] ");
    PopupAnswer popup;
    popup.choice = marvik::CommandId(32912);
    CMarvikView::SetDialogs(popup.Dialogs());
    const size_t logFrom = LogSize();

    Click(IDC_ASSIGN_PROGRAM);
    EXPECT_EQ(popup.offered,
              (std::vector<wxString>{"&Assign Program...", "Assign &Stop command for Program"}));
    EXPECT_EQ(Panel(0).Interrupt.File, "%PROGRAM_STOP%");
    EXPECT_EQ(Panel(0).Interrupt.Name, "Program stop command");
    EXPECT_EQ(Panel(1).Interrupt.File, "");
    EXPECT_NE(testsupport::ReadFile(os::JoinPath(work, "Interrupt.csv")).find("%PROGRAM_STOP%"),
              std::string::npos);
    EXPECT_EQ(SavesOf("Interrupt.csv", logFrom), 1u);

    guitest::Pump(100);
    guitest::SaveScreenshot(frame, "marvik-mainview-program-stop");
    ClickRow(0, 80);
    EXPECT_EQ(frame->StatusPaneText(177), "[Program] Program stop command");
}

// The viewer update button offers menu 7006's assign items by what the
// selection takes; a viewer update is asked for in the Updaters folder and
// lands on the selected panel's row.
TEST_F(ChartInFrame, TheViewerUpdateButtonAssignsTheChosenFile) {
    ShowMode(VIEWMODE_UPDATER);
    PopupAnswer popup;
    CMarvikView::SetDialogs(popup.Dialogs());
    auto* chart = static_cast<CTimeChartFormView*>(frame->Chart()->Window());
    std::vector<timechart::FileChoice> asked;
    const std::string file = os::JoinPath(data, "Updaters/viewer 2.upd");
    chart->SetFileChooser([&](const timechart::FileChoice& choice, std::string& path) {
        asked.push_back(choice);
        path = file;
        return true;
    });

    // Nothing selected (a click below the rows clears the first row the
    // frame selected): no kind can be taken, every item is greyed.
    frame->Chart()->ChartModel().OnPanelListLeftDown(-1, false, false);
    Click(IDC_ASSIGN_UPDATER);
    EXPECT_EQ(popup.offered,
              (std::vector<wxString>{
                  "Assign Viewer &Update (greyed)", "Assign System Setting files(&I) (greyed)",
                  "Assign &Preset Program (greyed)", "Assign &My Contents (greyed)",
                  "Assign Panel &Attributes (greyed)"}));

    ClickRow(0, 80);
    CreateFolderPath(os::JoinPath(data, "Updaters"));
    testsupport::WriteFile(file, "update");
    popup.choice = marvik::CommandId(32936);
    const size_t logFrom = LogSize();
    Click(IDC_ASSIGN_UPDATER);
    EXPECT_EQ(popup.offered,
              (std::vector<wxString>{"Assign Viewer &Update", "Assign System Setting files(&I)",
                                     "Assign &Preset Program", "Assign &My Contents",
                                     "Assign Panel &Attributes"}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "Updater Files (*.upd)|*.upd||");
    EXPECT_EQ(asked[0].folder, os::JoinPath(data, "Updaters"));
    EXPECT_EQ(Panel(0).Updater.File, file);
    EXPECT_EQ(Panel(0).Updater.Name, "viewer 2.upd");
    EXPECT_EQ(Panel(0).UpdaterKind, 1);
    EXPECT_EQ(Panel(1).Updater.File, "");
    EXPECT_NE(testsupport::ReadFile(os::JoinPath(work, "Updater.csv")).find(file),
              std::string::npos);
    EXPECT_EQ(SavesOf("Updater.csv", logFrom), 1u);

    guitest::Pump(100);
    guitest::SaveScreenshot(frame, "marvik-mainview-viewer-update");
    ClickRow(0, 80);
    EXPECT_EQ(frame->StatusPaneText(177), "[Viewer Update] viewer 2.upd");
    chart->SetFileChooser({});
}

// The main view's Re-distribute on a failed schedule whose package was
// removed: the settings are asked, then the operator is told of the
// schedule that could not be sent again, and its row shows why.
TEST_F(ChartInFrame, ReDistributingAScheduleWhosePackageIsGoneTellsTheOperator) {
    ShowMode(VIEWMODE_DELIVERY_STATUS);
    CScheduleSection& s = Panel(0).Schedule;
    s.State = SCHEDULE_STATE_REQUESTED;
    s.File = s.RequestedFile = "/nowhere/Spring.lsch";
    s.Name = s.RequestedName = "Spring.lsch";
    s.PackageId = "00000042";
    s.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_ERROR;
    ClickRow(0, 100);  // selects the failed panel
    ASSERT_TRUE(view->Button(IDC_REDISTRIBUTE)->IsEnabled());

    bool asked = false;
    wxTheApp->CallAfter([&asked] {
        ASSERT_TRUE(
            guitest::PumpUntil([] { return ModalDialog<CDistributionDialog>() != nullptr; }, 5000));
        guitest::Pump(100);
        asked = true;
        CDistributionDialog& d = *ModalDialog<CDistributionDialog>();
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(d.FindWindow(wxID_OK));
        d.ProcessWindowEvent(ok);
        if (d.IsModal()) {
            d.EndModal(wxID_CANCEL);
        }
    });
    prompt.Push(prompt::Answer::Ok);
    Click(IDC_REDISTRIBUTE);
    guitest::PumpUntil([&] { return asked; });
    EXPECT_TRUE(asked);
    ASSERT_EQ(prompt.AskedIds(), std::vector<int>{510});
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "Package of assigned schedule Spring.lsch was not able to create.\n"
              "Please check the content of schedule.");
    EXPECT_EQ(s.Message, "The package of this distribution no longer exists.");
    EXPECT_NE(s.Flags & DIST_FLAG_ERROR, 0);
    ClickRow(0, 700);
    EXPECT_NE(frame->StatusPaneText(177).Find("no longer exists"), wxNOT_FOUND);
}

// The chart's Assign Schedule and Assign Program ask through the manager's
// choosers over the data folder's stores; Cancel hands back nothing.
TEST_F(MainView, TheChartChoosesSchedulesAndProgramsInTheManagersChoosers) {
    auto* dialogs = dynamic_cast<timechart::Dialogs*>(frame->Chart());
    ASSERT_NE(dialogs, nullptr);
    auto tool = [](const std::vector<std::string>& args) {
        ASSERT_EQ(testsupport::RunHelper("qvxdb-tool", args), 0) << args[0];
    };
    CreateFolderPath(data + "/Data/Schedules");
    CreateFolderPath(data + "/Data/Programs");
    tool({"schedule", data + "/Data/Schedules/west.sch", "--name", "Hall West"});
    tool({"program", data + "/Data/Programs/news.prg", "--name", "News", "--playtime", "30"});
    // Picks the list's first row in the chooser once it runs modal.
    auto pickFirstRow = [](auto* kind, int button) {
        using Chooser = std::remove_pointer_t<decltype(kind)>;
        wxTheApp->CallAfter([button] {
            Chooser* open = nullptr;
            ASSERT_TRUE(guitest::PumpUntil(
                [&] { return (open = ModalDialog<Chooser>()) != nullptr; }, 3000));
            guitest::Pump(100);
            ASSERT_EQ(open->m_list->GetItemCount(), 1);
            open->m_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            guitest::Pump(100);
            wxCommandEvent click(wxEVT_BUTTON, button);
            click.SetEventObject(open->FindWindow(button));
            open->ProcessWindowEvent(click);
            if (open->IsModal()) {
                open->EndModal(wxID_CANCEL);
            }
        });
    };

    std::string name, file;
    pickFirstRow(static_cast<COpenSchDlg*>(nullptr), wxID_OK);
    ASSERT_TRUE(dialogs->ChooseSchedule(name, file));
    EXPECT_EQ(name, "Hall West");
    EXPECT_EQ(file, data + "/Data/Schedules/west.sch");

    pickFirstRow(static_cast<CPrgOpenDlg*>(nullptr), wxID_OK);
    ASSERT_TRUE(dialogs->ChooseProgram(name, file));
    EXPECT_EQ(name, "News");
    EXPECT_EQ(file, data + "/Data/Programs/news.prg");

    name.clear();
    pickFirstRow(static_cast<COpenSchDlg*>(nullptr), wxID_CANCEL);
    EXPECT_FALSE(dialogs->ChooseSchedule(name, file));
    EXPECT_EQ(name, "");
}

// The launch bar's three editor tools start the editors without a file,
// from the manager's program folder.
TEST_F(MainView, TheLaunchBarStartsTheEditorsWithoutAFile) {
    wxToolBar* bar = frame->GetToolBar();
    ASSERT_NE(bar, nullptr);
    const std::string programs = os::JoinPath(data, "programs");
    CreateFolderPath(programs);
    for (const char* name : {"Reelcraft", "Slotter", "Calendra"}) {
        const std::string path = os::JoinPath(programs, name);
        std::filesystem::copy_file(testsupport::HelperPath("fake_editor"), path);
        chmod(path.c_str(), 0755);
    }
    static_cast<CTimeChartFormView*>(frame->Chart()->Window())
        ->Distribution()
        .SetProgramFolder(programs);
    const std::string log = os::JoinPath(data, "started.txt");
    setenv("LUMELLE_FAKE_EDITOR_LOG", log.c_str(), 1);
    for (int command :
         {marvik::ID_PROGRAM_EDITOR, marvik::ID_TIMETABLE_EDITOR, marvik::ID_SCHEDULE_EDITOR}) {
        const int id = marvik::CommandId(command);
        ASSERT_NE(bar->FindById(id), nullptr) << command;
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(click);
    }
    std::string text;
    guitest::PumpUntil(
        [&] {
            text = testsupport::ReadFile(log);
            return std::count(text.begin(), text.end(), '\n') == 3;
        },
        5000);
    unsetenv("LUMELLE_FAKE_EDITOR_LOG");
    std::vector<std::string> lines;
    for (const wxString& line : wxSplit(wxString::FromUTF8(text), '\n', '\0')) {
        if (!line.empty()) {
            lines.push_back(line.utf8_string());
        }
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Calendra", "Reelcraft", "Slotter"})) << text;
}

// Every button's greyed face keeps its label off the outline: a wrapped
// label leaves two pixels of the face free inside the outline all round.
TEST_F(MainView, DisabledButtonLabelsKeepClearOfTheirOutline) {
    for (const Button& b : Buttons()) {
        const wxBitmap face = view->Button(b.id)->GetBitmapDisabled();
        ASSERT_TRUE(face.IsOk()) << b.id;
        const wxImage drawn = face.ConvertToImage();
        const wxColour background(drawn.GetRed(0, 0), drawn.GetGreen(0, 0), drawn.GetBlue(0, 0));
        const wxImage bare =
            marvik::ButtonFace("", face.GetSize(), marvik::FACE_DISABLED, background)
                .ConvertToImage();
        wxRect ink;
        for (int y = 0; y < drawn.GetHeight(); ++y) {
            for (int x = 0; x < drawn.GetWidth(); ++x) {
                if (drawn.GetRed(x, y) != bare.GetRed(x, y) ||
                    drawn.GetGreen(x, y) != bare.GetGreen(x, y) ||
                    drawn.GetBlue(x, y) != bare.GetBlue(x, y)) {
                    ink = ink.IsEmpty() ? wxRect(x, y, 1, 1) : ink.Union(wxRect(x, y, 1, 1));
                }
            }
        }
        ASSERT_FALSE(ink.IsEmpty()) << "button " << b.id << " shows no label";
        // The fill inside the outline, found along the middle row and
        // column; the label keeps two pixels of it free on every side.
        const int w = bare.GetWidth(), h = bare.GetHeight();
        auto fill = [&](int x, int y) {
            return bare.GetRed(x, y) == bare.GetRed(w / 2, h / 2) &&
                   bare.GetGreen(x, y) == bare.GetGreen(w / 2, h / 2) &&
                   bare.GetBlue(x, y) == bare.GetBlue(w / 2, h / 2);
        };
        int left = 0, right = w - 1, top = 0, bottom = h - 1;
        while (!fill(left, h / 2))
            ++left;
        while (!fill(right, h / 2))
            --right;
        while (!fill(w / 2, top))
            ++top;
        while (!fill(w / 2, bottom))
            --bottom;
        const wxRect inside(left + 2, top + 2, right - left - 3, bottom - top - 3);
        EXPECT_TRUE(inside.Contains(ink))
            << "button " << b.id << ": label at " << ink.x << "," << ink.y << " " << ink.width
            << "x" << ink.height << " inside " << inside.x << "," << inside.y << " " << inside.width
            << "x" << inside.height;
    }
    view->Button(IDC_ASSIGN_SCHEDULE)->Disable();
    guitest::Pump(100);
    guitest::SaveScreenshot(view->Button(IDC_ASSIGN_SCHEDULE), "marvik-mainview-disabled-button");
}

// Groups in groups, panels in them, one at the top level and one of a
// group that is gone, as the manager finds them at a start.
class GroupsInFrame : public MainView {
protected:
    void PrepareData() override {
        const std::string etc = os::JoinPath(data, "Data/ETC");
        CreateFolderPath(etc);
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        auto group = [&](const char* name, uint32_t parent) {
            QVXDB_GROUP_DATA record{};
            std::snprintf(record.Name, sizeof record.Name, "%s", name);
            record.ParentId = parent;
            EXPECT_NE(QVXDB_InsertGroup(g, -1, &record), 0);
            return record.GroupId;
        };
        south = group("South Hall", 0);
        north = group("North Hall", 0);
        deck = group("Upper Deck", north);
        QVXDB_SaveGroupTable(g, os::JoinPath(etc, "Groups.csv").c_str());
        QVXDB_CloseGroupTable(g);
        WriteHosts({{"gate-1", "gate-1", north},
                    {"pier-1", "pier-1", south},
                    {"deck-1", "deck-1", deck},
                    {"gate-2", "gate-2", north},
                    {"lobby", "lobby", 0},
                    {"stray", "stray", 999}});
    }
    void FrameOpened() override {
        MainView::FrameOpened();
        frame->TreeView()->SelectRoot();
    }
    wxTreeCtrl* Tree() { return frame->TreeView()->Tree(); }
    wxTreeItemId Child(wxTreeItemId parent, const wxString& text) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = Tree()->GetFirstChild(parent, cookie); c.IsOk();
             c = Tree()->GetNextChild(parent, cookie)) {
            if (Tree()->GetItemText(c) == text) {
                return c;
            }
        }
        return {};
    }
    // The host keys of the chart's rows, sorted.
    std::vector<std::string> Rows() {
        std::vector<std::string> keys;
        timechart::CTimeChartModel& chart = frame->Chart()->ChartModel();
        for (size_t i = 0; i < chart.Rows().Count(); ++i) {
            keys.push_back(chart.Rows().ItemAt(i)->HostKey);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    void Select(wxTreeItemId item) {
        ASSERT_TRUE(item.IsOk());
        Tree()->SelectItem(item);
        guitest::Pump(200);
    }
    // After every group or filter change the first row is selected.
    static std::string Counts(int rows) {
        return "Number of panels " + std::to_string(rows) + " ( Select 1 )";
    }
    bool FirstRowAloneSelected() {
        const timechart::RowModel& rows = frame->Chart()->ChartModel().Rows();
        return rows.IsSelected(0) && rows.SelectedCount() == 1;
    }

    uint32_t north = 0, south = 0, deck = 0;
};

// The tree shows the groups only, under "(All Panels)"; selecting a group
// puts its panels and those of the groups below it in the chart, and pane
// 178 counts them.
TEST_F(GroupsInFrame, SelectingAGroupHandsItsPanelsToTheChart) {
    const wxTreeItemId root = Tree()->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(Tree()->GetItemText(root), "(All Panels)");
    // Root, two halls, the deck: no panel stands in the tree.
    EXPECT_EQ(Tree()->GetCount(), 4u);
    EXPECT_EQ(Tree()->GetChildrenCount(root, false), 2u);
    const wxTreeItemId northItem = Child(root, "North Hall");
    ASSERT_TRUE(Child(root, "South Hall").IsOk());
    ASSERT_TRUE(northItem.IsOk());
    const wxTreeItemId deckItem = Child(northItem, "Upper Deck");
    ASSERT_TRUE(deckItem.IsOk());

    const std::vector<std::string> all = {"deck-1", "gate-1", "gate-2", "lobby", "pier-1", "stray"};
    EXPECT_EQ(Rows(), all);
    EXPECT_EQ(frame->StatusPaneText(marvik::ID_INDICATOR_COUNT), Counts(6));

    EXPECT_TRUE(FirstRowAloneSelected());
    // The selection's buttons follow it.
    EXPECT_TRUE(view->Button(IDC_ASSIGN_SCHEDULE)->IsEnabled());

    Select(northItem);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"deck-1", "gate-1", "gate-2"}));
    EXPECT_EQ(frame->StatusPaneText(marvik::ID_INDICATOR_COUNT), Counts(3));
    EXPECT_TRUE(FirstRowAloneSelected());
    for (CPanelItem* item : frame->TreeView()->m_aSelectedPanels) {
        EXPECT_EQ(item->GroupPath,
                  item->HostKey == "deck-1" ? "/North Hall/Upper Deck" : "/North Hall")
            << item->HostKey;
    }
    EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-mainview-group-selected"), "");

    Select(deckItem);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"deck-1"}));
    EXPECT_EQ(frame->StatusPaneText(marvik::ID_INDICATOR_COUNT), Counts(1));

    Select(root);
    EXPECT_EQ(Rows(), all);
    EXPECT_EQ(frame->StatusPaneText(marvik::ID_INDICATOR_COUNT), Counts(6));
}

// The cases that press keys or move the pointer: one at a time among such suites.
class GroupsInFrameWithInput : public GroupsInFrame {};

// Ctrl+A, typed in the main window, selects every panel of the chart, and
// pane 178 counts them.
TEST_F(GroupsInFrameWithInput, CtrlASelectsAllPanels) {
    frame->Raise();
    auto* chart = static_cast<CTimeChartFormView*>(frame->Chart()->Window());
    wxUIActionSimulator keys;
    // Without a window manager the keys go to the window under the pointer.
    keys.MouseMove(chart->ChartList()->GetScreenRect().GetPosition() + wxPoint(60, 60));
    chart->ChartList()->SetFocus();
    guitest::Pump(200);
    keys.Char('a', wxMOD_CONTROL);
    ASSERT_TRUE(guitest::PumpUntil(
        [&] { return frame->Chart()->ChartModel().Rows().SelectedCount() == 6; }, 3000));
    EXPECT_EQ(frame->StatusPaneText(marvik::ID_INDICATOR_COUNT),
              "The number of Panels 6 ( 6 selected )");
    EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-mainview-select-all"), "");
    // The menu's item does the same after a group change.
    Select(Child(Tree()->GetRootItem(), "North Hall"));
    EXPECT_TRUE(FirstRowAloneSelected());
    wxCommandEvent item(wxEVT_MENU, marvik::CommandId(marvik::ID_SELECT_ALL));
    frame->GetEventHandler()->ProcessEvent(item);
    EXPECT_TRUE(guitest::PumpUntil(
        [&] { return frame->Chart()->ChartModel().Rows().SelectedCount() == 3; }));
    EXPECT_EQ(frame->Chart()->ChartModel().Rows().SelectedCount(), 3u);
}

// The tree keeps "(All Panels)" open, selects what the right button presses
// on, and draws its rows 18 pixels high.
TEST_F(GroupsInFrameWithInput, TheTreeKeepsItsRootOpenAndTheRightButtonSelects) {
    const wxTreeItemId root = Tree()->GetRootItem();
    Tree()->Collapse(root);
    EXPECT_TRUE(Tree()->IsExpanded(root));
    const wxTreeItemId south = Child(root, "South Hall");
    wxRect line, row;
    ASSERT_TRUE(Tree()->GetBoundingRect(south, line, false));
    EXPECT_EQ(line.height, 18);
    ASSERT_TRUE(Tree()->GetBoundingRect(south, row, true));
    frame->Raise();
    wxUIActionSimulator mouse;
    mouse.MouseMove(Tree()->ClientToScreen(row.GetPosition() + wxPoint(row.width / 2, 9)));
    guitest::Pump(100);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(guitest::PumpUntil([&] { return Tree()->GetSelection() == south; }, 3000));
    guitest::PumpUntil([&] { return Rows() == std::vector<std::string>{"pier-1"}; });
    EXPECT_EQ(Rows(), std::vector<std::string>{"pier-1"});
    EXPECT_NE(guitest::SaveScreenshot(frame->TreeView(), "marvik-tree-right-click"), "");
}

// Freeing the document's data empties the tree and its items; a reload
// builds them again from the tables.
TEST_F(GroupsInFrame, DeletingAllPanelItemsLeavesNothingAReloadBuildsAgain) {
    CPanelTreeView* treeView = frame->TreeView();
    frame->Chart()->DeleteAllRows();
    doc->Model().FreeAllData();
    treeView->DeleteAllPanelItems();
    EXPECT_EQ(Tree()->GetCount(), 0u);
    EXPECT_TRUE(treeView->AllPanels().empty());
    EXPECT_TRUE(treeView->m_aSelectedPanels.empty());

    treeView->ReloadTree();
    EXPECT_TRUE(guitest::PumpUntil([&] { return Tree()->GetCount() == 4 && Rows().size() == 6; }));
    EXPECT_EQ(Tree()->GetCount(), 4u);
    EXPECT_EQ(treeView->AllPanels().size(), 6u);
    EXPECT_EQ(doc->Model().GetPanelCount(), 6u);
    EXPECT_EQ(Rows().size(), 6u);
}

// Tab and button labels: wrapped at spaces, shrunk where they still do not
// fit, and never drawn beyond their box (cut mid-letter at both sides).
TEST(LabelFit, ALabelWrapsThenShrinksAndNeverLeavesItsBox) {
    wxBitmap bitmap(200, 60);
    wxMemoryDC dc(bitmap);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxString ellipsis = "...";  // what wxControl::Ellipsize appends
    const struct {
        const char* text;
        wxSize box;
        bool whole;  // every word shown, no ellipsis
    } cases[] = {
        {"Export", {67, 28}, true},
        {"Assign schedule", {43, 28}, true},
        {"Distribution Status(Delivery)", {112, 28}, true},
        {"Status Monitoring / Control", {112, 28}, true},
        // Two lines at most even at the smallest size: the face the toolkit
        // takes for the system font, and so its height, follows the locale
        // the process first met (a Japanese suite before this one gives a
        // lower one), and three lines of it may just fit 28 pixels.
        {"Clear Assigned content", {43, 19}, false},
        {"Incomprehensibilities", {30, 19}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const wxString label = marvik::FitText(dc, c.text, c.box, font);
        const wxArrayString lines = wxSplit(label, '\n', '\0');
        EXPECT_LE(int(lines.size()) * dc.GetCharHeight(), c.box.y) << c.text;
        for (const wxString& line : lines) {
            EXPECT_LE(dc.GetTextExtent(line).x, c.box.x) << c.text << ": " << line;
        }
        if (c.whole) {
            wxString words = label;
            words.Replace("\n", " ");
            EXPECT_EQ(words, c.text);
        } else {
            EXPECT_NE(label.Find(ellipsis), wxNOT_FOUND) << c.text;
        }
    }
    // A label that fits keeps the size it was given.
    EXPECT_EQ(marvik::FitText(dc, "Export", {67, 28}, font), "Export");
    EXPECT_EQ(dc.GetFont().GetPointSize(), font.GetPointSize());

    // Japanese breaks between words: never inside a katakana word, between
    // a kanji and the kana that ends it, nor inside a compound verb.
    const struct {
        const char* text;
        std::vector<const char*> whole;
    } japanese[] = {
        {"スケジュール割り当て", {"スケジュール", "割り当て"}},
        {"配信キャンセル", {"キャンセル"}},
        {"割り当て内容のクリア", {"割り当て", "クリア"}},
        {"配信取り消し", {"配信", "取り消し"}},
        {"表示用PCへの要求を取り消す", {"取り消す"}},
    };
    for (const auto& c : japanese) {
        // As a button of the main view draws it: widened until it fits.
        const wxString text = wxString::FromUTF8(c.text);
        const int width = marvik::ButtonWidthFor(text, wxSize(47, 28));
        const wxSize box(width - 2 * marvik::kFaceLabelMarginX, 28 - 2 * marvik::kFaceLabelMarginY);
        const wxString label = marvik::FitText(dc, text, box, marvik::ButtonFaceFont());
        SCOPED_TRACE(label.utf8_string());
        EXPECT_EQ(label.Find(ellipsis), wxNOT_FOUND);
        for (const char* word : c.whole) {
            EXPECT_NE(label.Find(wxString::FromUTF8(word)), wxNOT_FOUND) << word;
        }
    }
}

// What the chart opens with the desktop, recorded instead.
struct OpenedFiles : timechart::Launcher {
    bool Spawn(const std::vector<std::string>&) override { return true; }
    bool Open(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

TEST_F(MainView, TheExportMenuWritesTheChartAndOpensOnlyItsPage) {
    auto* chart = static_cast<CTimeChartFormView*>(frame->Chart()->Window());
    OpenedFiles launcher;
    chart->SetLauncher(&launcher);
    int choice = wxID_NONE;
    std::vector<wxString> offered;
    CMarvikView::Dialogs dialogs;
    dialogs.choosePopupItem = [&](wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems()) {
            offered.push_back(item->GetItemLabel() + (item->IsEnabled() ? "" : " (greyed)"));
        }
        return choice;
    };
    CMarvikView::SetDialogs(dialogs);
    const std::string folder = os::JoinPath(work, "export");
    auto file = [&](const char* name) { return os::JoinPath(folder, name); };

    choice = marvik::CommandId(32871);
    Click(IDC_EXPORT);
    EXPECT_EQ(offered, (std::vector<wxString>{"Export as &XML", "Export as &HTML"}));
    EXPECT_TRUE(os::PathExists(file("timechart.xml")));
    EXPECT_TRUE(os::PathExists(file("_timechart.xml")));
    EXPECT_EQ(launcher.opened, std::vector<std::string>{file("timechart.xml")});

    choice = marvik::CommandId(32872);
    Click(IDC_EXPORT);
    EXPECT_TRUE(os::PathExists(file("timechart.htm")));
    EXPECT_EQ(launcher.opened.back(), file("timechart.htm"));

    // Nothing chosen: nothing written or opened.
    launcher.opened.clear();
    choice = wxID_NONE;
    Click(IDC_EXPORT);
    EXPECT_TRUE(launcher.opened.empty());

    // Command 32843 writes "_timechart.xml" alone, after the command, and
    // opens nothing; it counts in the schedule mode only.
    const int styled = marvik::CommandId(32843);
    auto enabled = [&] {
        wxUpdateUIEvent state(styled);
        frame->ProcessWindowEvent(state);
        return state.GetEnabled();
    };
    auto send = [&] {
        wxCommandEvent command(wxEVT_MENU, styled);
        frame->ProcessWindowEvent(command);
    };
    ASSERT_EQ(std::remove(file("_timechart.xml").c_str()), 0);
    ASSERT_EQ(std::remove(file("timechart.xml").c_str()), 0);
    EXPECT_TRUE(enabled());
    send();
    EXPECT_FALSE(os::PathExists(file("_timechart.xml"))) << "posted, not run at once";
    guitest::PumpUntil([&] { return os::PathExists(file("_timechart.xml")); }, 5000);
    EXPECT_TRUE(os::PathExists(file("_timechart.xml")));
    EXPECT_FALSE(os::PathExists(file("timechart.xml")));
    EXPECT_TRUE(launcher.opened.empty());

    // Another mode: neither the menu nor the command.
    ClickTab(1);
    ASSERT_NE(view->m_nViewMode, VIEWMODE_SCHEDULE);
    ASSERT_EQ(std::remove(file("_timechart.xml").c_str()), 0);
    offered.clear();
    view->PressButton(IDC_EXPORT);
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(enabled());
    send();
    guitest::Pump(200);
    EXPECT_FALSE(os::PathExists(file("_timechart.xml")));
    chart->SetLauncher(nullptr);
}

}  // namespace
