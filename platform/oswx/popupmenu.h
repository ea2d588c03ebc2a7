// Every popup menu of the programs opens here. The toolkit runs a loop of its
// own while a popup menu is up, and the handler that opened it goes on with
// its state once the menu has closed; a close or hand-over that comes from
// another program meanwhile must wait for that (oswx/whenquiet.h). These
// calls count as busy for as long as the menu is up, so no call site has to
// remember it.
//
//   const int chosen = os::PopupMenuSelection(this, menu);
//   if (chosen == kExportXml) { ... }
//
// UI thread only.
#pragma once

#include <wx/gdicmn.h>

class wxMenu;
class wxTaskBarIcon;
class wxWindow;

namespace os {

// Shows the menu over `window` at `at` (the mouse position by default) and
// returns once it has closed; a chosen item's command goes to the window's
// handlers. False when the menu could not be shown.
bool PopupMenu(wxWindow* window, wxMenu& menu, const wxPoint& at = wxDefaultPosition);

// As PopupMenu, but the chosen item's id is returned (wxID_NONE when the menu
// was dismissed) and no command is sent.
int PopupMenuSelection(wxWindow* window, wxMenu& menu, const wxPoint& at = wxDefaultPosition);

// A notification-area icon's menu.
bool PopupMenu(wxTaskBarIcon& icon, wxMenu& menu);

}  // namespace os
