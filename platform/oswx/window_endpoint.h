// The endpoint of a top-level window, in place of a registered window class
// that other programs find with FindWindow: registered when attached to the
// created window, removed when the window is destroyed. What arrives is
// handled on the UI thread. An "activate" record (a second start of the
// program) restores and raises the window, then calls handlers.onActivate
// when set; a window that is never shown (a tray program's hidden frame)
// stays hidden and only the handler runs. A posted WM_CLOSE closes the window, as it would a window
// of its class, once no dialog or worker of it is busy (oswx/whenquiet.h): it never reaches
// handlers.onMessage.
//
//   class CMainFrame : public wxFrame {
//       os::WindowEndpoint m_endpoint;
//       ...
//       m_endpoint.Attach(this, "Lumelle Marvik MainWndClass", caption, handlers);
//
// The window manager's focus rules may keep Raise from bringing the window to
// the front; the window is restored and shown in any case.
//
// The endpoint tells other programs where its window stands (its position,
// followed as it moves), and, for a window that another window owns (a
// dialog of a frame), the owner's endpoint:
//
//   m_endpoint.Attach(dialog, "Lumelle Probe Owned", caption, {}, &frame->Endpoint());
#pragma once

#include <string>

#include "os/messages.h"
#include "oswx/whenquiet.h"

class wxTopLevelWindow;
class wxMoveEvent;
class wxWindowDestroyEvent;

namespace os {

// What an "activate" record does to the window itself.
enum class OnActivate {
    kRestoreAndRaise,
    kStayHidden,  // a window the user never sees
};

class WindowEndpoint {
public:
    WindowEndpoint() = default;
    ~WindowEndpoint();
    WindowEndpoint(const WindowEndpoint&) = delete;
    WindowEndpoint& operator=(const WindowEndpoint&) = delete;

    // False when the class cannot be registered (another live window has it).
    // owner: the endpoint of the window that owns this one, or null.
    // closeWhenBusy: what a WM_CLOSE does while a dialog or worker is busy.
    bool Attach(wxTopLevelWindow* window, const std::string& className, const std::string& caption,
                MessageHandlers handlers, const WindowEndpoint* owner = nullptr,
                WhenBusy closeWhenBusy = WhenBusy::kWait,
                OnActivate activate = OnActivate::kRestoreAndRaise);
    void Detach();
    bool IsAttached() const { return m_window != nullptr; }
    const MessageEndpoint& Endpoint() const { return m_endpoint; }

    // What an "activate" record does to the window.
    static void RestoreAndRaise(wxTopLevelWindow* window);

private:
    void OnWindowDestroy(wxWindowDestroyEvent& event);
    void OnWindowMove(wxMoveEvent& event);

    wxTopLevelWindow* m_window = nullptr;
    MessageEndpoint m_endpoint;
};

}  // namespace os
