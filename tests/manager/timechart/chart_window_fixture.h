// The chart's window tests under Xvfb: a document of twelve panels, "Panel
// 10" (host10) to "Panel 21" (host21) in group /Station, and the chart view
// filling a frame with every panel's row in name order.
//
//   class MyTest : public ChartWindowTest {
//       void SetUp() override {
//           ChartWindowTest::SetUp();
//           doc.FindPanel("host13")->...;  // before the view paints it
//           OpenChart(wxSize(1000, 540));
//       }
//   };
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/marvikprogram.h"
#include "manager/timechart/ui/timechartformview.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace chartwindowtest {

// The main view and frame as far as the chart calls them; like the
// manager's own main view it leaves the scale and the day to the chart.
struct TestMain : timechart::MainWindow {
    CTimeChartFormView* view = nullptr;
    int mode = VIEWMODE_SCHEDULE;
    int buttons = 0;
    std::map<int, std::string> panes;
    int ViewMode() const override { return mode; }
    void UpdateButtonStates() override { ++buttons; }
    bool ShowDayInHourlyScale(const os::DateTime&) override { return false; }
    bool OnScaleDaily() override { return false; }
    bool ShowPreviousDay() override { return false; }
    bool ShowNextDay() override { return false; }
    void SetStatusPaneText(int id, const std::string& text) override { panes[id] = text; }
};

// The colour of a screenshot of `shotOf` at the client point (x, y) of
// `window`.
inline wxColour PixelAt(const wxImage& image, wxWindow* window, const wxWindow* shotOf, int x,
                        int y) {
    const wxPoint p = shotOf->ScreenToClient(window->ClientToScreen(wxPoint(x, y)));
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = dir.Path() + "/Marvik";
        mkdir(work.c_str(), 0755);
        doc.SetDataFolder(dir.Path());
        doc.SetWorkFolder(work);
        for (int i = 0; i < 12; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->HostKey = "host" + std::to_string(10 + i);
            item->Name = "Panel " + std::to_string(10 + i);
            item->GroupPath = "/Station";
            ptrs.push_back(item.get());
            items.push_back(std::move(item));
        }
        doc.RebuildPanels(ptrs);
    }
    // The view in a frame of `size`, the rows added and sorted by name; at
    // `scale` (the main view's scale button) when one is given.
    void OpenChart(const wxSize& size, int scale = 0) {
        frame = new wxFrame(nullptr, wxID_ANY, "Time chart", wxPoint(0, 0), size);
        view = new CTimeChartFormView(frame, program, &main);
        main.view = view;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        for (auto it = ptrs.rbegin(); it != ptrs.rend(); ++it) {
            view->Model().AddPanelRow(*it);
        }
        view->Model().SortRows();
        if (scale) {
            view->Model().SetScale(scale);
        }
        frame->Show();
        frame->Raise();
        guitest::Pump(400);
    }
    void TearDown() override {
        if (frame) {
            frame->Destroy();
        }
        guitest::Pump(100);
    }

    // A mouse event of `type` at a client point of `w`, with Ctrl when asked.
    static void Mouse(wxWindow* w, wxEventType type, const wxPoint& at, bool ctrl = false) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.SetControlDown(ctrl);
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    CPanelItem* ItemAt(size_t row) { return view->Model().Rows().ItemAt(row); }
    // The row that shows a panel, -1 for none.
    int RowOf(const std::string& hostKey) {
        for (size_t r = 0; r < view->Model().Rows().Count(); ++r) {
            if (ItemAt(r)->HostKey == hostKey) {
                return int(r);
            }
        }
        return -1;
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    std::string work;
    CMarvikProgram program;
    CMarvikDocModel& doc = program.Model();
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::vector<CPanelItem*> ptrs;
    TestMain main;
    wxFrame* frame = nullptr;
    CTimeChartFormView* view = nullptr;
};

}  // namespace chartwindowtest
