// The five host callbacks a plug-in receives in OnInitPlugin, and what they
// reach. They are plain C functions, so what they need is set process-wide
// by the host program:
//
//   - the status site (the manager's panel records): without one, the two
//     status callbacks answer 0 - the status monitor and the reservation
//     scheduler keep no schedule status;
//   - the store folders of the full kind's data callbacks, and
//     CXmlPlugin::SetHostFolders for the xml kind's (empty: they answer 0).
//
// The data callbacks take plain file names inside a store folder. A name
// with '/' or '\', "." or "..", or one that makes the path 520 bytes or
// longer, is refused with 0 and an error line in the program's log. Called on
// the user-interface thread, from within an export call.
#pragma once

#include <string>

#include "plugin/pluginapi.h"

// What the status callbacks act on: the schedule status of the panel with
// a host key.
class CPluginStatusSite {
public:
    virtual ~CPluginStatusSite() = default;
    // Apply the masked fields; 0 when no panel has the key.
    virtual int SetScheduleStatus(const std::string& hostKey,
                                  const PluginScheduleStatus& status) = 0;
    // Fill the whole record; 0 (record untouched) when no panel has the key.
    virtual int GetScheduleStatus(const std::string& hostKey, PluginScheduleStatus& status) = 0;
};

// Null: the status callbacks answer 0.
void SetPluginStatusSite(CPluginStatusSite* site);
CPluginStatusSite* GetPluginStatusSite();

// The schedules, timetables and programs folders of the full kind's data
// callbacks; empty until set.
void SetPluginStoreFolders(const std::string& schedules, const std::string& timetables,
                           const std::string& programs);

// The table a full-kind plug-in receives: all five callbacks.
const PluginHostCallbacks& FullPluginCallbacks();

// The store folders a data callback works with.
struct PluginStoreFolders {
    std::string Schedules;
    std::string Timetables;
    std::string Programs;
    bool IsSet() const { return !Schedules.empty() && !Timetables.empty() && !Programs.empty(); }
};

// The data callbacks' work over given folders (shared by both kinds).
int ExportScheduleData(const PluginStoreFolders& folders, const char* scheduleFile, int value1,
                       int value2, const char* outputPath);
int ExportTimetableData(const PluginStoreFolders& folders, const char* timetableFile, int value,
                        const char* outputPath);
int ExportProgramData(const PluginStoreFolders& folders, const char* programFile,
                      const char* outputPath);

// Longest store path accepted, terminator included.
constexpr size_t kPluginStorePathLimit = 520;

extern "C" {
int PluginSetScheduleStatus(const char* hostKey, const PluginScheduleStatus* status);
int PluginGetScheduleStatus(const char* hostKey, PluginScheduleStatus* status);
int PluginGetScheduleData(const char* scheduleFile, int value1, int value2, const char* outputPath);
int PluginGetTimetableData(const char* timetableFile, int value, const char* outputPath);
int PluginGetProgramData(const char* programFile, const char* outputPath);
}
