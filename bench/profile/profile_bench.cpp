// os::ProfileBatch's commit of one entry in each section of a file of 1,000
// and 16,000 sections, each with two keys: the entry sets a key that is
// there, or adds a new one. Goal: time linear in the file, so sixteen times
// the sections within twenty times the time, either shape.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/smoke.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "tests/support/testsupport.h"

namespace {

enum Shape { kKeyThere, kNewKey };

void BM_CommitOneEntryPerSection(benchmark::State& state) {
    const int sections = int(state.range(0));
    const Shape shape = Shape(state.range(1));
    testsupport::TempFolder dir;
    const std::string ini = dir / "Settings.ini";
    std::string text;
    std::vector<os::ProfileEntry> entries;
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        text += "[Display " + n + "]\r\nName=Display " + n + "\r\nPath=/opt/display/" + n +
                "/run\r\n\r\n";
        entries.push_back({"Display " + n, shape == kKeyThere ? "Name" : "Added", "Panel " + n});
    }
    for (auto _ : state) {
        state.PauseTiming();
        os::WriteFileAtomic(ini, text, std::nullopt, os::WriteSync::kNoSync);
        state.ResumeTiming();
        os::ProfileBatch batch(ini);
        if (!batch.WriteStrings(entries) || !batch.Commit(std::nullopt, os::WriteSync::kNoSync)) {
            state.SkipWithError("the commit failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(shape == kKeyThere ? "key there" : "new key");
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int shape : {kKeyThere, kNewKey}) {
        for (int sections :
             benchsupport::SmokeRun() ? std::vector<int>{100} : std::vector<int>{1000, 16000}) {
            b->Args({sections, shape});
        }
    }
}
BENCHMARK(BM_CommitOneEntryPerSection)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
