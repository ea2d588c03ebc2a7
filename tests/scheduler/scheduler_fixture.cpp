/*
 * Runs the scheduler without real panels or real waiting. The device calls are replaced by
 * functions that note each call in g_script, stamped with the fake clock's time, and return the
 * results a test has queued. The fixture creates the data folders, writes the host, group and
 * reserve tables as files, and hands the scheduler the same clock. A test writes its tables, makes
 * a scheduler, steps it with RunUntil, and then reads the calls, the log and the saved reserves.
 */
#include "scheduler_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "os/datetime.h"
#include "os/fileio.h"
#include "os/text.h"

namespace temporatest {

// Global because the scripted calls are plain functions without a context argument; this is how
// they reach the test's data.
Script g_script;

time_t Local(int year, int month, int day, int hour, int minute, int second) {
    return os::DateTime(year, month, day, hour, minute, second).ToTimeT();
}

std::string Clock(time_t t) {
    return os::DateTime::FromTimeT(t).Format("%H:%M:%S");
}

void Script::Reset() {
    calls.clear();
    packageResults.clear();
    scheduleResults.clear();
    powerResult = 1;
    diffSendFolder.clear();
    callDelayMs = 0;
    powerOnEntered = 0;
    clock = nullptr;
}

// The clock counts whole seconds, and the remainder is carried over. Two sleeps of 700 ms move it
// by 0 and then by 1 second, with 400 ms kept for the next.
void FakeClock::Sleep(int ms) {
    m_ms += ms;
    now += m_ms / 1000;
    m_ms %= 1000;
}

namespace {

time_t CallTime() {
    return g_script.clock ? g_script.clock->now : 0;
}

int PowerOn(const char*, const char*, const char* host, const char*) {
    // Counted before the delay, while the call is noted only after it, so a test can tell that a
    // call is in progress. The delay is real time and does not move the fake clock.
    ++g_script.powerOnEntered;
    if (g_script.callDelayMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(g_script.callDelayMs));
    }
    g_script.calls.push_back({"PowerOn", host, "", "", CallTime()});
    return g_script.powerResult;
}
int PowerOff(const char*, const char*, const char* host, const char*, const char*, int, int) {
    g_script.calls.push_back({"PowerOff", host, "", "", CallTime()});
    return g_script.powerResult;
}
// Uses up the queued results in order and then keeps giving the fallback: a queue of 5 and 0 gives
// 5, 0, and from then on the fallback.
int Pop(std::vector<int>& results, int fallback) {
    if (results.empty()) {
        return fallback;
    }
    const int r = results.front();
    results.erase(results.begin());
    return r;
}
int SendPackage(const char*, const char* path, int, const char*, const char*, const char* host,
                const char*, const char*, int, int, const char* kind) {
    g_script.calls.push_back({"SendPackage", host, path, kind, CallTime()});
    return Pop(g_script.packageResults, 0);
}
int SendSchedule(int index, const char*, const char*, int value, const char* file, const char* path,
                 const char*, const char*, const char*, const char* host, const char*, const char*,
                 int, int, const char*) {
    // When a folder is set, each call leaves an empty file there named after its index. The mkdir
    // result is ignored because the folder exists from the second call on.
    if (!g_script.diffSendFolder.empty()) {
        ::mkdir(g_script.diffSendFolder.c_str(), 0775);
        testsupport::WriteFile(g_script.diffSendFolder + "/" + std::to_string(index), "");
    }
    g_script.calls.push_back({"SendSchedule", host, path,
                              std::to_string(index) + " " + std::to_string(value) + " " + file,
                              CallTime()});
    // The fallback is 1 here but 0 for packages, so an empty queue does not mean the same number
    // for both calls.
    return Pop(g_script.scheduleResults, 1);
}
const char* ErrorText() {
    return "scripted failure";
}

// Cuts text that does not fit and leaves the last byte alone, so the field must be zeroed
// beforehand to stay terminated; the callers do so with {}. A field of 4 given "abcdef" holds
// "abc".
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
}

}  // namespace

