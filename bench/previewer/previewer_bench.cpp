// The preview cache at the sizes an operator's display PC reaches: cleaning
// 300 cached programs of 100 files each with a warm file cache (goal: under
// 1 s), finding a program's folder among 1,000 (goal: under 100 ms), and
// naming a new folder after 1,000 used names (goal: under 50 ms).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "os/fileio.h"
#include "os/named_mutex.h"
#include "previewer/core/cache.h"

namespace {

// A private cache folder holding `folders` cached programs of `files` files
// each, removed when the benchmark ends.
class BenchCache {
public:
    BenchCache(int folders, int files) {
        char tmpl[] = "/tmp/peeker-bench-XXXXXX";
        const char* made = mkdtemp(tmpl);
        m_root = made ? made : "";
        m_cache = m_root + "/PreviewCache";
        mkdir(m_cache.c_str(), 0775);
        const std::string content(512, 'c');
        for (int i = 0; i < folders; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%08d", i);
            std::string folder = m_cache + "/" + name;
            mkdir(folder.c_str(), 0775);
            for (int f = 0; f < files; ++f) {
                std::ofstream(folder + "/content" + std::to_string(f) + ".bin") << content;
            }
            WriteCacheID(folder, "program-" + std::to_string(i));
        }
    }
    ~BenchCache() { os::RemoveTree(m_root, "/tmp"); }
    const std::string& Cache() const { return m_cache; }

private:
    std::string m_root;
    std::string m_cache;
};

void BM_CleanPreviewCache(benchmark::State& state) {
    BenchCache cache(300, 100);
    os::NamedMutex lock("Global\\QVX_PEEKER_CACHE_BENCH");
    CacheLimits limits;  // 10 days, 2048 MB: every folder stays
    time_t now = time(nullptr);
    CleanPreviewCache(cache.Cache(), &lock, limits, now);  // warms the file cache
    for (auto _ : state) {
        CleanPreviewCache(cache.Cache(), &lock, limits, now);
    }
    state.counters["folders"] = 300;
    state.counters["files"] = 30000;
}
BENCHMARK(BM_CleanPreviewCache)->Unit(benchmark::kMillisecond);

void BM_FindCacheFolder(benchmark::State& state) {
    BenchCache cache(1000, 1);
    std::string folder;
    for (auto _ : state) {
        // An ID no folder holds: every folder's CacheID file is read.
        benchmark::DoNotOptimize(FindCacheFolder(cache.Cache(), "not-cached", folder));
    }
}
BENCHMARK(BM_FindCacheFolder)->Unit(benchmark::kMillisecond);

void BM_MakeCacheFolderName(benchmark::State& state) {
    BenchCache cache(1000, 0);
    std::string folder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeCacheFolderName(cache.Cache(), folder));
    }
}
BENCHMARK(BM_MakeCacheFolderName)->Unit(benchmark::kMillisecond);

}  // namespace
