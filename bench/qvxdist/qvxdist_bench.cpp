// The distribution store with the batch sizes of a large confirm: 5,000
// reserve records added in one call (identifiers written back), and 5,000
// changed records fetched in one call. Goal: under 300 ms each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qvxdist/qvxdist.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kRecords = 5000;

std::vector<QVXDIST_RESERVE_DATA> MakeRecords() {
    std::vector<QVXDIST_RESERVE_DATA> records(kRecords, QVXDIST_RESERVE_DATA{});
    for (int i = 0; i < kRecords; ++i) {
        qvxdist::SetText(records[i].HostKey, "@viewer-" + std::to_string(i), "host key");
        qvxdist::SetText(
            records[i].Package,
            "/srv/publish/archive/schedule/20260101000000-001/Schedule.cab|Schedule.cab",
            "package");
        qvxdist::SetTextCut(records[i].RequestedName, "Weekday schedule");
    }
    return records;
}

void BM_AddReserveArray5000(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;  // a private data folder
    fakes::ScopedStore store;
    auto records = MakeRecords();
    for (auto _ : state) {
        if (!QVXDIST_AddReserveArray(1, records.data(), kRecords))
            state.SkipWithError("add failed");
        benchmark::DoNotOptimize(records.back().Id);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AddReserveArray5000)->Unit(benchmark::kMillisecond);

void BM_GetChangedReserveArray5000(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;  // a private data folder
    fakes::ScopedStore store;
    auto records = MakeRecords();
    std::vector<int32_t> ids(kRecords);
    std::vector<QVXDIST_RESERVE_DATA> changed(kRecords);
    for (auto _ : state) {
        state.PauseTiming();
        QVXDIST_AddReserveArray(1, records.data(), kRecords);
        for (int i = 0; i < kRecords; ++i)
            ids[i] = records[i].Id;
        QVXDIST_CancelReserveArray(1, ids.data(), kRecords);  // puts all on the changed list
        state.ResumeTiming();
        if (QVXDIST_GetChangedReserveArray(1, changed.data(), kRecords) != kRecords) {
            state.SkipWithError("fetch incomplete");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_GetChangedReserveArray5000)->Unit(benchmark::kMillisecond);

}  // namespace
