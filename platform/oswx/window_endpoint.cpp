#include "oswx/window_endpoint.h"

#include <wx/toplevel.h>

#include "oswx/messages_wx.h"

namespace os {

WindowEndpoint::~WindowEndpoint() {
    Detach();
}

bool WindowEndpoint::Attach(wxTopLevelWindow* window, const std::string& className,
                            const std::string& caption, MessageHandlers handlers) {
    Detach();
    if (!window) {
        return false;
    }
    auto userActivate = std::move(handlers.onActivate);
    handlers.onActivate = [window, userActivate] {
        RestoreAndRaise(window);
        if (userActivate) {
            userActivate();
        }
    };
    DispatchOnWxUiThread(m_endpoint);
    if (!m_endpoint.Register(className, caption, std::move(handlers))) {
        return false;
    }
    m_window = window;
    m_window->Bind(wxEVT_DESTROY, &WindowEndpoint::OnWindowDestroy, this);
    return true;
}

void WindowEndpoint::Detach() {
    // Unregister first: it stops the reader thread, and records already
    // queued on the UI thread then find the endpoint closed.
    m_endpoint.Unregister();
    if (m_window) {
        m_window->Unbind(wxEVT_DESTROY, &WindowEndpoint::OnWindowDestroy, this);
        m_window = nullptr;
    }
}

void WindowEndpoint::OnWindowDestroy(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == m_window) {
        Detach();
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
