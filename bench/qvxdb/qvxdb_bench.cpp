// The panel table at 10,000 panels: open, save, open and save together, and
// finding a panel by host key and by MAC address. Goals: open + save under
// 100 ms, a find under 5 us.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "qvxdb/qvxdb.h"

namespace {

constexpr int kPanels = 10000;

// A private folder, removed with its files when the program ends.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        char tmpl[] = "/tmp/qvxdb-bench-XXXXXX";
        const char* made = mkdtemp(tmpl);
        path = made ? made : "";
    }
    ~BenchFolder() {
        for (const char* name : {"Hosts.csv", "Saved.csv", "Changed.csv"}) {
            unlink((path + "/" + name).c_str());
        }
        rmdir(path.c_str());
    }
};

std::string Folder() {
    static BenchFolder folder;
    return folder.path;
}

void Put(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::strncpy(field, text.c_str(), width - 1);
}

// A Hosts.csv of kPanels realistic panels, written once.
std::string HostsFile() {
    static std::string path = [] {
        std::string p = Folder() + "/Hosts.csv";
        QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
        for (int i = 0; i < kPanels; ++i) {
            QVXDB_HOST_DATA h{};
            char mac[16];
            std::snprintf(mac, sizeof mac, "00AB%08X", i);
            h.GroupId = uint32_t(i % 50 + 1);
            Put(h.Name, sizeof h.Name,
                "Panel " + std::to_string(i) + ", floor " + std::to_string(i % 20));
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
            QVXDB_InsertHost(t, -1, &h);
        }
        QVXDB_SaveHostTable(t, p.c_str());
        QVXDB_CloseHostTable(t);
        return p;
    }();
    return path;
}

void BM_OpenHostTable(benchmark::State& state) {
    std::string path = HostsFile();
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
        benchmark::DoNotOptimize(t);
        QVXDB_CloseHostTable(t);
    }
}
BENCHMARK(BM_OpenHostTable)->Unit(benchmark::kMillisecond);

void BM_SaveHostTable(benchmark::State& state) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile().c_str());
    std::string out = Folder() + "/Saved.csv";
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVXDB_SaveHostTable(t, out.c_str()));
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_SaveHostTable)->Unit(benchmark::kMillisecond);

// What every change of the manager does: open, change one record, save.
void BM_OpenChangeSave(benchmark::State& state) {
    std::string path = Folder() + "/Changed.csv";
    {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile().c_str());
        QVXDB_SaveHostTable(t, path.c_str());
        QVXDB_CloseHostTable(t);
    }
    int n = 0;
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
        QVXDB_HOST_DATA h{};
        int i = QVXDB_FindHost(t, ("@viewer-" + std::to_string(n++ % kPanels)).c_str(), &h);
        h.PowerOnMinute = uint32_t(n % 12) * 5;
        QVXDB_SetHost(t, i, &h);
        QVXDB_SaveHostTable(t, path.c_str());
        QVXDB_CloseHostTable(t);
    }
}
BENCHMARK(BM_OpenChangeSave)->Unit(benchmark::kMillisecond);

void BM_FindHost(benchmark::State& state) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile().c_str());
    std::mt19937 rng(7);
    std::vector<std::string> keys;
    for (int i = 0; i < 1024; ++i)
        keys.push_back("@VIEWER-" + std::to_string(rng() % kPanels));
    QVXDB_FindHost(t, keys[0].c_str(), nullptr);  // the first find builds the index
    size_t k = 0;
    QVXDB_HOST_DATA h;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVXDB_FindHost(t, keys[k++ & 1023].c_str(), &h));
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_FindHost)->Unit(benchmark::kMicrosecond);

void BM_FindHostByMac(benchmark::State& state) {
    QVXDB_HANDLE t = QVXDB_OpenHostTable(HostsFile().c_str());
    std::vector<std::string> macs;
    for (int i = 0; i < 1024; ++i) {
        char mac[16];
        std::snprintf(mac, sizeof mac, "00ab%08x", (i * 9973) % kPanels);
        macs.push_back(mac);
    }
    QVXDB_FindHostByMac(t, macs[0].c_str(), nullptr);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVXDB_FindHostByMac(t, macs[k++ & 1023].c_str(), nullptr));
    }
    QVXDB_CloseHostTable(t);
}
BENCHMARK(BM_FindHostByMac)->Unit(benchmark::kMicrosecond);

// The first find after an open pays for building the index.
void BM_OpenAndFirstFind(benchmark::State& state) {
    std::string path = HostsFile();
    for (auto _ : state) {
        QVXDB_HANDLE t = QVXDB_OpenHostTable(path.c_str());
        benchmark::DoNotOptimize(QVXDB_FindHost(t, "@viewer-5000", nullptr));
        QVXDB_CloseHostTable(t);
    }
}
BENCHMARK(BM_OpenAndFirstFind)->Unit(benchmark::kMillisecond);

}  // namespace
