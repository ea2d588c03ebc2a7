// The cabinet header check on crafted cabinets whose folders all claim one
// run of data blocks, the shapes a hostile viewer PC or download could send
// (the check runs on the manager's and the previewer's window threads):
// 4,096 folders x 4,096 blocks (64 KiB), 256 folders x 65,535 blocks with a
// member in each, and 65,535 folders x 65,535 blocks (1 MiB). Goal: each
// well under a second, its work bounded by the file's size (the counter
// "block_headers" is at most one per 8 bytes of the file). Then names of
// many parts, and an unpack whose empty members could make libgcab decode a
// folder again and again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cab/cab.h"
#include "os/fileio.h"
#include "os/logsink.h"
#include "tests/dlls/cab/craftedcab.h"
#include "tests/support/testsupport.h"

namespace {

// A private folder, removed with its files when the program ends.
const testsupport::TempFolder& Folder() {
    static testsupport::TempFolder folder;
    return folder;
}

struct Crafted {
    const char* name;
    int folders;
    uint16_t blocks;
    int withMembers;
};

const Crafted kCrafted[] = {
    {"64KiB-4096x4096-one-member", 4096, 4096, 1},
    {"256x65535-member-in-each", 256, 65535, 256},
    {"1MiB-65535x65535-one-member", 65535, 65535, 1},
};

void BM_CheckCraftedCabinet(benchmark::State& state) {
    const Crafted& c = kCrafted[state.range(0)];
    const std::string path = Folder() / (std::string(c.name) + ".cab");
    const std::string bytes =
        craftedcab::Write(craftedcab::SharedRun(c.folders, c.blocks, c.withMembers));
    testsupport::WriteFile(path, bytes);
    os::SetLogSink([](os::LogLevel, const std::string&) {});  // the refusals are expected
    state.SetLabel(std::string(c.name) + ", " + std::to_string(bytes.size()) + " bytes");
    for (auto _ : state) {
        benchmark::DoNotOptimize(cab::CheckArchive(path));
    }
    state.counters["block_headers"] = double(cab::BlockHeadersReadByLastCheck());
}
BENCHMARK(BM_CheckCraftedCabinet)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Member names of many parts: one of 524,288 parts (a 1 MiB cabinet), and
// 3,800 of 126 parts each (1 MiB). Goal: each checked well under a second.
void BM_CheckNamesOfManyParts(benchmark::State& state) {
    std::vector<craftedcab::StoredMember> members;
    std::string part = "a";
    for (int i = 1; i < (state.range(0) == 0 ? 1 << 19 : 126); ++i) {
        part += "\\a";
    }
    for (int i = 0; i < (state.range(0) == 0 ? 1 : 3800); ++i) {
        members.push_back({part + "\\" + std::to_string(i), 0, 1});
    }
    const std::string path = Folder() / "parts.cab";
    const std::string bytes = craftedcab::WriteStored(members, 1, 1);
    testsupport::WriteFile(path, bytes);
    os::SetLogSink([](os::LogLevel, const std::string&) {});
    state.SetLabel(std::to_string(members.size()) + " members, " + std::to_string(bytes.size()) +
                   " bytes");
    for (auto _ : state) {
        benchmark::DoNotOptimize(cab::CheckArchive(path));
    }
}
BENCHMARK(BM_CheckNamesOfManyParts)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// An unpack of 8,000 members of 2 bytes, each beside an empty member at its
// own offset (a cabinet of 500 KB). Goal: as fast as the same members without
// the empty ones: the folder is decoded once.
void BM_UnpackEmptyMembersBesideEach(benchmark::State& state) {
    constexpr uint32_t kPairs = 8000;
    std::vector<craftedcab::StoredMember> members = craftedcab::EmptyMembersBesideEach(kPairs);
    if (state.range(0) == 1) {
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [](const auto& m) { return m.size == 0; }),
                      members.end());
    }
    const std::string path = Folder() / "empty-members.cab";
    const std::string bytes = craftedcab::WriteStored(members, 2 * kPairs, 1);
    testsupport::WriteFile(path, bytes);
    state.SetLabel(std::string(state.range(0) == 0 ? "with" : "without") + " the empty members, " +
                   std::to_string(bytes.size()) + " bytes");
    int n = 0;
    for (auto _ : state) {
        const std::string out = Folder() / ("out" + std::to_string(n++));
        if (!cab::Extract(path, out)) {
            state.SkipWithError("the unpack failed");
        }
        state.PauseTiming();
        os::RemoveTree(out, Folder().Path());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UnpackEmptyMembersBesideEach)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
