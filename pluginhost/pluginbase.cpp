/*
 * Loads plug-in modules, binds their exported functions, and forwards host events to them.
 * CPluginBase::Load runs fixed steps: open the module, bind the exports, initialize, then check
 * the plug-in ID. A failure in one of them goes through Fail, which records the reason and unloads
 * again. CFullPlugin supplies the binding and initialization for modules and copies what the
 * plug-in reports about itself. CHttpPullStandardPlugin replaces Load, because it is built into
 * the host and has no module. Unload calls the plug-in a last time before closing the module, then
 * clears the function pointers.
 */
#include "pluginhost/pluginbase.h"

#include <dlfcn.h>

#include <cstring>
#include <iterator>
#include <utility>

#include "os/fileio.h"
#include "os/logsink.h"
#include "os/text.h"
#include "pluginhost/hostcallbacks.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/prompt.h"

// --- Records ---

PluginIcon CopyPluginImage(const PluginImage* image) {
    // Returned still empty when the image is missing or a side is out of range. The side limits
    // also bound the byte count computed below.
    PluginIcon icon;
    if (!image || !image->Rgba || image->Width < 1 || image->Height < 1 ||
        image->Width > kMaxPluginIconSide || image->Height > kMaxPluginIconSide) {
        return icon;
    }
    const size_t bytes = size_t(image->Width) * size_t(image->Height) * 4;
    icon.Width = image->Width;
    icon.Height = image->Height;
    // Copies the pixels, so the icon does not depend on memory belonging to the plug-in.
    icon.Rgba.assign(image->Rgba, image->Rgba + bytes);
    return icon;
}

// Stops at the terminator or at the field's width, whichever comes first, so a plug-in that fills
// the whole field without a terminator causes no read beyond it.
std::string QueryText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// Splits at semicolons, trims each piece and drops blank ones, so "a; ;b" gives "a" and "b".
std::vector<std::string> SplitPresetItems(const std::string& preset) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= preset.size()) {
        size_t end = preset.find(';', start);
        if (end == std::string::npos) {
            end = preset.size();
        }
        std::string_view item = os::TrimBlanks(std::string_view(preset).substr(start, end - start));
        if (!item.empty()) {
            items.emplace_back(item);
        }
        // When no semicolon is left, end is the size, so start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    return items;
}

void PluginTypeInfo::CopyFrom(const PluginQueryInfo& info) {
    SpecVersionMajor = info.SpecVersionMajor;
    SpecVersionMinor = info.SpecVersionMinor;
    PluginVersionMajor = info.PluginVersionMajor;
    PluginVersionMinor = info.PluginVersionMinor;
    PanelTypeName = QueryText(info.PanelTypeName, sizeof info.PanelTypeName);
    PanelIcon = info.PanelIcon;
    IconBitmap = CopyPluginImage(info.IconBitmap);
    IconTransparentColour = info.IconTransparentColour;
    TextColour = info.TextColour;
    BackgroundColour = info.BackgroundColour;
}

// --- CPluginBase ---

CPluginBase::CPluginBase(std::string dllName) : m_dllName(std::move(dllName)) {}

CPluginBase::~CPluginBase() {
    // Kinds unload in their own destructor, while their overrides still
    // exist; this only catches a module left open by a kind that did not.
    if (m_module) {
        dlclose(m_module);
    }
}

void CPluginBase::SetFolder(const std::string& folder) {
    m_folder = folder;
}

void CPluginBase::SetName(const std::string& name) {
    m_name = name;
}

void CPluginBase::SetDllName(const std::string& name) {
    m_dllName = name;
}

void CPluginBase::AppendLog(const std::string& line) {
    m_loadLog += line;
    m_loadLog += '\n';
}

void* CPluginBase::FindExport(const char* name) const {
    // Without an open module the handle is null, which dlsym must not be given: on some platforms
    // it stands for a search of the whole program.
    return m_module ? dlsym(m_module, name) : nullptr;
}

