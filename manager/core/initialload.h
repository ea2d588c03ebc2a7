// The manager's start-up load, without windows: plug-ins, the panel table's
// check against the installed plug-ins, the panel tree, the panel records
// and every state and settings file, the HTTP server, the start-up purge,
// the re-reading of the requests' states and the pull viewers' next access
// times. Each step is announced on the splash window through a sink. The
// panel tree view runs it once from its first update; tests run it on a
// temporary data folder with recording fakes.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/panelitem.h"
#include "manager/core/paneltree.h"

class CMarvikDocModel;

namespace marvik {

// Splash texts of the load (string numbers and English texts).
struct LoadText {
    int id;
    const char* text;
};
inline constexpr LoadText kLoadingPlugins{269, "Now loading plugins ..."};
inline constexpr LoadText kLoadingPanels{270, "Now loading panel data ..."};
inline constexpr LoadText kLoadingSchedule{271, "Now loading assigned data for schedule ..."};
inline constexpr LoadText kLoadingInterrupt{272,
                                            "Now loading assigned data for Break-in program ..."};
inline constexpr LoadText kLoadingTelop{
    273, "Now loading assigned data for Emergency scroll message ..."};
inline constexpr LoadText kLoadingUpdater{274, "Now loading assigned data for viewer updater ..."};
inline constexpr LoadText kLoadingWatchPull{
    275, "Now loading assigned data for panel status monitoring ..."};
inline constexpr LoadText kLoadingWatch{
    276, "Now loading the assigned data of panel status monitoring ..."};
inline constexpr LoadText kLoadingNetworkSettings{277,
                                                  "Now loading network communication setting ..."};
inline constexpr LoadText kDeletingData{278, "Now deleting unnecessary data ..."};
inline constexpr LoadText kLoadingNetworkStatus{279,
                                                "Now loading network communication status ..."};
inline constexpr LoadText kStarting{342, "Now starting ..."};

// Questions of the panel table check.
inline constexpr int kMissingPluginQuestion = 602;
inline constexpr int kTerminateMessage = 603;

// The splash window as the load sees it.
class CLoadSplash {
public:
    virtual ~CLoadSplash() = default;
    virtual void SetText(int stringId, const char* english) = 0;
};

// What the load asks of the windows.
class CInitialLoadSite {
public:
    virtual ~CInitialLoadSite() = default;
    // Ends the manager through its normal closing.
    virtual void PostCloseMainWindow() = 0;
    // Prepares the tree control and builds it from Groups.csv and
    // Hosts.csv (tree items only: the panel records follow Schedule.csv).
    virtual void BuildTree() = 0;
    // The panel items of the tree in tree order.
    virtual std::vector<CPanelItem*> TreePanels() = 0;
    // True when the HTTP server program's window exists.
    virtual bool HttpServerRunning() = 0;
    virtual void RestartHttpServer() = 0;
    virtual void SelectRoot() = 0;
    virtual void CollapseTopLevel() = 0;
    // Viewers waiting for acceptance; -1 when it cannot be told.
    virtual int PendingAcceptanceCount() = 0;
    virtual void PostShowAcceptanceList() = 0;
};

// The document's operations on the distribution state that the load and
// the main frame run. The status update, cancel and clean-up work provides
// them; until it does, each does nothing.
class CDocOperations {
public:
    virtual ~CDocOperations() = default;
    virtual void PurgeInvalidData() {}
    virtual void RefreshReserveStatus() {}
    virtual void RefreshInterruptStatus() {}
    virtual void RefreshCommandStatus() {}
    virtual void DropMissingAssignments() {}
    virtual void CancelAllPanelCommands() {}
    virtual void CancelAllPanelWatches() {}
    virtual void DeleteInvalidFiles() {}
    virtual void OnReserveStatusChanged() {}
    virtual void OnInterruptStatusChanged() {}
    virtual void OnCommandStatusChanged() {}
};

// The check of the panel table against the installed plug-ins. False when
// the operator refused to delete the panels of missing plug-ins (after
// message 603); true otherwise, also when the table is missing or cannot be
// read. The database lock is not held while the operator is asked: after a
// Yes it is taken again and the table read and checked anew.
bool LoadPanelsAndGroups(CMarvikDocModel& doc, const std::string& hostsCsv);

// Makes the work folder and its sub-folders; false when it cannot.
bool CreateWorkFolders(const std::string& workFolder);

// The document's panel records brought in line with the tree's panels (in
// table order), the request states refreshed and their deletions flushed
// with notice 0: after the tree is built or rebuilt.
void SyncDocumentPanels(CMarvikDocModel& doc, CDocOperations& ops,
                        const std::vector<CPanelItem*>& panels);

// Steps of the load as they ran, for the day log and tests.
struct InitialLoadResult {
    bool completed = false;  // every step ran; the state files were read
    // Plug-ins could not be loaded, or the operator would not delete the
    // panels of missing ones: the main window's close was posted.
    bool stopped = false;
};

// The whole load. `ops` may be null (nothing of the distribution state).
InitialLoadResult RunInitialLoad(CMarvikDocModel& doc, CInitialLoadSite& site, CLoadSplash* splash,
                                 CDocOperations* ops, const std::string& hostsCsv);

// The manager's share of the main frame's refresh: reloads the schedule and
// timetable information, drops missing assignments, saves the state files,
// then refreshes the request states and flushes their deletions.
void RefreshAllData(CMarvikDocModel& doc, CDocOperations* ops);

}  // namespace marvik
