#include "feedviewer/ui/newsglassdlg.h"

#include <algorithm>
#include <cstdlib>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "feedshared/feedtext.h"
#include "feedviewer/core/pagetemplate.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "os/wm_messages.h"
#include "oswx/whenquiet.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace {

constexpr const char* kNewsglassClass = os::kNewsglassWindow.className;
constexpr const char* kNewsloomClass = os::kNewsloomWindow.className;
// The window template's size before the command line places the window.
const wxSize kTemplateSize(14, 15);
// A timer of 0 ms fires at the shortest period the system gives.
constexpr int kShortestTimerMs = 10;
// The lParam of an Esc key press: repeat count 1, scan code 1.
constexpr os::LPARAM kEscapeKeyData = 0x00010001;

// Keeps the frame busy for the life of a handler: timer ticks and fetch
// results that come meanwhile wait for Leave(), closes and keys wait in the
// gate of the requests that end a window (oswx/whenquiet.h).
class HandlerScope {
public:
    explicit HandlerScope(int& busy) : m_busy(busy) { ++m_busy; }
    ~HandlerScope() { --m_busy; }

private:
    int& m_busy;
    os::BusyScope m_quiet;
};

}  // namespace

CNewsglassDlg::CNewsglassDlg(CLog& log, std::vector<std::string> args, newsglass::FeedNet& net)
    : wxFrame(nullptr, wxID_ANY, "Newsglass", wxPoint(0, 0), kTemplateSize,
              wxBORDER_NONE | wxSTAY_ON_TOP),
      m_log(log),
      m_args(std::move(args)),
      m_net(net),
      m_fetches([this](std::function<void()> handOver) {
          CallAfter([this, handOver] { OnFetchHandOver(handOver); });
      }) {
    for (int id = 0; id < 4; ++id) {
        m_timers[id].SetOwner(this, id);
    }
    Bind(wxEVT_TIMER, &CNewsglassDlg::OnFeedTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &CNewsglassDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CNewsglassDlg::OnCharHook, this);
}

CNewsglassDlg::~CNewsglassDlg() {
    for (wxTimer& timer : m_timers) {
        timer.Stop();
    }
}

bool CNewsglassDlg::OnInitDialog() {
    // Requests that come while the start-up runs wait until it is done.
    HandlerScope busy(m_busy);
    // Other programs find the window as soon as it exists, as they would a
    // window of its class: the browser's start may take long on a loaded PC,
    // and a close asked meanwhile must not be lost.
    os::MessageHandlers handlers;
    handlers.onMessage = [this](uint32_t message, os::WPARAM, os::LPARAM) -> os::LRESULT {
        if (message == os::WM_CRASH_TEST) {
            OnCrashTest();
        }
        return 0;
    };
    const bool reachable =
        m_endpoint.Attach(this, kNewsglassClass, "Newsglass", std::move(handlers));

    // The page first: it loads while the package is unpacked.
    std::string moduleFolder;
    GetModuleFolder(moduleFolder, os::MAX_PATH_LONG);
    m_baseUrl = feed::FileUrl(moduleFolder + "/");
    m_web = wxWebView::New(this, wxID_ANY);
    m_web->EnableContextMenu(false);
    m_web->EnableAccessToDevTools(false);
    m_web->AddScriptMessageHandler(newsglass::kMessageHandler);
    m_web->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
        if (!m_pageReady && m_viewer && !event.GetURL().StartsWith("about:")) {
            m_pageReady = true;
            OnDocumentComplete();
        }
    });
    // Nothing but the page's own load may navigate the browser.
    m_web->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& event) {
        const std::string url = event.GetURL().utf8_string();
        if (m_pageReady || (url != m_baseUrl && url.rfind("about:", 0) != 0)) {
            event.Veto();
        }
    });
    m_web->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent& event) { event.Veto(); });
    m_web->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [this](wxWebViewEvent& event) {
        OnScriptMessage(event.GetString().utf8_string());
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_web, 1, wxEXPAND);
    SetSizer(sizer);
    m_web->SetPage(wxString::FromUTF8(newsglass::PageTemplate(newsglass::MakeNonce())),
                   wxString::FromUTF8(m_baseUrl));

    std::string data;
    if (GetDataFolder(data, os::MAX_PATH_LONG, true)) {
        m_log.SetFilePath(data + "/Log/Newsglass.log");
        CreateFolderPath(data + "/Temp");
    }
    m_log.Trace("--------Newsglass Started---------");

    newsglass::ViewerStart start = newsglass::StartViewer(m_args, m_log);
    if (start.placed) {
        const newsglass::Geometry& g = start.geometry;
        SetSize(g.x, g.y, g.width, g.height);
    }
    const bool end = start.result == newsglass::StartResult::kEnd;
    newsglass::ViewerTexts texts{_("Download xml file from internet failed").utf8_string(),
                                 _("Connecting to RSS Feed...").utf8_string(),
                                 _("Please check the Network connection").utf8_string()};
    newsglass::ViewerTimers& timers = *this;
    newsglass::ViewerPage& page = *this;
    m_viewer = std::make_unique<newsglass::CFeedViewer>(
        std::move(start), m_log, timers, page, std::move(texts), moduleFolder, m_net, m_fetches);
    if (end) {
        return false;
    }

    if (!reachable) {
        m_log.Trace(std::string("Another window holds ") + kNewsglassClass +
                    "; other programs cannot reach this viewer");
    }
    m_viewer->Begin();
    // What was asked while the start-up ran is done once the window runs.
    CallAfter([this] { Leave(); });
    return true;
}

