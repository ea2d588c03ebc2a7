// The time chart's distribution actions on 10,000 panels, on the real
// document model and distribution store. Goals: one tick of the push watch
// with its flush under 1 s; cancelling 10,000 waiting schedules (queue and
// flush) under 1 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/timechart/panel_chart.h"
#include "manager/core/cancels.h"
#include "manager/core/panelcommands.h"
#include "manager/core/purge.h"
#include "manager/core/statusupdates.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/distactions.h"

namespace {

using namespace timechart;
using namespace timechart::bench;

constexpr int kPanels = 10000;

struct NoLauncher : Launcher {
    bool Spawn(const std::vector<std::string>&) override { return false; }
    bool Open(const std::string&) override { return false; }
};

// 10,000 push panels with rows, all selected, on a private data folder.
struct Chart : PanelChart {
    Chart() : PanelChart(kPanels) { chart.Rows().SelectAll(); }

    NoDialogs dialogs;
    NoLauncher launcher;
    CDistributionStatus status{doc};
    CDistributionCancels cancels{doc};
    CPanelCommands commands{doc, status};
    marvik::CPurge purge{doc};
    DistributionActions actions{chart, doc, yes, dialogs, {cancels, commands, purge}, launcher};
};

void BM_WatchTick10000PushPanels(benchmark::State& state) {
    Chart c;
    c.main.mode = VIEWMODE_STATUS_LIST;  // the tick repaints the status rows
    for (size_t i = 0; i < c.ops.PanelCount(); ++i) {
        c.ops.PanelAt(i)->AutoWatch = 1;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < c.ops.PanelCount(); ++i) {
            CPanelStatus* p = c.ops.PanelAt(i);
            p->WatchState = COMMAND_STATE_FINISHED;  // the last answer came
        }
        state.ResumeTiming();
        c.actions.OnTimerPanelWatch();
        if (c.ops.PanelAt(kPanels - 1)->WatchRequestId <= 0)
            state.SkipWithError("no identifier");
    }
    state.SetItemsProcessed(state.iterations() * kPanels);
}
BENCHMARK(BM_WatchTick10000PushPanels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CancelFile10000WaitingSchedules(benchmark::State& state) {
    Chart c;
    c.main.mode = VIEWMODE_SCHEDULE;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < c.ops.PanelCount(); ++i) {
            CPanelStatus* p = c.ops.PanelAt(i);
            p->ScheduleCancelTries = 0;
            auto r = std::make_unique<QVXDIST_RESERVE_DATA>();
            qvxdist::SetText(r->HostKey, p->HostKey, "host key");
            c.doc.RequestQueue.AddReserve(p, std::move(r));
        }
        c.doc.RequestQueue.FlushAddReserve(CMessageQueue::kNoNotice);
        state.ResumeTiming();
        c.actions.OnCancelFile();
    }
    state.SetItemsProcessed(state.iterations() * kPanels);
}
BENCHMARK(BM_CancelFile10000WaitingSchedules)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
