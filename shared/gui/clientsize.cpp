#include "shared/gui/clientsize.h"

#include <wx/toplevel.h>

#include <map>

namespace {

struct Wanted {
    wxSize client;
    bool fixed = false;
};

// The last size asked for each window until it has shown and been sized
// again.
std::map<wxTopLevelWindow*, Wanted>& Pending() {
    static std::map<wxTopLevelWindow*, Wanted> pending;
    return pending;
}

void Apply(wxTopLevelWindow* window, const Wanted& wanted) {
    window->SetMinSize(wxDefaultSize);
    window->SetMaxSize(wxDefaultSize);
    window->SetClientSize(wanted.client);
    window->SetMinClientSize(wanted.client);
    if (wanted.fixed) {
        window->SetMaxClientSize(wanted.client);
    }
}

// Applies now and once more after the window first shows: only then are the
// window manager's frame and so the outer size of the client area known.
void ApplyNowAndOnShow(wxTopLevelWindow* window, const Wanted& wanted) {
    Apply(window, wanted);
    auto& pending = Pending();
    if (pending.count(window)) {
        pending[window] = wanted;  // the one applied after the show
        return;
    }
    if (window->IsShownOnScreen()) {
        return;
    }
    pending[window] = wanted;
    window->Bind(wxEVT_SHOW, [window](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || !Pending().count(window)) {
            return;
        }
        // After the toolkit's own handling of the show, with the size last
        // asked for by then.
        window->CallAfter([window] {
            auto found = Pending().find(window);
            if (found != Pending().end()) {
                const Wanted last = found->second;
                Pending().erase(found);
                Apply(window, last);
            }
        });
    });
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == window) {
            Pending().erase(window);
        }
    });
}

}  // namespace

void SetClientSizeAtLeast(wxTopLevelWindow* window, const wxSize& client) {
    ApplyNowAndOnShow(window, {client, false});
}

void SetFixedClientSize(wxTopLevelWindow* window, const wxSize& client) {
    ApplyNowAndOnShow(window, {client, true});
}
