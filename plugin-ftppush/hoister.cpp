// Hoister.so: the ZUNA (FTP) plug-in module. Its ten exports (hoister.map
// keeps every other symbol local) and the state a successful OnInitPlugin
// keeps until the module is unloaded. The module starts no thread, and its
// objects are destroyed when the host unloads it.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "hostprompt.h"
#include "icon.h"
#include "os/fileio.h"
#include "plugin/pluginapi.h"
#include "pluginlog.h"
#include "runners.h"
#include "schedulecheck.h"

namespace {

// Filled only by an OnInitPlugin that found both programs. Until then the folders are empty and
// the callbacks null, and the callbacks can stay null afterwards, so whoever uses them tests them
// first.
struct HoisterState {
    std::string ProgramFolder;
    std::string TempFolder;
    std::string LogFolder;
    PluginGetScheduleDataProc GetScheduleData = nullptr;
    PluginGetTimetableDataProc GetTimetableData = nullptr;
    PluginGetProgramDataProc GetProgramData = nullptr;
};

HoisterState g_state;
// Has no path until OnInitPlugin sets one; Error and Trace drop their lines while the path is
// empty.
CPluginLog g_log;

bool IsFile(const std::string& folder, const char* name) {
    return os::IsRegularFile(os::JoinPath(folder, name));
}

// Made when missing; a failure shows later in the files made there.
void MakeFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0775);
}

// Built anew for each call from the current state. It carries the address of g_log, which lives as
// long as the module.
RunnerHost Runner() {
    return RunnerHost{g_state.ProgramFolder, &g_log};
}

int AskHost(unsigned style, const std::string& title, const std::string& text) {
    // Looked up by name in the symbols already loaded into the process, so the module still loads
    // in a host that lacks the export. The pointer is then null and AskThroughHost answers by
    // itself.
    const auto hostPrompt =
        reinterpret_cast<LumelleHostPromptProc>(dlsym(RTLD_DEFAULT, LUMELLE_HOST_PROMPT_NAME));
    return AskThroughHost(hostPrompt, style, title, text);
}

// The plug-in keeps no log before it is initialised; the host's load
// failure names the program instead.
void TellHostMissing(const char* program) {
    const auto refused = reinterpret_cast<LumelleHostInitRefusedProc>(
        dlsym(RTLD_DEFAULT, LUMELLE_HOST_INIT_REFUSED_NAME));
    // Without this export the host learns of the refusal only from the 0 that OnInitPlugin
    // returns.
    if (refused) {
        refused("The program %s is missing from the program folder.", program);
    }
}

void CopyText(char* field, size_t width, const char* text) {
    // Copies at most width - 1 bytes and fills the rest of those with zeros. The last byte is not
    // written here: the text ends there only because OnQueryPluginInfo clears the whole structure
    // first.
    std::strncpy(field, text, width - 1);
}

}  // namespace