void CNewsglassDlg::StartTimer(int id, int intervalMs) {
    if (id >= 0 && id < 4) {
        m_timers[id].Start(std::max(intervalMs, kShortestTimerMs), wxTIMER_CONTINUOUS);
    }
}

void CNewsglassDlg::StopTimer(int id) {
    if (id >= 0 && id < 4) {
        m_timers[id].Stop();
    }
}

bool CNewsglassDlg::Apply(const newsglass::PagePlan& plan) {
    if (!m_pageReady || m_ending) {
        return false;
    }
    if (plan.placeWindow) {
        PlaceWindow();
    }
    HandlerScope busy(m_busy);
    // A failing script must not open wx's error box.
    wxLogNull noLog;
    wxString result;
    bool ran = m_web->RunScript(wxString::FromUTF8(newsglass::PagePlanScript(plan)), &result);
    return ran && result == "1";
}

void CNewsglassDlg::PlaceWindow() {
    const newsglass::Geometry& g = m_viewer->Start().geometry;
    SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);
    SetSize(g.x, g.y, g.width, g.height);
    Raise();
}

void CNewsglassDlg::OnDocumentComplete() {
    {
        HandlerScope busy(m_busy);
        PlaceWindow();
        newsglass::PagePlan plan;
        plan.bodyHtml = m_viewer->ConnectingNotice();
        Apply(plan);
    }
    Leave();
}

void CNewsglassDlg::OnFeedTimer(wxTimerEvent& event) {
    const int id = event.GetId();
    if (m_ending) {
        return;
    }
    if (m_busy > 0) {
        if (std::find(m_missedTimers.begin(), m_missedTimers.end(), id) == m_missedTimers.end()) {
            m_missedTimers.push_back(id);
        }
        return;
    }
    newsglass::CFeedViewer::Outcome outcome;
    {
        HandlerScope busy(m_busy);
        outcome = m_viewer->OnFeedTimer(id);
    }
    if (outcome == newsglass::CFeedViewer::Outcome::kEnd) {
        End();
        return;
    }
    Leave();
}

