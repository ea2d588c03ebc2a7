// The reservation scheduler at a large server's sizes: one reserve run over
// 10,000 due reservations and 10,000 hosts with instant communication,
// Reserve.csv rewrite included (goal: under 1 s); loading 10,000 hosts and
// 10,000 reservations (goal: under 200 ms each); the Reserve folder clean-up
// over 10,000 files and 10,000 kept paths (goal: under 1 s); a pass with
// nothing due (goal: under 1 ms); reading a full 512 KB log for the log view
// (goal: under 50 ms).
//
// The set-up load of the host list at 1,000 and 16,000 panels and groups,
// with ordinary group IDs (crafted:0) and with IDs chosen to share one home
// slot of a hash known beforehand (crafted:1; a group is found for every
// panel); the reload of as many reservations, with IDs 1 up and with IDs
// that share one bucket of a standard map of numbers. Goals: crafted within
// 2 times ordinary at 16,000 rows; 16,000 rows within 20 times 1,000 rows.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "archive/log.h"
#include "bench/support/smoke.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "scheduler/core/scheduler.h"
#include "tests/support/craftedkeys.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kCount = 10000;

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
}

int Sent(const char*, const char*, int, const char*, const char*, const char*, const char*,
         const char*, int, int, const char*) {
    return 0;
}
const char* NoError() {
    return "";
}

class NoSleepClock : public CSchedulerClock {
public:
    explicit NoSleepClock(time_t now) : m_now(now) {}
    time_t Now() override { return m_now; }
    void Sleep(int) override {}

private:
    time_t m_now;
};

// A data folder with 10,000 hosts and, on request, 10,000 reservations.
class BenchData {
public:
    BenchData() {
        m_root = m_env.Root() / "data";
        mkdir(m_root.c_str(), 0775);
        reserve = m_root + "/Reserve";
        etc = m_root + "/ETC";
        temp = m_root + "/Temp";
        for (const auto& f : {reserve, etc, temp, m_root + "/Log"}) {
            mkdir(f.c_str(), 0775);
        }
        log.SetFilePath(m_root + "/Log/Tempora.log");
        const QVXDB_HANDLE hosts = QVXDB_OpenHostTable(nullptr);
        for (int i = 0; i < kCount; ++i) {
            QVXDB_HOST_DATA h{};
            Put(h.Name, "Panel " + std::to_string(i));
            Put(h.HostKey, "Host-" + std::to_string(i));
            Put(h.MacAddress, "001122334455");
            h.PowerControl = 1;
            h.PowerOnHour = 23;
            h.PowerOffHour = 23;
            h.PowerOffMinute = 30;
            QVXDB_InsertHost(hosts, -1, &h);
        }
        QVXDB_SaveHostTable(hosts, (etc + "/Hosts.csv").c_str());
        QVXDB_CloseHostTable(hosts);
        for (int i = 0; i < kCount; ++i) {
            std::ofstream(Package(i)) << "package";
        }
    }

    std::string Package(int i) const { return reserve + "/p" + std::to_string(i) + ".pkg"; }

    // 10,000 reservations due at 10:00, for hosts in reverse order.
    void WriteReserves() const {
        const QVXDB_HANDLE t = QVXDB_OpenReserveTable(nullptr);
        for (int i = 0; i < kCount; ++i) {
            QVXDB_RESERVE_DATA r{};
            Put(r.Title, "Reservation " + std::to_string(i));
            Put(r.Path, Package(i));
            r.Year = 2026;
            r.Month = 5;
            r.Day = 1;
            r.Hour = 10;
            Put(r.Host, "HOST-" + std::to_string(kCount - 1 - i));
            QVXDB_InsertReserve(t, -1, &r);
        }
        QVXDB_SaveReserveTable(t, (reserve + "/Reserve.csv").c_str());
        QVXDB_CloseReserveTable(t);
    }

