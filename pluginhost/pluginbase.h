// The plug-in host shared by the manager, the status monitor and the
// reservation scheduler: one object per plug-in folder, of three kinds.
//
//   CFullPlugin            "Plugin.so" in plugins/Sample/<folder>, 22 exports
//   CXmlPlugin             "Hoister.so" in plugins/Common/<folder>, 10 exports,
//                          described by PluginInfo.xml (xmlplugin.h)
//   CHttpPullStandardPlugin  no module: the built-in "PC-HTTP-PULL" kind
//
// A host makes an object, gives it its folder and name, and calls Load:
//
//   auto plugin = std::make_unique<CXmlPlugin>();
//   plugin->SetFolder(programFolder + "/plugins/Common/Zuna");
//   plugin->SetName("Zuna");
//   if (plugin->Load()) ... else log plugin->LoadLog() ...
//
// Load opens the module, binds the exports in their fixed order, calls
// OnInitPlugin and OnQueryPluginInfo and takes the plug-in ID; every step
// appends one line to the load log, and any failure unloads the module again
// (OnUnInitPlugin when it was bound, then dlclose). A loaded object is
// unloaded by Unload or its destructor. Lists of one kind: pluginarray.h.
// The callbacks plug-ins receive: hostcallbacks.h.
//
// Objects are used on the host's user-interface thread only; the plug-in's
// exports are called from there, one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/pluginapi.h"
#include "plugin/pluginexports.h"

// An icon held by the host: a copy of what the plug-in handed over, or the
// plug-in folder's icon.bmp. Windows make their transparent bitmaps from it
// with the type's transparent colour.
struct PluginIcon {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;  // Width * Height * 4 bytes, rows from the top
    bool IsOk() const { return Width > 0 && Height > 0; }
};

// Icons larger than this on either side are refused.
constexpr int kMaxPluginIconSide = 1024;

// A copy of a plug-in's image; an empty icon for null, null pixels or a
// side outside 1..kMaxPluginIconSide.
PluginIcon CopyPluginImage(const PluginImage* image);

// A text field of PluginQueryInfo, read only within its width.
std::string QueryText(const char* field, size_t width);

// One custom field of the panel dialog.
struct PluginCustomField {
    int Type = PLUGIN_CUSTOM_NONE;
    std::string Label;
    std::string Preset;
};

// The items of a drop-down list's preset text: split at ';', each trimmed
// of blanks, empty items left out.
std::vector<std::string> SplitPresetItems(const std::string& preset);

// How a terminal type looks: what OnQueryPluginInfo reports (and, for the
// xml kind, PluginInfo.xml and icon.bmp replace).
struct PluginTypeInfo {
    int SpecVersionMajor = 0;
    int SpecVersionMinor = 0;
    int PluginVersionMajor = 0;
    int PluginVersionMinor = 0;
    std::string PanelTypeName;
    int PanelIcon = 0;
    PluginIcon IconBitmap;
    PluginColour IconTransparentColour = 0;
    PluginColour TextColour = 0;
    PluginColour BackgroundColour = 0xFFFFFF;

    // Takes the fields both module kinds keep from the query record.
    void CopyFrom(const PluginQueryInfo& info);
};

// The ID of the built-in pull kind; no module may report it.
constexpr const char* kHttpPullPluginId = "PC-HTTP-PULL";

// A load failure's reason (CPluginBase::FailureReason) with its argument
// in place of its "%s".
std::string PluginFailureText(const std::string& reason, const std::string& arg);

class CPluginBase {
public:
    explicit CPluginBase(std::string dllName);
    virtual ~CPluginBase();
    CPluginBase(const CPluginBase&) = delete;
    CPluginBase& operator=(const CPluginBase&) = delete;

    // Loads, binds, initialises and takes the ID; nonzero on success. Does
    // nothing (0) while a module is loaded.
    virtual int Load();
    // UnInitialize, then dlclose; nonzero when a module was loaded and freed.
    virtual int Unload();
    virtual void SetFolder(const std::string& folder);
    virtual void SetName(const std::string& name);
    virtual void SetDllName(const std::string& name);
    virtual int BindExports() = 0;
    virtual int Initialize() = 0;
    virtual int UnInitialize() = 0;
    // The ID the plug-in reports, or null when it reports none.
    virtual const char* GetPluginID() const = 0;

    // The ID taken by the last successful Load; empty before.
    const std::string& PluginId() const { return m_pluginId; }
    // The 1-based place in its list; -1 until a list takes it.
    int Number() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    const std::string& Folder() const { return m_folder; }
    const std::string& Name() const { return m_name; }
    const std::string& DllName() const { return m_dllName; }
    // One line, ended by '\n', per loading step.
    const std::string& LoadLog() const { return m_loadLog; }
    // Why the last Load failed: an English text whose one "%s" is
    // FailureArg() (the loader's own words, a function, an ID); empty after
    // a load that worked.
    const std::string& FailureReason() const { return m_failureReason; }
    const std::string& FailureArg() const { return m_failureArg; }
    // The module's path.
    std::string ModulePath() const;
    bool IsLoaded() const { return m_module != nullptr; }

    // The panel exports; a missing export accepts (1).
    int CallOnPanelAdded(const PluginPanelInfo* panel);
    int CallOnPanelInfoEdited(const PluginPanelInfo* before, const PluginPanelInfo* after);
    int CallOnPanelDeleted(const PluginPanelInfo* panel);
    // Nonzero: go on with the schedule package; a missing export goes on.
    int CallOnCheckScheduleValidation(const char* settings, const char* const* scheduleArgs);

protected:
    void AppendLog(const std::string& line);
    void TakePluginId(const std::string& id) { m_pluginId = id; }
    // The module's address of an export, or null.
    void* FindExport(const char* name) const;
    // Calls OnInitPlugin with the host head (its work folder made under
    // <data folder>/plugins/<kindFolder>/<name>) and the callback table.
    // 0 when the export is missing.
    int CallOnInitPlugin(const char* kindFolder, const PluginHostCallbacks& callbacks,
                         std::string& workFolder);
    // OnUnInitPlugin when bound; always 1.
    int CallOnUnInitPlugin();