void* CPluginBase::ExportBinder::Lookup(const char* name, bool required) {
    // After the first missing required export nothing more is looked up or logged, so
    // m_missingExport keeps the name of the export that stopped the binding. A missing optional
    // export is logged, and binding goes on.
    if (!m_ok) {
        return nullptr;
    }
    void* entry = m_plugin.FindExport(name);
    m_plugin.AppendLog(std::string("[PLUGIN] ") + name + "() " +
                       (entry ? "Implemented ..." : "NOT Implemented ..."));
    if (!entry && required) {
        m_ok = false;
        m_plugin.m_missingExport = name;
    }
    return entry;
}

bool CPluginBase::BindCommonExports(ExportBinder& bind) {
    const auto& e = kCommonPluginExports;
    // Guards the number of entries but not their order. Each index has to stay paired with the
    // member for that export when the table changes.
    static_assert(std::size(kCommonPluginExports) == 6);
    return bind(e[0], m_onInitPlugin) && bind(e[1], m_onQueryPluginInfo) &&
           bind(e[2], m_onUnInitPlugin) && bind(e[3], m_onPanelAdded) &&
           bind(e[4], m_onPanelInfoEdited) && bind(e[5], m_onPanelDeleted);
}

std::string PluginFailureText(const std::string& reason, const std::string& arg) {
    return prompt::FormatText(reason, {arg});
}

std::string CPluginBase::ModulePath() const {
    return os::JoinPath(m_folder, m_dllName);
}

namespace {

// What a plug-in said on this thread while refusing OnInitPlugin.
struct InitRefusal {
    bool said = false;
    std::string reason;
    std::string arg;
};
// Kept per thread because the exported function below receives no plug-in object. CallOnInitPlugin
// clears it just before the plug-in runs, and Load reads it when Initialize fails.
thread_local InitRefusal t_refusal;

// A plug-in's words go to the log and the screen: a line's worth each.
constexpr size_t kMaxRefusalText = 256;

std::string Bounded(const char* text) {
    std::string bounded = text ? text : "";
    // Cuts at a length chosen by Utf8CutLength, so that a long text does not end in the middle of
    // a character.
    bounded.resize(os::Utf8CutLength(bounded, kMaxRefusalText));
    return bounded;
}

}  // namespace

extern "C" PLUGIN_EXPORT void LumelleHostInitRefused(const char* reason, const char* arg) {
    // Replaces the whole record, so the last call counts. A null or empty reason leaves said
    // false, and Load then uses its general message.
    t_refusal = InitRefusal{reason && *reason, Bounded(reason), Bounded(arg)};
}

// Ends a failed load step and returns 0, so that Load can return its result directly. The reason
// and argument are stored before Unload, and they remain readable afterwards. When the module
// never opened, Unload finds no handle and does nothing.
int CPluginBase::Fail(const std::string& step, const char* reason, const std::string& arg) {
    m_failureReason = reason;
    m_failureArg = arg;
    // The step's NG line says why, so the log alone explains a missing kind.
    AppendLog("[Plugin " + step + "] NG: " + PluginFailureText(reason, arg));
    Unload();
    return 0;
}

int CPluginBase::Load() {
    // An object that already holds a module refuses to load again and leaves its log and failure
    // fields as they were.
    if (m_module) {
        return 0;
    }
    m_failureReason.clear();
    m_failureArg.clear();
    const std::string path = ModulePath();
    AppendLog("[Plugin] " + path);
    // RTLD_NOW resolves the module's function symbols here, so a missing one fails the load and
    // not a later call. RTLD_LOCAL keeps its names out of the global scope, which matters because
    // plug-ins export functions of the same names.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        // Read straight after dlopen, since a later call of the dl functions would replace or
        // clear the message.
        const char* why = dlerror();
        if (!os::PathExists(path)) {
            return Fail("LoadLibrary", "The folder holds no module %s.", m_dllName);
        }
        return Fail("LoadLibrary", "%s", why ? why : path + ": cannot be loaded");
    }
    AppendLog("[Plugin LoadLibrary] OK");
    if (!BindExports()) {
        return Fail("GetProcAddresses", "It lacks the plug-in function %s.", m_missingExport);
    }
    AppendLog("[Plugin GetProcAddresses] OK");
    if (!Initialize()) {
        if (t_refusal.said) {
            // Takes the refusal out and leaves an empty record behind. The local copy also keeps
            // the text alive while Fail runs.
            const InitRefusal refusal = std::exchange(t_refusal, InitRefusal{});
            return Fail("Initialize", refusal.reason.c_str(), refusal.arg);
        }
        return Fail("Initialize", "Its initialization failed.", "");
    }
    AppendLog("[Plugin Initialize] OK");
    // Asked only after Initialize, because CFullPlugin learns its ID there from the plug-in's
    // query answer.
    const char* id = GetPluginID();
    if (!id || !*id) {
        return Fail("GetPluginID", "It names no plug-in ID.", "");
    }
    // A module claiming the built-in kind's ID would make its panels pull
    // panels and plug-in panels at once.
    if (os::EqualsNoCaseAscii(id, kHttpPullPluginId)) {
        return Fail("GetPluginID", "It claims the reserved plug-in ID %s.", id);
    }
    AppendLog(std::string("[Plugin GetPluginID] ") + id);
    TakePluginId(id);
    return 1;
}

