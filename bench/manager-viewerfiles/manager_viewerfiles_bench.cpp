// The status update of one panel whose status watch brought its files back:
// ordinary files against a broken or hostile viewer's PanelStatus.ini,
// OnAirProgram.ini and FileVersion.ini of 16 MiB of line ends each, and of
// short keys up to the bound. Each benchmark reports the peak of resident
// memory it rose to ("peak_MiB", over the resident size before it).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/smoke.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelcommands.h"
#include "manager/core/viewerfiles.h"
#include "os/logsink.h"
#include "os/profile.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

constexpr uint32_t kItems =
    WATCH_ITEM_PANEL_STATUS | WATCH_ITEM_PROGRAM | WATCH_ITEM_PC_INFO | WATCH_ITEM_FILE_VERSION;

struct WatchResult {
    testsupport::TempFolder tmp;
    std::string work = tmp / "Marvik";
    std::string folder = work + "/panelwatch/10.0.0.1-1/0";
    CMarvikDocModel model;
    CPanelStatus panel;
    QVXDIST_COMMAND_DATA record{};

    WatchResult() {
        CreateFolderPath(folder);
        model.SetDataFolder(tmp.Path());
        model.SetWorkFolder(work);
        panel.HostKey = "10.0.0.1";
        record.Status = QVXDIST_STATUS_SUCCESS;
        record.Kind = kItems;
        qvxdist::SetText(record.ResultFolder, folder, "result folder");
        testsupport::WriteFile(folder + "/SystemInformation.ini",
                               "[PhysicalMemory]\r\nTotal=8192MB\r\n[CPU]\r\nUsage=12%\r\n"
                               "[DATA_FOLDER]\r\nTotal=1000MB\r\nFreeSpace=900MB\r\n");
    }
    void Write(const char* name, const std::string& text) const {
        testsupport::WriteFile(folder + "/" + name, text);
    }
};

void Run(benchmark::State& state, WatchResult& watch) {
    // The cut files are logged at every update; the log is not measured.
    os::SetLogSink([](os::LogLevel, const std::string&) {});
    CViewerFiles files(watch.model);
    testsupport::ResetResidentPeak();
    const long before = testsupport::ProcessStatusKb("VmRSS:");
    for (auto _ : state) {
        files.ReadWatchResultFiles(watch.panel, watch.record);
        benchmark::DoNotOptimize(watch.panel.PanelStatusText.data());
    }
    state.counters["peak_MiB"] = double(testsupport::ProcessStatusKb("VmHWM:") - before) / 1024.0;
    os::SetLogSink(nullptr);
}

void BM_OrdinaryFiles(benchmark::State& state) {
    WatchResult watch;
    watch.Write("PanelStatus.ini",
                "[Panel Control]\r\nmodel=MULTI\r\nCount=2\r\n"
                "[Panel1]\r\nmodel=LX\r\npower=1\r\ninput=2\r\nsignal=1080p\r\nresw=1920\r\n"
                "resh=1080\r\nhard=\r\n"
                "[Panel2]\r\nmodel=LX\r\npower=1\r\ninput=2\r\nsignal=1080p\r\nresw=1920\r\n"
                "resh=1080\r\nhard=\r\n");
    watch.Write("OnAirProgram.ini", "[On Air]\r\nProgram=Morning\r\n");
    watch.Write(kFileVersionFile, "[Lumelle]\r\nFileVersion=5.2.0.1\r\n");
    Run(state, watch);
    if (watch.panel.PanelCount != 2 || watch.panel.OnAirProgram != "Morning") {
        state.SkipWithError("the ordinary files were not read");
    }
}
BENCHMARK(BM_OrdinaryFiles)->Unit(benchmark::kMillisecond);

void BM_FilesOfLineEnds(benchmark::State& state) {
    WatchResult watch;
    const std::string lineEnds(benchsupport::SmokeOr<size_t>(16u << 20, 64u << 10), '\n');
    for (const char* name : {"PanelStatus.ini", "OnAirProgram.ini", kFileVersionFile}) {
        watch.Write(name, lineEnds);
    }
    Run(state, watch);
    if (watch.panel.PanelCount != 0 || !watch.panel.OnAirProgram.empty()) {
        state.SkipWithError("files of line ends gave a report");
    }
}
BENCHMARK(BM_FilesOfLineEnds)->Unit(benchmark::kMillisecond);

// Files just under the bound, all short keys: what a file read whole costs
// beside its size.
void BM_FilesOfShortKeys(benchmark::State& state) {
    WatchResult watch;
    const size_t size = benchsupport::SmokeOr<size_t>(os::kOutsideProfileBytes, 64u << 10);
    std::string keys = "[Panel Control]\r\n";
    while (keys.size() + 3 <= size) {
        keys += "k=\n";
    }
    for (const char* name : {"PanelStatus.ini", "OnAirProgram.ini", kFileVersionFile}) {
        watch.Write(name, keys);
    }
    Run(state, watch);
    state.counters["file_MiB"] = double(keys.size()) / (1 << 20);
}
BENCHMARK(BM_FilesOfShortKeys)->Unit(benchmark::kMillisecond);

}  // namespace
