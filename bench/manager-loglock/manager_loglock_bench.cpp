// The longest wait another program sees for the log mutex that every
// program of the suite shares ("Global\QVX Log Lock") while the manager
// runs a status pass over 5,000 push panels: one distributor message with
// 5,000 SUCCESS reserve records (each record and store call logs a line),
// then the refresh of the same panels. A prober process, this program
// started again with --probe, takes and releases the mutex in a loop, as
// the status monitor's and the scheduler's log lines do, and reports the
// longest single wait. The pass runs alone first, for its own time.
// Run: build/default/bin/manager_loglock_bench
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pushdocument.h"
#include "bench/support/timing.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/statusupdates.h"
#include "os/named_mutex.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/logfile.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kPanels = 5000;
using Clock = std::chrono::steady_clock;

// The prober: until its input closes, takes the log mutex, releases it at
// once and rests a little; then prints the longest wait in microseconds and
// the number of waits.
int Probe() {
    os::NamedMutex mutex(logfile::kLogMutexName);
    std::printf("ready\n");
    std::fflush(stdout);
    long long longest = 0, count = 0;
    for (;;) {
        pollfd in{0, POLLIN, 0};
        if (::poll(&in, 1, 0) > 0) {
            break;  // the input closed: the pass is over
        }
        const auto start = Clock::now();
        const bool had = mutex.Wait(60000) == os::NamedMutex::kAcquired;
        const long long waited =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (had) {
            mutex.Release();
        }
        longest = std::max(longest, waited);
        ++count;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::printf("%lld %lld\n", longest, count);
    return 0;
}

struct Prober {
    pid_t pid = -1;
    int toChild = -1;
    FILE* fromChild = nullptr;

    bool Start() {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            return false;
        }
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl("/proc/self/exe", "manager_loglock_bench", "--probe", nullptr);
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild = in[1];
        fromChild = ::fdopen(out[0], "r");
        char line[32] = {};
        return fromChild && std::fgets(line, sizeof line, fromChild) &&
               std::strncmp(line, "ready", 5) == 0;
    }
    // Ends the probing; the longest wait in milliseconds and the waits.
    std::pair<double, long long> Stop() {
        ::close(toChild);
        long long longest = -1, count = 0;
        if (std::fscanf(fromChild, "%lld %lld", &longest, &count) != 2) {
            longest = -1;
        }
        std::fclose(fromChild);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {double(longest) / 1000.0, count};
    }
};

size_t LogLines() {
    const std::string text = testsupport::ReadFile(theLog().CurrentFilePath());
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

int Run(bool probe) {
    benchsupport::PushDocument doc(kPanels);
    std::vector<QVXDIST_RESERVE_DATA> records(kPanels, QVXDIST_RESERVE_DATA{});
    for (int i = 0; i < kPanels; ++i) {
        qvxdist::SetText(records[size_t(i)].HostKey, doc.Panel(i).HostKey, "host key");
    }
    QVXDIST_AddReserveArray(0, records.data(), kPanels);
    std::vector<QVXDIST_RESERVE_DATA> changed(kPanels, QVXDIST_RESERVE_DATA{});
    for (int i = 0; i < kPanels; ++i) {
        CScheduleSection& s = doc.Panel(i).Schedule;
        s.RequestId = records[size_t(i)].Id;
        s.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_STARTED;
        s.State = SCHEDULE_STATE_REQUESTED;
        changed[size_t(i)] = records[size_t(i)];
        changed[size_t(i)].Status = QVXDIST_STATUS_SUCCESS;
    }
    CDistributionStatus status(doc.model);
    bool fetched = false;
    CStatusApi api = CStatusApi::Store();
    api.GetChangedReserveArray = [&](int side, QVXDIST_RESERVE_DATA* out, int max) {
        if (side != 0 || fetched) {
            return 0;
        }
        if (!out) {
            return kPanels;
        }
        std::copy(changed.begin(), changed.begin() + std::min(max, kPanels), out);
        fetched = true;
        return std::min(max, kPanels);
    };
    status.SetApi(api);
    theLog().Trace("[Bench] start");
    const size_t linesBefore = LogLines();

    Prober prober;
    if (probe && !prober.Start()) {
        std::fprintf(stderr, "the prober did not start\n");
        return 1;
    }
    const double passMs = benchsupport::MillisOnce([&] { status.OnReserveStatusChanged(); });
    const double refreshMs = benchsupport::MillisOnce([&] {
        status.RefreshReserveStatus();
        status.RefreshInterruptStatus();
        status.RefreshCommandStatus();
    });
    if (doc.Panel(kPanels - 1).Schedule.RequestId != -1) {
        std::fprintf(stderr, "the pass did not apply every record\n");
        return 1;
    }
    std::printf("%s: status pass of %d SUCCESS reserves %.1f ms, refresh %.1f ms, %zu log lines\n",
                probe ? "with another process logging" : "alone", kPanels, passMs, refreshMs,
                LogLines() - linesBefore);
    if (probe) {
        const auto [longestMs, waits] = prober.Stop();
        if (longestMs < 0) {
            std::fprintf(stderr, "the prober failed\n");
            return 1;
        }
        std::printf("longest wait of another process for the log lock: %.2f ms (%lld waits)\n",
                    longestMs, waits);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) {
        return Probe();
    }
    // One environment for both runs: the log mutex's lock file lies in its
    // runtime folder, the day log in its data folder.
    testsupport::ScopedTestEnvironment env;
    CreateFolderPath(env.DefaultDataFolder());
    ResetDataFolderCacheForTest();
    // The pass alone first (its speed), then with the prober (the waits).
    const int alone = Run(false);
    return alone != 0 ? alone : Run(true);
}
