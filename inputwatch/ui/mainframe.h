// CMainFrame: the input watcher's hidden frame. It is the window the hook
// library reports to (endpoint "Lumelle_Tapwell_ClassName"), owns the tray
// icon, the one-second idle timer and the hook thread, and drives the
// watcher's logic (tapwell::CWatcher) with them. It is never shown.
#pragma once

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/frame.h>
#include <wx/timer.h>

#include "inputwatch/core/watcher.h"
#include "oswx/window_endpoint.h"
#include "shared/gui/trayicon.h"
#include "shared/gui/wxprompt.h"

class CModeSetDlg;
class wxMenu;

// The tray icon's menu: Configuration..., About..., Exit. Exit is an item of
// our own, without the Ctrl+Q the toolkit gives its stock Exit.
std::unique_ptr<wxMenu> CreateTrayMenu();
inline constexpr int ID_CONFIGURATION = wxID_HIGHEST + 1;  // command 32774
inline constexpr int ID_APP_EXIT = wxID_HIGHEST + 2;       // command 57665

class CMainFrame : public wxFrame, private tapwell::IWatcherWindow {
public:
    // returnTime: the command line's (0: none).
    explicit CMainFrame(unsigned returnTime);
    ~CMainFrame() override;

    // The frame's creation: the tray icon (when a notification area is
    // there), the title, the settings and hooks, the hook thread, the
    // endpoint. False when the program cannot run.
    bool Create();

    tapwell::CWatcher& Watcher() { return m_watcher; }
    void ApplySettings(const tapwell::CLaunchConf& settings);
    void OnConfiguration();
    void OnTrayNotify(unsigned iconId, unsigned mouseMessage);
    CModeSetDlg* ModeDialog() const { return m_modeDialog; }

private:
    void StartIdleTimer() override;
    void StopIdleTimer() override;
    void Sleep(int ms) override;
    void BringToFront() override;

    void OnIdleTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void InputHookThreadProc(std::promise<void>& watching);
    void Shutdown();
    os::LRESULT OnMessage(uint32_t message, os::WPARAM wParam, os::LPARAM lParam);

    CTrayIcon m_tray;
    tapwell::CPawlHook m_hook;
    tapwell::COsPeerWindows m_peers;
    WxPrompt m_prompt;
    tapwell::CWatcher m_watcher;
    wxTimer m_idleTimer;
    std::unique_ptr<wxMenu> m_trayMenu;
    CModeSetDlg* m_modeDialog = nullptr;
    os::WindowEndpoint m_endpoint;

    std::thread m_hookThread;
    std::mutex m_hookMutex;
    std::condition_variable m_hookQuit;
    bool m_stop = false;
    bool m_shutDown = false;
};
