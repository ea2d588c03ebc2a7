/*
 * Ties a message endpoint to the life of a top-level window. Attach wraps the caller's handlers so
 * that WM_CLOSE and activation can act on the window, registers them, then binds the destroy and
 * move events. Moves update the published position; destruction leads to Detach, which the
 * destructor also calls. The wrapped handlers keep the raw window pointer, so the endpoint must be
 * unregistered before the window is gone.
 */
#include "oswx/window_endpoint.h"

#include <wx/toplevel.h>

#include "os/wm_messages.h"
#include "oswx/messages_wx.h"

namespace os {

WindowEndpoint::~WindowEndpoint() {
    Detach();
}

namespace {

WindowPosition PositionOf(const wxTopLevelWindow* window) {
    const wxPoint at = window->GetPosition();
    return {at.x, at.y};
}

}  // namespace

bool WindowEndpoint::Attach(wxTopLevelWindow* window, const std::string& className,
                            const std::string& caption, MessageHandlers handlers,
                            const WindowEndpoint* owner, WhenBusy closeWhenBusy,
                            OnActivate activate) {
    // An earlier registration is dropped even when this call then fails.
    Detach();
    if (!window) {
        return false;
    }
    TrackModalLoops();
    auto userMessage = std::move(handlers.onMessage);
    handlers.onMessage = [window, userMessage, closeWhenBusy](uint32_t message, WPARAM wParam,
                                                              LPARAM lParam) -> LRESULT {
        if (message == WM_CLOSE) {
            RequestClose(window, closeWhenBusy);
            // The sender gets 0 whether the window closes now, later or not at all.
            return 0;
        }
        return userMessage ? userMessage(message, wParam, lParam) : 0;
    };
    auto userActivate = std::move(handlers.onActivate);
    handlers.onActivate = [window, userActivate, activate] {
        if (activate == OnActivate::kRestoreAndRaise) {
            RestoreAndRaise(window);
        }
        if (userActivate) {
            userActivate();
        }
    };
    DispatchOnWxUiThread(m_endpoint);
    EndpointOptions options;
    options.ownerId = owner ? owner->Endpoint().Id() : std::string();
    options.position = PositionOf(window);
    if (!m_endpoint.Register(className, caption, std::move(handlers), options)) {
        return false;
    }
    // Set only after Register succeeded, so after a failure IsAttached answers false and no events
    // are bound.
    m_window = window;
    m_window->Bind(wxEVT_DESTROY, &WindowEndpoint::OnWindowDestroy, this);
    m_window->Bind(wxEVT_MOVE, &WindowEndpoint::OnWindowMove, this);
    return true;
}

void WindowEndpoint::Detach() {
    // Unregister first: it stops the reader thread, and records already
    // queued on the UI thread then find the endpoint closed.
    m_endpoint.Unregister();
    // Null before a successful Attach and after a Detach, so a repeated call unbinds nothing.
    if (m_window) {
        m_window->Unbind(wxEVT_DESTROY, &WindowEndpoint::OnWindowDestroy, this);
        m_window->Unbind(wxEVT_MOVE, &WindowEndpoint::OnWindowMove, this);
        m_window = nullptr;
    }
}

void WindowEndpoint::OnWindowDestroy(wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events of child windows travel up to this handler too; without the comparison a
    // destroyed button would end the registration.
    if (event.GetEventObject() == m_window) {
        Detach();
    }
}

void WindowEndpoint::OnWindowMove(wxMoveEvent& event) {
    event.Skip();
    // An iconized window keeps telling where it stands when restored.
    if (m_window && !m_window->IsIconized()) {
        m_endpoint.SetPosition(PositionOf(m_window));
    }
}

void WindowEndpoint::RestoreAndRaise(wxTopLevelWindow* window) {
    if (window->IsIconized()) {
        window->Iconize(false);
    }
    window->Show();
    window->Raise();
}

}  // namespace os