int CPluginBase::Unload() {
    if (!m_module) {
        return 0;
    }
    // Has to come before dlclose, as it runs code inside the module.
    UnInitialize();
    if (dlclose(m_module) != 0) {
        return 0;
    }
    m_module = nullptr;
    // The pointers lead into the closed module from here on. Once they are null, the CallOn
    // functions use their default answers instead of jumping there.
    ClearExports();
    return 1;
}

void CPluginBase::ClearExports() {
    m_onInitPlugin = nullptr;
    m_onQueryPluginInfo = nullptr;
    m_onUnInitPlugin = nullptr;
    m_onPanelAdded = nullptr;
    m_onPanelInfoEdited = nullptr;
    m_onPanelDeleted = nullptr;
    m_onCheckScheduleValidation = nullptr;
    ClearKindExports();
}

int CPluginBase::CallOnInitPlugin(const char* kindFolder, const PluginHostCallbacks& callbacks,
                                  std::string& workFolder) {
    if (!m_onInitPlugin) {
        return 0;
    }
    std::string programFolder;
    // A local string whose characters the plug-in sees through head. They last only until the
    // function returns, so a plug-in that needs the path later must copy it.
    GetModuleFolder(programFolder, os::MAX_PATH_LONG);
    // Each level is made when missing; a failure shows later in the
    // plug-in's own file operations.
    std::string dataFolder;
    // Stays empty when no data folder is found, and the plug-in is still initialized. Otherwise a
    // plug-in named "Foo" of kind "Sample" gets plugins/Sample/Foo under the data folder.
    workFolder.clear();
    if (GetDataFolder(dataFolder, os::MAX_PATH_LONG, true)) {
        workFolder =
            os::JoinPath(os::JoinPath(os::JoinPath(dataFolder, "plugins"), kindFolder), m_name);
        CreateFolderPath(workFolder);
    }
    PluginHostInfo head{};
    head.Value1 = 1;
    head.Value2 = 0;
    head.Value3 = 2;
    head.Value4 = 0;
    head.ProgramFolder = programFolder.c_str();
    head.PluginFolder = m_folder.c_str();
    head.WorkFolder = workFolder.c_str();
    // The plug-in gets a pointer to this copy and not to the host's shared table. The copy is gone
    // after the call, so the plug-in has to keep the entries and not the pointer.
    PluginHostCallbacks table = callbacks;
    // Cleared immediately before the call, so that a refusal noted earlier on this thread is not
    // blamed on this plug-in.
    t_refusal = InitRefusal{};
    return m_onInitPlugin(&head, &table);
}

int CPluginBase::CallOnUnInitPlugin() {
    // Unload also runs after a failed binding, when this export may not have been reached yet.
    if (m_onUnInitPlugin) {
        m_onUnInitPlugin();
    }
    return 1;
}

int CPluginBase::CallOnPanelAdded(const PluginPanelInfo* panel) {
    // An export that is not bound answers 1, as if the plug-in had agreed. The edited, deleted and
    // schedule validation calls below do the same.
    return m_onPanelAdded ? m_onPanelAdded(panel) : 1;
}

