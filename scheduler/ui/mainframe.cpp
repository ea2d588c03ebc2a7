#include "scheduler/ui/mainframe.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "archive/log.h"
#include "os/wm_messages.h"
#include "oswx/messages_wx.h"
#include "oswx/whenquiet.h"
#include "scheduler/ui/aboutdlg.h"
#include "scheduler/ui/art.h"
#include "scheduler/ui/logview.h"

namespace {

// Menu commands (wx keeps menu identifiers below 0x7fff).
enum {
    ID_CLOSE_WINDOW = wxID_HIGHEST + 1,  // 32771
    ID_REFRESH_LOG,                      // 32772
    ID_CLEAR_LOG,                        // 32773
    ID_VIEW_LOG,                         // 32777
    ID_APP_EXIT,                         // 32780 (not the stock exit: no accelerator)
};

// "Exit Tempora" waits for quiet under a key of its own: unlike a WM_CLOSE it
// ends the program also while the window shows.
constexpr int kExitRequest = 1;

}  // namespace

CMainFrame::CMainFrame(CLog& log, SchedulerSettings settings, std::unique_ptr<CTrayIcon> tray)
    : m_log(log),
      m_settings(std::move(settings)),
      m_tray(std::move(tray)),
      m_reservationTimer(this, IDT_RESERVATION),
      m_trayAnimation(this, IDT_TRAY_ANIMATION) {}

CMainFrame::~CMainFrame() {
    Shutdown();
}

bool CMainFrame::Create(const wxString& caption) {
    if (!wxFrame::Create(nullptr, wxID_ANY, caption, wxDefaultPosition, wxSize(720, 480))) {
        m_log.Error("Failed to create the main window.");
        return false;
    }
    // Drawn once: the tray blinks between the two every second while a
    // worker runs.
    m_idleImage = tempora::IdleIcon();
    m_busyImage = tempora::BusyIcon();
    SetIcons(wxIconBundle(m_idleImage.GetIcon(wxSize(32, 32))));

    // Menu 128.
    auto* file = new wxMenu;
    file->Append(ID_CLOSE_WINDOW, _("&Close"));
    auto* logMenu = new wxMenu;
    logMenu->Append(ID_REFRESH_LOG, _("&Refresh the Log"));
    logMenu->AppendSeparator();
    logMenu->Append(ID_CLEAR_LOG, _("&Clear the Log"));
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, _("&About Tempora..."));
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(logMenu, _("&Log"));
    bar->Append(help, _("&Help"));
    SetMenuBar(bar);
    // Menu 132, the tray's.
    m_trayMenu = std::make_unique<wxMenu>();
    m_trayMenu->Append(ID_VIEW_LOG, _("View the &Log"));
    m_trayMenu->AppendSeparator();
    m_trayMenu->Append(wxID_ABOUT, _("&Version..."));
    m_trayMenu->AppendSeparator();
    m_trayMenu->Append(ID_APP_EXIT, _("E&xit Tempora"));

    auto command = [this](int id, void (CMainFrame::*handler)()) {
        auto call = [this, handler](wxCommandEvent&) { (this->*handler)(); };
        Bind(wxEVT_MENU, call, id);
        m_trayMenu->Bind(wxEVT_MENU, call, id);
    };
    command(ID_CLOSE_WINDOW, &CMainFrame::OnHideWindow);
    command(ID_REFRESH_LOG, &CMainFrame::OnRefreshLog);
    command(ID_CLEAR_LOG, &CMainFrame::OnClearLog);
    command(ID_VIEW_LOG, &CMainFrame::OnViewLog);
    command(wxID_ABOUT, &CMainFrame::OnAppAbout);
    command(ID_APP_EXIT, &CMainFrame::OnAppExit);
    Bind(wxEVT_MENU_OPEN, &CMainFrame::OnMenuOpen, this);
    Bind(wxEVT_TIMER, &CMainFrame::OnReservationTimer, this, IDT_RESERVATION);
    Bind(wxEVT_TIMER, &CMainFrame::OnTrayAnimation, this, IDT_TRAY_ANIMATION);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

    // Found by a second start and by the programs that change the tables.
    // What arrives is handled on this thread once the event loop runs.
    os::MessageHandlers handlers;
    handlers.onMessage = [this](uint32_t message, os::WPARAM w, os::LPARAM l) {
        return OnMessage(message, w, l);
    };
    handlers.onActivate = [this] { OnActivate(); };
    os::TrackModalLoops();
    os::DispatchOnWxUiThread(m_endpoint);
    if (!m_endpoint.Register(kTemporaClassName, caption.utf8_string(), std::move(handlers))) {
        m_log.Error("Failed to create the main window.");
        return false;
    }

    m_view = new CLogView(this, m_log);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);

    // The tray icon is tried now and then every 3 s, never waited for: a
    // desktop without a notification area still gets its reservations.
    m_tray->SetLog([this](bool error, const std::string& line) {
        error ? m_log.Error(line) : m_log.Trace(line);
    });
    const std::string tip = GetTitle().utf8_string();
    m_tray->CreateWithoutWaiting([this](unsigned id, unsigned mouse) { OnTrayNotify(id, mouse); },
                                 m_idleImage, kTrayIconId, &tip);

    m_scheduler = std::make_unique<CScheduler>(m_settings, m_log);
    m_scheduler->StartUp();
    if (!ArmReservationTimer()) {
        return false;
    }
    if (!m_trayAnimation.Start(1000)) {
        m_log.Error("Cannot create the timer for user interface.");
        return false;
    }
    return true;
}

