// The time chart over 10,000 panels (half of them pull), 200 schedules and
// 500 timetables: the function mask with every row selected, sorting by
// panel name and by the timetable of the day, and (when a display is there,
// e.g. under xvfb-run) painting a frame of both lists and headers, a wheel
// step and a page down, a frame of the schedule and panel schedule views at
// the daily and the hourly scale (goal: 16 ms), and a frame of the chart
// list in the distribution, panel information and status list views (5,000
// viewers in ViewerInfo.db). The panel information view's first-column
// header click (the address texts of 10,000 panels through 5,000 viewer
// lookups, then the sort) needs no display. Prints milliseconds per
// operation.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "bench/support/smoke.h"
#include "bench/support/timing.h"
#include "bench/timechart/headless_chart.h"
#include "manager/core/marvikprogram.h"
#include "manager/timechart/core/sorting.h"
#include "manager/timechart/ui/chartlists.h"
#include "manager/timechart/ui/timechartformview.h"
#include "pluginhost/pluginbase.h"
#include "qvxsqlite/qvxsqlite.h"
#include "tests/support/testsupport.h"

using namespace timechart;
using namespace timechart::bench;

namespace {

// Fills a document with generated panels, schedules and timetables, then times the chart's work on
// them and prints each figure as it is taken. The first part drives chart models directly through
// window seams that do nothing, so it runs without a display; the second puts a real view in a
// frame and forces its repaints. Fixture owns the data both parts share and has to outlive the
// models and views built on it. The viewer database is filled just before the figure that looks
// addresses up. The view reads its mode from the HeadlessMain it was given, which main() changes
// between figures.
struct Fixture {
    testsupport::TempFolder dir;
    CMarvikProgram program;
    CMarvikDocModel& doc = program.Model();
    CHttpPullStandardPlugin pull;
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::vector<CPanelItem*> ptrs;

    Fixture() {
        doc.SetDataFolder(dir.Path());
        doc.SetWorkFolder(dir.Path());
        const os::DateTime today = os::DateTime::Now().Date();
        for (int t = 0; t < 500; ++t) {
            auto tt = std::make_unique<CTimetableInfo>();
            tt->Path = "/store/tt" + std::to_string(t);
            // 7919 and 500 share no factor, so the names run through 0 to 499 once each, in
            // another order than the paths: tt1 is "Timetable 419", tt2 is "Timetable 338".
            tt->Name = "Timetable " + std::to_string((t * 7919) % 500);
            doc.TimetableInfos.push_back(std::move(tt));
        }
        for (int s = 0; s < 200; ++s) {
            auto info = std::make_unique<CScheduleInfo>();
            info->Path = "/store/sch" + std::to_string(s);
            info->Name = "Schedule " + std::to_string(s);
            // The days start at today, so each schedule has a timetable for the current day. The
            // timetables run on from one schedule to the next and wrap at 500: schedule 17 starts
            // at 17 * 31 = 527, which is tt27.
            for (int d = 0; d < 31; ++d) {
                const os::DateTime day = today.AddDays(d);
                CScheduleDayEntry e;
                e.TimetablePath = "/store/tt" + std::to_string((s * 31 + d) % 500);
                e.Year = day.Year();
                e.Month = day.Month();
                e.Day = day.Day();
                info->Days.push_back(e);
            }
            doc.ScheduleInfos.push_back(std::move(info));
        }
        for (int i = 0; i < 10000; ++i) {
            auto item = std::make_unique<CPanelItem>();
            // Both multipliers are coprime to 10000, so keys and names stay unique but come in two
            // different scrambled orders: item 1 becomes "@viewer4729" and "Panel 7907".
            item->HostKey = (i % 2 ? "@viewer" : "host") + std::to_string((i * 104729) % 10000);
            item->Name = "Panel " + std::to_string((i * 7907) % 10000);
            // The raw pointer stays valid after the move below and when the vector grows, since
            // only the owning pointer moves, not the item.
            ptrs.push_back(item.get());
            items.push_back(std::move(item));
        }
        doc.RebuildPanels(ptrs);
        for (size_t i = 0; i < doc.GetPanelCount(); ++i) {
            CPanelStatus* p = doc.GetPanel(i);
            // The odd positions become the pull panels; WriteViewerInfo() steps through the same
            // odd positions, so the two loops have to change together.
            if (i % 2) {
                p->PullPlugin = &pull;
            }
            p->Schedule.File = "/store/sch" + std::to_string(i % 200);
            p->Schedule.State = int(i % 3);
            p->Schedule.RequestedName = "Schedule " + std::to_string(i % 200);
            p->Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
            p->Schedule.RequestDate = p->Schedule.DistributeDate = today;
            p->LastWatchDate = today;
            p->WatchResultValid = 1;
            p->PanelModel = "LCD";
            p->PanelPower = "1";
            p->OnAirProgram = "News";
        }
    }
    // Every pull panel's viewer reported its address.
    void WriteViewerInfo() {
        const std::string db = doc.ViewerInfoDbPath();
        QVXSQLITE_MigrateDB(db.c_str());
        // A smoke run: a few viewers, each update opens the database.
        const size_t panels =
            std::min(doc.GetPanelCount(), benchsupport::SmokeOr<size_t>(doc.GetPanelCount(), 100));
        // A full run writes 5,000 addresses, a smoke run those at positions 1 to 99, which makes
        // 50.
        for (size_t i = 1; i < panels; i += 2) {
            const std::string& key = doc.GetPanel(i)->HostKey;
            QVXSQLITE_UpdateIPAddress(db.c_str(), key.c_str(), "10.0.0.1");
        }
    }
};

// Rounds of a figure: one in a smoke run.
int Rounds(int full) {
    return benchsupport::SmokeOr(full, 1);
}

}  // namespace

