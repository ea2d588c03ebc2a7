// The thumbnail view (mode 5) at 256 px with 20 tiles in sight, each with a
// 1280 x 720 screen capture loaded through the imaging kit: the first
// frame after a size change, the time until the window's idle time has
// scaled and drawn every capture, and a frame after that (captures kept).
// Needs a display of at least 1320 x 1240 (xvfb-run -s "-screen 0
// 1600x1400x24"). Prints milliseconds per frame.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/timing.h"
#include "bench/timechart/headless_chart.h"
#include "manager/core/marvikprogram.h"
#include "manager/timechart/ui/thumbnailgrid.h"
#include "manager/timechart/ui/timechartformview.h"
#include "shared/imagekit.h"
#include "tests/support/testsupport.h"

using namespace timechart;
using namespace timechart::bench;

int main(int argc, char** argv) {
    testsupport::ScopedTestEnvironment env;
    if (!getenv("DISPLAY")) {
        printf("no display: run under xvfb-run\n");
        return 0;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    LoadImageKit();
    wxInitAllImageHandlers();
    wxLogNull quiet;  // the kit adds the handlers again
    testsupport::TempFolder dir;
    CMarvikProgram program;
    CMarvikDocModel& doc = program.Model();
    doc.SetDataFolder(dir.Path());
    doc.SetWorkFolder(dir.Path());
    doc.GeneralSettings.RetrievePanelStatus = 1;
    constexpr int kTiles = 20;
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::vector<CPanelItem*> ptrs;
    for (int i = 0; i < kTiles; ++i) {
        auto item = std::make_unique<CPanelItem>();
        item->HostKey = "host" + std::to_string(i);
        item->Name = "Panel " + std::to_string(i);
        ptrs.push_back(item.get());
        items.push_back(std::move(item));
    }
    doc.RebuildPanels(ptrs);
    wxImage capture(1280, 720);
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            capture.SetRGB(x, y, x % 256, y % 256, (x + y) % 256);
        }
    }
    const std::string file = dir.Path() + "/PrintScreen.jpg";
    capture.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_JPEG);
    for (int i = 0; i < kTiles; ++i) {
        CPanelStatus* p = doc.FindPanel("host" + std::to_string(i));
        p->LastWatchDate = os::DateTime(2024, 5, 1, 9, 0, 0);
        p->WatchResultValid = 1;
        p->OnAirProgram = "Program " + std::to_string(i);
        p->PanelPower = i % 3 ? "1" : "2";
        p->CaptureFile = file;
        p->SetCaptureImage(ImageKitFileLoad(file.c_str(), 0, 0, 0, 0, 0, 0, 0));
    }
    HeadlessMain main;
    main.mode = VIEWMODE_STATUS_THUMBNAIL;
    {
        // Five columns of 260 px, four rows of 300 px.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1320, 1240));
        auto* view = new CTimeChartFormView(frame, program, &main);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        for (auto it = ptrs.rbegin(); it != ptrs.rend(); ++it) {
            view->Model().AddPanelRow(*it);
        }
        view->Model().SetScale(11);
        frame->Show();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
        }
        CThumbnailGridCtrl* grid = view->ThumbnailGrid();
        const wxSize client = grid->GetClientSize();
        printf("grid %d x %d, %d tiles in sight\n", client.x, client.y,
               (client.x / 260) * (client.y / 300));
        const auto frameOnce = [&] {
            grid->Refresh(false);
            grid->Update();
        };
        // A size change drops the kept captures: all are scaled again.
        grid->SetThumbnailSize(192);
        grid->SetThumbnailSize(256);
        printf("first frame after a size change: %.3f ms\n", benchsupport::MillisOnce(frameOnce));
        printf("then until the 20 captures are scaled and drawn: %.3f ms\n",
               benchsupport::MillisOnce([&] {
                   while (grid->ScalingPending()) {
                       wxTheApp->ProcessIdle();
                       grid->Update();
                   }
               }));
        constexpr int kRounds = 50;
        printf("frame, captures kept: %.3f ms\n", benchsupport::MillisPerRound(kRounds, frameOnce));
        for (CPanelItem* item : ptrs) {
            doc.FindPanel(item->HostKey)->WatchResultValid = 0;
        }
        printf("frame of the same tiles without captures: %.3f ms\n",
               benchsupport::MillisPerRound(kRounds, frameOnce));
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxEntryCleanup();
    return 0;
}
