#include "inputwatch/ui/mainframe.h"

#include <future>

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "inputwatch/core/launchconf.h"
#include "inputwatch/core/tapwelltexts.h"
#include "inputwatch/ui/modedialog.h"
#include "inputwatch/ui/tapwellapp.h"
#include "inputwatch/ui/uitext.h"
#include "os/wm_messages.h"
#include "pawl/pawl.h"
#include "shared/datafolder.h"

#include "tapwell.xpm"

std::unique_ptr<wxMenu> CreateTrayMenu() {
    // Menu ids stay below 0x7fff: the old command numbers are not kept.
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ID_CONFIGURATION, _("&Configuration..."));
    menu->Append(wxID_ABOUT, _("&About..."));
    menu->AppendSeparator();
    menu->Append(ID_APP_EXIT, _("E&xit"));
    return menu;
}

namespace {

constexpr int IDT_IDLE_SECONDS = 1;
constexpr unsigned kTrayIconId = 128;
// A close ends the open dialogs as their Cancel would: what they changed at
// once stays in effect unsaved, as after Cancel.
constexpr os::WhenBusy kCloseWhenBusy = os::WhenBusy::kCancelDialogs;

std::string DataFolder() {
    std::string folder;
    GetDataFolder(folder, os::MAX_PATH_LONG, true);
    return folder;
}

}  // namespace

CMainFrame::CMainFrame(unsigned returnTime)
    : m_prompt([this] { return static_cast<wxWindow*>(this); }, Tr(tapwell::kTitle)),
      m_watcher({m_hook, m_peers, *this, m_prompt}, DataFolder(), tapwell::TapwellIniPath(),
                returnTime),
      m_idleTimer(this, IDT_IDLE_SECONDS) {}

CMainFrame::~CMainFrame() {
    Shutdown();
}

bool CMainFrame::Create() {
    if (!wxFrame::Create(nullptr, wxID_ANY, Tr(tapwell::kTitle), wxDefaultPosition, wxDefaultSize,
                         wxCAPTION)) {
        return false;
    }
    wxIcon icon(tapwell_xpm);
    SetIcon(icon);
    // A desktop without a notification area still gets a watcher, without
    // an icon.
    if (CTrayIcon::IsAvailable()) {
        if (!m_tray.Create([this](unsigned id, unsigned mouse) { OnTrayNotify(id, mouse); }, icon,
                           kTrayIconId, nullptr)) {
            return false;
        }
        std::string tip = Tr(tapwell::kTitle).utf8_string();
        m_tray.SetTip(&tip);
    }
    m_trayMenu = CreateTrayMenu();
    m_trayMenu->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnConfiguration(); }, ID_CONFIGURATION);
    m_trayMenu->Bind(
        wxEVT_MENU, [](wxCommandEvent&) { wxGetApp().OnAppAbout(); }, wxID_ABOUT);
    m_trayMenu->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { os::RequestClose(this, kCloseWhenBusy); },
        ID_APP_EXIT);

    Bind(wxEVT_TIMER, &CMainFrame::OnIdleTimer, this, IDT_IDLE_SECONDS);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

    m_watcher.Create();
    // Watching runs before other programs can find the watcher.
    std::promise<void> watching;
    std::future<void> started = watching.get_future();
    m_hookThread = std::thread([this, &watching] { InputHookThreadProc(watching); });
    started.wait();

    os::MessageHandlers handlers;
    handlers.onMessage = [this](uint32_t message, os::WPARAM w, os::LPARAM l) {
        return OnMessage(message, w, l);
    };
    handlers.onCopyData = [this](uintptr_t number, const std::string&) -> os::LRESULT {
        // The Configuration dialog works on a copy of the settings and hands
        // it back on OK: a new return time waits until it has ended.
        os::RunWhenQuiet(this, os::kHandOverRequest,
                         [this, number] { m_watcher.OnCopyData(number); });
        return 0;
    };
    // A posted WM_CLOSE is the way to end a watcher without a tray: on a
    // display PC nobody may be there to finish an open dialog. The frame is
    // never shown, not even for an "activate" record: a window the user
    // could close would end the watcher.
    return m_endpoint.Attach(this, tapwell::kTapwellClass, GetTitle().utf8_string(),
                             std::move(handlers), nullptr, kCloseWhenBusy,
                             os::OnActivate::kStayHidden);
}

os::LRESULT CMainFrame::OnMessage(uint32_t message, os::WPARAM wParam, os::LPARAM) {
    switch (message) {
        case os::WM_HOOK_EVENT:
            return m_watcher.OnKeyAssignment(wParam);
        case os::WM_WATCHER_PRESET_MODE:
            return m_watcher.OnPresetMode(wParam);
        case os::WM_WATCHER_VIEWER_STATE:
            return m_watcher.OnViewerState(wParam);
        case os::WM_WATCHER_IDLE_SUSPEND:
            return m_watcher.OnIdleSuspend(wParam);
        default:
            return 0;
    }
}

void CMainFrame::InputHookThreadProc(std::promise<void>& watching) {
    PawlStart(tapwell::kTapwellClass, 1);
    watching.set_value();
    {
        std::unique_lock<std::mutex> lock(m_hookMutex);
        m_hookQuit.wait(lock, [this] { return m_stop; });
    }
    PawlEnd();
}

void CMainFrame::Shutdown() {
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    m_idleTimer.Stop();
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        m_stop = true;
    }
    m_hookQuit.notify_all();
    if (m_hookThread.joinable()) {
        m_hookThread.join();
    }
    m_tray.Remove();
}

void CMainFrame::OnClose(wxCloseEvent&) {
    // Closes from outside come only once no dialog of the watcher runs.
    Shutdown();
    Destroy();
}

void CMainFrame::StartIdleTimer() {
    m_idleTimer.Start(1000);
}

void CMainFrame::StopIdleTimer() {
    m_idleTimer.Stop();
}

void CMainFrame::Sleep(int ms) {
    wxMilliSleep(unsigned(ms));
}

void CMainFrame::BringToFront() {
    // The frame is never shown; raising a hidden frame would show it.
    if (IsShown()) {
        Raise();
    }
}

void CMainFrame::OnIdleTimer(wxTimerEvent&) {
    m_watcher.OnIdleTimer();
}

void CMainFrame::ApplySettings(const tapwell::CLaunchConf& settings) {
    m_watcher.ApplySettings(settings);
}

void CMainFrame::OnConfiguration() {
    if (m_modeDialog) {
        m_modeDialog->Raise();
        return;
    }
    CModeSetDlg dialog(nullptr, m_watcher.Settings().m_crashTest,
                       [this](const tapwell::CLaunchConf& c) { ApplySettings(c); });
    dialog.m_settings.CopyFrom(m_watcher.Settings());
    m_modeDialog = &dialog;
    int result = dialog.ShowModal();
    m_modeDialog = nullptr;
    if (result == wxID_OK) {
        m_watcher.TakeSettings(dialog.m_settings);
    }
}

void CMainFrame::OnTrayNotify(unsigned iconId, unsigned mouseMessage) {
    if (mouseMessage != CTrayIcon::kLeftButtonUp && mouseMessage != CTrayIcon::kRightButtonUp) {
        return;
    }
    if (m_modeDialog) {
        m_modeDialog->Raise();
        return;
    }
    if (wxDialog* about = wxGetApp().AboutBox()) {
        about->Raise();
        return;
    }
    if (mouseMessage == CTrayIcon::kRightButtonUp && iconId != 0) {
        m_tray.PopupMenu(m_trayMenu.get());
    }
}
