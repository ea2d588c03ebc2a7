// The reservation scheduler's core: the scheduling pass that the hidden
// frame's one-shot timer runs, the power and reserve workers, and the start
// of the program named in TPsetup.ini. No window code: the frame arms its
// timer with the delay a pass answers and runs the worker it names.
//
//   CScheduler scheduler(settings, log);           // folders, clock, calls
//   scheduler.StartUp();                           // hosts, start-up power run, reservations
//   CScheduler::Decision d = scheduler.RunPass();  // on every timer tick
//   if (d.worker != CScheduler::Worker::kNone) scheduler.StartWorker(d.worker);
//   timer.StartOnce(d.delayMs);
//
// Workers run on a thread of their own and own the state they touch through
// a shared pointer, so a close that stops waiting after 10 s never frees
// what a late worker still uses.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/peer_windows.h"
#include "tables.h"

class CLog;

// The communication calls the workers make, as a table so tests script
// them; the default table is the real library.
struct QvxComCalls {
    int (*PowerOn)(const char* groupName, const char* panelName, const char* host,
                   const char* macAddress) = nullptr;
    int (*PowerOff)(const char* groupName, const char* panelName, const char* host,
                    const char* ftpUser, const char* ftpPassword, int ftpPort, int next) = nullptr;
    int (*SendPackage)(const char* title, const char* packagePath, int reserved,
                       const char* groupName, const char* panelName, const char* host,
                       const char* ftpUser, const char* ftpPassword, int ftpPort, int next,
                       const char* terminalKind) = nullptr;
    int (*SendSchedule)(int index, const char* title, const char* tempFolder, int scheduleValue,
                        const char* scheduleFile, const char* packagePath, const char* packagePath2,
                        const char* groupName, const char* panelName, const char* host,
                        const char* ftpUser, const char* ftpPassword, int ftpPort, int next,
                        const char* terminalKind) = nullptr;
    const char* (*GetErrorMessage)() = nullptr;
};
QvxComCalls RealQvxComCalls();

// The clock of the pass and the workers; tests run days on a fake one.
class CSchedulerClock {
public:
    virtual ~CSchedulerClock() = default;
    virtual time_t Now();
    virtual void Sleep(int ms);
};

struct SchedulerSettings {
    std::string DataFolder;     // TPsetup.ini
    std::string ReserveFolder;  // Reserve.csv and the packages
    std::string EtcFolder;      // Hosts.csv, Groups.csv
    std::string TempFolder;     // DiffSend work folder
    QvxComCalls Calls = RealQvxComCalls();
    std::shared_ptr<CSchedulerClock> Clock = std::make_shared<CSchedulerClock>();
    // Told after finished reservations left Reserve.csv; by default a post
    // of WM_RESERVE_LIST_UPDATED to the schedule distributor's window.
    std::function<void()> ReserveListUpdated;
};

// The scheduler's own window class. The schedule distributor told with
// WM_RESERVE_LIST_UPDATED is os::kSkeddaWindow.
constexpr const char* kTemporaClassName = os::kTemporaWindow.className;

// The folders of the data folder the scheduler works in, made when missing:
// Data/Reserve, the panel tables' folder Data/ETC (the one spelling every
// program of the server uses) and Temp. A folder that cannot be made shows
// later in the files made there.
struct SchedulerFolders {
    std::string Reserve;
    std::string Etc;
    std::string Temp;
};
SchedulerFolders MakeSchedulerFolders(const std::string& dataFolder);

// The program of [EXTERNAL] PATH in <dataFolder>/TPsetup.ini followed by
// the arguments of OPTION (split by the os splitter, no shell); empty when
// PATH is empty or names no file.
std::vector<std::string> ExternalProgramCommand(const std::string& dataFolder);
// Starts ExternalProgramCommand, not waited for. A PATH that names no
// program, or one that cannot be started, is an error line in the log.
void RunExternalProgram(const std::string& dataFolder, CLog& log);

class CScheduler {
public:
    enum class Worker { kNone, kPower, kReserve };
    struct Decision {
        Worker worker = Worker::kNone;
        int delayMs = 0;  // 0: the timer stays stopped
    };

    static constexpr int kArmDelayMs = 16;
    static constexpr int kBusyDelayMs = 10000;
    static constexpr int kWorkerPauseMs = 100;

    CScheduler(SchedulerSettings settings, CLog& log);
    ~CScheduler();  // waits for a running worker (see WaitForWorker)
    CScheduler(const CScheduler&) = delete;
    CScheduler& operator=(const CScheduler&) = delete;

    // Loads the hosts, runs the power worker once on this thread as the
    // start-up run, then loads the reservations.
    void StartUp();
    // One scheduling pass; aboutOpen postpones it like a running worker.
    Decision RunPass(bool aboutOpen = false);
    // Change notices and a system time change: what the next pass reloads.
    void OnHostDataChanged();
    void OnReserveDataChanged();

    // Starts the worker on a thread; false when one runs (or could not start).
    bool StartWorker(Worker worker);
    // Runs the worker body on the calling thread (tests, benchmarks).
    void RunWorkerNow(Worker worker);
    bool WorkerRunning() const;
    // Sets the closing flag and waits up to timeoutMs for the worker; one
    // that is still running then is left to finish on its own.
    void Close(int timeoutMs = 10000);
    bool Closing() const;

    // The lists, for tests and the log view; only while no worker runs.
    const HostList& Hosts() const;
    const ReserveList& Reserves() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
