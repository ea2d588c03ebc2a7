// The console's heavy steps on large tenants: counting a panel table before
// an import, rebuilding the tenant databases, copying a panel table without
// its passwords, and listing a tenant folder.
//
// The listing runs in a fresh process of this program ("--list <folder>
// <list file>"), whose peak resident size is its own: it must not grow with
// the number of files listed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/support/smoke.h"
#include "console/console.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

// A smoke run takes a small table.
const int kPanels = benchsupport::SmokeOr(50000, 500);

// A data folder of its own under /tmp, removed at exit.
const std::string& Root() {
    static const std::string root = [] {
        char templ[] = "/tmp/lumelle-console-bench-XXXXXX";
        std::string path = ::mkdtemp(templ);
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
        return path;
    }();
    // Registered after the string, so it runs before the string goes.
    static const bool removedAtExit = (std::atexit([] { os::RemoveTree(Root(), "/tmp"); }), true);
    (void)removedAtExit;
    return root;
}

std::string HostsFile(int panels) {
    std::string text;
    text.reserve(size_t(panels) * 120);
    for (int i = 0; i < panels; ++i) {
        const std::string key = "viewer-" + std::to_string(i);
        text += std::to_string(i % 50) + ",Panel " + key + "\\, hall," + key +
                ",00ab00cd00ef,ftpuser,secret,21,0,1,8,0,0,20,30,0,Comment one,,,PC-HTTP-PULL,,,0,"
                "0,0,0,\r\n";
    }
    return text;
}

// A tenant "big" with a panel table of kPanels panels.
const std::string& Tenant() {
    static const std::string folder = [] {
        Root();
        ResetDataFolderCacheForTest();
        QVXMV_TenantDB_AddTenant("big", "Big tenant", nullptr);
        QVXMV_TENANT_DATA t{};
        QVXMV_TenantDB_GetTenant(&t, "big");
        os::WriteFileAtomic(std::string(t.DataFolder) + "/Data/ETC/Hosts.csv", HostsFile(kPanels));
        return std::string(t.DataFolder);
    }();
    return folder;
}

void BM_CountPanelTable(benchmark::State& state) {
    const std::string hosts = Tenant() + "/Data/ETC/Hosts.csv";
    for (auto _ : state) {
        const QVXDB_HANDLE table = QVXDB_OpenHostTable(hosts.c_str());
        benchmark::DoNotOptimize(QVXDB_GetHostCount(table));
        QVXDB_CloseHostTable(table);
    }
    state.counters["panels"] = kPanels;
}
BENCHMARK(BM_CountPanelTable)->Unit(benchmark::kMillisecond);

// The copy of a panel table that save_serverinfo and save_tenantinfo make:
// read, every panel's FTP password emptied, saved. Goal: under 100 ms at
// 16,000 panels, at most 20 times the figure at 1,000.
void BM_CopyPanelTable(benchmark::State& state) {
    const int panels = int(state.range(0));
    const std::string source = Root() + "/copy-source-" + std::to_string(panels);
    const std::string target = Root() + "/copy-target-" + std::to_string(panels);
    CreateFolderPath(source);
    CreateFolderPath(target);
    os::WriteFileAtomic(source + "/Hosts.csv", HostsFile(panels));
    for (auto _ : state) {
        console::CopyFilesByMasks(source, target, {"Hosts*.csv"});
    }
    if (os::FileSize(target + "/Hosts.csv") <= 0) {
        state.SkipWithError("the panel table was not copied");
    }
}
// A smoke run copies each table once.
BENCHMARK(BM_CopyPanelTable)
    ->Arg(1000)
    ->Arg(16000)
    ->MinTime(benchsupport::SmokeOr(0.5, 1e-6))
    ->Unit(benchmark::kMillisecond);

void BM_RepairTenant(benchmark::State& state) {
    Tenant();
    for (auto _ : state) {
        if (!QVXMV_TenantDB_RepairTenant("big")) {
            state.SkipWithError("repair failed");
        }
    }
    state.counters["panels"] = kPanels;
}
BENCHMARK(BM_RepairTenant)->Unit(benchmark::kMillisecond);

// `files` empty files in folders of `perFolder` each.
const std::string& FileTree(int files, int perFolder) {
    static std::map<std::pair<int, int>, std::string> trees;
    std::string& path = trees[{files, perFolder}];
    if (path.empty()) {
        path = Root() + "/tree-" + std::to_string(files) + "-" + std::to_string(perFolder);
        for (int i = 0; i < files; ++i) {
            const std::string folder = path + "/folder-" + std::to_string(i / perFolder);
            if (i % perFolder == 0) {
                CreateFolderPath(folder);
            }
            FILE* f = std::fopen((folder + "/file-" + std::to_string(i) + ".dat").c_str(), "w");
            if (f) {
                std::fclose(f);
            }
        }
    }
    return path;
}

// Lists the tree in a child; the time and the peak resident size are the
// child's.
void BM_FileList(benchmark::State& state) {
    const int files = int(state.range(0));
    const int perFolder = int(state.range(1));
    const std::string tree = FileTree(files, perFolder);
    const std::string list = Root() + "/filelist";
    long peakKb = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::execl("/proc/self/exe", "console_bench", "--list", tree.c_str(), list.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        double seconds = 0;
        long childPeakKb = 0;
        FILE* result = ::fdopen(pipeFds[0], "r");
        const bool read = result && std::fscanf(result, "%lf %ld", &seconds, &childPeakKb) == 2;
        if (result) {
            std::fclose(result);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("listing failed");
            break;
        }
        state.SetIterationTime(seconds);
        peakKb = std::max(peakKb, childPeakKb);
    }
    state.counters["files"] = files;
    state.counters["peak_rss_kb"] = double(peakKb);
    state.counters["list_bytes"] = double(os::FileSize(list));
}
BENCHMARK(BM_FileList)
    ->Args({benchsupport::SmokeOr(10000, 100), 1000})
    ->Args({benchsupport::SmokeOr(100000, 1000), 1000})
    ->Args({benchsupport::SmokeOr(100000, 1000), 100000})
    ->UseManualTime()
    ->Iterations(benchsupport::SmokeOr(3, 1))
    ->Unit(benchmark::kMillisecond);

// The peak resident size of this process's memory since it started
// (VmHWM; getrusage would also count what the forked child held before exec).
long PeakResidentKb() {
    return testsupport::ProcessStatusKb("VmHWM:");
}

// The child's side of BM_FileList: lists, then prints the seconds it took
// and its peak resident size.
int ListOnly(const char* folder, const char* listFile) {
    const auto start = std::chrono::steady_clock::now();
    if (!console::WriteFileList(folder, listFile)) {
        return 1;
    }
    std::printf("%f %ld\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                PeakResidentKb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--list") {
        return ListOnly(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