// A hand-over that comes while a script runs (its nested event loop
// dispatches it) waits, like a timer tick, until the handler has returned.
void CNewsglassDlg::OnFetchHandOver(std::function<void()> handOver) {
    if (m_ending) {
        return;
    }
    if (m_busy > 0) {
        m_missedHandOvers.push_back(std::move(handOver));
        return;
    }
    {
        HandlerScope busy(m_busy);
        handOver();
    }
    Leave();
}

// After a handler: the hand-overs and ticks that came while it ran (a close
// or key that came meanwhile follows from the gate).
void CNewsglassDlg::Leave() {
    if (m_busy > 0 || m_ending) {
        return;
    }
    std::vector<std::function<void()>> handOvers;
    handOvers.swap(m_missedHandOvers);
    for (std::function<void()>& handOver : handOvers) {
        OnFetchHandOver(std::move(handOver));
        if (m_ending) {
            return;
        }
    }
    std::vector<int> missed;
    missed.swap(m_missedTimers);
    for (int id : missed) {
        if (m_timers[id].IsRunning()) {
            wxTimerEvent tick(m_timers[id]);
            OnFeedTimer(tick);
            if (m_ending) {
                return;
            }
        }
    }
}

void CNewsglassDlg::Request(Pending action) {
    if (m_ending) {
        return;
    }
    os::RunWhenQuiet(this, int(action), [this, action] {
        if (m_ending) {
            return;
        }
        switch (action) {
            case Pending::kClose:
                Close();
                break;
            case Pending::kEscape:
                OnEscape();
                break;
            case Pending::kRightDoubleClick:
                OnRightDoubleClickWithLeft();
                break;
        }
    });
}

void CNewsglassDlg::OnClose(wxCloseEvent&) {
    if (m_busy > 0) {
        Request(Pending::kClose);
        return;
    }
    m_ending = true;
    if (m_viewer) {
        m_viewer->CleanWorkFolder();
    }
    End();
}

void CNewsglassDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Request(Pending::kEscape);
        return;
    }
    event.Skip();
}

void CNewsglassDlg::OnScriptMessage(const std::string& message) {
    if (message == newsglass::kEscapeMessage) {
        Request(Pending::kEscape);
    } else if (message == newsglass::kCloseMessage) {
        Request(Pending::kRightDoubleClick);
    }
}

void CNewsglassDlg::OnEscape() {
    if (m_busy > 0) {
        Request(Pending::kEscape);
        return;
    }
    m_ending = true;
    if (m_viewer) {
        m_viewer->CleanWorkFolder();
    }
    if (os::FindWindowByClass(kNewsloomClass)) {
        os::ActivateWindowByClass(kNewsloomClass);
        os::PostMessageToClass(kNewsloomClass, os::RegisteredMessageNumber("MYMESSAGE"), 0, 0);
    }
    // The player is the one under this locale's caption, not any window of
    // its class.
    if (os::FindPeerWindow(os::kShowboxWindow)) {
        os::PostToPeerWindow(os::kShowboxWindow, os::WM_CLOSE, 0, 0);
        if (os::FindPeerWindow(os::kShowboxWindow)) {
            os::PostToPeerWindow(os::kShowboxWindow, os::WM_KEYDOWN, os::VK_ESCAPE, kEscapeKeyData);
        }
    }
    End();
}

void CNewsglassDlg::OnRightDoubleClickWithLeft() {
    if (m_busy > 0) {
        Request(Pending::kRightDoubleClick);
        return;
    }
    End();
    os::PostToPeerWindow(os::kShowboxWindow, os::WM_CLOSE, 0, 0);
}

void CNewsglassDlg::End() {
    m_ending = true;
    Destroy();
    // The frame is deleted, and the program ends, in the next idle time. An
    // end decided in a browser or timer callback brings none by itself: with
    // no input on a display PC the window would stay until some event came.
    wxWakeUpIdle();
}

void CNewsglassDlg::OnCrashTest() {
    // The crash handler writes its dump and tells Cadenza, as for any crash.
    std::abort();
}
