#include "shared/gui/scrollevents.h"

#include <wx/window.h>

#ifdef __WXGTK3__
#include <dlfcn.h>
#endif

void ShowClassicScrollBars(wxWindow* window) {
#ifdef __WXGTK3__
    // A window with scroll bars is a GtkScrolledWindow; the call is looked
    // up in the toolkit wx already loaded (its headers are not at hand).
    if (!window->HasFlag(wxHSCROLL) && !window->HasFlag(wxVSCROLL)) {
        return;
    }
    using SetOverlayScrolling = void (*)(void* scrolledWindow, int overlay);
    static const auto setOverlay = reinterpret_cast<SetOverlayScrolling>(
        dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling"));
    if (setOverlay && window->GetHandle()) {
        setOverlay(window->GetHandle(), 0);
    }
#else
    (void)window;
#endif
}