    // Looks exports up in bind order, logging each; the first missing
    // required export stops it, so later ones are neither looked up nor
    // logged.
    class ExportBinder {
    public:
        explicit ExportBinder(CPluginBase& plugin) : m_plugin(plugin) {}
        template <typename Proc>
        bool operator()(const PluginExport& name, Proc& entry) {
            entry = reinterpret_cast<Proc>(Lookup(name.name, name.required));
            return m_ok;
        }
        int Result() const { return m_ok ? 1 : 0; }

    private:
        void* Lookup(const char* name, bool required);
        CPluginBase& m_plugin;
        bool m_ok = true;
    };

    // The first six exports of both module kinds, in their bind order.
    bool BindCommonExports(ExportBinder& bind);

    // Exports both module kinds have.
    OnInitPluginProc m_onInitPlugin = nullptr;
    OnQueryPluginInfoProc m_onQueryPluginInfo = nullptr;
    OnUnInitPluginProc m_onUnInitPlugin = nullptr;
    OnPanelAddedProc m_onPanelAdded = nullptr;
    OnPanelInfoEditedProc m_onPanelInfoEdited = nullptr;
    OnPanelDeletedProc m_onPanelDeleted = nullptr;
    OnCheckScheduleValidationProc m_onCheckScheduleValidation = nullptr;

private:
    void ClearExports();
    // Logs the step's NG line with the reason, keeps the reason, unloads; 0.
    int Fail(const std::string& step, const char* reason, const std::string& arg);

    std::string m_pluginId;
    int m_number = -1;
    std::string m_folder;
    std::string m_name;
    std::string m_dllName;
    std::string m_loadLog;
    std::string m_failureReason;
    std::string m_failureArg;
    std::string m_missingExport;  // the export that stopped the binding
    void* m_module = nullptr;

protected:
    // Exports of a kind beyond the common ones, cleared on unload.
    virtual void ClearKindExports() {}
};

// CFullPlugin: a "Plugin.so" of plugins/Sample/<folder>, with the schedule
// assignment protocol and the message channel.
class CFullPlugin : public CPluginBase {
public:
    CFullPlugin();
    ~CFullPlugin() override;

    int BindExports() override;
    // OnInitPlugin with all five callbacks, then OnQueryPluginInfo.
    int Initialize() override;
    int UnInitialize() override;
    const char* GetPluginID() const override;
    const std::string& GetPanelTypeName() const { return Type.PanelTypeName; }

    // Nonzero: the schedule was assigned; 0 also when the export is missing.
    int CallOnScheduleAssigned(const char* settings, const PluginPanelInfo* panel,
                               const char* const* scheduleArgs);
    // These answer 1 whatever the export returns, and 1 when it is missing.
    int CallOnScheduleAssignStart(const char* settings);
    int CallOnScheduleAssignEnd(const char* settings);
    int CallOnScheduleClearStart();
    int CallOnScheduleClear(const PluginPanelInfo* panel);
    int CallOnScheduleClearEnd();
    int CallOnMessageReceived(const char* text);

    std::string WorkFolder;
    std::string ReportedId;
    PluginTypeInfo Type;
    PluginCustomField Custom1;
    PluginCustomField Custom2;
    int PackageValue = 1;

protected:
    void ClearKindExports() override;

private:
    void* m_onScheduleDialog = nullptr;
    OnScheduleAssignStartProc m_onScheduleAssignStart = nullptr;
    OnScheduleAssignedProc m_onScheduleAssigned = nullptr;
    OnScheduleAssignEndProc m_onScheduleAssignEnd = nullptr;
    OnScheduleClearStartProc m_onScheduleClearStart = nullptr;
    OnScheduleClearProc m_onScheduleClear = nullptr;
    OnScheduleClearEndProc m_onScheduleClearEnd = nullptr;
    void* m_onPanelWatchStart = nullptr;
    void* m_onQueryPanelStatus = nullptr;
    void* m_onPanelWatchEnd = nullptr;
    OnMessageReceivedProc m_onMessageReceived = nullptr;
    void* m_onRefreshInformationStart = nullptr;
    void* m_onRefreshInformation = nullptr;
    void* m_onRefreshInformationEnd = nullptr;
    void* m_onDrawDistributionStatus = nullptr;
};

// CHttpPullStandardPlugin: the built-in kind of viewer PCs that fetch their
// data from the HTTP server. At most one is loaded per process; a further
// Load logs "[Plugin] --DUMMY FILE--" and fails.
class CHttpPullStandardPlugin : public CPluginBase {
public:
    CHttpPullStandardPlugin();
    ~CHttpPullStandardPlugin() override;

    int Load() override;
    int Unload() override { return 1; }
    void SetFolder(const std::string&) override {}
    void SetName(const std::string&) override {}
    void SetDllName(const std::string&) override {}
    int BindExports() override { return 1; }
    // The fixed type values; always 1.
    int Initialize() override;
    int UnInitialize() override { return 1; }
    const char* GetPluginID() const override { return kHttpPullPluginId; }
    const std::string& GetPanelTypeName() const { return Type.PanelTypeName; }

    // How many built-in objects are loaded in this process.
    static int LoadedCount();

    PluginTypeInfo Type;

private:
    bool m_counted = false;
};
