// Saving and loading the eight state files for 1,000, 10,000 and 100,000
// panels (the argument; every fifth a pull panel), as the manager does on
// closing and at start-up. Goals at 10,000 panels: load under 300 ms, save
// under 200 ms; each figure at most 12 times its value at a tenth of the
// panels.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "manager/core/marvikdocmodel.h"
#include "tests/support/testsupport.h"

namespace {

CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});

void PanelCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

// A private data folder (and runtime folder, so nothing the model logs
// reaches the user's), removed when the program ends.
std::string BenchFolder() {
    static testsupport::ScopedTestEnvironment env;
    static std::string folder = [] {
        std::string made = env.Root() / "data";
        mkdir(made.c_str(), 0755);
        mkdir((made + "/Marvik").c_str(), 0755);
        return made;
    }();
    return folder;
}

void Configure(CMarvikDocModel& model) {
    model.SetDataFolder(BenchFolder());
    model.SetWorkFolder(BenchFolder() + "/Marvik");
}

void Fill(CMarvikDocModel& model, int panels) {
    const os::DateTime date(2024, 3, 5, 14, 7, 0);
    for (int i = 0; i < panels; ++i) {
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
    const int panels = int(state.range(0));
    CMarvikDocModel model;
    Configure(model);
    Fill(model, panels);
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
}
BENCHMARK(BM_SaveAllStateFiles)->Apply(PanelCounts)->Unit(benchmark::kMillisecond);

void BM_LoadAllStateFiles(benchmark::State& state) {
    const int panels = int(state.range(0));
    {
        CMarvikDocModel model;
        Configure(model);
        Fill(model, panels);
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
        if (model.GetPanelCount() != size_t(panels)) {
            state.SkipWithError("records lost");
        }
        state.PauseTiming();  // freeing the records is not part of the load
        holder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAllStateFiles)->Apply(PanelCounts)->Unit(benchmark::kMillisecond);

}  // namespace
