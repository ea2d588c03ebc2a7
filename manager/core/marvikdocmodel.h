// CMarvikDocModel: the manager document's data without any window: one
// CPanelStatus per panel of the panel tree, the settings records, the tab and
// window-layout values, the state files and the settings files. The program
// object CMarvikProgram (marvikprogram.h) owns the one model and the windows
// reach it through the program; tests use it directly on a temporary work
// folder.
//
// Panel records keep the order in which panels were first added; every loop
// over panels walks them from index 0. Lookups by host key go through an
// index (case-sensitive), so change a record's HostKey only through
// RenamePanel. Used on the user-interface thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "manager/core/builtpackage.h"
#include "manager/core/chartservices.h"
#include "manager/core/docsettings.h"
#include "manager/core/messagequeue.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/core/pluginstatus.h"
#include "manager/core/scheduleinfo.h"
#include "os/keyhash.h"
#include "pluginhost/pluginarray.h"
#include "pluginhost/xmlplugin.h"
#include "shared/prompt.h"

class CPanelFilter;

// What an xml-kind plug-in's SUPPORTEDFUNCTIONS allow, as far as the panel
// records care. Updater is set when UPDATER or any of the further updater
// capabilities is.
struct XmlPluginCapabilities {
    bool Schedule = false;
    bool Program = false;
    bool Telop = false;
    bool Updater = false;
    bool PanelSchedule = false;
    bool PlayingInfo = false;
    bool PanelStatus = false;
    bool PcStatus = false;
    bool ScreenCapture = false;
    bool LogRetrieval = false;
    // The viewer PC and monitor commands.
    bool PowerOn = false;
    bool PowerOff = false;
    bool Reboot = false;
    bool PanelControl = false;
    bool ProgramControl = false;
};

// The capabilities of an xml-kind plug-in's SUPPORTEDFUNCTIONS; all false
// for null.
XmlPluginCapabilities ReadXmlPluginCapabilities(const CXmlPlugin* plugin);

// The plug-ins that carry one plug-in ID, looked up in the built-in pull,
// xml and full lists; null where a list has none.
struct PanelPlugins {
    CHttpPullStandardPlugin* Pull = nullptr;
    CXmlPlugin* Xml = nullptr;
    CFullPlugin* Full = nullptr;
};

class CMarvikDocModel {
public:
    static constexpr int kTabCount = 8;
    static constexpr int kLayoutCount = 6;

    // Initial values; marks the pull placeholder owner.
    CMarvikDocModel();
    // Unloads the plug-ins (built-in, xml, full) before anything else goes.
    ~CMarvikDocModel();
    CMarvikDocModel(const CMarvikDocModel&) = delete;
    CMarvikDocModel& operator=(const CMarvikDocModel&) = delete;

    // Folders. By default the work folder is "Marvik" in the data folder and
    // the data folder is the suite's (found without creating it).
    void SetDataFolder(std::string folder);
    void SetWorkFolder(std::string folder);
    std::string DataFolder() const;
    std::string WorkFolder() const;
    std::string WorkFilePath(const char* name) const;

    // How the plug-in host answers for plug-in IDs and xml-kind capabilities.
    // By default from the model's own plug-in lists; tests may answer
    // without loading plug-ins.
    using PluginFinder = std::function<PanelPlugins(const std::string& pluginId)>;
    using CapabilityReader = std::function<XmlPluginCapabilities(const CXmlPlugin* plugin)>;
    void SetPluginFinder(PluginFinder finder) { m_findPlugins = std::move(finder); }
    void SetCapabilityReader(CapabilityReader reader) { m_capabilities = std::move(reader); }

    // What the core asks of the windows: the time chart's services and
    // questions to the operator. Null (the default) gives a chart that does
    // nothing and the answers of a program without windows.
    void SetChartServices(CChartServices* chart);
    CChartServices& Chart() const { return *m_chart; }
    void SetPrompt(prompt::Prompt* prompt);
    prompt::Prompt& Prompt() const { return *m_prompt; }

    // The installation's default accounts: the default FTP account now, the
    // HTTP account when HTTPD.csv does not exist yet.
    void ApplyInstallSettings(const CInstallSettings& settings);
    const CInstallSettings& InstallSettings() const { return m_install; }

    // --- Panel records ---
    size_t GetPanelCount() const { return m_panels.size(); }
    CPanelStatus* GetPanel(size_t index) const { return m_panels[index].get(); }
    const std::vector<std::unique_ptr<CPanelStatus>>& Panels() const { return m_panels; }

