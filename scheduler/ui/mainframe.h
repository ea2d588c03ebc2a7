// CMainFrame: the reservation scheduler's only top-level window. It stays
// hidden unless the operator asks for the log; it owns the log view, the
// tray icon, the scheduler (lists, pass and workers) and the endpoint
// "Lumelle_Tempora_ClassName" that other programs tell about changed
// tables. Its one-shot reservation timer runs the scheduler's pass.
//
//   auto* frame = new CMainFrame(log, settings);
//   if (!frame->Create(caption)) { frame->Destroy(); ... }   // stays hidden
//
// The frame's menu and the tray menu end here: the log commands, the
// version box and the exit.
#pragma once

#include <memory>

#include <wx/frame.h>
#include <wx/timer.h>

#include "os/messages.h"
#include "scheduler/core/clockwatch.h"
#include "scheduler/core/scheduler.h"
#include "shared/gui/trayicon.h"

class CLog;
class CLogView;
class wxMenu;

class CMainFrame : public wxFrame {
public:
    // Timer identifiers.
    static constexpr int IDT_RESERVATION = 17954;
    static constexpr int IDT_TRAY_ANIMATION = 17956;
    static constexpr unsigned kTrayIconId = 132;

    // tray: the tray icon to use (tests give one with a scripted shell).
    CMainFrame(CLog& log, SchedulerSettings settings,
               std::unique_ptr<CTrayIcon> tray = std::make_unique<CTrayIcon>());
    ~CMainFrame() override;

    // The window, hidden: the log view, the tray icon's first try, the
    // scheduler's start-up run, the timers and the endpoint. False when the
    // program cannot run (logged).
    bool Create(const wxString& caption);

    // A pass in 16 ms (change notices, a changed clock).
    bool ArmReservationTimer();

    // The commands of the two menus.
    void OnViewLog();
    void OnHideWindow();
    void OnRefreshLog();
    void OnClearLog();
    void OnAppExit();
    void OnAppAbout();

    CScheduler& Scheduler() { return *m_scheduler; }
    CLogView* LogView() const { return m_view; }
    CTrayIcon& Tray() { return *m_tray; }
    wxMenu* TrayMenu() const { return m_trayMenu.get(); }
    bool AboutOpen() const { return m_aboutOpen; }
    // The tray menu as it would pop up now (items greyed as they should be).
    void UpdateTrayMenu();
    void OnUpdateViewLog();
    void OnTrayNotify(unsigned iconId, unsigned mouseMessage);

private:
    void OnReservationTimer(wxTimerEvent& event);
    void OnTrayAnimation(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    os::LRESULT OnMessage(uint32_t message, os::WPARAM wParam, os::LPARAM lParam);
    void OnActivate();
    void Shutdown();

    CLog& m_log;
    SchedulerSettings m_settings;
    std::unique_ptr<CScheduler> m_scheduler;
    std::unique_ptr<CTrayIcon> m_tray;
    std::unique_ptr<wxMenu> m_trayMenu;
    CLogView* m_view = nullptr;
    wxTimer m_reservationTimer;
    wxTimer m_trayAnimation;
    CClockWatch m_clockWatch;
    os::MessageEndpoint m_endpoint;
    wxBitmapBundle m_idleImage;
    wxBitmapBundle m_busyImage;
    bool m_busyShown = false;
    bool m_aboutOpen = false;
    bool m_shutDown = false;
};