QvxComCalls ScriptedCalls() {
    QvxComCalls calls;
    calls.PowerOn = &PowerOn;
    calls.PowerOff = &PowerOff;
    calls.SendPackage = &SendPackage;
    calls.SendSchedule = &SendSchedule;
    calls.GetErrorMessage = &ErrorText;
    return calls;
}

QVXDB_HOST_DATA Host(const char* key, int powerMode, int onHour, int offHour) {
    QVXDB_HOST_DATA h{};
    Put(h.Name, std::string("Panel ") + key);
    Put(h.HostKey, key);
    Put(h.MacAddress, "00112233AABB");
    Put(h.FtpUser, "user");
    Put(h.FtpPassword, "secret");
    h.FtpPort = 21;
    h.PowerControl = uint32_t(powerMode);
    h.PowerOnHour = uint32_t(onHour);
    h.PowerOffHour = uint32_t(offHour);
    return h;
}

QVXDB_RESERVE_DATA Reserve(int id, const std::string& path, time_t when, const char* host,
                           int powerOnFirst, int powerOffAfter, int scheduleFlag) {
    QVXDB_RESERVE_DATA r{};
    r.Id = id;
    Put(r.Title, "Title " + std::to_string(id));
    Put(r.Path, path);
    // The record keeps the time as separate fields, so the value is split with the same class that
    // Local uses to join one.
    const os::DateTime t = os::DateTime::FromTimeT(when);
    r.Year = t.Year();
    r.Month = t.Month();
    r.Day = t.Day();
    r.Hour = t.Hour();
    r.Minute = t.Minute();
    r.Second = t.Second();
    r.PowerOnFirst = powerOnFirst;
    r.PowerOffAfter = powerOffAfter;
    Put(r.Host, host);
    r.ScheduleFlag = scheduleFlag;
    return r;
}

SchedulerFixture::SchedulerFixture() {
    dataFolder = root / "data";
    ::mkdir(dataFolder.c_str(), 0775);
    const SchedulerFolders folders = MakeSchedulerFolders(dataFolder);  // as the program makes them
    reserveFolder = folders.Reserve;
    etcFolder = folders.Etc;
    tempFolder = folders.Temp;
    log.SetFilePath(dataFolder + "/Log/Tempora.log");
    g_script.Reset();
    // Must follow Reset, which clears this pointer. It does not own the clock, so the destructor
    // resets the script again before the clock goes away.
    g_script.clock = clock.get();
    clock->now = Local(2026, 5, 1, 0, 0, 30);
}

SchedulerFixture::~SchedulerFixture() {
    g_script.Reset();
}

void SchedulerFixture::WriteHosts(const std::vector<QVXDB_HOST_DATA>& hosts,
                                  const std::vector<std::string>& groupNames) {
    const QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
    // The group file is saved even when no names are given, so both tables exist on disk after
    // this call.
    for (const auto& name : groupNames) {
        QVXDB_GROUP_DATA group{};
        Put(group.Name, name);
        EXPECT_NE(QVXDB_InsertGroup(g, -1, &group), 0) << QVXDB_GetLastErrorMessage();
    }
    EXPECT_NE(QVXDB_SaveGroupTable(g, (etcFolder + "/Groups.csv").c_str()), 0)
        << QVXDB_GetLastErrorMessage();
    QVXDB_CloseGroupTable(g);
    const QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
    for (const auto& h : hosts) {
        EXPECT_NE(QVXDB_InsertHost(t, -1, &h), 0) << QVXDB_GetLastErrorMessage();
    }
    EXPECT_NE(QVXDB_SaveHostTable(t, (etcFolder + "/Hosts.csv").c_str()), 0)
        << QVXDB_GetLastErrorMessage();
    QVXDB_CloseHostTable(t);
}