    // A rebuild from the panel tree: MarkAllPanelsStale, AddOrUpdatePanel for
    // each item in tree order, ClearUnsupportedSections, DeleteStalePanels.
    void RebuildPanels(const std::vector<CPanelItem*>& items);
    void MarkAllPanelsStale();
    // Claims the first still-stale record with the item's host key (a renamed
    // panel's record was re-keyed by RenamePanel), else appends a new one;
    // links record and item both ways and resolves the item's plug-in ID.
    // Null and group items are ignored.
    void AddOrUpdatePanel(CPanelItem* item);
    void DeleteStalePanels();
    void ClearUnsupportedSections();
    void DeleteAllPanels();
    // Carries a panel's state over to its new host key: Panel Management
    // calls it when an edit changes a host key, before the next rebuild.
    // False (and logged) when no record has the old key or another record
    // already has the new one.
    bool RenamePanel(const std::string& oldKey, const std::string& newKey);
    // Appends a record (stale, not linked) with the host key and returns it.
    CPanelStatus* AppendPanel(const std::string& hostKey);

    // The panel's record by the serial its item holds or by host key (exact
    // case), or null. With an item, the result's serial is kept in the item.
    CPanelStatus* FindPanel(const std::string& hostKey, CPanelItem* item = nullptr);
    // The record with that serial (CPanelStatus::Serial()) while this
    // document holds it, else null.
    CPanelStatus* PanelBySerial(uint64_t serial) const;
    // A pull panel's next access time and its viewer's clock offset, from
    // the viewer-information database (ViewerInfo.db in the data folder):
    // stored when the database has a time from the year 2000 on, else left
    // as they were. The database's result; 0 for a null or push panel, and
    // when the database does not exist.
    int GetNextAccessTime(CPanelStatus* panel);
    // Removes assignments whose distribution has not begun and whose file
    // no longer exists: the schedule in state 1 (back to 0), a break-in
    // program or scroll message without progress (stop commands stay), a
    // viewer update without progress (its kind back to 0). Nothing is saved.
    void DropMissingAssignments();
    void RefreshAllNextAccessTimes();
    std::string ViewerInfoDbPath() const;
    static void SetAutoWatch(CPanelStatus* panel, int on);
    static void SetWatchOptionFlag(CPanelStatus* panel, int on);

    // --- State files (work folder); true when written or read to the end ---
    bool SaveScheduleCsv();
    bool SaveInterruptCsv();
    bool SaveTelopCsv();
    bool SaveUpdaterCsv();
    bool SaveWatchCsv();
    bool SaveWatchPullCsv();
    bool SaveControlPullCsv();
    bool SaveGetCabPullCsv();
    // Creates the records (stale until the next rebuild claims them). A line
    // whose key a record already has fills that record; of two lines with one
    // key the first wins.
    bool LoadScheduleCsv();
    bool LoadInterruptCsv();
    bool LoadTelopCsv();
    bool LoadUpdaterCsv();
    bool LoadWatchCsv();
    bool LoadWatchPullCsv();
    bool LoadControlPullCsv();
    bool LoadGetCabPullCsv();
    // All eight, in the order the manager saves them on closing.
    void SaveAllStateFiles();

    // --- Settings files ---
    bool SaveFtpCsv();
    bool LoadFtpCsv();
    // Writes HTTPD.csv, then the keys of strata.ini that follow from it.
    bool SaveHttpdCsv();
    // Reads HTTPD.csv and completes strata.ini; on a first start (no
    // HTTPD.csv) creates "www/publish" in the data folder and saves both.
    bool LoadHttpdCsv();
    bool SaveTabCsv();
    // Filter.csv: the filter pane's filters, one line each (panelfilter.h).
    // Loading appends; the filters read before a failure stay.
    bool SaveFilterCsv(const std::vector<CPanelFilter>& filters);
    bool LoadFilterCsv(std::vector<CPanelFilter>& filters);
    bool LoadTabCsv();
    // The chart's hour range belongs to the time chart view; it is passed in
    // and out here.
    bool SaveAppSettingsCsv(int startHour, int endHour);
    bool LoadAppSettingsCsv(int& startHour, int& endHour);
    std::string StrataIniPath() const;

    // --- Schedule and timetable information (database stores) ---
    // The suite's store folders; by default "Data/Schedules", "Data/Timetables"
    // and "Data/Programs" in the data folder.
    void SetStoreFolders(std::string schedules, std::string timetables, std::string programs);
    std::string SchedulesFolder() const;
    std::string TimetablesFolder() const;
    std::string ProgramsFolder() const;
    // 1 when a record that is not flagged for reload exists (path compared
    // without regard to ASCII case), else the result of LoadScheduleInfo:
    // nonzero when the schedule and every day's timetable were read. A
    // schedule that can be described is cached even when days were skipped.
    int ReloadScheduleInfo(const std::string& path);
    int LoadScheduleInfo(const std::string& path);
    // The same for timetables, with the path compared exactly. Items whose
    // program is missing or unreadable are left out.
    int ReloadTimetableInfo(const std::string& path);
    int LoadTimetableInfo(const std::string& path);
    // The timetable of the schedule's own entry for the date (no fallback to
    // the default entry), read if needed; null when there is none.
    CTimetableInfo* GetTimetableAt(const std::string& schedulePath, const os::DateTime& date);
    // Reread every cached record; one that can no longer be read drops out.
    void ReloadAllScheduleInfos();
    void ReloadAllTimetableInfos();
    // The first record whose path equals the text exactly, or null.
    CScheduleInfo* FindScheduleInfo(const std::string& path) const;
    CTimetableInfo* FindTimetableInfo(const std::string& path) const;
    void DeleteAllScheduleInfos();
    void DeleteAllTimetableInfos();
    // The model's share of closing the main window: panels, schedule and
    // timetable information, then the built-package lists.
    void FreeAllData();

