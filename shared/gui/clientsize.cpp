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

// The size each window last asked for, kept while it lives: a window
// manager that sizes the window while the toolkit still tells it of the
// frame (on a busy display) can leave it at another size, which the window
// then asks for again.
struct Held {
    Wanted wanted;
    int retries = 0;
};

std::map<wxTopLevelWindow*, Held>& HeldSizes() {
    static std::map<wxTopLevelWindow*, Held> held;
    return held;
}

bool Honoured(const wxSize& client, const Wanted& wanted) {
    return wanted.fixed ? client == wanted.client
                        : client.x >= wanted.client.x && client.y >= wanted.client.y;
}

// A window manager that keeps refusing is asked only a few times.
constexpr int kRetries = 5;

// Applies now and once more after the window first shows: only then are the
// window manager's frame and so the outer size of the client area known.
// Afterwards a size the window did not ask for is asked back.
void ApplyNowAndOnShow(wxTopLevelWindow* window, const Wanted& wanted) {
    Apply(window, wanted);
    auto& held = HeldSizes();
    const bool known = held.count(window) > 0;
    held[window] = Held{wanted, 0};
    if (!known) {
        window->Bind(wxEVT_SIZE, [window](wxSizeEvent& event) {
            event.Skip();
            auto found = HeldSizes().find(window);
            // A minimised, maximised or full-screen window has the size its
            // state gives it.
            if (found == HeldSizes().end() || Pending().count(window) ||
                !window->IsShownOnScreen() || window->IsIconized() || window->IsMaximized() ||
                window->IsFullScreen()) {
                return;
            }
            Held& h = found->second;
            if (Honoured(window->GetClientSize(), h.wanted)) {
                h.retries = 0;
                return;
            }
            if (h.retries++ < kRetries) {
                window->CallAfter([window] {
                    auto again = HeldSizes().find(window);
                    if (again != HeldSizes().end() &&
                        !Honoured(window->GetClientSize(), again->second.wanted)) {
                        Apply(window, again->second.wanted);
                    }
                });
            }
        });
        window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() == window) {
                Pending().erase(window);
                HeldSizes().erase(window);
            }
        });
    }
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
}

}  // namespace

void SetClientSizeAtLeast(wxTopLevelWindow* window, const wxSize& client) {
    ApplyNowAndOnShow(window, {client, false});
}

void SetFixedClientSize(wxTopLevelWindow* window, const wxSize& client) {
    ApplyNowAndOnShow(window, {client, true});
}
