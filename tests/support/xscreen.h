// What the X server shows in a rectangle of the screen, read on a connection
// of its own (kept apart from wx and gtest: the X headers' macros clash).
#pragma once

#include <string>
#include <vector>

namespace guitest {

// RGB bytes, row by row, of the rectangle clipped to the screen; the
// clipped size comes back in width and height. False when nothing was read.
bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>& rgb,
                int* grabbedWidth, int* grabbedHeight);

// The window of that caption the X server shows now, with or without a
// window manager around it: its client rectangle on the screen (x, y,
// width, height); false while none is viewable.
bool ViewableWindowRect(const std::string& caption, int rect[4]);

// True when a window manager runs on the display: the check window it names
// on the root window is there (an ended one leaves the name behind).
bool WindowManagerRunning();
// True when the window manager answers a request for the frame of a window
// it does not manage yet, as the toolkit asks before a window's first show
// (waits up to 200 ms). A window manager just started names itself before
// it handles such requests, and the toolkit would wait for its answer for
// ever, the window never shown.
bool WindowManagerAnswers();

// The frame the window manager drew around its client window of that
// caption (left, right, top, bottom); false while it manages no such window
// or has not told the frame yet.
bool ManagedFrameExtents(const std::string& caption, int extents[4]);

// The whole window of that caption on the screen, the window manager's
// frame included (x, y, width, height); false while it manages none.
bool ManagedFrameRect(const std::string& caption, int rect[4]);

// The same once the window manager has placed and sized the window and it
// has stayed so for a moment; false when it did not settle within `ms`. It
// sleeps meanwhile: for the windows of other processes.
bool SettledFrameRect(const std::string& caption, int rect[4], int ms = 20000);

// A client window of the window manager: its X id and caption.
struct ManagedWindow {
    unsigned long id = 0;
    std::string caption;
};

// The window manager's client windows from the bottom of its stacking order
// to the top (_NET_CLIENT_LIST_STACKING), as the user sees them overlap;
// empty while no window manager tells it.
std::vector<ManagedWindow> StackedWindows();

// The window that holds the keyboard focus: the X server's input focus, or
// the nearest window above it with a caption; id 0 when the focus is on no
// captioned window.
ManagedWindow FocusedWindow();

// Asks the client window of that caption to close, as a window manager's
// close button does (WM_DELETE_WINDOW); false when there is none.
bool CloseManagedWindow(const std::string& caption);

}  // namespace guitest