int CPluginBase::CallOnPanelInfoEdited(const PluginPanelInfo* before,
                                       const PluginPanelInfo* after) {
    return m_onPanelInfoEdited ? m_onPanelInfoEdited(before, after) : 1;
}

int CPluginBase::CallOnPanelDeleted(const PluginPanelInfo* panel) {
    return m_onPanelDeleted ? m_onPanelDeleted(panel) : 1;
}

int CPluginBase::CallOnCheckScheduleValidation(const char* settings,
                                               const char* const* scheduleArgs) {
    return m_onCheckScheduleValidation ? m_onCheckScheduleValidation(settings, scheduleArgs) : 1;
}

// --- CFullPlugin ---

CFullPlugin::CFullPlugin() : CPluginBase("Plugin.so") {}

CFullPlugin::~CFullPlugin() {
    // Called here and not left to the base destructor, because by then the virtual calls to
    // UnInitialize and ClearKindExports would no longer reach this class.
    Unload();
}

int CFullPlugin::BindExports() {
    // The chain below stops at the first bind that returns false. Its own value is dropped, and
    // the binder's Result decides.
    ExportBinder bind(*this);
    const auto& e = kFullPluginExports;
    static_assert(std::size(kFullPluginExports) == 16);
    (void)(BindCommonExports(bind) && bind(e[0], m_onScheduleDialog) &&
           bind(e[1], m_onScheduleAssignStart) && bind(e[2], m_onCheckScheduleValidation) &&
           bind(e[3], m_onScheduleAssigned) && bind(e[4], m_onScheduleAssignEnd) &&
           bind(e[5], m_onScheduleClearStart) && bind(e[6], m_onScheduleClear) &&
           bind(e[7], m_onScheduleClearEnd) && bind(e[8], m_onPanelWatchStart) &&
           bind(e[9], m_onQueryPanelStatus) && bind(e[10], m_onPanelWatchEnd) &&
           bind(e[11], m_onMessageReceived) && bind(e[12], m_onRefreshInformationStart) &&
           bind(e[13], m_onRefreshInformation) && bind(e[14], m_onRefreshInformationEnd) &&
           bind(e[15], m_onDrawDistributionStatus));
    return bind.Result();
}

// Clears the exports bound by this kind except m_onCheckScheduleValidation, which ClearExports in
// the base resets. A newly bound export needs a line here too, or its pointer would outlive the
// module.
void CFullPlugin::ClearKindExports() {
    m_onScheduleDialog = nullptr;
    m_onScheduleAssignStart = nullptr;
    m_onScheduleAssigned = nullptr;
    m_onScheduleAssignEnd = nullptr;
    m_onScheduleClearStart = nullptr;
    m_onScheduleClear = nullptr;
    m_onScheduleClearEnd = nullptr;
    m_onPanelWatchStart = nullptr;
    m_onQueryPanelStatus = nullptr;
    m_onPanelWatchEnd = nullptr;
    m_onMessageReceived = nullptr;
    m_onRefreshInformationStart = nullptr;
    m_onRefreshInformation = nullptr;
    m_onRefreshInformationEnd = nullptr;
    m_onDrawDistributionStatus = nullptr;
}

int CFullPlugin::Initialize() {
    if (!CallOnInitPlugin("Sample", FullPluginCallbacks(), WorkFolder)) {
        return 0;
    }
    if (!m_onQueryPluginInfo) {
        return 0;
    }
    // Zeroed first, so fields the plug-in leaves alone read as 0, null or empty text.
    PluginQueryInfo info{};
    m_onQueryPluginInfo(&info);
    Type.CopyFrom(info);
    ReportedId = QueryText(info.PluginId, sizeof info.PluginId);
    // Copies the label and preset into the host's own strings and turns a null pointer into an
    // empty one, since a std::string must not be built from null.
    auto copyField = [](PluginCustomField& field, int type, const char* label, const char* preset) {
        field.Type = type;
        field.Label = label ? label : "";
        field.Preset = preset ? preset : "";
    };
    copyField(Custom1, info.Custom1Type, info.Custom1Label, info.Custom1Preset);
    copyField(Custom2, info.Custom2Type, info.Custom2Label, info.Custom2Preset);
    PackageValue = info.PackageValue;
    return 1;
}

