// What the X server itself says of a window, asked on the toolkit's own
// connection (kept apart from wx: the X headers' macros clash with it).
#pragma once

namespace xstate {

// The window and all its ancestors are mapped: the server shows it.
bool Viewable(void* display, unsigned long window);

// Blocks until the connection has something to read or `ms` have passed.
void WaitForNews(void* display, int ms);

}  // namespace xstate
