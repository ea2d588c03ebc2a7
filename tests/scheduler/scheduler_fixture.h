// A data folder for the scheduler core: Hosts.csv, Groups.csv and
// Reserve.csv written through the table library, a fake clock, scripted
// communication calls that record what they were asked and when, and the
// log's lines.
#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "archive/log.h"
#include "qvxdb/qvxdb.h"
#include "scheduler/core/scheduler.h"
#include "tests/support/testsupport.h"

namespace temporatest {

// Local time of a date.
time_t Local(int year, int month, int day, int hour, int minute, int second = 0);
std::string Clock(time_t t);  // "HH:MM:SS"

class FakeClock : public CSchedulerClock {
public:
    time_t now = 0;
    time_t Now() override { return now; }
    void Sleep(int ms) override;

private:
    int m_ms = 0;
};

// One call the workers made, with the fake time it was made at.
struct Call {
    std::string name;  // "PowerOn", "PowerOff", "SendPackage", "SendSchedule"
    std::string host;
    std::string path;    // sends: the package path
    std::string detail;  // sends: terminal kind; SendSchedule: "<index> <value> <file>"
    time_t at = 0;
};

// The scripted library: results popped per call name, else success.
struct Script {
    Script() = default;
    Script& operator=(const Script&) = delete;
    void Reset();
    std::vector<Call> calls;
    std::vector<int> packageResults;  // SendPackage results in order
    std::vector<int> scheduleResults;
    int powerResult = 1;
    std::string diffSendFolder;  // SendSchedule leaves a file <index> there
    int callDelayMs = 0;         // each power-on call blocks so long
    std::atomic<int> powerOnEntered{0};
    FakeClock* clock = nullptr;
};
extern Script g_script;
QvxComCalls ScriptedCalls();

QVXDB_HOST_DATA Host(const char* key, int powerMode = 0, int onHour = 0, int offHour = 0);
QVXDB_RESERVE_DATA Reserve(int id, const std::string& path, time_t when, const char* host,
                           int powerOnFirst = 0, int powerOffAfter = 0, int scheduleFlag = 0);

class SchedulerFixture {
public:
    SchedulerFixture();
    ~SchedulerFixture();

    void WriteHosts(const std::vector<QVXDB_HOST_DATA>& hosts,
                    const std::vector<std::string>& groupNames = {});
    void WriteReserves(const std::vector<QVXDB_RESERVE_DATA>& rows);
    std::vector<int> ReserveIds() const;                       // ids left in Reserve.csv
    std::string Package(const std::string& name);              // a file in the Reserve folder
    std::string Schedule(const std::string& name, int value);  // a schedule folder
    std::vector<std::string> LogLines() const;
    bool Logged(const std::string& text) const;
    int CountLogged(const std::string& text) const;

    SchedulerSettings Settings();
    std::unique_ptr<CScheduler> Make();
    // Runs passes, with their workers on this thread, until the clock reaches end.
    void RunUntil(CScheduler& scheduler, time_t end);

    testsupport::TempFolder root;
    std::string dataFolder, reserveFolder, etcFolder, tempFolder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    CLog log;
    int listUpdates = 0;
};

}  // namespace temporatest
