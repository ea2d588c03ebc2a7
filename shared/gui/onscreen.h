// A window on the screen and painted while its thread stays busy. The
// toolkit learns that a window it showed is on the screen (mapped, framed
// by a window manager, exposed) only when its event loop reads what the X
// server said; until then it drops every paint asked of it, and the screen
// shows whatever lay behind the window. The manager's start keeps the loop
// busy from its splash's show to its close.
//
// These take in what the X server has told of the program's windows
// without handling any event: input, timers and other programs' requests
// stay queued, in their order, for the loop.
//
//   splash->Create(...);
//   ShowOnScreenNow(splash, 3000);   // shown, on the screen and painted
//   ...
//   splash->RefreshRect(band);
//   PaintNow(splash);                // the band painted now
//
// UI thread only. Outside X11 both fall back to the toolkit's own update.
#pragma once

class wxTopLevelWindow;
class wxWindow;

// Shows the window, waits up to `ms` milliseconds until the X server shows
// it (under a window manager, once the manager has framed and mapped it)
// and paints it whole. False when it did not come on the screen in time: it
// is then painted by the next PaintNow after it came, or by the loop.
bool ShowOnScreenNow(wxTopLevelWindow* window, int ms);

// Paints now what is invalid of the window, with what the X server
// exposed of it since the toolkit last read its news.
void PaintNow(wxWindow* window);
