// The request queue at the size of a large confirm: 5,000 reserve requests
// of 5,000 panels (half pull, half push) flushed to the store, identifiers
// written back into the panels, every line logged. Goal: under 300 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "manager/core/messagequeue.h"
#include "qvxdist/qvxdist.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kPanels = 5000;

void BM_FlushAddReserve5000(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;  // a private data folder
    fakes::ScopedStore store;
    std::vector<std::unique_ptr<CPanelStatus>> panels;
    for (int i = 0; i < kPanels; ++i) {
        panels.push_back(std::make_unique<CPanelStatus>("host-" + std::to_string(i)));
        if (i % 2)
            panels.back()->PullPlugin = PullOwnerMarker();
    }
    CMessageQueue queue;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& p : panels) {
            auto r = std::make_unique<QVXDIST_RESERVE_DATA>();
            qvxdist::SetText(r->HostKey, p->HostKey, "host key");
            qvxdist::SetText(r->Package,
                             "/srv/publish/archive/schedule/20260101000000-001/Schedule.cab",
                             "package");
            queue.AddReserve(p.get(), std::move(r));
        }
        state.ResumeTiming();
        queue.FlushAddReserve(CMessageQueue::kNoNotice);
        if (panels.back()->Schedule.RequestId <= 0)
            state.SkipWithError("no identifier");
    }
    state.SetItemsProcessed(state.iterations() * kPanels);
}
BENCHMARK(BM_FlushAddReserve5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
