/*
 * Starts the reservation scheduler and winds it down. OnInit works as a chain of gates: a log must
 * be set, the database and COM layers come up, the single-instance check passes, and the plug-ins
 * load with distinct IDs; only then is the frame built. Failing a gate returns false, which keeps
 * wxWidgets from entering its event loop. The log pointer and the second-start flag are
 * file-level, so the static accessors work without an application object.
 */
#include "scheduler/ui/temporaapp.h"

#include <wx/translation.h>

#include "archive/log.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "pluginhost/hostcallbacks.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "pluginhost/xmlplugin.h"
#include "qvxcom/qvxcom.h"
#include "qvxdb/qvxdb.h"
#include "scheduler/core/scheduler.h"
#include "scheduler/ui/mainframe.h"
#include "shared/datafolder.h"
#include "shared/gui/programstart.h"
#include "shared/gui/wxprompt.h"

wxIMPLEMENT_APP_NO_MAIN(CTemporaApp);

namespace {

CLog* g_log = nullptr;
// Set only when another instance was found; a failed instance check also ends the start but leaves
// this false, so the caller can tell the two apart.
bool g_secondStart = false;

}  // namespace

void CTemporaApp::SetLog(CLog* log) {
    g_log = log;
}

bool CTemporaApp::EndedAsSecondStart() {
    return g_secondStart;
}

bool CTemporaApp::OnInit() {
    InitWindowProgram("Tempora");
    if (!g_log) {
        return false;
    }
    CLog& log = *g_log;
    // The title, by the locale: the catalog's Japanese title on Japanese.
    const wxString caption = _("Kolta Orvanta Tempora");
    SetAppDisplayName(caption);
    // The parent is looked up through a lambda because no frame exists yet; prompts during
    // start-up come before SetTopWindow.
    m_prompt = std::make_unique<WxPrompt>([this]() -> wxWindow* { return GetTopWindow(); },
                                          "Kolta Orvanta Tempora");

    QVXDB_Initialize();
    QVXDB_SetRunMode(0);
    QVXCOM_Initialize(0);
    m_databaseOpen = true;

    // A second start asks the first one's window, found by class and this
    // locale's caption, to come forward and ends.
    switch (m_instance.TakeOrActivate(tempora::kInstanceMutex, kTemporaClassName,
                                      caption.utf8_string())) {
        case os::SingleInstance::kOtherRunning:
            log.Trace("Terminate this program for prevention of multi-execution.");
            g_secondStart = true;
            return false;
        case os::SingleInstance::kFailed:
            log.Error("Terminate this program for prevention of multi-execution.");
            return false;
        case os::SingleInstance::kFirst:
            break;
    }

    // This only warns: the answer is not used and the start goes on.
    if (os::FindPeerWindow(os::kFerrowWindow)) {
        m_prompt->Ask(prompt::Request{138, "Ferrow works. Please exit Ferrow.", {}});
        log.Trace("Ferrow is working, also.");
    }

    log.Trace("Tempora Start... ************************");

    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    SchedulerSettings settings;
    settings.DataFolder = data;
    const SchedulerFolders folders = MakeSchedulerFolders(data);
    settings.ReserveFolder = folders.Reserve;
    settings.EtcFolder = folders.Etc;
    settings.TempFolder = folders.Temp;

    QVXDB_Lock();
    CleanReserveFolder(settings.ReserveFolder, log);
    QVXDB_Unlock();

    // Must come before the frame, whose Create already makes the scheduler's start-up run.
    if (!LoadPlugins()) {
        return false;
    }

    auto* frame = new CMainFrame(log, std::move(settings));
    if (!frame->Create(caption)) {
        // A wxWidgets top-level window is disposed of with Destroy, not delete.
        frame->Destroy();
        return false;
    }
    SetTopWindow(frame);
    return true;
}

bool CTemporaApp::LoadPlugins() {
    m_plugins = std::make_unique<CPluginList>();
    std::string folder;
    GetModuleFolder(folder, os::MAX_PATH_LONG);
    m_plugins->LoadFolder(os::JoinPath(folder, "plugins/Common"));
    // A plug-in that fails to load is logged and skipped; only a duplicate ID stops the start.
    for (const std::string& line : m_plugins->LoadFailureLines()) {
        g_log->Error(line);
    }
    // No content stores here: the host's callbacks answer plug-ins at once.
    CXmlPlugin::SetHostFolders("", "", "");
    SetPluginStoreFolders("", "", "");
    for (int i = 0; i < m_plugins->GetCount(); ++i) {
        const std::string id = m_plugins->GetAt(i)->PluginId();
        g_log->Trace("Plugin [" + id + "] loaded.");
        // Compares each ID with the later ones only. With IDs A, B, A the match comes at i = 0, j
        // = 2, so B never gets its "loaded" line.
        for (int j = i + 1; j < m_plugins->GetCount(); ++j) {
            if (m_plugins->GetAt(j)->PluginId() == id) {
                prompt::Request r{139,
                                  "Plug-ins with the same plug-in ID \"%s\" were found. The "
                                  "program cannot start.",
                                  {id}};
                r.icon = prompt::Icon::Error;
                m_prompt->Ask(r);
                return false;
            }
        }
    }
    return true;
}

// The instance is released last, so a new start cannot count as the first while this one still has
// the database open.
int CTemporaApp::OnExit() {
    m_plugins.reset();
    if (m_databaseOpen) {
        QVXDB_Uninitialize();
    }
    m_instance.Release();
    return wxApp::OnExit();
}
