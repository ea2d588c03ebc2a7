// The thumbnail list painting a screen (1280 x 1024) of 256-pixel cells
// whose panels all show a 1920 x 1080 capture, under a display (run it under
// xvfb-run). Goal: a paint under 50 ms once the captures are decoded;
// decoding happens only for panels whose reload flag is set.
//   0: a paint of the screen as it stays (the scaled captures kept);
//   1: every capture scaled again (what each paint cost before the list
//      kept its scaled captures);
//   2: every panel's reload flag set: the files read, decoded and scaled.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>

#include "archive/log.h"
#include "bench/support/toolkit.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "monitor/ui/objects.h"
#include "monitor/ui/views.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "shared/filefuncs.h"
#include "shared/imagekit.h"
#include "tests/monitor/core/monitorfixture.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kPanels = 40;  // more than a screen holds
const wxSize kScreen(1280, 1024);

struct Screen {
    PluginProgramFolder folder;
    prompt::DefaultPrompt prompt;
    VigiloObjects objects;
    wxFrame* frame = nullptr;
    CPanelListView* view = nullptr;
    wxBitmap canvas{kScreen};

    Screen() {
        os::CopyFileOver(testsupport::HelperPath("libimagekit.so"),
                         folder.Program() + "/libimagekit.so");
        LoadImageKit();
        std::vector<HostSpec> hosts;
        for (int i = 0; i < kPanels; ++i) {
            hosts.emplace_back("10.0.0." + std::to_string(i + 1));
        }
        WriteHosts(hosts);
        objects.settings = std::make_shared<CWatchSettings>(VirtualScreen{1920, 1080});
        objects.plugins = std::make_shared<CPluginList>();
        objects.prompt = &prompt;
        objects.panels =
            std::make_shared<CWatchPanelList>(*objects.settings, *objects.plugins, prompt);
        const std::string watcher = folder.DataFolder() + "/Watcher";
        CreateFolderPath(watcher);
        objects.panels->Lock();
        objects.panels->Load(watcher);
        objects.panels->Unlock();

        // A busy picture, as a screen capture is.
        wxImage capture(1920, 1080);
        unsigned char* pixels = capture.GetData();
        for (int i = 0; i < 1920 * 1080 * 3; ++i) {
            pixels[i] = static_cast<unsigned char>((i / 3 % 1920) ^ (i / 5760 * 7));
        }
        const std::string jpeg = folder.DataFolder() + "/capture.jpg";
        capture.SaveFile(wxString::FromUTF8(jpeg), wxBITMAP_TYPE_JPEG);
        for (int i = 0; i < objects.panels->GetPanelCount(); ++i) {
            CWatchPanel* panel = objects.panels->GetPanel(i);
            os::CopyFileOver(jpeg, panel->CacheFolder + "/Capture.jpg");
            panel->LastCheck = os::DateTime::Now();
            panel->Responding = 1;
            panel->ProgramName = "Program " + std::to_string(i);
            panel->Reload = 1;
        }
        frame = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, kScreen);
        view = new CPanelListView(frame, objects);
        view->SetSize(kScreen);
        view->SetThumbnailSize(256);
        view->FillPanels(0);
    }

    // A paint and the reload that follows it.
    void Paint() {
        view->ReloadCells(wxRect(kScreen));
        wxMemoryDC dc(canvas);
        view->PaintCells(dc, wxRect(kScreen));
    }
    void SetReload() {
        for (int i = 0; i < objects.panels->GetPanelCount(); ++i) {
            objects.panels->GetPanel(i)->Reload = 1;
        }
    }
};

Screen& TheScreen() {
    static Screen* screen = new Screen;  // lives until the program ends
    return *screen;
}

void BM_PaintScreenOf256PixelThumbnails(benchmark::State& state) {
    Screen& s = TheScreen();
    s.Paint();  // decoded and scaled once
    const int mode = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (mode == 1) {
            s.view->DropScaledCaptures();
        } else if (mode == 2) {
            s.SetReload();
        }
        state.ResumeTiming();
        s.Paint();
    }
    state.counters["cells"] =
        double((kScreen.GetWidth() / 260) * ((kScreen.GetHeight() + 299) / 300));
}
BENCHMARK(BM_PaintScreenOf256PixelThumbnails)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithToolkit(argc, argv, [&] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) {
            wxImage::AddHandler(new wxJPEGHandler);
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
