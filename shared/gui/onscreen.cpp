#include "shared/gui/onscreen.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <chrono>
#include <vector>

#include "shared/gui/xwindowstate.h"

#ifdef __WXGTK3__
#include <dlfcn.h>
#endif

namespace {

#ifdef __WXGTK3__

// The toolkit's calls, looked up in the toolkit wx already loaded (its
// headers are not at hand).
struct Toolkit {
    void* (*widgetWindow)(void* widget) = nullptr;
    void* (*windowDisplay)(void* window) = nullptr;
    unsigned long (*windowXid)(void* window) = nullptr;
    void* (*getEvent)(void* display) = nullptr;
    void (*putEvent)(void* display, const void* event) = nullptr;
    void (*freeEvent)(void* event) = nullptr;

    static const Toolkit& Get() {
        static const Toolkit toolkit;
        return toolkit;
    }
    bool Ok() const {
        return widgetWindow && windowDisplay && windowXid && getEvent && putEvent && freeEvent;
    }

private:
    template <typename F>
    static void Find(F& call, const char* name) {
        call = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    Toolkit() {
        Find(widgetWindow, "gtk_widget_get_window");
        Find(windowDisplay, "gdk_window_get_display");
        Find(windowXid, "gdk_x11_window_get_xid");
        Find(getEvent, "gdk_display_get_event");
        Find(putEvent, "gdk_display_put_event");
        Find(freeEvent, "gdk_event_free");
    }
};

// The X side of a shown window: its toolkit window and display, its X id
// and the X connection; none outside X11 or before the window exists.
struct XSide {
    void* gdkWindow = nullptr;
    void* gdkDisplay = nullptr;
    unsigned long xid = 0;
    void* xDisplay = nullptr;

    explicit XSide(wxWindow* window) {
        const Toolkit& toolkit = Toolkit::Get();
        const wxDisplayInfo info = wxGetDisplayInfo();
        if (!toolkit.Ok() || info.type != wxDisplayX11 || !info.dpy || !window->GetHandle()) {
            return;
        }
        gdkWindow = toolkit.widgetWindow(window->GetHandle());
        if (gdkWindow) {
            gdkDisplay = toolkit.windowDisplay(gdkWindow);
            xid = toolkit.windowXid(gdkWindow);
            xDisplay = info.dpy;
        }
    }
    bool Ok() const { return gdkDisplay && xid && xDisplay; }
};

// The toolkit reads every event the X server has sent, and so learns what
// they tell of its windows (mapped, moved, sized, exposed: the parts to
// paint), without handling one: each goes back to its queue, in its order,
// for the event loop.
void TakeInNews(void* gdkDisplay) {
    const Toolkit& toolkit = Toolkit::Get();
    std::vector<void*> read;
    while (void* event = toolkit.getEvent(gdkDisplay)) {
        read.push_back(event);
    }
    for (void* event : read) {
        toolkit.putEvent(gdkDisplay, event);
        toolkit.freeEvent(event);
    }
}

#endif  // __WXGTK3__

}  // namespace

bool ShowOnScreenNow(wxTopLevelWindow* window, int ms) {
    window->Show();
#ifdef __WXGTK3__
    const XSide x(window);
    if (x.Ok()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool shown = xstate::Viewable(x.xDisplay, x.xid);
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            xstate::WaitForNews(x.xDisplay, 5);
            shown = xstate::Viewable(x.xDisplay, x.xid);
        }
        TakeInNews(x.gdkDisplay);
        window->Refresh();
        window->Update();
        return shown;
    }
#endif
    (void)ms;
    window->Update();
    return true;
}

void PaintNow(wxWindow* window) {
#ifdef __WXGTK3__
    const XSide x(window);
    if (x.Ok()) {
        TakeInNews(x.gdkDisplay);
    }
#endif
    window->Update();
}
