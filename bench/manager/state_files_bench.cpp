// Saving and loading the eight state files for 10,000 panels (every fifth a
// pull panel), as the manager does on closing and at start-up.
// Goals: load under 300 ms, save under 200 ms.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "manager/core/marvikdocmodel.h"
#include "shared/filefuncs.h"

namespace {

constexpr int kPanels = 10000;
CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});

std::string BenchFolder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/lumelle-statebench-XXXXXX";
        std::string made = mkdtemp(pattern);
        mkdir((made + "/Marvik").c_str(), 0755);
        return made;
    }();
    return folder;
}

void Configure(CMarvikDocModel& model) {
    model.SetDataFolder(BenchFolder());
    model.SetWorkFolder(BenchFolder() + "/Marvik");
}

void Fill(CMarvikDocModel& model) {
    const os::DateTime date(2024, 3, 5, 14, 7, 0);
    for (int i = 0; i < kPanels; ++i) {
        const bool pull = i % 5 == 0;
        CPanelStatus* p = model.AppendPanel((pull ? "@viewer-" : "host-") + std::to_string(i));
        p->Stale = 0;
        p->PullPlugin = pull ? kPull : nullptr;
        p->Schedule = {"/data/Data/Schedules/Weekly schedule, floor " + std::to_string(i % 40),
                       "/data/Marvik/schedule/20240305140700-001/schedule.lsch",
                       "Weekly schedule 週間",
                       "Weekly schedule 週間",
                       2,
                       "20240305140700-001",
                       1000 + i,
                       date,
                       date,
                       date,
                       date,
                       0x0F,
                       ""};
        p->Interrupt = {"/data/Data/Programs/break.lprg",
                        "Break-in",
                        "Break-in",
                        "PKG",
                        i,
                        date,
                        date,
                        date,
                        0x0D,
                        ""};
        p->Telop.Name = "Scroll message";
        p->Updater.File = "/data/update.upd";
        p->UpdaterKind = 1;
        p->AutoWatch = 1;
        p->FilesFolder = "/data/Marvik/Files/host-" + std::to_string(i);
        p->LogsDate = date;
        p->WatchState = 1;
        p->WatchRequestId = 50000 + i;
        p->WatchName = p->WatchTitle = "Status Check";
        p->ControlName = "power on";
    }
}

void BM_SaveAllStateFiles(benchmark::State& state) {
    CMarvikDocModel model;
    Configure(model);
    Fill(model);
    for (auto _ : state) {
        // Alternate a changed value so that every file is really rewritten.
        model.GeneralSettings.WatchInterval = model.GeneralSettings.WatchInterval == 5 ? 6 : 5;
        for (const auto& p : model.Panels()) {
            p->Schedule.Flags ^= 0x10;
            p->Interrupt.Flags ^= 0x10;
            p->Telop.Flags ^= 0x10;
            p->Updater.Flags ^= 0x10;
            p->WatchState ^= 2;
            p->ControlState ^= 2;
            p->DataRequestState ^= 2;
        }
        model.SaveAllStateFiles();
    }
    state.counters["panels"] = kPanels;
}
BENCHMARK(BM_SaveAllStateFiles)->Unit(benchmark::kMillisecond);

void BM_LoadAllStateFiles(benchmark::State& state) {
    {
        CMarvikDocModel model;
        Configure(model);
        Fill(model);
        model.SaveAllStateFiles();
    }
    for (auto _ : state) {
        auto holder = std::make_unique<CMarvikDocModel>();
        CMarvikDocModel& model = *holder;
        Configure(model);
        model.LoadScheduleCsv();
        for (const auto& p : model.Panels()) {  // what the rebuild would do
            p->Stale = 0;
            if (p->HostKey[0] == '@') {
                p->PullPlugin = kPull;
            }
        }
        model.LoadInterruptCsv();
        model.LoadTelopCsv();
        model.LoadUpdaterCsv();
        model.LoadWatchCsv();
        model.LoadWatchPullCsv();
        model.LoadControlPullCsv();
        model.LoadGetCabPullCsv();
        if (model.GetPanelCount() != size_t(kPanels)) {
            state.SkipWithError("records lost");
        }
        state.PauseTiming();  // freeing the records is not part of the load
        holder.reset();
        state.ResumeTiming();
    }
    state.counters["panels"] = kPanels;
}
BENCHMARK(BM_LoadAllStateFiles)->Unit(benchmark::kMillisecond);

}  // namespace
