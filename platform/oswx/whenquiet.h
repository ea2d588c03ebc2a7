// Requests that end a window or replace what it shows (a close posted by
// another program, a file handed over by a second start) may arrive while a
// handler of that window still waits: in a modal dialog or message box, a
// popup menu, a progress dialog's yield, or for a worker whose result comes
// back by CallAfter. Carried out there, they would destroy the window, or
// replace state, that the waiting handler goes on to use once its loop ends.
// Such requests go through RunWhenQuiet: they run at once when nothing
// waits, else once, when the last of those loops or workers has ended.
//
//   // In the endpoint's copy-data handler:
//   os::RunWhenQuiet(this, os::kHandOverRequest, [this, path] { OpenPackage(path); });
//   // Around work on a worker thread (the frame keeps the scope):
//   m_busy.emplace();
//   m_thread = std::thread([this] { Work(); CallAfter([this] { m_busy.reset(); }); });
//
// Modal dialogs and message boxes are counted through a wxModalDialogHook
// (TrackModalLoops, which WindowEndpoint::Attach calls); popup menus through
// the calls that show them (oswx/popupmenu.h); progress dialogs and workers
// through BusyScope. UI thread only.
#pragma once

#include <functional>

class wxDialog;
class wxTopLevelWindow;
class wxWindow;

namespace os {

// What a request does when it finds the window busy.
enum class WhenBusy {
    kWait,           // it waits until the loops and workers have ended
    kCancelDialogs,  // it also ends the open modal dialogs as their Cancel would
};

// Keys of the requests a window may receive; a program's own keys are
// positive. A request still waiting is replaced by a later one of its window
// and key, so a close asked twice runs once and the last hand-over wins.
inline constexpr int kCloseRequest = -1;
inline constexpr int kHandOverRequest = -2;

// Counts as busy while it lives: hold one around work that yields to the
// event loop (a progress dialog's), or keep one for the life of a worker
// whose result the window waits for.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// Registers the dialog hook that counts modal loops; later calls do nothing.
void TrackModalLoops();

// True while a modal dialog other than `window` itself runs or a BusyScope
// lives.
bool IsBusy(const wxWindow* window = nullptr);

// Runs `call` now when nothing is busy, else once when all is quiet. A call
// tied to a window (not null) is dropped when the window is destroyed or
// being destroyed first. `key` 0 never replaces a waiting request.
void RunWhenQuiet(wxWindow* window, int key, std::function<void()> call,
                  WhenBusy how = WhenBusy::kWait);

// A close asked from outside (another program's WM_CLOSE): the window's
// Close() once all is quiet; its close handler may still veto it.
void RequestClose(wxTopLevelWindow* window, WhenBusy how = WhenBusy::kWait);

// Answers a message box (a wxMessageDialog: the toolkit's own dialog, with a
// loop of its own that EndModal cannot end) as a click on the button of
// `id` would (wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO). False when the box
// is not up or the toolkit's call cannot be had.
bool AnswerMessageBox(wxDialog* box, int id);

}  // namespace os