void SchedulerFixture::WriteReserves(const std::vector<QVXDB_RESERVE_DATA>& rows) {
    const QVXDB_HANDLE t = QVXDB_OpenReserveTable(nullptr);
    // Each row is copied, so the insert works on the copy and the caller's rows stay as they were.
    for (auto row : rows) {
        EXPECT_NE(QVXDB_InsertReserve(t, -1, &row), 0) << QVXDB_GetLastErrorMessage();
    }
    EXPECT_NE(QVXDB_SaveReserveTable(t, (reserveFolder + "/Reserve.csv").c_str()), 0)
        << QVXDB_GetLastErrorMessage();
    QVXDB_CloseReserveTable(t);
}

// Reads the file again instead of asking the scheduler, so it shows what was really saved, in
// table order.
std::vector<int> SchedulerFixture::ReserveIds() const {
    std::vector<int> ids;
    const QVXDB_HANDLE t = QVXDB_OpenReserveTable((reserveFolder + "/Reserve.csv").c_str());
    for (int i = 0; i < QVXDB_GetReserveCount(t); ++i) {
        QVXDB_RESERVE_DATA r{};
        QVXDB_GetReserve(t, i, &r);
        ids.push_back(r.Id);
    }
    QVXDB_CloseReserveTable(t);
    return ids;
}

std::string SchedulerFixture::Package(const std::string& name) {
    const std::string path = reserveFolder + "/" + name;
    testsupport::WriteFile(path, "package");
    return path;
}

// Makes a folder with a schedule of the same name inside and returns the folder: "week" and 3 give
// week/week.lsch with the line VALUE,3.
std::string SchedulerFixture::Schedule(const std::string& name, int value) {
    const std::string folder = reserveFolder + "/" + name;
    ::mkdir(folder.c_str(), 0775);
    testsupport::WriteFile(folder + "/" + name + ".lsch", "LUMELLE SCHEDULE,1,\nNAME," + name +
                                                              ",\nVALUE," + std::to_string(value) +
                                                              ",\nDEFAULT,day.ltt,\nEND,\n");
    return folder;
}

std::vector<std::string> SchedulerFixture::LogLines() const {
    std::string text;
    os::ReadWholeFile(dataFolder + "/Log/Tempora.log", text);
    return testsupport::TextLines(text);
}

// Counts lines, not occurrences: a line that holds the text twice adds 1.
int SchedulerFixture::CountLogged(const std::string& text) const {
    int n = 0;
    for (const auto& line : LogLines()) {
        n += line.find(text) != std::string::npos;
    }
    return n;
}

bool SchedulerFixture::Logged(const std::string& text) const {
    return CountLogged(text) > 0;
}

SchedulerSettings SchedulerFixture::Settings() {
    SchedulerSettings s;
    s.DataFolder = dataFolder;
    s.ReserveFolder = reserveFolder;
    s.EtcFolder = etcFolder;
    s.TempFolder = tempFolder;
    s.Calls = ScriptedCalls();
    s.Clock = clock;
    // The callback holds a pointer to the fixture, so a scheduler made from these settings must
    // not outlive it.
    s.ReserveListUpdated = [this] { ++listUpdates; };
    return s;
}

std::unique_ptr<CScheduler> SchedulerFixture::Make() {
    return std::make_unique<CScheduler>(Settings(), log);
}

// Jumps from pass to pass instead of waiting, running each pass's worker in between. After a pass
// at second 100 with a delay of 2500 ms the next is due at 102; if the worker took the clock to
// 105, it runs at 105. The minimum of one second keeps a delay under 1000 ms from stopping the
// clock and the loop from ending. The clock may finish beyond the end time.
void SchedulerFixture::RunUntil(CScheduler& scheduler, time_t end) {
    while (clock->now < end) {
        const CScheduler::Decision d = scheduler.RunPass();
        const time_t passAt = clock->now;
        scheduler.RunWorkerNow(d.worker);
        // The timer was armed when the pass ended, not when the worker did.
        clock->now = std::max(clock->now, passAt + std::max(d.delayMs / 1000, 1));
    }
}

}  // namespace temporatest
