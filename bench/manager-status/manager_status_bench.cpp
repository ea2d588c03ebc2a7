// The manager's side of the distributor's status messages with 5,000 push
// panels: one message with 5,000 SUCCESS reserve records (applied, the
// Deletes flushed into the store, Schedule.csv saved; goal under 250 ms,
// and at most 12 times the time of 500 records among 500 panels), and the
// refresh of 5,000 panels holding seven requests each, 35,000 finds in the
// store (goal under 1 s).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/pushdocument.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/statusupdates.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kPanels = 5000;

// The environment first, so the store opens in its folder.
struct PrivateEnvironment {
    testsupport::ScopedTestEnvironment env;
};

// `panels` push panels, each with a waiting store entry on request.
struct StatusDocument : PrivateEnvironment, benchsupport::PushDocument {
    explicit StatusDocument(int count = kPanels) : benchsupport::PushDocument(count) {}

    // One waiting store entry per panel of the type; their identifiers.
    template <typename Record>
    std::vector<int> AddEntries(int (*add)(int, Record*, int)) {
        std::vector<Record> records(size_t(panels), Record{});
        for (int i = 0; i < panels; ++i) {
            qvxdist::SetText(records[size_t(i)].HostKey, Panel(i).HostKey, "host key");
        }
        add(0, records.data(), panels);
        std::vector<int> ids;
        for (const Record& r : records) {
            ids.push_back(r.Id);
        }
        return ids;
    }
};

// Arg: the number of panels and of records.
void BM_SuccessOfReserves(benchmark::State& state) {
    const int n = int(state.range(0));
    StatusDocument doc(n);
    CDistributionStatus status(doc.model);
    std::vector<QVXDIST_RESERVE_DATA> changed(size_t(n), QVXDIST_RESERVE_DATA{});
    bool fetched = false;
    CStatusApi api = CStatusApi::Store();
    api.GetChangedReserveArray = [&](int side, QVXDIST_RESERVE_DATA* out, int max) {
        if (side != 0 || fetched)
            return 0;
        if (!out)
            return n;
        std::copy(changed.begin(), changed.begin() + std::min(max, n), out);
        fetched = true;
        return std::min(max, n);
    };
    status.SetApi(api);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<int> ids = doc.AddEntries(QVXDIST_AddReserveArray);
        for (int i = 0; i < n; ++i) {
            CScheduleSection& s = doc.Panel(i).Schedule;
            s.RequestId = ids[size_t(i)];
            s.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_STARTED;
            s.State = SCHEDULE_STATE_REQUESTED;
            QVXDIST_RESERVE_DATA& r = changed[size_t(i)];
            r.Id = ids[size_t(i)];
            r.Status = QVXDIST_STATUS_SUCCESS;
            r.StartDate = {2026, 3, 2, 9, 0, 0};
            r.EndDate = {2026, 3, 2, 9, 1, 0};
        }
        fetched = false;
        state.ResumeTiming();
        status.OnReserveStatusChanged();
        if (doc.Panel(n - 1).Schedule.RequestId != -1) {
            state.SkipWithError("not every record was applied");
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SuccessOfReserves)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefreshOf35000HeldRequests(benchmark::State& state) {
    StatusDocument doc;
    const std::vector<int> reserves = doc.AddEntries(QVXDIST_AddReserveArray);
    std::vector<std::vector<int>> interrupts, commands;
    for (int k = 0; k < 3; ++k) {
        interrupts.push_back(doc.AddEntries(QVXDIST_AddInterruptArray));
        commands.push_back(doc.AddEntries(QVXDIST_AddCommandArray));
    }
    for (int i = 0; i < kPanels; ++i) {
        CPanelStatus& p = doc.Panel(i);
        const size_t n = size_t(i);
        p.Schedule.RequestId = reserves[n];
        p.Interrupt.RequestId = interrupts[0][n];
        p.Telop.RequestId = interrupts[1][n];
        p.Updater.RequestId = interrupts[2][n];
        for (CDistSection* s : {&p.Interrupt, &p.Telop, &p.Updater}) {
            s->Flags = DIST_FLAG_REQUESTED;
        }
        p.Schedule.Flags = DIST_FLAG_REQUESTED;
        p.WatchRequestId = commands[0][n];
        p.ControlRequestId = commands[1][n];
        p.DataRequestId = commands[2][n];
        p.WatchState = p.ControlState = p.DataRequestState = COMMAND_STATE_RUNNING;
    }
    CDistributionStatus status(doc.model);
    for (auto _ : state) {
        status.RefreshReserveStatus();
        status.RefreshInterruptStatus();
        status.RefreshCommandStatus();
        if (doc.Panel(kPanels - 1).DataRequestId == -1) {
            state.SkipWithError("a held request was not found");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPanels * 7);
}
BENCHMARK(BM_RefreshOf35000HeldRequests)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
