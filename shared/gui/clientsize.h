// Sizing top-level windows by their client area. A window manager adds its
// frame around the client area, and the toolkit learns the frame's size
// only once the window is mapped: a window sized before that by its outer
// size loses the frame's height from its client area and cuts its bottom
// row. These helpers size the client area, size it again once the window
// shows, when the frame is known, and ask for it again (a few times) when
// the window manager leaves the window at a size it did not ask for.
//
//   SetClientSizeAtLeast(dialog, dialog->GetSizer()->ComputeFittingClientSize(dialog));
//   SetFixedClientSize(frame, wxSize(794, 485));   // cannot be resized
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

// The client area `client`, which the user may enlarge but not shrink.
void SetClientSizeAtLeast(wxTopLevelWindow* window, const wxSize& client);

// The client area `client`, not to be resized.
void SetFixedClientSize(wxTopLevelWindow* window, const wxSize& client);
