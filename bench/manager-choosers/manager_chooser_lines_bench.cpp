// A chooser folder's N.dat read (the item paths, before any item is opened)
// at 32, 128 and 512 KiB: ordinary lines naming the store's items against
// files of lines that are all refused, whether they name another machine's
// paths, one folder outside the store, a different outside folder each, or
// hold a single character. Goal: time linear in the file's size, the refused
// shapes within 3x of the ordinary one of the same size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/smoke.h"
#include "manager/core/choosers.h"
#include "os/fileio.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

enum Shape { kOrdinary, kOtherMachine, kOutsideFolder, kFolderEach, kOneCharacter };

const char* const kLabels[] = {"ordinary", "refused: another machine's paths",
                               "refused: one folder outside", "refused: a folder each",
                               "refused: one character"};

std::string Line(Shape shape, const std::string& store, int i) {
    const std::string n = std::to_string(i);
    switch (shape) {
        case kOrdinary:
            return store + "/" + n + ".sch";
        case kOtherMachine:
            return "C:\\Lumelle\\Data\\Schedules\\" + n + ".sch";
        case kOutsideFolder:
            return "/srv/old-data/Data/Schedules/" + n + ".sch";
        case kFolderEach:
            return "/srv/" + n + "/" + n + ".sch";
        case kOneCharacter:
            return "x";
    }
    return {};
}

void BM_ReadFolderList(benchmark::State& state) {
    // The refused lines' count goes to the day log, as in the manager.
    std::string logFolder;
    GetDataFolder(logFolder, os::MAX_PATH, true);
    testsupport::TempFolder dir;
    const std::string data = dir.Path();
    const auto kind = marvik::StoreKind::Schedules;
    const std::string store = marvik::StoreFolder(data, kind);
    CreateFolderPath(store);
    CreateFolderPath(marvik::TreeFolder(data, kind));
    const Shape shape = Shape(state.range(1));
    const size_t bytes = size_t(state.range(0)) << 10;
    std::string list;
    for (int i = 0; list.size() < bytes; ++i) {
        list += Line(shape, store, i) + "\n";
    }
    os::WriteFileAtomic(marvik::TreeFolder(data, kind) + "/0.dat", list);
    size_t listed = 0;
    for (auto _ : state) {
        listed = marvik::ReadFolderPaths(data, kind, 0).size();
        benchmark::DoNotOptimize(listed);
    }
    if ((listed > 0) != (shape == kOrdinary)) {
        state.SkipWithError("the lines were not read as their shape says");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(list.size()));
    state.SetLabel(kLabels[shape]);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int shape = kOrdinary; shape <= kOneCharacter; ++shape) {
        for (int kib :
             benchsupport::SmokeRun() ? std::vector<int>{32} : std::vector<int>{32, 128, 512}) {
            b->Args({kib, shape});
        }
    }
}
BENCHMARK(BM_ReadFolderList)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
