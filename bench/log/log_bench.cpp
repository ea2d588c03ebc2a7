// Lines per second of the two logs, one writer, on a private data folder:
//   - the day log with 60 day files in Log/ (the folder scan is skipped
//     while the folder is unchanged, as in a running manager);
//   - the single-file log across many rotations at 512 KiB.
// Run: build/default/bin/log_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "archive/log.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "os/program_path.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"

namespace {

const std::string kMessage =
    "[Save Status] Schedule.csv saved for panel group Lobby/West, 12 panels";

// A data folder and runtime folder of our own for the whole run.
class BenchFolder {
public:
    BenchFolder() {
        char templ[] = "/tmp/lumelle-log-bench-XXXXXX";
        m_root = mkdtemp(templ);
        std::filesystem::create_directories(m_root + "/program");
        std::filesystem::create_directories(m_root + "/run");
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("LUMELLE_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        os::SetModulePathForTest(m_root + "/program/bench");
        GetDataFolder(m_data, os::MAX_PATH, true);
        std::filesystem::create_directories(m_data + "/Log");
    }
    ~BenchFolder() { std::filesystem::remove_all(m_root); }
    const std::string& Data() const { return m_data; }

private:
    std::string m_root;
    std::string m_data;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

void BM_DailyLogTraceWith60DayFiles(benchmark::State& state) {
    const std::string& data = Folder().Data();
    os::WriteProfileInt("Log", "Days", 90, data + "/CZSetup.ini");
    const os::DateTime today = os::DateTime::Now().Date();
    for (int back = 0; back < 60; ++back) {
        os::WriteFileAtomic(data + "/" + today.AddDays(-back).Format("Log/Marvik-%Y%m%d.log"),
                            "2026/01/01 00:00:00: Trace: old\r\n");
    }
    // As in a running manager, the day files are older than this session.
    const time_t hourAgo = time(nullptr) - 3600;
    const struct timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    utimensat(AT_FDCWD, (data + "/Log").c_str(), times, 0);
    CDailyLog log;
    for (auto _ : state) {
        log.Trace(kMessage);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["day_files"] = double(std::distance(
        std::filesystem::directory_iterator(data + "/Log"), std::filesystem::directory_iterator()));
}
BENCHMARK(BM_DailyLogTraceWith60DayFiles)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0)
    ->UseRealTime();

void BM_LogTraceAcrossRotations(benchmark::State& state) {
    const std::string& data = Folder().Data();
    const std::string path = data + "/Log/Bench.log";
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".bak");
    CLog log(CLog::Base::kDataFolder);
    log.SetFilePath("Log/Bench.log");
    int64_t bytes = 0;
    for (auto _ : state) {
        log.Trace(kMessage);
        bytes += int64_t(kMessage.size()) + 30;  // time stamp, kind and CR LF
    }
    state.SetItemsProcessed(state.iterations());
    // Each rotation after the first leaves 128 KiB, so one comes every 384 KiB.
    state.counters["rotations"] = double(
        bytes > CLog::kSizeLimit ? 1 + (bytes - CLog::kSizeLimit) / (CLog::kSizeLimit * 3 / 4) : 0);
}
BENCHMARK(BM_LogTraceAcrossRotations)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace
