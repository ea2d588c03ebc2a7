/*
 * Switches panels on and off and sends reserved packages and schedules to them at their due times.
 * StartUp loads the host and reservation lists and runs a first power pass. From then on the
 * caller repeats RunPass, which reloads stale lists and names the worker that has something due,
 * and passes the answer to StartWorker or RunWorkerNow. The workers change the lists without a
 * lock, so RunPass leaves them alone while the running flag is up. Finished reservations are
 * removed from Reserve.csv, and Close raises a flag that the workers check between entries.
 */
#include "scheduler.h"

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <unordered_map>

#include "archive/log.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "os/keyhash.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "os/process.h"
#include "os/profile.h"
#include "os/text.h"
#include "os/wm_messages.h"
#include "qvxcom/qvxcom.h"
#include "qvxdb/qvxdb.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

// Binds the call table to the QVXCOM library. The workers reach the panels only through this
// table, so a caller can put other functions into SchedulerSettings.
QvxComCalls RealQvxComCalls() {
    QvxComCalls calls;
    calls.PowerOn = &QVXCOM_PowerOn;
    calls.PowerOff = &QVXCOM_PowerOff;
    calls.SendPackage = &QVXCOM_SendPackage;
    calls.SendSchedule = &QVXCOM_SendSchedule;
    calls.GetErrorMessage = &QVXCOM_GetErrorMessage;
    return calls;
}

time_t CSchedulerClock::Now() {
    return os::Clock::to_time_t(os::Now());
}

void CSchedulerClock::Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

// TPsetup.ini values are read into 260-byte buffers.
constexpr size_t kSettingMax = 259;

// A missing key reads as an empty string. A value longer than 259 bytes is shortened first, so a
// long PATH is looked up in its shortened form.
std::string ReadSetting(const std::string& file, const char* key) {
    std::string value = os::GetProfileString("EXTERNAL", key, "", file);
    value.resize(os::Utf8CutLength(value, kSettingMax));
    return value;
}

// Year, month and day must all match. 23:59 and 00:01 are two minutes apart but differ, and so
// does a clock set back to the day before.
bool SameLocalDay(time_t a, time_t b) {
    std::tm la{};
    std::tm lb{};
    localtime_r(&a, &la);
    localtime_r(&b, &lb);
    return la.tm_year == lb.tm_year && la.tm_mon == lb.tm_mon && la.tm_mday == lb.tm_mday;
}

// Milliseconds from t to the start of the next local minute, at least 1 s.
int DelayToNextMinute(time_t t) {
    // mktime normalizes the fields, so minute 60 rolls into the next hour, and tm_isdst = -1 lets
    // it work out daylight saving itself. At 10:15:20 the result is 40000 ms; at exactly 10:15:00
    // it is a full 60000 ms. The upper bound keeps the multiplication by 1000 within int.
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_min += 1;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const time_t next = std::mktime(&local);
    const long long seconds = next - t;
    return int(std::max<long long>(std::min<long long>(seconds, INT_MAX / 1000), 1) * 1000);
}

}  // namespace

// Also creates the three folders, so the paths are returned only after the attempt to make them
// exist.
SchedulerFolders MakeSchedulerFolders(const std::string& dataFolder) {
    SchedulerFolders folders;
    folders.Reserve = os::JoinPath(dataFolder, "Data/Reserve");
    folders.Etc = os::JoinPath(dataFolder, kPanelTableFolder);
    folders.Temp = os::JoinPath(dataFolder, "Temp");
    for (const std::string* folder : {&folders.Reserve, &folders.Etc, &folders.Temp}) {
        CreateFolderPath(*folder);
    }
    return folders;
}

// The program is the first element and the split OPTION string supplies the rest. An empty vector
// means there is nothing to start, either because PATH is empty or because it names no regular
// file.
std::vector<std::string> ExternalProgramCommand(const std::string& dataFolder) {
    const std::string file = os::JoinPath(dataFolder, "TPsetup.ini");
    const std::string path = ReadSetting(file, "PATH");
    if (path.empty() || !os::IsRegularFile(path)) {
        return {};
    }
    std::vector<std::string> argv{path};
    for (std::string& arg : os::SplitCommandLine(ReadSetting(file, "OPTION"))) {
        argv.push_back(std::move(arg));
    }
    return argv;
}

// TPsetup.ini is read again on each call, so an edited setting takes effect at the next run
// without a restart.
void RunExternalProgram(const std::string& dataFolder, CLog& log) {
    const std::vector<std::string> argv = ExternalProgramCommand(dataFolder);
    if (argv.empty()) {
        // An empty PATH asks for nothing; one naming no program is a mistake
        // in the settings that nobody would see otherwise.
        const std::string path = ReadSetting(os::JoinPath(dataFolder, "TPsetup.ini"), "PATH");
        if (!path.empty()) {
            log.Error("The external program " + path +
                      " of [EXTERNAL] PATH in TPsetup.ini does not exist; it is not started.");
        }
        return;
    }
    if (os::SpawnProcess(argv) < 0) {  // not waited for; the os layer reaps it
        log.Error("The external program " + argv[0] + " cannot be started.");
    }
}

// Held by shared_ptr: CScheduler has one reference and a started worker another, so the lists and
// flags outlive a scheduler that gave up waiting. The log is only a reference and must live as
// long as the state is used.
struct CScheduler::State {
    State(SchedulerSettings s, CLog& l) : settings(std::move(s)), log(l) {}

    SchedulerSettings settings;
    CLog& log;
    HostList hosts;
    ReserveList reserves;
    // Compared by local day in RunPass, which reloads both lists when the day has changed.
    time_t lastHostLoad = 0;
    // The two change flags are raised by the notification methods and taken down by RunPass when
    // it reloads, so several notices between two passes cost one load.
    std::atomic<bool> hostChanged{false};
    std::atomic<bool> reserveChanged{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> running{false};
    // True only while StartUp runs the power pass on its own thread. It skips the pause and makes
    // hosts with PowerMode 2 due.
    bool startFlag = false;
    // Covers the fall of the running flag for the wait in Close. It does not protect the lists.
    std::mutex doneMutex;
    std::condition_variable done;

    // A table without GetErrorMessage, or a null text from it, gives an empty error line instead
    // of a crash.
    void CallFailed() {
        const char* text = settings.Calls.GetErrorMessage ? settings.Calls.GetErrorMessage() : "";
        log.Error(text ? text : "");
    }
    // A failure is only logged. The callers mark the step as done either way, so the command is
    // not repeated.
    void PowerOn(const CHostEntry& h) {
        log.Trace("Send 'POWER ON' to '" + h.Host + "(0x" + h.MacAddress + ")'...");
        if (!settings.Calls.PowerOn(h.GroupName.c_str(), h.PanelName.c_str(), h.Host.c_str(),
                                    h.MacAddress.c_str())) {
            CallFailed();
        }
    }
    void PowerOff(const CHostEntry& h) {
        log.Trace("Send 'POWER OFF' to '" + h.Host + "'...");
        if (!settings.Calls.PowerOff(h.GroupName.c_str(), h.PanelName.c_str(), h.Host.c_str(),
                                     h.FtpUser.c_str(), h.FtpPassword.c_str(), h.FtpPort, h.Next)) {
            CallFailed();
        }
    }

    int PowerThreadProc();
    int ReserveThreadProc();
    void SendEntry(CReserveEntry& entry, int index, const CHostEntry& host, time_t now,
                   bool& firstSchedule);
    void UpdateReserveTable();
};

// Handles every host that is due in one go, against a single time taken after the pause. Marking
// OnDone and OffDone is what stops the next RunPass from choosing the power worker again for the
// same times.
int CScheduler::State::PowerThreadProc() {
    if (!startFlag) {
        settings.Clock->Sleep(kWorkerPauseMs);
    }
    const time_t now = settings.Clock->Now();
    if (closing) {
        return 1;
    }
    bool acted = false;
    for (auto& entry : hosts) {
        if (closing) {
            break;
        }
        CHostEntry& h = *entry;
        bool onDue =
            (h.PowerMode == 1 && !h.OnDone && now >= h.OnTime) || (h.PowerMode == 2 && startFlag);
        bool offDue = h.PowerMode == 1 && !h.OffDone && now >= h.OffTime;
        // Happens when both times have passed before a pass saw them. With on at 08:00, off at
        // 20:00 and now 21:00, the on is marked done unsent and only the off goes out; with the
        // times exchanged only the on does. Equal times end in off.
        if (onDue && offDue) {
            // Only the later of the two still holds.
            if (h.OnTime <= h.OffTime) {
                h.OnDone = 1;
                onDue = false;
            } else {
                h.OffDone = 1;
                offDue = false;
            }
        }
        if (onDue) {
            PowerOn(h);
            h.OnDone = 1;
            acted = true;
        }
        if (offDue) {
            PowerOff(h);
            h.OffDone = 1;
            acted = true;
        }
    }
    // Once per pass, however many hosts were switched, and also when a switch command failed.
    if (acted) {
        RunExternalProgram(settings.DataFolder, log);
    }
    return 0;
}

// Sends one due reservation and records the outcome in the entry. Sent = 1 means that no further
// send will be tried, not that one succeeded: cancelled entries get it too, which lets
// ReserveThreadProc go on to the power-off step.
void CScheduler::State::SendEntry(CReserveEntry& e, int index, const CHostEntry& h, time_t now,
                                  bool& firstSchedule) {
    // A package must be one of the Reserve folder's: a row naming any other
    // file would hand it to a panel.
    char* resolved = ::realpath(e.PackagePath.c_str(), nullptr);
    // realpath returns null for a path that does not exist, so a missing file and one outside the
    // folder end in the same message. Links are resolved first, so a link is judged by its target.
    const bool inside = resolved && os::IsPathInsideFolder(resolved, settings.ReserveFolder);
    std::free(resolved);
    if (!inside) {
        log.Error("The reserved package is not found. - " + e.PackagePath);
        e.Sent = 1;
        return;
    }
    log.Trace("Send '" + e.PackagePath + "' to '" + h.Host + "'...");
    const std::string kind = h.TerminalKind();
    // DueTime stays as it is, so the entry is still due and the next reserve pass tries again.
    // When the count reaches 3 the entry is given up.
    const auto failed = [&] {
        CallFailed();
        if (++e.RetryCount >= 3) {
            log.Error("Retry over, the reservation is canceled.");
            e.Sent = 1;
        }
    };
    const auto sent = [&] {
        // Without this line a send that worked leaves no trace in the log view.
        log.Trace("Sent '" + e.PackagePath + "' to '" + h.Host + "'.");
        // While the power-off is outstanding, the entry is put off by kPowerOnLead from this
        // pass's time, so the panel is not switched off directly after the transfer.
        if (!e.OffDone) {
            e.DueTime = now + kPowerOnLead;
        }
        e.Sent = 1;
    };
    if (e.ScheduleFlag) {
        // The caller owns this flag for the whole pass: DiffSend is emptied before the first
        // schedule, and later schedules of the same pass must not wipe what that one left there.
        if (firstSchedule) {
            os::RemoveTree(os::JoinPath(settings.TempFolder, "DiffSend"), settings.TempFolder);
            firstSchedule = false;
        }
        QVXDB_SCHEDULE_INFO info{};
        // Problems with the schedule file itself cancel the reservation at once; only a failed
        // transfer goes through the retry count.
        if (QVXDB_EnumSchedules(e.PackagePath.c_str(), &info, 1) != 1) {
            log.Error("The schedule file is not found. - " + e.PackagePath);
            e.Sent = 1;
            return;
        }
        const QVXDB_HANDLE schedule = QVXDB_OpenSchedule(info.Path);
        if (!schedule) {
            log.Error(std::string("Failed to open The schedule file. - ") + info.Path);
            e.Sent = 1;
            return;
        }
        int value = 0;
        QVXDB_GetScheduleValue(schedule, &value);
        // Only the value is needed from the open schedule. The send works from info.Path, so the
        // handle is released before it starts.
        QVXDB_CloseSchedule(schedule);
        if (settings.Calls.SendSchedule(index, e.Title.c_str(), settings.TempFolder.c_str(), value,
                                        info.Path, e.PackagePath.c_str(), e.PackagePath.c_str(),
                                        h.GroupName.c_str(), h.PanelName.c_str(), h.Host.c_str(),
                                        h.FtpUser.c_str(), h.FtpPassword.c_str(), h.FtpPort, h.Next,
                                        kind.c_str())) {
            sent();
        } else {
            failed();
        }
        return;
    }
    const int result = settings.Calls.SendPackage(
        e.Title.c_str(), e.PackagePath.c_str(), 0, h.GroupName.c_str(), h.PanelName.c_str(),
        h.Host.c_str(), h.FtpUser.c_str(), h.FtpPassword.c_str(), h.FtpPort, h.Next, kind.c_str());
    if (result == QVXCOM_SEND_OK) {
        // Three outcomes: success, a refused authority, which is cancelled without a retry, and
        // any other result, which counts as a failed attempt.
        sent();
    } else if (result == QVXCOM_SEND_AUTHORITY_ERROR) {
        CallFailed();
        log.Error("Authority error, the reservation is canceled.");
        e.Sent = 1;
    } else {
        failed();
    }
}

// Moves each due reservation one step per pass: power on, then send, then power off. Setting
// DueTime to now + kPowerOnLead after the power-on makes the send wait for a later pass, giving
// the panel that time to start.
int CScheduler::State::ReserveThreadProc() {
    settings.Clock->Sleep(kWorkerPauseMs);
    const time_t now = settings.Clock->Now();
    if (closing) {
        return 1;
    }
    os::TextMap<const CHostEntry*> byHost;
    byHost.reserve(hosts.size());
    for (const auto& h : hosts) {
        // Lower case here and in the lookup makes host names match regardless of ASCII case. The
        // map holds plain pointers into hosts, which stay valid because RunPass does not reload
        // while a worker runs.
        byHost.emplace(os::AsciiLower(h->Host), h.get());  // the first of a key wins
    }
    bool firstSchedule = true;
    for (size_t i = 0; i < reserves.size() && !closing; ++i) {
        CReserveEntry& e = *reserves[i];
        if (e.DueTime > now) {
            continue;
        }
        const auto found = byHost.find(os::AsciiLower(e.TargetHost));
        if (found == byHost.end()) {
            log.Error("The target host is not found. - " + e.TargetHost);
            // All three marks together leave no step to do, so no command is attempted for an
            // unknown host.
            e.OnDone = e.Sent = e.OffDone = 1;
            continue;
        }
        const CHostEntry& h = *found->second;
        if (!e.OnDone) {
            PowerOn(h);
            e.DueTime = now + kPowerOnLead;
            e.OnDone = 1;
        } else if (e.Sent) {
            if (!e.OffDone) {
                PowerOff(h);
                e.OffDone = 1;
            }
        } else {
            SendEntry(e, int(i), h, now, firstSchedule);
        }
    }
    UpdateReserveTable();
    return 0;
}

// Takes completed reservations out of both the memory list and Reserve.csv. The early return
// spares passes without a completed entry the lock and the file access. If the table cannot be
// opened, the memory list is left untouched, so a later reserve pass tries the removal again.
void CScheduler::State::UpdateReserveTable() {
    bool anyComplete = false;
    for (const auto& e : reserves) {
        anyComplete = anyComplete || e->IsComplete();
    }
    if (!anyComplete) {
        return;
    }
    // Held from reading the rows until after the save, because the row indexes are only good while
    // nobody else changes the table. Every return below must unlock.
    QVXDB_Lock();
    const std::string path = os::JoinPath(settings.ReserveFolder, "Reserve.csv");
    const QVXDB_HANDLE table = QVXDB_OpenReserveTable(path.c_str());
    if (!table) {
        log.Error(QVXDB_GetLastErrorMessage());
        QVXDB_Unlock();
        return;
    }
    // Rows by ID, read once: the first row of an ID is the one deleted.
    std::unordered_map<int, int, os::KeyHash> rowOf;
    const int count = QVXDB_GetReserveCount(table);
    rowOf.reserve(count > 0 ? size_t(count) : 0);
    for (int i = 0; i < count; ++i) {
        QVXDB_RESERVE_DATA row{};
        if (QVXDB_GetReserve(table, i, &row)) {
            rowOf.emplace(row.Id, i);
        }
    }
    std::vector<int> doomed;
    ReserveList keep;
    keep.reserve(reserves.size());
    for (auto& e : reserves) {
        if (!e->IsComplete()) {
            keep.push_back(std::move(e));
            continue;
        }
        // A completed entry leaves the memory list even when its row is already gone from the
        // table.
        const auto row = rowOf.find(e->Id);
        if (row == rowOf.end()) {
            log.Error("The reservation is not found in Reserve.csv. - " + std::to_string(e->Id));
        } else {
            doomed.push_back(row->second);
            // Forgetting the row keeps a second entry with the same ID from listing the same index
            // twice, which would delete an unrelated row.
            rowOf.erase(row);
        }
    }
    reserves.swap(keep);
    // Highest index first, so that a deletion does not shift the rows still to be deleted. For
    // rows 2 and 5, removing 2 first would move 5 to 4.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    bool changed = false;
    for (int index : doomed) {
        if (QVXDB_DeleteReserve(table, index)) {
            changed = true;
        } else {
            log.Error(QVXDB_GetLastErrorMessage());
        }
    }
    if (changed) {
        if (!QVXDB_SaveReserveTable(table, path.c_str())) {
            log.Error(QVXDB_GetLastErrorMessage());
        }
        if (settings.ReserveListUpdated) {
            settings.ReserveListUpdated();
        }
        RunExternalProgram(settings.DataFolder, log);
    }
    QVXDB_CloseReserveTable(table);
    QVXDB_Unlock();
}

// Without a callback from the caller, a changed reservation list is announced by a message posted
// to the peer window.
CScheduler::CScheduler(SchedulerSettings settings, CLog& log)
    : m_state(std::make_shared<State>(std::move(settings), log)) {
    if (!m_state->settings.ReserveListUpdated) {
        m_state->settings.ReserveListUpdated = [] {
            os::PostToPeerWindow(os::kSkeddaWindow, os::WM_RESERVE_LIST_UPDATED, 0, 0);
        };
    }
}

CScheduler::~CScheduler() {
    Close();
}

// Runs on the calling thread and must come before the first worker is started, since it fills the
// lists and sets startFlag without a lock. The power pass comes before the reservations are
// loaded, so it acts on hosts only.
void CScheduler::StartUp() {
    State& s = *m_state;
    const time_t now = s.settings.Clock->Now();
    LoadHosts(s.settings.EtcFolder, now, false, s.log, s.hosts);
    s.lastHostLoad = now;
    s.hostChanged = false;
    s.startFlag = true;
    s.PowerThreadProc();
    s.startFlag = false;
    LoadReserves(s.settings.ReserveFolder, s.log, s.reserves);
    s.reserveChanged = false;
}

// Only decides; the caller starts the worker and comes back after delayMs. Power goes before
// reservations and a pass names one worker at most, so due reservations wait for a later pass when
// a host is due as well.
CScheduler::Decision CScheduler::RunPass(bool aboutOpen) {
    State& s = *m_state;
    if (s.closing) {
        return {};
    }
    // Must stay ahead of the join and the reloads: a running worker is using the lists, and
    // joining it would block the caller until it ends.
    if (aboutOpen || s.running) {
        return {Worker::kNone, kBusyDelayMs};
    }
    if (m_thread.joinable()) {
        m_thread.join();  // ended: its flag is down
    }
    const time_t now = s.settings.Clock->Now();
    if (!SameLocalDay(now, s.lastHostLoad)) {
        LoadHosts(s.settings.EtcFolder, now, false, s.log, s.hosts);
        s.lastHostLoad = now;
        s.hostChanged = false;
        LoadReserves(s.settings.ReserveFolder, s.log, s.reserves);
        s.reserveChanged = false;
    }
    // The flag is lowered before the load, so a change reported during the load raises it again
    // and is picked up by the next pass.
    if (s.hostChanged.exchange(false)) {
        LoadHosts(s.settings.EtcFolder, now, true, s.log, s.hosts);
        s.lastHostLoad = now;
    }
    if (s.reserveChanged.exchange(false)) {
        LoadReserves(s.settings.ReserveFolder, s.log, s.reserves);
    }
    Decision decision;
    // The same due test as in PowerThreadProc, without PowerMode 2, which acts at start-up only.
    for (const auto& h : s.hosts) {
        if (h->PowerMode == 1 &&
            ((!h->OnDone && now >= h->OnTime) || (!h->OffDone && now >= h->OffTime))) {
            s.log.Trace("Power process start...");
            decision.worker = Worker::kPower;
            break;
        }
    }
    if (decision.worker == Worker::kNone) {
        for (const auto& e : s.reserves) {
            if (e->DueTime <= now) {
                s.log.Trace("Reserve process start...");
                decision.worker = Worker::kReserve;
                break;
            }
        }
    }
    // The clock is read again because loading may have taken time; the delay then still ends at
    // the turn of the minute.
    decision.delayMs = DelayToNextMinute(s.settings.Clock->Now());
    return decision;
}

// Only raises the flag. The load itself waits for the next RunPass that finds no worker running.
void CScheduler::OnHostDataChanged() {
    m_state->log.Trace("Host data is changed.");
    m_state->hostChanged = true;
}

void CScheduler::OnReserveDataChanged() {
    m_state->log.Trace("Reserve data is changed.");
    m_state->reserveChanged = true;
}

// Returns false when nothing was started: no worker asked for, one still running, the scheduler
// closing, or no thread available.
bool CScheduler::StartWorker(Worker worker) {
    if (worker == Worker::kNone || m_state->running || m_state->closing) {
        return false;
    }
    // An ended thread stays joinable until joined, and assigning a new std::thread over a joinable
    // one terminates the program.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Raised before the thread exists, so there is no moment in which a second worker could be
    // started. It is taken back if the creation throws.
    m_state->running = true;
    try {
        m_thread = std::thread([state = m_state, worker] {
            worker == Worker::kPower ? state->PowerThreadProc() : state->ReserveThreadProc();
            std::lock_guard<std::mutex> lock(state->doneMutex);
            state->running = false;
            state->done.notify_all();
        });
    } catch (const std::system_error&) {
        m_state->running = false;
        m_state->log.Error(worker == Worker::kPower ? "Cannot create the power thread."
                                                    : "Cannot create the reserve thread.");
        return false;
    }
    return true;
}

// Runs the worker on the calling thread and does not raise the running flag, so it must not be
// used while a worker from StartWorker is active.
void CScheduler::RunWorkerNow(Worker worker) {
    if (worker == Worker::kPower) {
        m_state->PowerThreadProc();
    } else if (worker == Worker::kReserve) {
        m_state->ReserveThreadProc();
    }
}

bool CScheduler::WorkerRunning() const {
    return m_state->running;
}

// Waits up to timeoutMs for the worker. The worker lowers its flag under doneMutex, so the
// notification cannot slip in between the test and the wait. After a join or a detach the thread
// is no longer joinable, so a second call, such as the destructor's, returns at once.
void CScheduler::Close(int timeoutMs) {
    m_state->closing = true;
    if (!m_thread.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_state->doneMutex);
    const bool ended = m_state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                              [&] { return !m_state->running; });
    lock.unlock();
    // A worker that outlives the wait keeps the state alive through its own
    // reference and ends at its next check of the closing flag.
    ended ? m_thread.join() : m_thread.detach();
}

bool CScheduler::Closing() const {
    return m_state->closing;
}

const HostList& CScheduler::Hosts() const {
    return m_state->hosts;
}

// Refers to the live list, which a reserve worker replaces in UpdateReserveTable, so read it only
// while no worker runs.
const ReserveList& CScheduler::Reserves() const {
    return m_state->reserves;
}
