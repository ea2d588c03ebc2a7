// The time chart's distribution actions on 10,000 panels, on the real
// document model and distribution store. Goals: one tick of the push watch
// with its flush under 1 s; cancelling 10,000 waiting schedules (queue and
// flush) under 1 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/timechart/headless_chart.h"
#include "manager/core/cancels.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelcommands.h"
#include "manager/core/purge.h"
#include "manager/core/statusupdates.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/distactions.h"
#include "manager/timechart/core/timechartmodel.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace {

using namespace timechart;
using namespace timechart::bench;

constexpr int kPanels = 10000;

struct NoDialogs : Dialogs {
    bool SelectTerminalType(const std::string&, std::vector<int>&) override { return false; }
    bool RedistributionSettings(int, int, CScheduleOptions&) override { return false; }
};
struct NoLauncher : Launcher {
    bool Spawn(const std::vector<std::string>&) override { return false; }
    bool Open(const std::string&) override { return false; }
};
struct Yes : prompt::Prompt {
    prompt::Answer Ask(const prompt::Request&) override { return prompt::Answer::Yes; }
};

// 10,000 push panels with rows, all selected, on a private data folder.
struct Chart {
    Chart() {
        doc.SetDataFolder(env.DefaultDataFolder());
        doc.SetWorkFolder(env.DefaultDataFolder() + "/Marvik");
        CreateFolderPath(doc.WorkFolder());
        doc.SetPrompt(&yes);
        std::vector<CPanelItem*> ptrs;
        for (int i = 0; i < kPanels; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->HostKey = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250);
            item->Name = "Panel " + std::to_string(i);
            ptrs.push_back(item.get());
            items.push_back(std::move(item));
        }
        doc.RebuildPanels(ptrs);
        for (CPanelItem* item : ptrs) {
            chart.AddPanelRow(item);
        }
        for (size_t r = 0; r < chart.Rows().Count(); ++r) {
            chart.Rows().SetSelected(r, true);
        }
    }
    ~Chart() { doc.SetPrompt(nullptr); }

    testsupport::ScopedTestEnvironment env;
    fakes::ScopedStore store;
    Yes yes;
    CMarvikDocModel doc;
    ModelDocumentOps ops{doc};
    HeadlessMain main;
    NoTimer timer;
    NoViewers viewers;
    SystemClock clock;
    NoDialogs dialogs;
    NoLauncher launcher;
    std::vector<std::unique_ptr<CPanelItem>> items;
    CTimeChartModel chart{ChartSeams{ops, main, timer, viewers, clock}};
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
