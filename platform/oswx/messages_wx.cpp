#include "oswx/messages_wx.h"

#include <wx/app.h>

namespace os {

void DispatchOnWxUiThread(MessageEndpoint& endpoint) {
    endpoint.SetDispatcher([](std::function<void()> call) {
        // QueueEvent (under CallAfter) is safe from the reader thread. The
        // endpoint is unregistered before the application ends, so the
        // application is alive here.
        if (wxAppConsole* app = wxAppConsole::GetInstance()) {
            app->CallAfter(std::move(call));
        }
    });
}

}  // namespace os
