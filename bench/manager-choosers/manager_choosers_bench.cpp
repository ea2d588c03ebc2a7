// The schedule chooser's list of a folder of 5,000 schedules (goal: under
// 1 s): the folder's N.dat read, each schedule opened and its record read.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/smoke.h"
#include "manager/core/choosers.h"
#include "os/fileio.h"
#include "os/process.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

// A smoke run lists a small folder (each schedule is written with a sync).
const int kSchedules = benchsupport::SmokeOr(5000, 100);

void BM_ListFolderOf5000Schedules(benchmark::State& state) {
    testsupport::TempFolder dir;
    const std::string data = dir.Path();
    const std::string store = marvik::StoreFolder(data, marvik::StoreKind::Schedules);
    CreateFolderPath(store);
    CreateFolderPath(marvik::TreeFolder(data, marvik::StoreKind::Schedules));
    const std::string first = store + "/0.sch";
    os::SpawnOptions wait;
    wait.wait = true;
    int status = -1;
    os::SpawnProcess(
        {testsupport::HelperPath("qvxdb-tool"), "schedule", first, "--name", "Station schedule"},
        wait, &status);
    std::string content;
    if (status != 0 || !os::ReadWholeFile(first, content)) {
        state.SkipWithError("cannot make the schedule");
        return;
    }
    std::string list = first + "\n";
    for (int i = 1; i < kSchedules; ++i) {
        const std::string path = store + "/" + std::to_string(i) + ".sch";
        os::WriteFileAtomic(path, content);
        list += path + "\n";
    }
    os::WriteFileAtomic(marvik::TreeFolder(data, marvik::StoreKind::Schedules) + "/0.dat", list);
    size_t listed = 0;
    for (auto _ : state) {
        listed = marvik::LoadChooserItems(data, marvik::StoreKind::Schedules, 0).size();
        benchmark::DoNotOptimize(listed);
    }
    if (listed != size_t(kSchedules)) {
        state.SkipWithError("not every schedule was listed");
    }
    state.counters["schedules"] = double(listed);
}
BENCHMARK(BM_ListFolderOf5000Schedules)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
