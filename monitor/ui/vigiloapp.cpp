#include "monitor/ui/vigiloapp.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "archive/log.h"
#include "monitor/core/texts.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "monitor/ui/mainframe.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "pluginhost/hostcallbacks.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "pluginhost/xmlplugin.h"
#include "qvxcom/qvxcom.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/gui/programstart.h"
#include "shared/gui/wxprompt.h"
#include "shared/imagekit.h"

wxIMPLEMENT_APP_NO_MAIN(CVigiloApp);

namespace vigilo {

namespace {

bool g_secondStart = false;

// The core's texts in the program's language: the English text is the
// catalog's key.
std::string TranslateText(const char* english) {
    return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
}

// The folder of the panels' cache folders.
std::string GetWatcherFolder(const std::string& dataFolder) {
    return os::JoinPath(dataFolder, "Watcher");
}

}  // namespace

}  // namespace vigilo

bool CVigiloApp::EndedAsSecondStart() {
    return vigilo::g_secondStart;
}

bool CVigiloApp::OnInit() {
    InitWindowProgram("Vigilo");
    monitor::SetTranslator(&vigilo::TranslateText);
    SetAppDisplayName(_("Kolta Orvanta Status Monitoring Tool"));
    // A message belongs to the window the user works in: a dialog open over
    // the frame (so it stays above that dialog), else the frame.
    m_prompt = std::make_unique<WxPrompt>(
        [this]() -> wxWindow* {
            wxWindow* focus = wxWindow::FindFocus();
            wxWindow* top = focus ? wxGetTopLevelParent(focus) : nullptr;
            return top ? top : GetTopWindow();
        },
        _("Kolta Orvanta Status Monitoring Tool"));

    // The program's one log, before anything may write to it.
    objects.log = std::make_shared<CLog>(CLog::Base::kDataFolder);
    objects.log->SetFilePath("Log/Vigilo.log");
    // What the platform layer and the libraries log goes there too: the
    // communication library's detail of a failed transfer, say.
    objects.log->TakePlatformLines();
    objects.prompt = m_prompt.get();

    // A second start brings the first one's window, found by class and this
    // locale's title, to the front and ends.
    bool activated = false;
    switch (m_instance.TakeOrActivate(vigilo::kInstanceMutex, vigilo::kFrameClass,
                                      _("Kolta Orvanta Status Monitoring Tool").utf8_string(),
                                      &activated)) {
        case os::SingleInstance::kOtherRunning:
            vigilo::g_secondStart = true;
            return false;
        case os::SingleInstance::kFailed:
            return false;
        case os::SingleInstance::kFirst:
            break;
    }

    LoadImageKit();
    if (!IsImageKitLoaded()) {
        wxMessageBox(_("ImageKit6 library is not found."),
                     _("Kolta Orvanta Status Monitoring Tool"), wxOK);
        return false;
    }
    objects.log->Trace("Vigilo Start... *****************************");
    QVXCOM_Initialize(0);

    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    const std::string watcher = vigilo::GetWatcherFolder(data);
    // Each start begins with empty caches; links inside are removed, never
    // followed.
    os::RemoveTree(watcher, data);
    CreateFolderPath(watcher);

    wxRect screen;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        screen.Union(wxDisplay(i).GetGeometry());
    }
    objects.settings = std::make_shared<CWatchSettings>(
        VirtualScreen{screen.GetRight() + 1, screen.GetBottom() + 1});
    objects.plugins = std::make_shared<CPluginList>();
    if (!LoadPlugins()) {
        return false;
    }
    objects.panels =
        std::make_shared<CWatchPanelList>(*objects.settings, *objects.plugins, *m_prompt);
    objects.panels->Lock();
    objects.panels->Load(watcher);
    objects.panels->Unlock();

    auto* frame = new CMainFrame(objects);
    SetTopWindow(frame);
    if (objects.settings->MainZoom == 1) {
        frame->Maximize();
    }
    frame->Show();
    frame->Start();
    return true;
}

bool CVigiloApp::LoadPlugins() {
    std::string folder;
    GetModuleFolder(folder, os::MAX_PATH_LONG);
    objects.plugins->LoadFolder(os::JoinPath(folder, "plugins/Common"));
    // No schedule, timetable or program data to hand to a plug-in here.
    CXmlPlugin::SetHostFolders("", "", "");
    SetPluginStoreFolders("", "", "");
    const std::string duplicate = objects.plugins->FindDuplicateId();
    if (!duplicate.empty()) {
        prompt::Request r{1145,
                          "Plug-ins with the same plug-in ID \"%s\" were found. The program "
                          "cannot start.",
                          {duplicate}};
        r.icon = prompt::Icon::Error;
        m_prompt->Ask(r);
        return false;
    }
    return true;
}

int CVigiloApp::OnExit() {
    objects.panels.reset();
    objects.plugins.reset();
    FreeImageKit();
    m_instance.Release();
    return wxApp::OnExit();
}
