#include "oswx/whenquiet.h"

#include <dlfcn.h>

#include <algorithm>
#include <deque>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace os {

namespace {

struct Request {
    wxWeakRef<wxWindow> window;
    bool tied = false;  // made for a window (not null)
    int key = 0;
    WhenBusy how = WhenBusy::kWait;
    std::function<void()> call;
};

class QuietGate : public wxModalDialogHook {
public:
    static QuietGate& Get() {
        // Never destroyed: dialogs may still end while the program exits.
        static QuietGate* gate = new QuietGate;
        return *gate;
    }

    void Track() {
        if (!m_registered) {
            m_registered = true;
            Register();
        }
    }

    bool Busy(const wxWindow* window) const {
        if (m_scopes > 0) {
            return true;
        }
        return std::any_of(m_modal.begin(), m_modal.end(),
                           [window](const wxDialog* dialog) { return dialog != window; });
    }

    void Add(wxWindow* window, int key, std::function<void()> call, WhenBusy how) {
        if (key != 0) {
            for (Request& waiting : m_requests) {
                if (waiting.key == key && waiting.tied == (window != nullptr) &&
                    waiting.window.get() == window) {
                    waiting.call = std::move(call);
                    if (how == WhenBusy::kCancelDialogs) {
                        waiting.how = how;
                    }
                    Process();
                    return;
                }
            }
        }
        Request request;
        request.window = window;
        request.tied = window != nullptr;
        request.key = key;
        request.how = how;
        request.call = std::move(call);
        m_requests.push_back(std::move(request));
        Process();
    }

    void EnterScope() { ++m_scopes; }
    void LeaveScope() {
        --m_scopes;
        Recheck();
    }

protected:
    int Enter(wxDialog* dialog) override {
        // A dialog that would open while a close waits to end the open ones
        // ends at once, as its Cancel would.
        if (CancelWanted()) {
            return wxID_CANCEL;
        }
        m_modal.push_back(dialog);
        return wxID_NONE;
    }

    void Exit(wxDialog* dialog) override {
        auto it = std::find(m_modal.rbegin(), m_modal.rend(), dialog);
        if (it != m_modal.rend()) {
            m_modal.erase(std::next(it).base());
        }
        m_cancelled.erase(std::remove(m_cancelled.begin(), m_cancelled.end(), dialog),
                          m_cancelled.end());
        // The handler that showed the dialog goes on first.
        Recheck();
    }

private:
    static bool Gone(const Request& request) {
        return request.tied && (!request.window || request.window->IsBeingDeleted());
    }

    bool CancelWanted() const {
        return std::any_of(m_requests.begin(), m_requests.end(), [](const Request& r) {
            return r.how == WhenBusy::kCancelDialogs && !Gone(r);
        });
    }

    // Runs what waits, in arrival order, while nothing is busy.
    void Process() {
        if (m_processing) {
            return;  // a call running now opened a loop; its caller goes on afterwards
        }
        m_processing = true;
        while (!m_requests.empty()) {
            if (Gone(m_requests.front())) {
                m_requests.pop_front();
                continue;
            }
            if (Busy(m_requests.front().window.get())) {
                if (CancelWanted()) {
                    CancelInnermostDialog();
                }
                break;
            }
            std::function<void()> call = std::move(m_requests.front().call);
            m_requests.pop_front();
            call();
        }
        m_processing = false;
    }

    // Only the innermost loop can end now; the next one is asked when it has.
    void CancelInnermostDialog() {
        if (m_modal.empty()) {
            return;
        }
        wxDialog* dialog = m_modal.back();
        if (std::find(m_cancelled.begin(), m_cancelled.end(), dialog) != m_cancelled.end()) {
            return;
        }
        m_cancelled.push_back(dialog);
        if (dialog->IsKindOf(wxCLASSINFO(wxMessageDialog))) {
            // Answered as its Cancel (or Esc) would answer it.
            AnswerMessageBox(dialog, wxID_CANCEL);
            return;
        }
        // The dialog's own Cancel handling where it has one; else it ends as
        // cancelled. (Its close box would press the OK of a dialog without
        // a Cancel button.)
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog);
        if (!dialog->ProcessWindowEvent(cancel) && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
        }
    }

    // Looks again once the loop that ended has returned to its caller.
    void Recheck() {
        if (m_requests.empty() || m_recheckQueued) {
            return;
        }
        if (wxAppConsole* app = wxAppConsole::GetInstance()) {
            m_recheckQueued = true;
            app->CallAfter([this] {
                m_recheckQueued = false;
                Process();
            });
        }
    }

    bool m_registered = false;
    bool m_processing = false;
    bool m_recheckQueued = false;
    int m_scopes = 0;
    std::vector<wxDialog*> m_modal;
    std::vector<wxDialog*> m_cancelled;
    std::deque<Request> m_requests;
};

}  // namespace

BusyScope::BusyScope() {
    QuietGate::Get().EnterScope();
}

BusyScope::~BusyScope() {
    QuietGate::Get().LeaveScope();
}

void TrackModalLoops() {
    QuietGate::Get().Track();
}

bool IsBusy(const wxWindow* window) {
    return QuietGate::Get().Busy(window);
}

void RunWhenQuiet(wxWindow* window, int key, std::function<void()> call, WhenBusy how) {
    QuietGate& gate = QuietGate::Get();
    gate.Track();
    gate.Add(window, key, std::move(call), how);
}

void RequestClose(wxTopLevelWindow* window, WhenBusy how) {
    if (!window) {
        return;
    }
    RunWhenQuiet(
        window, kCloseRequest, [window] { window->Close(); }, how);
}

bool AnswerMessageBox(wxDialog* box, int id) {
    // The call is looked up in the toolkit wx already loaded: its headers
    // are not at hand. The numbers are the toolkit's response codes.
    using DialogResponse = void (*)(void* dialog, int response);
    static const auto respond =
        reinterpret_cast<DialogResponse>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (!respond || !box || !box->GetHandle()) {
        return false;
    }
    const int response = id == wxID_OK ? -5 : id == wxID_YES ? -8 : id == wxID_NO ? -9 : -6;
    respond(box->GetHandle(), response);
    return true;
}

}  // namespace os