// The seams and the fixture are declared before the chart that refers to them, so they are
// destroyed after it. A run without a display still returns 0; 1 means that wxWidgets could not
// start.
int main(int argc, char** argv) {
    testsupport::ScopedTestEnvironment env;
    Fixture f;
    HeadlessMain main;
    NoTimer timer;
    NoViewers viewers;
    SystemClock clock;
    ModelDocumentOps ops(f.doc);
    CTimeChartModel chart(ChartSeams{ops, main, timer, viewers, clock});
    for (auto it = f.ptrs.rbegin(); it != f.ptrs.rend(); ++it) {
        chart.AddPanelRow(*it);
    }
    chart.Rows().SelectAll();
    printf("GetEnabledFunctions, 10,000 selected: %.3f ms\n",
           benchsupport::MillisPerRound(Rounds(50), [&] { (void)chart.GetEnabledFunctions(); }));
    chart.State().sortKey = 1;
    printf("SortRows key 1: %.3f ms\n", benchsupport::MillisPerRound(Rounds(10), [&] {
               // Flipping the direction in each round keeps a sort from meeting rows that the
               // round before already left in the wanted order.
               chart.State().sortDescending ^= 1;
               chart.SortRows();
           }));
    chart.State().sortKey = 3;
    // Option 3 is the hourly scale. It is set outside the timed call, so the figure holds the
    // sorting alone.
    chart.SetScale(3);
    printf("SortRows key 3: %.3f ms\n", benchsupport::MillisPerRound(Rounds(10), [&] {
               chart.State().sortDescending ^= 1;
               chart.SortRows();
           }));

    f.WriteViewerInfo();
    {
        SqliteViewerInfo dbViewers(f.doc.ViewerInfoDbPath());
        // A main window of its own lets this model run in panel information mode while the mode
        // seen by the first chart stays as it was.
        HeadlessMain infoMain;
        infoMain.mode = VIEWMODE_PANEL_INFO;
        CTimeChartModel info(ChartSeams{ops, infoMain, timer, dbViewers, clock});
        for (auto it = f.ptrs.rbegin(); it != f.ptrs.rend(); ++it) {
            info.AddPanelRow(*it);
        }
        printf("panel information view, first column header click with its sort: %.3f ms\n",
               benchsupport::MillisPerRound(Rounds(5),
                                            [&] { info.OnChartHeaderLeftDown(10, 10, 0); }));
        // Tells whether the fixed click position still hits the address column. If the column
        // layout changes, the figure above would time something else, and this line is the only
        // sign of it.
        if (info.State().sortKey != 16) {
            printf("  (the click did not reach the address column)\n");
        }
    }

    if (!getenv("DISPLAY")) {
        printf("no display: window figures skipped (run under xvfb-run)\n");
        return 0;
    }
    // There is no wxEntry() here, so the application object has to be set by hand before the
    // start; OnExit() and the cleanup at the end are called by hand for the same reason.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    {
        // The frame is on the heap because wxWidgets deletes it after Destroy(); it takes the view
        // and the sizer with it.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1280, 1000));
        auto* view = new CTimeChartFormView(frame, f.program, &main);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The view has a model of its own, so the rows given to the first chart have to be added
        // again.
        for (auto it = f.ptrs.rbegin(); it != f.ptrs.rend(); ++it) {
            view->Model().AddPanelRow(*it);
        }
        frame->Show();
        // Lets the pending show, size and paint events run now, so that they don't fall into the
        // first figure.
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
        }
        auto paint = [&] {
            view->RefreshRows();
            // Update() paints the invalid area at once. Without it the painting would wait for the
            // event loop and fall outside the timed call.
            view->PanelList()->Update();
            view->ChartList()->Update();
            view->PanelList()->Header()->Update();
            view->ChartList()->Header()->Update();
        };
        printf("frame of visible rows, both lists and headers: %.3f ms\n",
               benchsupport::MillisPerRound(Rounds(50), paint));
        const auto one = [&](wxWindow* w) {
            return benchsupport::MillisPerRound(Rounds(50), [&] {
                w->Refresh(false);
                w->Update();
            });
        };
        // The order in which the four arguments are evaluated isn't fixed, so the windows may be
        // measured in any order; each value still lands in its own place.
        printf("  panel list %.3f, chart list %.3f, panel header %.3f, chart header %.3f ms\n",
               one(view->PanelList()), one(view->ChartList()), one(view->PanelList()->Header()),
               one(view->ChartList()->Header()));
        int step = 0;
        printf("wheel step: %.3f ms\n", benchsupport::MillisPerRound(Rounds(50), [&] {
                   wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
                   // The first step goes down, the next one back up, so the list swings around its
                   // starting place and can't run into its end however many rounds there are.
                   wheel.m_wheelRotation = (++step % 2) ? -120 : 120;
                   wheel.m_wheelDelta = 120;
                   view->ChartList()->GetEventHandler()->ProcessEvent(wheel);
                   view->PanelList()->Update();
                   view->ChartList()->Update();
               }));
        printf("page down: %.3f ms\n", benchsupport::MillisPerRound(Rounds(50), [&] {
                   wxKeyEvent key(wxEVT_KEY_DOWN);
                   key.m_keyCode = WXK_PAGEDOWN;
                   // The event is handled before ProcessEvent() returns. The rounds don't go back
                   // up, so each one starts from where the last page ended.
                   view->ChartList()->GetEventHandler()->ProcessEvent(key);
                   view->PanelList()->Update();
                   view->ChartList()->Update();
               }));
        // The schedule charts: both lists and headers, as the scale changes
        // what the header and every row draw.
        for (int mode : {VIEWMODE_SCHEDULE, VIEWMODE_PANEL_SCHEDULE}) {
            main.mode = mode;
            for (const auto& [option, scale] : {std::pair{1, "daily"}, std::pair{3, "hourly"}}) {
                view->Model().SetScale(option);
                // The mode and the scale both decide the columns, so the rebuild follows both
                // changes; it isn't part of the frame time.
                view->RebuildColumns();
                printf("frame, view mode %d, %s scale: %.3f ms\n", mode, scale,
                       benchsupport::MillisPerRound(Rounds(50), paint));
            }
        }
        // The loop above ends at the hourly scale; this puts the daily one back for the list
        // views.
        view->Model().SetScale(1);
        for (int mode : {VIEWMODE_DELIVERY_STATUS, VIEWMODE_PANEL_INFO, VIEWMODE_STATUS_LIST}) {
            main.mode = mode;
            view->RebuildColumns();
            printf("chart list frame, view mode %d: %.3f ms\n", mode, one(view->ChartList()));
        }
        frame->Destroy();
        // Destroy() only queues the frame for deletion. Yielding gives the deletion a chance to
        // happen before the library is shut down.
        wxTheApp->Yield(true);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
