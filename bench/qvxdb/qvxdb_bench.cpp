// The panel table at 1,000, 10,000 and 100,000 panels (the argument of each
// benchmark), so growth with the panel count shows: open, save, open and save
// together, building a table by inserts, and finding a panel by host key and
// by MAC address. Goals at 10,000 panels: open + save under 100 ms, a find
// under 5 us; each figure at most 12 times its value at a tenth of the
// panels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qvxdb/qvxdb.h"
#include "tests/support/testsupport.h"

namespace {

void PanelCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

// A private folder, removed with its files when the program ends.
const testsupport::TempFolder& Folder() {
    static testsupport::TempFolder folder;
    return folder;
}

void Put(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::strncpy(field, text.c_str(), width - 1);
}

// Panel i of a realistic table.
QVXDB_HOST_DATA MakePanel(int i) {
    QVXDB_HOST_DATA h{};
    char mac[16];
    std::snprintf(mac, sizeof mac, "00AB%08X", i);
    h.GroupId = uint32_t(i % 50 + 1);
    Put(h.Name, sizeof h.Name, "Panel " + std::to_string(i) + ", floor " + std::to_string(i % 20));
    Put(h.HostKey, sizeof h.HostKey, "@viewer-" + std::to_string(i));
    Put(h.MacAddress, sizeof h.MacAddress, mac);
    Put(h.FtpUser, sizeof h.FtpUser, "ftpuser");
    Put(h.FtpPassword, sizeof h.FtpPassword, "secret");
    h.FtpPort = 21;
    h.PowerControl = 1;
    h.PowerOnHour = 7;
    h.PowerOffHour = 22;
    Put(h.Comment1, sizeof h.Comment1, "Entrance hall, left of the stairs");
    Put(h.PluginId, sizeof h.PluginId, i % 2 ? "PC-HTTP-PULL" : "");
    return h;
}

// A Hosts.csv of `panels` panels, written once per size.
std::string HostsFile(int panels) {
    static std::map<int, std::string> made;
    auto it = made.find(panels);
    if (it != made.end()) {
        return it->second;
    }
    std::string path = Folder() / ("Hosts-" + std::to_string(panels) + ".csv");
    QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    for (int i = 0; i < panels; ++i) {
        QVXDB_HOST_DATA h = MakePanel(i);
        QVXDB_InsertHost(t, -1, &h);
    }
    QVXDB_SaveHostTable(t, path.c_str());
    QVXDB_CloseHostTable(t);
    made.emplace(panels, path);
    return path;
}

void BM_OpenHostTable(benchmark::State& state) {
    std::string path = HostsFile(int(state.range(0)));
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
        benchmark::DoNotOptimize(t);
        QVXDB_CloseHostTable(t);
    }
}
BENCHMARK(BM_OpenHostTable)->Apply(PanelCounts)->Unit(benchmark::kMillisecond);

void BM_SaveHostTable(benchmark::State& state) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile(int(state.range(0))).c_str());
    std::string out = Folder() / "Saved.csv";
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVXDB_SaveHostTable(t, out.c_str()));
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_SaveHostTable)->Apply(PanelCounts)->Unit(benchmark::kMillisecond);

// What every change of the manager does: open, change one record, save.
void BM_OpenChangeSave(benchmark::State& state) {
    const int panels = int(state.range(0));
    std::string path = Folder() / "Changed.csv";
    {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile(panels).c_str());
        QVXDB_SaveHostTable(t, path.c_str());
        QVXDB_CloseHostTable(t);
    }
    int n = 0;
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
        QVXDB_HOST_DATA h{};
        int i = QVXDB_FindHost(t, ("@viewer-" + std::to_string(n++ % panels)).c_str(), &h);
        h.PowerOnMinute = uint32_t(n % 12) * 5;
        QVXDB_SetHost(t, i, &h);
        QVXDB_SaveHostTable(t, path.c_str());
        QVXDB_CloseHostTable(t);
    }
}
BENCHMARK(BM_OpenChangeSave)->Apply(PanelCounts)->Unit(benchmark::kMillisecond);

// A table built by appending every panel, as an import does.
void BM_InsertHosts(benchmark::State& state) {
    const int panels = int(state.range(0));
    // A few prepared panels, each inserted under new keys: reading 100,000
    // prepared records would measure the memory they fill more than the table.
    std::vector<QVXDB_HOST_DATA> records;
    for (int i = 0; i < 64; ++i) {
        records.push_back(MakePanel(i));
    }
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
        for (int i = 0; i < panels; ++i) {
            QVXDB_HOST_DATA& h = records[size_t(i) & 63];
            std::snprintf(h.HostKey, sizeof h.HostKey, "@viewer-%d", i);
            std::snprintf(h.MacAddress, sizeof h.MacAddress, "00AB%08X", i);
            QVXDB_InsertHost(t, -1, &h);
        }
        if (QVXDB_GetHostCount(t) != panels) {
            state.SkipWithError("a panel was refused");
        }
        QVXDB_CloseHostTable(t);
    }
}
BENCHMARK(BM_InsertHosts)->Apply(PanelCounts)->Unit(benchmark::kMillisecond);

void BM_FindHost(benchmark::State& state) {
    const int panels = int(state.range(0));
    QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile(panels).c_str());
    std::mt19937 rng(7);
    std::vector<std::string> keys;
    for (int i = 0; i < 1024; ++i)
        keys.push_back("@VIEWER-" + std::to_string(rng() % unsigned(panels)));
    QVXDB_FindHost(t, keys[0].c_str(), nullptr);  // the first find builds the index
    size_t k = 0;
    QVXDB_HOST_DATA h;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVXDB_FindHost(t, keys[k++ & 1023].c_str(), &h));
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_FindHost)->Apply(PanelCounts)->Unit(benchmark::kMicrosecond);

void BM_FindHostByMac(benchmark::State& state) {
    const int panels = int(state.range(0));
    QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile(panels).c_str());
    std::vector<std::string> macs;
    for (int i = 0; i < 1024; ++i) {
        char mac[16];
        std::snprintf(mac, sizeof mac, "00ab%08x", (i * 9973) % panels);
        macs.push_back(mac);
    }
    QVXDB_FindHostByMac(t, macs[0].c_str(), nullptr);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVXDB_FindHostByMac(t, macs[k++ & 1023].c_str(), nullptr));
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_FindHostByMac)->Apply(PanelCounts)->Unit(benchmark::kMicrosecond);

// The first find after an open pays for building the index.
void BM_OpenAndFirstFind(benchmark::State& state) {
    const int panels = int(state.range(0));
    std::string path = HostsFile(panels);
    const std::string key = "@viewer-" + std::to_string(panels / 2);
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
        benchmark::DoNotOptimize(QVXDB_FindHost(t, key.c_str(), nullptr));
        QVXDB_CloseHostTable(t);
    }
}
BENCHMARK(BM_OpenAndFirstFind)->Apply(PanelCounts)->Unit(benchmark::kMillisecond);

}  // namespace
