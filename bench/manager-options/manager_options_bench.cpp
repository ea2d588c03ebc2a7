// A new distribution folder on a large installation: 10,000 panels, every
// other one a pull panel with a schedule, a break-in program, a status
// watch and a control command running; the pull panels' cancels are queued,
// their sections reset and the cancels flushed to the store. Goal: under
// 300 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "manager/core/distfolder.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kPanels = 10000;

void BM_FolderChangeReset5000Of10000(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;  // a private data folder
    fakes::ScopedStore store;
    prompt::DefaultPrompt answers;
    CMarvikDocModel model;
    model.SetPrompt(&answers);
    for (int i = 0; i < kPanels; ++i) {
        CPanelStatus* p = model.AppendPanel("host-" + std::to_string(i));
        p->Stale = 0;
        if (i % 2) {
            p->PullPlugin = PullOwnerMarker();
        }
    }
    int pull = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int id = 1;
        for (const auto& p : model.Panels()) {
            p->Schedule.RequestId = id++;
            p->Schedule.State = SCHEDULE_STATE_REQUESTED;
            p->Interrupt.RequestId = id++;
            p->WatchRequestId = id++;
            p->ControlRequestId = id++;
        }
        state.ResumeTiming();
        marvik::ApplyDistributionFolderChange(model, [] {});
        pull = 0;
        for (const auto& p : model.Panels()) {
            pull += p->IsPull() && p->Schedule.RequestId == -1 && p->WatchRequestId == -1;
        }
        if (pull != kPanels / 2) {
            state.SkipWithError("pull panels not reset");
        }
    }
    state.SetItemsProcessed(state.iterations() * (kPanels / 2));
}
BENCHMARK(BM_FolderChangeReset5000Of10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
