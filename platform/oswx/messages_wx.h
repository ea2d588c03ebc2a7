// Hands what a message endpoint receives to the wx UI thread: the endpoint's
// reader thread queues one call on the application (CallAfter), and the
// handlers run there, one record at a time, in arrival order.
//
//   os::MessageEndpoint endpoint;
//   os::DispatchOnWxUiThread(endpoint);
//   endpoint.Register("Lumelle_Tempora_ClassName", caption, handlers);
//   ... unregister before the application object goes away (OnExit).
//
// Windows should rather use os::WindowEndpoint (oswx/window_endpoint.h),
// which also ties registration to the window's life.
#pragma once

#include "os/messages.h"

namespace os {

// Call on the UI thread once the wx application object exists.
void DispatchOnWxUiThread(MessageEndpoint& endpoint);

}  // namespace os