    // --- Plug-ins ---
    // Loads the built-in kind from the program folder, the xml kind from its
    // plugins/Common and the full kind from its plugins/Sample, writing the
    // xml and full load logs to the day log, and sets the host callbacks'
    // status site and store folders. False (after message 601) when two
    // plug-ins of the xml and full kinds report one ID.
    bool LoadPlugins();
    // The loaders of one kind: the number of plug-ins kept. The built-in
    // list always ends with its one plug-in, the first in this process.
    int LoadFullPlugins(const std::string& folder);
    int LoadXmlPlugins(const std::string& folder);
    int LoadBuiltInPlugins(const std::string& folder);
    // Empties the lists in the order built-in, xml, full.
    void UnloadPlugins();
    PanelPlugins FindPlugins(const std::string& pluginId) const;
    // What an xml-kind plug-in allows (nothing for null).
    XmlPluginCapabilities CapabilitiesOf(const CXmlPlugin* plugin) const {
        return m_capabilities(plugin);
    }

    // --- Document members ---
    int PackageCounter = 0;
    CGeneralSettings GeneralSettings;
    CFtpAccount FtpAccount;
    CHttpdSettings HttpdSettings;
    std::array<int, kTabCount> TabVisible{1, 1, 1, 1, 1, 0, 0, 0};
    int PullWarningValue = 60;
    std::array<int, kLayoutCount> WindowLayout{100, 100, 1020, 550, 250, 200};
    std::vector<std::unique_ptr<CScheduleInfo>> ScheduleInfos;
    std::vector<std::unique_ptr<CTimetableInfo>> TimetableInfos;
    CPluginArray<CFullPlugin> FullPlugins;
    CPluginArray<CXmlPlugin> XmlPlugins;
    CPluginArray<CHttpPullStandardPlugin> BuiltInPlugins;
    // The packages built in the current confirm batch of each kind; emptied
    // at the start of the kind's batch and by FreeAllData.
    CBuiltPackageList BuiltSchedulePackages;
    CBuiltPackageList BuiltInterruptPackages;
    CBuiltPackageList BuiltTelopPackages;
    CBuiltPackageList BuiltUpdaterPackages;

private:
    void IndexPanel(CPanelStatus* panel);
    void RebuildIndex();
    CPanelStatus* FindByKey(const std::string& hostKey);
    // FindByKey for a walk over lines that follow the records' order, as the
    // state files do: the records just after the last one found are compared
    // first, which spares most lookups in the index. `next` starts at 0.
    CPanelStatus* FindByKeyInOrder(const std::string& hostKey, size_t& next);
    // The state files' shared shape: one line per linked record (pull
    // records only, if asked), begun by its host key; `fields(io, record)`
    // lists the rest, run with a writer to save and a reader to load.
    // Loading fills the record of each line's key and skips unknown keys.
    template <typename Fields>
    void AppendPanelLines(std::string& out, bool pullOnly, Fields fields) const;
    template <typename Fields>
    bool SavePanelLines(const char* name, bool pullOnly, Fields fields);
    template <typename Fields>
    bool LoadPanelLines(const char* name, Fields fields);
    bool SaveLines(const char* name, const std::string& lines, bool secret = false);

    std::string StoreFolder(const std::string& set, const char* name) const;

    std::string m_dataFolder;
    std::string m_workFolder;
    std::string m_schedulesFolder;
    std::string m_timetablesFolder;
    std::string m_programsFolder;
    PluginFinder m_findPlugins;
    CapabilityReader m_capabilities;
    CChartServices* m_chart = &NullChartServices();
    prompt::DefaultPrompt m_defaultPrompt;
    prompt::Prompt* m_prompt = &m_defaultPrompt;
    CPanelStatusSite m_statusSite{*this};
    CInstallSettings m_install;
    std::vector<std::unique_ptr<CPanelStatus>> m_panels;
    // Host key -> first record with that key, in array order.
    os::TextMap<CPanelStatus*> m_byKey;
    bool m_keysRepeat = false;  // some host key is held by two records
    // Serial -> record, for the records that exist: items name their record
    // by serial, and a serial of a record since deleted finds nothing.
    std::unordered_map<uint64_t, CPanelStatus*> m_bySerial;

public:
    // The request queue to the distribution store. Declared last so that it
    // goes before the panel records its entries point to.
    CMessageQueue RequestQueue;
};

// Writes the HTTP server's default strata.ini into the data folder unless a
// strata.ini exists there. False when it had to be written and could not.
bool WriteStrataIni(const std::string& dataFolder);
