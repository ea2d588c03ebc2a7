#include "manager/core/marvikprogram.h"

#include "manager/core/appstart.h"
#include "manager/core/docsettings.h"
#include "manager/core/prompttexts.h"
#include "os/fileio.h"
#include "os/logsink.h"
#include "qvxdb/qvxdb.h"
#include "qvxdist/qvxdist.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"

CMarvikProgram::CMarvikProgram()
    : m_status(m_model),
      m_cancels(m_model),
      m_commands(m_model, m_status),
      m_viewerFiles(m_model),
      m_purge(m_model) {
    // The status road reads what viewers bring back as their answers come.
    m_viewerFiles.Attach(m_status);
}

CMarvikProgram::~CMarvikProgram() {
    Stop();
    os::SetLogSink(nullptr);
}

CMarvikProgram::StartResult CMarvikProgram::Start(CStartSite& site, const StartOptions& options) {
    // What the stores and the platform layer log belongs in the day log, so
    // the operator finds why a store was refused beside the manager's lines.
    os::SetLogSink([](os::LogLevel level, const std::string& message) {
        if (level == os::LogLevel::kError) {
            theLog().Error(message);
        } else {
            theLog().Trace(message);
        }
    });
    QVXDB_Initialize();
    QVXDB_SetRunMode(1);
    m_databaseOpen = true;
    if (QVXDIST_Initialize(1) == 0) {
        theLog().Error("[InitInstance] QVXDIST_Initialize failed; the manager ends");
        // Only damage asks the operator to give the queued distributions up;
        // a lock passes.
        const char* text = marvik::kStoreFailedText;
        switch (qvxdist::StoreOpenFailure()) {
            case qvxdist::OpenFailure::kDamaged:
                text = marvik::kStoreDamagedText;
                break;
            case qvxdist::OpenFailure::kBusy:
                text = marvik::kStoreBusyText;
                break;
            case qvxdist::OpenFailure::kNone:
            case qvxdist::OpenFailure::kFailed:
                break;
        }
        prompt::Request why{0, text, {qvxdist::StorePath()}};
        why.icon = prompt::Icon::Error;
        site.ReportStoreFailure(why);
        return StartResult::kStoreFailed;
    }
    theLog().Trace("---------------------------");

    switch (m_instance.TakeOrActivate(options.instanceMutex, options.mainWindowClass)) {
        case os::SingleInstance::kFailed:
            theLog().Error("[InitInstance] the instance lock cannot be taken");
            return StartResult::kLockFailed;
        case os::SingleInstance::kOtherRunning:
            theLog().Trace("Terminate this program for prevention of multi-execution.");
            return StartResult::kSecondStart;
        case os::SingleInstance::kFirst:
            break;
    }

    if (!site.BindImageKit()) {
        return StartResult::kNoImageKit;
    }
    // The log and, once the main window shows, its status bar say why a
    // distributor that cannot be started leaves confirmed panels waiting.
    m_ferrowFailure = {};
    marvik::StartFerrowIfAbsent(options.ferrowPath, &m_ferrowFailure);
    WriteStrataIni(options.dataFolder);
    marvik::CLoadSplash* splash = site.ShowSplash();

    m_model.SetDataFolder(options.dataFolder);
    marvik::CreateWorkFolders(options.workFolder);
    m_model.SetWorkFolder(options.workFolder);
    m_model.ApplyInstallSettings(
        LoadInstallSettings(os::JoinPath(options.dataFolder, "Marvik.ini")));
    marvik::CInitialLoadSite* windows = site.CreateWindows();
    if (!windows) {
        return StartResult::kNoWindows;
    }
    const marvik::InitialLoadResult load = RunInitialLoad(*windows, splash);

    theLog().Trace("########## START ##########");
    site.ShowMainWindow();
    site.CloseSplash();
    marvik::ApplyForceNewArchiveFormat(options.dataFolder);
    return load.stopped ? StartResult::kLoadFailed : StartResult::kStarted;
}

void CMarvikProgram::Stop() {
    if (m_databaseOpen) {
        QVXDB_Uninitialize();
        m_databaseOpen = false;
    }
    m_instance.Release();
}

marvik::InitialLoadResult CMarvikProgram::RunInitialLoad(marvik::CInitialLoadSite& site,
                                                         marvik::CLoadSplash* splash) {
    std::string hosts;
    GetHostsCsvPath(hosts);
    // The panel table tells the purge, here and at each daily pass, whether
    // the panel records can be trusted before it deletes what no panel holds.
    m_purge.SetHostsTable(hosts);
    m_purge.SetSplash(splash);
    marvik::InitialLoadResult result = marvik::RunInitialLoad(m_model, site, splash, this, hosts);
    m_purge.SetSplash(nullptr);
    m_stateLoaded = result.completed;
    return result;
}
