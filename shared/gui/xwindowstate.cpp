/*
 * Queries a window's map state and waits on the X connection's socket.
 */
#include "shared/gui/xwindowstate.h"

#include <X11/Xlib.h>
#include <poll.h>

namespace xstate {

bool Viewable(void* display, unsigned long window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(static_cast<Display*>(display), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

void WaitForNews(void* display, int ms) {
    pollfd connection{ConnectionNumber(static_cast<Display*>(display)), POLLIN, 0};
    // The result is dropped: input, timeout and an interrupting signal all just return.
    poll(&connection, 1, ms);
}

}  // namespace xstate
