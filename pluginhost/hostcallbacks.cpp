/*
 * Connects the C functions handed to plug-ins with the host's panel status and its store export
 * functions. The status callbacks forward to a registered site, and the data callbacks pass the
 * process-wide folders to the Export functions, which also accept folders from other callers. Each
 * Export function builds a checked path from a bare file name before it calls the QVXDB layer. The
 * site and the folders have to be set before a plug-in calls, or the answer is 0.
 */
#include "pluginhost/hostcallbacks.h"

#include <cstring>
#include <string_view>

#include "os/fileio.h"
#include "os/logsink.h"
#include "qvxdb/qvxdb.h"

namespace {

// Not owned: whoever registers a site must set null or another site before destroying it.
CPluginStatusSite* g_statusSite = nullptr;
PluginStoreFolders g_fullFolders;

// A name as it may appear in a log line: at most 100 bytes.
std::string ShownName(std::string_view name) {
    return std::string(name.substr(0, 100));
}

// The store path of a plug-in-given file name, or false. Only plain names
// inside the folder are taken; the path keeps the length limit of the
// store layer's callers instead of being cut.
bool StorePath(const char* what, const std::string& folder, const char* name, std::string& path) {
    // Tested before the string_view is built, because constructing one from a null pointer is
    // undefined.
    if (!name) {
        os::LogError(std::string("[Plugin] ") + what + ": no file name");
        return false;
    }
    const std::string_view text(name);
    if (!os::IsBareFileName(text)) {
        os::LogError(std::string("[Plugin] ") + what + ": refused the file name \"" +
                     ShownName(text) + "\"");
        return false;
    }
    path = os::JoinPath(folder, text);
    // The added 1 counts the terminator, so a path of 519 bytes passes and one of 520 is refused.
    if (path.size() + 1 > kPluginStorePathLimit) {
        os::LogError(std::string("[Plugin] ") + what + ": the path is too long for \"" +
                     ShownName(text) + "\"");
        return false;
    }
    return true;
}

bool HasOutput(const char* what, const char* outputPath) {
    if (outputPath && *outputPath) {
        return true;
    }
    os::LogError(std::string("[Plugin] ") + what + ": no output path");
    return false;
}

}  // namespace

void SetPluginStatusSite(CPluginStatusSite* site) {
    g_statusSite = site;
}

CPluginStatusSite* GetPluginStatusSite() {
    return g_statusSite;
}

void SetPluginStoreFolders(const std::string& schedules, const std::string& timetables,
                           const std::string& programs) {
    // Filled by position, so the arguments must follow the order of the struct's fields. One empty
    // folder makes IsSet false and turns off all three data callbacks, even the program export,
    // which uses only one folder.
    g_fullFolders = PluginStoreFolders{schedules, timetables, programs};
}

int ExportScheduleData(const PluginStoreFolders& folders, const char* scheduleFile, int value1,
                       int value2, const char* outputPath) {
    const char* what = "GetScheduleData";
    std::string path;
    // The tests run left to right: unset folders answer 0 without a log line, then the file name
    // is judged, then the output path. At most one error line is therefore written per call. The
    // two exports below follow the same order.
    if (!folders.IsSet() || !StorePath(what, folders.Schedules, scheduleFile, path) ||
        !HasOutput(what, outputPath)) {
        return 0;
    }
    return QVXDB_ExportScheduleXml(path.c_str(), folders.Timetables.c_str(),
                                   folders.Programs.c_str(), value1, value2, outputPath);
}

int ExportTimetableData(const PluginStoreFolders& folders, const char* timetableFile, int value,
                        const char* outputPath) {
    const char* what = "GetTimetableData";
    std::string path;
    if (!folders.IsSet() || !StorePath(what, folders.Timetables, timetableFile, path) ||
        !HasOutput(what, outputPath)) {
        return 0;
    }
    return QVXDB_ExportTimetableXml(path.c_str(), folders.Programs.c_str(), value, 0, outputPath);
}

int ExportProgramData(const PluginStoreFolders& folders, const char* programFile,
                      const char* outputPath) {
    const char* what = "GetProgramData";
    std::string path;
    if (!folders.IsSet() || !StorePath(what, folders.Programs, programFile, path) ||
        !HasOutput(what, outputPath)) {
        return 0;
    }
    return QVXDB_ExportProgramXml(path.c_str(), outputPath);
}

extern "C" {

int PluginSetScheduleStatus(const char* hostKey, const PluginScheduleStatus* status) {
    // The pointers come from a plug-in, and the site takes references, so null has to be stopped
    // here.
    if (!g_statusSite || !hostKey || !status) {
        return 0;
    }
    return g_statusSite->SetScheduleStatus(hostKey, *status);
}

int PluginGetScheduleStatus(const char* hostKey, PluginScheduleStatus* status) {
    if (!g_statusSite || !hostKey || !status) {
        return 0;
    }
    return g_statusSite->GetScheduleStatus(hostKey, *status);
}

int PluginGetScheduleData(const char* scheduleFile, int value1, int value2,
                          const char* outputPath) {
    return ExportScheduleData(g_fullFolders, scheduleFile, value1, value2, outputPath);
}

int PluginGetTimetableData(const char* timetableFile, int value, const char* outputPath) {
    return ExportTimetableData(g_fullFolders, timetableFile, value, outputPath);
}

int PluginGetProgramData(const char* programFile, const char* outputPath) {
    return ExportProgramData(g_fullFolders, programFile, outputPath);
}

}  // extern "C"

const PluginHostCallbacks& FullPluginCallbacks() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries are positional and must match the order of the struct's fields.
    static const PluginHostCallbacks table{PluginSetScheduleStatus, PluginGetScheduleStatus,
                                           PluginGetScheduleData, PluginGetTimetableData,
                                           PluginGetProgramData};
    return table;
}
