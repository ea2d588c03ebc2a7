// What the reservation scheduler reads besides Reserve.csv: the program
// TPsetup.ini names to start after a run, and the panel table with its
// groups, which the power runs work through. An input is TPsetup.ini, a zero
// byte, Hosts.csv and, after a second zero byte, Groups.csv (a part that is
// missing is no file). Besides crashes, hangs and leaks (the sanitizers), it
// stops when the command to start is anything but an existing file with at
// most 259 bytes of arguments, when a reload of the same tables on the same
// day gives another list, or when a power command names a panel the table
// does not hold. The scheduler itself never sees the fuzzed TPsetup.ini: a
// power run would start what it names.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "archive/log.h"
#include "os/fileio.h"
#include "scheduler/core/scheduler.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

std::string g_root;
std::string g_setup;
std::set<std::string> g_hosts;  // the host keys of the current table

void Write(const std::string& path, std::string_view bytes, bool present) {
    ::unlink(path.c_str());
    if (present) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

int PowerOn(const char*, const char*, const char* host, const char*) {
    if (!host || !g_hosts.count(host)) {
        Die("a power command names a panel the table does not hold");
    }
    return 1;
}

int PowerOff(const char*, const char*, const char* host, const char*, const char*, int, int) {
    PowerOn(nullptr, nullptr, host, nullptr);
    return 0;
}

int NoSend(const char*, const char*, int, const char*, const char*, const char*, const char*,
           const char*, int, int, const char*) {
    return 0;
}

int NoScheduleSend(int, const char*, const char*, int, const char*, const char*, const char*,
                   const char*, const char*, const char*, const char*, const char*, int, int,
                   const char*) {
    return 0;
}

const char* NoError() {
    return "";
}

// Noon of a fixed day: the daily power times of most rows lie behind it.
class NoonClock : public CSchedulerClock {
public:
    time_t Now() override { return 1900000000; }
    void Sleep(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("temporasetup");
    g_root = fuzzsupport::PathOf("data");
    g_setup = fuzzsupport::PathOf("setup");
    for (const std::string& f : {g_root, g_root + "/Reserve", g_root + "/ETC", g_root + "/Temp",
                                 g_root + "/Log", g_setup}) {
        mkdir(f.c_str(), 0775);
    }
    std::ofstream(g_setup + "/program") << "#!/bin/sh\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const std::string_view setup = input.substr(0, first);
    std::string_view hosts;
    std::string_view groups;
    bool hasGroups = false;
    if (first != std::string_view::npos) {
        hosts = input.substr(first + 1);
        const size_t second = hosts.find('\0');
        if (second != std::string_view::npos) {
            groups = hosts.substr(second + 1);
            hosts = hosts.substr(0, second);
            hasGroups = true;
        }
    }

    Write(g_setup + "/TPsetup.ini", setup, true);
    const std::vector<std::string> command = ExternalProgramCommand(g_setup);
    if (!command.empty()) {
        size_t arguments = 0;
        for (size_t i = 1; i < command.size(); ++i) {
            arguments += command[i].size();
        }
        if (!os::IsRegularFile(command[0]) || command[0].size() > 259 || arguments > 259) {
            Die("the command to start is not an existing file with short arguments");
        }
        for (const std::string& part : command) {
            if (part.find('\0') != std::string::npos) {
                Die("a part of the command holds a zero byte");
            }
        }
    }

    const std::string etc = g_root + "/ETC";
    Write(etc + "/Hosts.csv", hosts, first != std::string_view::npos);
    Write(etc + "/Groups.csv", groups, hasGroups);
    CLog log;
    log.SetFilePath(g_root + "/Log/Tempora.log");
    log.DeleteLogFile();
    const time_t now = NoonClock().Now();
    HostList list;
    LoadHosts(etc, now, false, log, list);
    g_hosts.clear();
    for (const auto& h : list) {
        g_hosts.insert(h->Host);
    }
    HostList again;
    LoadHosts(etc, now, true, log, again);
    if (again.size() != list.size()) {
        Die("a reload of the same tables gives another list");
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (again[i]->Host != list[i]->Host || again[i]->OnTime != list[i]->OnTime ||
            again[i]->OffTime != list[i]->OffTime || again[i]->PowerMode != list[i]->PowerMode) {
            Die("a reload of the same tables gives another list");
        }
    }

    // The power runs over the table: start-up, then one more.
    SchedulerSettings settings;
    settings.DataFolder = g_root;
    settings.ReserveFolder = g_root + "/Reserve";
    settings.EtcFolder = etc;
    settings.TempFolder = g_root + "/Temp";
    settings.Calls.PowerOn = &PowerOn;
    settings.Calls.PowerOff = &PowerOff;
    settings.Calls.SendPackage = &NoSend;
    settings.Calls.SendSchedule = &NoScheduleSend;
    settings.Calls.GetErrorMessage = &NoError;
    settings.Clock = std::make_shared<NoonClock>();
    settings.ReserveListUpdated = [] {};
    CScheduler scheduler(settings, log);
    scheduler.StartUp();
    scheduler.RunWorkerNow(CScheduler::Worker::kPower);
    return 0;
}
