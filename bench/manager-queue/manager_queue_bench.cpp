// The request queue at the size of a large confirm: 5,000 reserve requests
// of 5,000 panels (half pull, half push) flushed to the store, identifiers
// written back into the panels, every line logged. Goal: under 300 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/messagequeue.h"
#include "qvxdist/qvxdist.h"
#include "shared/datafolder.h"

namespace {

constexpr int kPanels = 5000;

struct BenchFolder {
    BenchFolder() {
        char pattern[] = "/tmp/queue-bench-XXXXXX";
        path = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", path.c_str(), 1);
        ResetDataFolderCacheForTest();
        QVXDIST_Initialize(1);
    }
    ~BenchFolder() {
        QVXDIST_Uninitialize();
        std::filesystem::remove_all(path);
    }
    std::string path;
};

void BM_FlushAddReserve5000(benchmark::State& state) {
    BenchFolder folder;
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
