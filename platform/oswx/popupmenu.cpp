/*
 * Each call holds a BusyScope until the menu's result is known; its destructor then queues waiting
 * requests through CallAfter, behind the handler that opened the menu.
 */
#include "oswx/popupmenu.h"

#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/window.h>

#include "oswx/whenquiet.h"

namespace os {

bool PopupMenu(wxWindow* window, wxMenu& menu, const wxPoint& at) {
    BusyScope busy;
    return window && window->PopupMenu(&menu, at);
}

int PopupMenuSelection(wxWindow* window, wxMenu& menu, const wxPoint& at) {
    BusyScope busy;
    // Without a window the answer equals a dismissed menu.
    return window ? window->GetPopupMenuSelectionFromUser(menu, at) : wxID_NONE;
}

bool PopupMenu(wxTaskBarIcon& icon, wxMenu& menu) {
    BusyScope busy;
    return icon.PopupMenu(&menu);
}

}  // namespace os
