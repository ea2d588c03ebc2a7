// CNewsglassDlg: the viewer's one window, a borderless frame that stays on
// top, filled by a browser showing the viewer's own page. It reads its
// command line and package at start (newsglass::StartViewer), drives the
// feed's timers (newsglass::CFeedViewer) with four window timers and
// applies the page changes they ask for through the browser's script runner.
//
//   auto* dlg = new CNewsglassDlg(log, {"/feeds/Show.tkp", "0", "0", "800", "120"});
//   if (dlg->OnInitDialog()) dlg->Show(); else dlg->Destroy();   // false: end
//
// Other programs find it as "Lumelle_Newsglass_ClassName": WM_CLOSE closes
// it, WM_CRASH_TEST ends it through the crash handler. Esc (caught by the
// page) removes the work folder, raises the feed editor and closes the
// program player before the window ends; a right double-click with the
// left button held closes it and the player.
//
// The browser runs a nested event loop while a script runs, so timer ticks,
// fetch results and close requests that arrive meanwhile wait until the
// running handler has returned (closes and keys in the gate of
// oswx/whenquiet.h, as other windows' do). The feed is fetched on a thread of its own, whose result
// comes back as a call on the window's thread; a fetch still running when
// the window goes is stopped and never handed back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "archive/log.h"
#include "feedviewer/core/feedviewer.h"
#include "oswx/window_endpoint.h"

class wxWebView;
class wxWebViewEvent;

class CNewsglassDlg : public wxFrame,
                      private newsglass::ViewerTimers,
                      private newsglass::ViewerPage {
public:
    // args: the command line after the program name. net: the network the
    // feed is fetched over.
    CNewsglassDlg(CLog& log, std::vector<std::string> args,
                  newsglass::FeedNet& net = newsglass::SystemFeedNet());
    ~CNewsglassDlg() override;

    // The start-up: the page, the log, the package. False when the program
    // is to end at once; otherwise the window runs (idle when the package
    // could not be shown).
    bool OnInitDialog();

    wxWebView* WebView() const { return m_web; }
    newsglass::CFeedViewer& Viewer() { return *m_viewer; }
    // Whether the page has loaded and takes changes.
    bool PageReady() const { return m_pageReady; }

private:
    // ViewerTimers, ViewerPage.
    void StartTimer(int id, int intervalMs) override;
    void StopTimer(int id) override;
    bool Apply(const newsglass::PagePlan& plan) override;

    void OnDocumentComplete();
    void OnFeedTimer(wxTimerEvent& event);
    // A finished fetch, handed over from its thread.
    void OnFetchHandOver(std::function<void()> handOver);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnScriptMessage(const std::string& message);
    void OnCrashTest();
    // Esc: the work folder goes, the editor is raised, the player closed.
    void OnEscape();
    // Right double-click with the left button held: the window and the
    // player close; the work folder stays for the next start to remove.
    void OnRightDoubleClickWithLeft();
    void PlaceWindow();

    enum class Pending { kClose = 1, kEscape, kRightDoubleClick };
    // Runs an action now, or once the handler in progress has returned.
    void Request(Pending action);
    void Leave();
    // Ends the program: the window goes, and with it the event loop.
    void End();

    CLog& m_log;
    std::vector<std::string> m_args;
    newsglass::FeedNet& m_net;
    wxWebView* m_web = nullptr;
    std::string m_baseUrl;
    bool m_pageReady = false;
    // Before the viewer: the viewer goes first, then the fetch is stopped.
    newsglass::ThreadFetchRunner m_fetches;
    std::unique_ptr<newsglass::CFeedViewer> m_viewer;
    wxTimer m_timers[4];
    os::WindowEndpoint m_endpoint;
    int m_busy = 0;
    std::vector<int> m_missedTimers;
    std::vector<std::function<void()>> m_missedHandOvers;
    bool m_ending = false;
};