int CFullPlugin::UnInitialize() {
    return CallOnUnInitPlugin();
}

const char* CFullPlugin::GetPluginID() const {
    return ReportedId.c_str();
}

int CFullPlugin::CallOnScheduleAssigned(const char* settings, const PluginPanelInfo* panel,
                                        const char* const* scheduleArgs) {
    // Unlike the panel events, a missing export answers 0 here, so an assignment is not reported
    // as done when nothing handled it.
    return m_onScheduleAssigned ? m_onScheduleAssigned(settings, panel, scheduleArgs) : 0;
}

// The plug-in's function gives no answer to pass on, so this returns 1 whether or not the export
// is bound. The assign end, clear and message calls below work the same way.
int CFullPlugin::CallOnScheduleAssignStart(const char* settings) {
    if (m_onScheduleAssignStart) {
        m_onScheduleAssignStart(settings);
    }
    return 1;
}

int CFullPlugin::CallOnScheduleAssignEnd(const char* settings) {
    if (m_onScheduleAssignEnd) {
        m_onScheduleAssignEnd(settings);
    }
    return 1;
}

int CFullPlugin::CallOnScheduleClearStart() {
    if (m_onScheduleClearStart) {
        m_onScheduleClearStart();
    }
    return 1;
}

int CFullPlugin::CallOnScheduleClear(const PluginPanelInfo* panel) {
    if (m_onScheduleClear) {
        m_onScheduleClear(panel);
    }
    return 1;
}

int CFullPlugin::CallOnScheduleClearEnd() {
    if (m_onScheduleClearEnd) {
        m_onScheduleClearEnd();
    }
    return 1;
}

int CFullPlugin::CallOnMessageReceived(const char* text) {
    if (m_onMessageReceived) {
        m_onMessageReceived(text);
    }
    return 1;
}

// --- CHttpPullStandardPlugin ---

namespace {

// Built-in objects loaded and not yet destroyed in this process.
int g_loadedBuiltIns = 0;

}  // namespace

CHttpPullStandardPlugin::CHttpPullStandardPlugin() : CPluginBase("") {}

CHttpPullStandardPlugin::~CHttpPullStandardPlugin() {
    // Only an object that raised the count lowers it again. One whose Load was refused must not,
    // or a further object could load while the first still exists.
    if (m_counted) {
        --g_loadedBuiltIns;
    }
}

int CHttpPullStandardPlugin::LoadedCount() {
    return g_loadedBuiltIns;
}

int CHttpPullStandardPlugin::Load() {
    // Allows one loaded built-in object per process. A second Load answers 0 until the loaded
    // object is destroyed.
    if (g_loadedBuiltIns > 0) {
        AppendLog("[Plugin] --DUMMY FILE--");
        return 0;
    }
    AppendLog("[Plugin] *HttpPullStandard*");
    Initialize();
    AppendLog("[Plugin Initialize] OK");
    AppendLog(std::string("[Plugin GetPluginID] ") + kHttpPullPluginId);
    // This is the ID that CPluginBase::Load refuses from a module, so the two kinds cannot be
    // confused.
    TakePluginId(kHttpPullPluginId);
    ++g_loadedBuiltIns;
    m_counted = true;
    return 1;
}

// Sets the type record from constants, where CFullPlugin copies it from the plug-in's answer. The
// type name is looked up once here, so it keeps the wording returned at load time.
int CHttpPullStandardPlugin::Initialize() {
    Type.SpecVersionMajor = 2;
    Type.SpecVersionMinor = 1;
    Type.PluginVersionMajor = 1;
    Type.PluginVersionMinor = 0;
    // i18n-hint: terminal type of panels that pull their data over HTTP
    Type.PanelTypeName =
        LoadLocalizedString(632, "ビューアPC(PULL型配信)", "Viewer PC(PULL type distribution)");
    Type.PanelIcon = 13;
    Type.IconTransparentColour = 0xFFFFFF;
    Type.TextColour = 0xFFFFFF;
    Type.BackgroundColour = 0x666699;
    return 1;
}