bool CMainFrame::ArmReservationTimer() {
    m_reservationTimer.Stop();
    if (!m_reservationTimer.StartOnce(CScheduler::kArmDelayMs)) {
        m_log.Error("Cannot create the timer for reservation.");
        return false;
    }
    return true;
}

void CMainFrame::OnReservationTimer(wxTimerEvent&) {
    if (!m_scheduler || m_scheduler->Closing()) {
        return;
    }
    const CScheduler::Decision decision = m_scheduler->RunPass(m_aboutOpen);
    // A worker that cannot start leaves the timer stopped until a change
    // notice or a changed clock arms it again.
    if (decision.worker != CScheduler::Worker::kNone &&
        !m_scheduler->StartWorker(decision.worker)) {
        return;
    }
    if (decision.delayMs > 0 && !m_reservationTimer.StartOnce(decision.delayMs)) {
        m_log.Error(decision.delayMs == CScheduler::kBusyDelayMs
                        ? "Cannot create the timer for reservation."
                        : "Cannot create the timer for the reservation.");
    }
}

void CMainFrame::OnTrayAnimation(wxTimerEvent&) {
    if (!m_scheduler || m_scheduler->Closing()) {
        return;
    }
    if (m_clockWatch.Changed()) {
        m_log.Trace("System time is changed.");
        ArmReservationTimer();
    }
    if (!m_tray->IsAdded()) {
        return;
    }
    if (m_scheduler->WorkerRunning()) {
        m_busyShown = !m_busyShown;
        m_tray->SetIcon(m_busyShown ? m_busyImage : m_idleImage);
    } else if (m_busyShown) {
        m_busyShown = false;
        m_tray->SetIcon(m_idleImage);
    }
}

void CMainFrame::OnTrayNotify(unsigned iconId, unsigned mouseMessage) {
    if (mouseMessage != CTrayIcon::kLeftButtonUp && mouseMessage != CTrayIcon::kRightButtonUp) {
        return;
    }
    // The frame comes forward only when it shows; raising a hidden frame
    // would show it.
    if (IsShown()) {
        Raise();
    }
    if (mouseMessage == CTrayIcon::kRightButtonUp && iconId != 0) {
        UpdateTrayMenu();
        m_tray->PopupMenu(m_trayMenu.get());
    }
}

void CMainFrame::OnUpdateViewLog() {
    // The log shows in this window: nothing to open while it is visible.
    m_trayMenu->Enable(ID_VIEW_LOG, !IsShown());
}

void CMainFrame::UpdateTrayMenu() {
    OnUpdateViewLog();
    m_trayMenu->Enable(wxID_ABOUT, !m_aboutOpen);
}

void CMainFrame::OnMenuOpen(wxMenuEvent& event) {
    event.Skip();
    if (wxMenuBar* bar = GetMenuBar()) {
        bar->Enable(wxID_ABOUT, !m_aboutOpen);
    }
}

os::LRESULT CMainFrame::OnMessage(uint32_t message, os::WPARAM, os::LPARAM) {
    if (!m_scheduler || m_shutDown) {
        return 0;
    }
    switch (message) {
        case os::WM_HOST_DATA_CHANGED:
            m_scheduler->OnHostDataChanged();
            ArmReservationTimer();
            return 0;
        case os::WM_RESERVE_DATA_CHANGED:
            m_scheduler->OnReserveDataChanged();
            ArmReservationTimer();
            return 0;
        case os::WM_CLOSE:
            // As a window closes on a posted WM_CLOSE: hidden, the program
            // ends. The version box, all Tempora may have open, is closed
            // first: nobody may be at the server to close it.
            os::RequestClose(this, os::WhenBusy::kCancelDialogs);
            return 0;
        default:
            return 0;
    }
}

void CMainFrame::OnActivate() {
    // A second start: the frame is restored when minimised and raised when
    // it shows; a hidden frame stays hidden.
    if (IsIconized()) {
        Iconize(false);
    } else if (IsShown()) {
        Raise();
    }
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (IsShown() && event.CanVeto()) {
        Hide();
        return;
    }
    Shutdown();
    Destroy();
}

void CMainFrame::Shutdown() {
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    m_endpoint.Unregister();
    m_reservationTimer.Stop();
    m_trayAnimation.Stop();
    if (m_scheduler) {
        // Up to 10 s for a running worker; one that runs on keeps its own
        // state and touches nothing of the frame.
        m_scheduler->Close(10000);
    }
    m_tray->Remove();
}

void CMainFrame::OnViewLog() {
    m_view->RefreshLog();
    Show();
    Raise();
    // GTK scrolls a text control only once it shows.
    CallAfter([this] { m_view->ScrollToEnd(); });
}

void CMainFrame::OnHideWindow() {
    Hide();
}

void CMainFrame::OnRefreshLog() {
    m_view->RefreshLog();
}

void CMainFrame::OnClearLog() {
    m_log.DeleteLogFile();
    m_view->RefreshLog();
}

void CMainFrame::OnAppExit() {
    // Chosen in the tray's menu, whose loop still runs with the frame's menu.
    os::RunWhenQuiet(this, kExitRequest, [this] {
        Shutdown();
        Destroy();
    });
}

void CMainFrame::OnAppAbout() {
    if (m_aboutOpen) {
        return;
    }
    m_aboutOpen = true;
    CAboutDlg dialog(IsShown() ? this : nullptr);
    dialog.ShowModal();
    m_aboutOpen = false;
}
