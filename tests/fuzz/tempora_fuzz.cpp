// Reserve.csv as another program may have written it: the reservation
// scheduler loads it, cleans its folder by it and runs every reservation
// due. Whatever the bytes, the run ends, nothing outside the Reserve folder
// changes, and no reservation is sent that names a file outside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "archive/log.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "scheduler/core/scheduler.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::string g_root;
std::string g_reserve;

int Sent(const char*, const char* path, int, const char*, const char*, const char*, const char*,
         const char*, int, int, const char*) {
    if (!os::IsPathInsideFolder(path, g_reserve)) {
        std::abort();  // a package from outside the Reserve folder
    }
    return 0;
}
int SentSchedule(int, const char*, const char*, int, const char*, const char* path, const char*,
                 const char*, const char*, const char*, const char*, const char*, int, int,
                 const char*) {
    return Sent(nullptr, path, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
}
int Power(const char*, const char*, const char*, const char*) {
    return 1;
}
int PowerOff(const char*, const char*, const char*, const char*, const char*, int, int) {
    return 0;
}
const char* NoError() {
    return "";
}

class FarClock : public CSchedulerClock {
public:
    time_t Now() override {
        return 32503680000;  // year 3000: every row is due
    }
    void Sleep(int) override {}
};

}  // namespace

// The private folder (removed at exit) also stands in for the runtime
// folder, so the table lock is never the one of a Tempora on this machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("tempora");
    g_root = fuzzsupport::Folder();
    g_reserve = g_root + "/Reserve";
    for (const auto& f : {g_reserve, g_root + "/ETC", g_root + "/Temp", g_root + "/Log"}) {
        mkdir(f.c_str(), 0775);
    }
    const QVXDB_HANDLE hosts = QVXDB_OpenHostTable(nullptr);
    QVXDB_HOST_DATA h{};
    std::strcpy(h.HostKey, "v");
    QVXDB_InsertHost(hosts, -1, &h);
    QVXDB_SaveHostTable(hosts, (g_root + "/ETC/Hosts.csv").c_str());
    QVXDB_CloseHostTable(hosts);
    std::ofstream(g_root + "/outside") << "x";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    os::RemoveFolderContents(g_reserve, g_root);
    std::ofstream(g_reserve + "/p.pkg") << "package";
    std::ofstream(g_reserve + "/Reserve.csv", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    CLog log;
    log.SetFilePath(g_root + "/Log/Tempora.log");
    log.DeleteLogFile();
    QVXDB_Lock();
    CleanReserveFolder(g_reserve, log);
    QVXDB_Unlock();

    SchedulerSettings settings;
    settings.DataFolder = g_root;
    settings.ReserveFolder = g_reserve;
    settings.EtcFolder = g_root + "/ETC";
    settings.TempFolder = g_root + "/Temp";
    settings.Calls.PowerOn = &Power;
    settings.Calls.PowerOff = &PowerOff;
    settings.Calls.SendPackage = &Sent;
    settings.Calls.SendSchedule = &SentSchedule;
    settings.Calls.GetErrorMessage = &NoError;
    settings.Clock = std::make_shared<FarClock>();
    settings.ReserveListUpdated = [] {};
    CScheduler scheduler(settings, log);
    scheduler.StartUp();
    for (int run = 0; run < 8 && !scheduler.Reserves().empty(); ++run) {
        scheduler.RunWorkerNow(CScheduler::Worker::kReserve);
    }
    if (!os::PathExists(g_root + "/outside")) {
        std::abort();
    }
    return 0;
}