    SchedulerSettings Settings(time_t now) const {
        SchedulerSettings s;
        s.DataFolder = m_root;
        s.ReserveFolder = reserve;
        s.EtcFolder = etc;
        s.TempFolder = temp;
        s.Calls.SendPackage = &Sent;
        s.Calls.GetErrorMessage = &NoError;
        s.Clock = std::make_shared<NoSleepClock>(now);
        s.ReserveListUpdated = [] {};
        return s;
    }

    std::string reserve, etc, temp;
    mutable CLog log;

private:
    // Its own runtime folder (the table lock) and a temporary root, removed
    // at the end.
    testsupport::ScopedTestEnvironment m_env;
    std::string m_root;
};

time_t At(int hour, int minute) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void BM_ReserveRun10k(benchmark::State& state) {
    BenchData data;
    for (auto _ : state) {
        state.PauseTiming();
        data.WriteReserves();
        CScheduler scheduler(data.Settings(At(10, 0)), data.log);
        scheduler.StartUp();
        state.ResumeTiming();
        scheduler.RunWorkerNow(CScheduler::Worker::kReserve);
        state.PauseTiming();
        if (!scheduler.Reserves().empty()) {
            state.SkipWithError("reservations left");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReserveRun10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadHosts10k(benchmark::State& state) {
    BenchData data;
    HostList hosts;
    for (auto _ : state) {
        LoadHosts(data.etc, At(10, 0), true, data.log, hosts);
    }
    state.counters["hosts"] = double(hosts.size());
}
BENCHMARK(BM_LoadHosts10k)->Unit(benchmark::kMillisecond);

void BM_LoadReserves10k(benchmark::State& state) {
    BenchData data;
    data.WriteReserves();
    ReserveList reserves;
    for (auto _ : state) {
        LoadReserves(data.reserve, data.log, reserves);
    }
    state.counters["reservations"] = double(reserves.size());
}
BENCHMARK(BM_LoadReserves10k)->Unit(benchmark::kMillisecond);

void BM_CleanReserveFolder10k(benchmark::State& state) {
    BenchData data;
    data.WriteReserves();
    for (auto _ : state) {
        CleanReserveFolder(data.reserve, data.log);
    }
}
BENCHMARK(BM_CleanReserveFolder10k)->Unit(benchmark::kMillisecond);

void BM_PassNothingDue(benchmark::State& state) {
    BenchData data;
    data.WriteReserves();
    CScheduler scheduler(data.Settings(At(9, 0)), data.log);
    scheduler.StartUp();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scheduler.RunPass());
    }
}
BENCHMARK(BM_PassNothingDue)->Unit(benchmark::kMicrosecond);

void BM_ReadAllLinesFullLog(benchmark::State& state) {
    BenchData data;
    // Lines as the workers write them, up to the size at which the log is cut.
    const std::string line = "Send '/srv/Data/Reserve/p1234.pkg' to 'Host-1234'...";
    while (os::FileSize(data.log.FilePath()) < CLog::kSizeLimit - 200) {
        data.log.Trace(line);
    }
    int lines = 0;
    for (auto _ : state) {
        std::string text;
        lines = data.log.ReadAllLines(text);
        benchmark::DoNotOptimize(text);
    }
    state.counters["lines"] = lines;
    state.counters["bytes"] = double(os::FileSize(data.log.FilePath()));
}
BENCHMARK(BM_ReadAllLinesFullLog)->Unit(benchmark::kMillisecond);

// Rows at 1,000 and 16,000 (a smoke run: 1,000), each with ordinary keys
// and with crafted ones.
void RowsAndKeys(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rows", "crafted"})->Unit(benchmark::kMillisecond);
    for (int rows : benchsupport::SmokeOr(std::vector<int>{1000, 16000}, std::vector<int>{1000})) {
        b->Args({rows, 0})->Args({rows, 1});
    }
}

// A data folder's ETC and Reserve folders with `count` rows of each table.
class TablesOfKeys {
public:
    TablesOfKeys(int count, bool crafted) {
        m_root = m_env.Root() / "data";
        etc = m_root + "/ETC";
        reserve = m_root + "/Reserve";
        for (const auto& f : {m_root, etc, reserve, m_root + "/Log"}) {
            mkdir(f.c_str(), 0775);
        }
        log.SetFilePath(m_root + "/Log/Tempora.log");
        std::vector<uint32_t> ids;
        if (crafted) {
            ids = craftedkeys::NumbersOfOneSlot(size_t(count));
        } else {
            for (int i = 1; i <= count; ++i) {
                ids.push_back(uint32_t(i));
            }
        }
        std::ofstream groups(etc + "/Groups.csv", std::ios::binary);
        for (int i = 0; i < count; ++i) {
            groups << ids[size_t(i)] << ",Group " << i << ",0,\r\n";
        }
        groups.close();
        const QVXDB_HANDLE hosts = QVXDB_OpenHostTable(nullptr);
        for (int i = 0; i < count; ++i) {
            QVXDB_HOST_DATA h{};
            h.GroupId = ids[size_t((i * 7919) % count)];
            Put(h.Name, "Panel " + std::to_string(i));
            Put(h.HostKey, "Host-" + std::to_string(i));
            Put(h.MacAddress, "001122334455");
            QVXDB_InsertHost(hosts, -1, &h);
        }
        QVXDB_SaveHostTable(hosts, (etc + "/Hosts.csv").c_str());
        QVXDB_CloseHostTable(hosts);

        std::vector<uint32_t> reserveIds;
        if (crafted) {
            reserveIds = craftedkeys::NumbersOfOneBucket(size_t(count), 0);
        } else {
            for (int i = 1; i <= count; ++i) {
                reserveIds.push_back(uint32_t(i));
            }
        }
        const QVXDB_HANDLE t = QVXDB_OpenReserveTable(nullptr);
        for (uint32_t id : reserveIds) {
            QVXDB_RESERVE_DATA r{};
            r.Id = int(id);
            Put(r.Title, "Reservation " + std::to_string(id));
            Put(r.Path, reserve + "/p" + std::to_string(id) + ".pkg");
            r.Year = 2026;
            r.Month = 5;
            r.Day = 1;
            r.Hour = 10;
            Put(r.Host, "Host-1");
            QVXDB_InsertReserve(t, -1, &r);
        }
        QVXDB_SaveReserveTable(t, (reserve + "/Reserve.csv").c_str());
        QVXDB_CloseReserveTable(t);
    }

    std::string etc, reserve;
    mutable CLog log;

private:
    testsupport::ScopedTestEnvironment m_env;
    std::string m_root;
};

// The host list loaded as the scheduler starts: every panel's group found.
void BM_LoadHostsOfKeys(benchmark::State& state) {
    const int count = int(state.range(0));
    TablesOfKeys data(count, state.range(1) != 0);
    HostList hosts;
    for (auto _ : state) {
        LoadHosts(data.etc, At(10, 0), false, data.log, hosts);
    }
    for (const auto& h : hosts) {
        if (h->GroupName.empty()) {
            state.SkipWithError("a panel's group was not found");
            break;
        }
    }
}
BENCHMARK(BM_LoadHostsOfKeys)->Apply(RowsAndKeys);

// The reservations reloaded, each found among those of the last load.
void BM_ReloadReservesOfKeys(benchmark::State& state) {
    const int count = int(state.range(0));
    TablesOfKeys data(count, state.range(1) != 0);
    ReserveList reserves;
    LoadReserves(data.reserve, data.log, reserves);
    for (auto _ : state) {
        LoadReserves(data.reserve, data.log, reserves);
    }
    if (reserves.size() != size_t(count)) {
        state.SkipWithError("reservations were lost");
    }
}
BENCHMARK(BM_ReloadReservesOfKeys)->Apply(RowsAndKeys);

}  // namespace