extern "C" {

PLUGIN_EXPORT int OnInitPlugin(const PluginHostInfo* head, const PluginHostCallbacks* callbacks) {
    if (!head || !head->ProgramFolder || !head->WorkFolder) {
        return 0;
    }
    const std::string programFolder = head->ProgramFolder;
    // Both programs are looked for before any state is set, so a refused start leaves g_state and
    // the log as they were. The first one missing is the one reported.
    for (const char* program : {kArchiverProgram, kDistributorProgram}) {
        if (!IsFile(programFolder, program)) {
            TellHostMissing(program);
            return 0;
        }
    }
    g_state.ProgramFolder = programFolder;
    // A host without callbacks can still load the plug-in and pack, unpack or go offline; only
    // OnCheckScheduleValidation then answers 0.
    g_state.GetScheduleData = callbacks ? callbacks->GetScheduleData : nullptr;
    g_state.GetTimetableData = callbacks ? callbacks->GetTimetableData : nullptr;
    g_state.GetProgramData = callbacks ? callbacks->GetProgramData : nullptr;

    const std::string workFolder = head->WorkFolder;
    g_state.TempFolder = os::JoinPath(workFolder, "Temp");
    // mkdir makes one level only, so the work folder itself must exist already. Its result is not
    // looked at, as a folder left from an earlier run fails too.
    MakeFolder(g_state.TempFolder);
    g_state.LogFolder = os::JoinPath(workFolder, "Log");
    MakeFolder(g_state.LogFolder);
    g_log.SetPath(os::JoinPath(g_state.LogFolder, "zuna.log").c_str());
    // Needs the path set just above, since without one it returns at once. Cuts the log once per
    // start: of 3000 lines the last 1024 stay, and a shorter log keeps all its lines.
    g_log.KeepLastLines(1024);
    return 1;
}

PLUGIN_EXPORT void OnQueryPluginInfo(PluginQueryInfo* info) {
    if (!info) {
        return;
    }
    // Must come before the CopyText calls, which rely on the zero in each field's last byte.
    std::memset(info, 0, sizeof *info);
    info->SpecVersionMajor = 2;
    info->SpecVersionMinor = 0;
    info->PluginVersionMajor = 1;
    info->PluginVersionMinor = 1;
    CopyText(info->PluginId, sizeof info->PluginId, "ZUNA-FTP-PUSH");
    CopyText(info->PanelTypeName, sizeof info->PanelTypeName, "ZUNA端末(FTP)");
    info->PanelIcon = 1;
    info->IconBitmap = &ZunaIcon();
    // White, the same as the background pixels that icon.cpp draws; the two must change together.
    info->IconTransparentColour = 0xFFFFFF;
}

PLUGIN_EXPORT void OnUnInitPlugin(void) {}

// Must stay in this file and keep its C linkage: the alias of OnPanelDeleted names it by its plain
// symbol.
PLUGIN_EXPORT int OnPanelAdded(const PluginPanelInfo* /*panel*/) {
    return 1;
}

// The same function as OnPanelAdded: the panel notifications only accept.
PLUGIN_EXPORT int OnPanelDeleted(const PluginPanelInfo* panel)
    __attribute__((alias("OnPanelAdded")));

PLUGIN_EXPORT int OnPanelInfoEdited(const PluginPanelInfo* /*before*/,
                                    const PluginPanelInfo* /*after*/) {
    return 1;
}

PLUGIN_EXPORT int OnCheckScheduleValidation(const char* /*settings*/,
                                            const char* const* scheduleArgs) {
    // Answers 0 when OnInitPlugin has not succeeded, when the host gave an incomplete set of
    // callbacks, or when there is no first argument. Only that first argument is handed on.
    if (!g_state.GetScheduleData || !g_state.GetTimetableData || !g_state.GetProgramData ||
        !scheduleArgs || !scheduleArgs[0]) {
        return 0;
    }
    const ScheduleCheckHost host{g_state.TempFolder, g_state.GetScheduleData,
                                 g_state.GetProgramData, &AskHost};
    return ValidateSchedule(host, scheduleArgs[0]);
}

PLUGIN_EXPORT int OnPackage(const char* source, const char* destination) {
    // A null path becomes an empty string, because a std::string must not be made from null. The
    // archiver run's result goes back to the host unchanged.
    return RunArchiver(Runner(),
                       PackArguments(source ? source : "", destination ? destination : ""));
}

PLUGIN_EXPORT int OnUnPackage(const char* source, const char* destination) {
    return RunArchiver(Runner(),
                       UnpackArguments(source ? source : "", destination ? destination : ""));
}

PLUGIN_EXPORT int OnOffline(void) {
    return RunOffline(Runner());
}

}  // extern "C"

// The exports keep the signatures the hosts call them with.
[[maybe_unused]] constexpr OnInitPluginProc kInit = &OnInitPlugin;
[[maybe_unused]] constexpr OnQueryPluginInfoProc kQuery = &OnQueryPluginInfo;
[[maybe_unused]] constexpr OnUnInitPluginProc kUnInit = &OnUnInitPlugin;
[[maybe_unused]] constexpr OnPanelAddedProc kAdded = &OnPanelAdded;
[[maybe_unused]] constexpr OnPanelDeletedProc kDeleted = &OnPanelDeleted;
[[maybe_unused]] constexpr OnPanelInfoEditedProc kEdited = &OnPanelInfoEdited;
[[maybe_unused]] constexpr OnCheckScheduleValidationProc kCheck = &OnCheckScheduleValidation;
[[maybe_unused]] constexpr OnPackageProc kPackage = &OnPackage;
[[maybe_unused]] constexpr OnUnPackageProc kUnPackage = &OnUnPackage;
[[maybe_unused]] constexpr OnOfflineProc kOffline = &OnOffline;
