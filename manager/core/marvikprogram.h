// CMarvikProgram: the manager without its windows. It owns the document
// model (with the request queue to the distribution store) and every
// service on the distribution state: status updates, cancels, the commands
// to viewer PCs, the files they bring back and the purge. It runs the
// start-up in its order and asks the windows only for what needs them;
// the application, the document, the frame, the views and the time chart
// hold a reference to it and forward. Used on the user-interface thread.
#pragma once

#include <string>

#include "manager/core/cancels.h"
#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelcommands.h"
#include "manager/core/purge.h"
#include "manager/core/statusupdates.h"
#include "manager/core/viewerfiles.h"
#include "os/single_instance.h"
#include "shared/prompt.h"

class CMarvikProgram : public marvik::CDocOperations {
public:
    // What the start-up asks of the windows, in the order it asks.
    class CStartSite {
    public:
        virtual ~CStartSite() = default;
        // Tells the operator why the distribution store cannot be used; the
        // start-up ends after it.
        virtual void ReportStoreFailure(const prompt::Request& why) = 0;
        // Binds the imaging kit; false (the operator told) when it is missing.
        virtual bool BindImageKit() = 0;
        // Shows the splash window; null when there is none.
        virtual marvik::CLoadSplash* ShowSplash() = 0;
        // Creates the document, the main frame and the views over this
        // program; the load's site (the main frame), or null when they
        // cannot be made.
        virtual marvik::CInitialLoadSite* CreateWindows() = 0;
        // After the load: the window layout restored, the main window up.
        virtual void ShowMainWindow() = 0;
        virtual void CloseSplash() = 0;
    };

    struct StartOptions {
        std::string dataFolder;
        std::string workFolder;
        std::string ferrowPath;
        // The lock that keeps one manager per machine, and the class of the
        // main window a second start brings to the front.
        std::string instanceMutex;
        std::string mainWindowClass;
    };

    enum class StartResult {
        kStarted,
        kStoreFailed,  // the distribution store cannot be opened
        kLockFailed,   // the instance lock cannot be taken
        kSecondStart,  // another manager runs; its window was brought up
        kNoImageKit,
        kNoWindows,
        // The initial load stopped (plug-ins that cannot be loaded, or the
        // operator would not delete the panels of missing plug-ins): the
        // main window is up and closes itself.
        kLoadFailed,
    };

    CMarvikProgram();
    ~CMarvikProgram() override;
    CMarvikProgram(const CMarvikProgram&) = delete;
    CMarvikProgram& operator=(const CMarvikProgram&) = delete;

    // The whole start-up: the outside libraries, the instance lock, the
    // imaging kit, Ferrow, strata.ini, the splash, the document's folders
    // and installation settings, the windows, the initial load, the main
    // window shown, the splash gone, the archive format marker. After a load
    // that stopped the rest still runs, as the main window closes itself.
    StartResult Start(CStartSite& site, const StartOptions& options);
    // Releases what the start-up took: the database library, the lock.
    void Stop();

    // The start-up load over the windows' site; the purge announces its
    // steps on the splash while it runs.
    marvik::InitialLoadResult RunInitialLoad(marvik::CInitialLoadSite& site,
                                             marvik::CLoadSplash* splash);
    // Whether the start-up load read the state files; closing saves them
    // only then, so a start that ended early leaves every file as it was.
    bool StateLoaded() const { return m_stateLoaded; }
    // Why Ferrow could not be started at start-up (empty when it runs).
    const prompt::Request& FerrowFailure() const { return m_ferrowFailure; }

    CMarvikDocModel& Model() { return m_model; }
    CMessageQueue& Queue() { return m_model.RequestQueue; }
    CDistributionStatus& Status() { return m_status; }
    CDistributionCancels& Cancels() { return m_cancels; }
    CPanelCommands& Commands() { return m_commands; }
    CViewerFiles& ViewerFiles() { return m_viewerFiles; }
    marvik::CPurge& Purge() { return m_purge; }

    // marvik::CDocOperations: the load's and the main frame's operations.
    void RefreshReserveStatus() override { m_status.RefreshReserveStatus(); }
    void RefreshInterruptStatus() override { m_status.RefreshInterruptStatus(); }
    void RefreshCommandStatus() override { m_status.RefreshCommandStatus(); }
    void OnReserveStatusChanged() override { m_status.OnReserveStatusChanged(); }
    void OnInterruptStatusChanged() override { m_status.OnInterruptStatusChanged(); }
    void OnCommandStatusChanged() override { m_status.OnCommandStatusChanged(); }
    void CancelAllPanelCommands() override { m_cancels.CancelAllPanelCommands(); }
    void CancelAllPanelWatches() override { m_cancels.CancelAllPanelWatches(); }
    void PurgeInvalidData() override { m_purge.PurgeInvalidData(); }
    void DeleteInvalidFiles() override { m_purge.DeleteInvalidFiles(); }
    void DropMissingAssignments() override { m_purge.DropMissingAssignments(); }

private:
    // Declared first: the services below work on it.
    CMarvikDocModel m_model;
    CDistributionStatus m_status;
    CDistributionCancels m_cancels;
    CPanelCommands m_commands;
    CViewerFiles m_viewerFiles;
    marvik::CPurge m_purge;
    os::SingleInstance m_instance;
    bool m_databaseOpen = false;
    bool m_stateLoaded = false;
    prompt::Request m_ferrowFailure;
};
