// A benchmark of its own main that needs the toolkit (windows, bitmaps) but
// runs no application loop; its users link the window test support.
#pragma once

#include <wx/app.h>
#include <wx/init.h>

#include "tests/support/guitest.h"

namespace benchsupport {

// Starts the toolkit with the headless log and assert handlers, so nothing
// modal waits for a user, runs `body` and shuts the toolkit down again;
// `body`'s result is the program's.
template <class Body>
int RunWithToolkit(int& argc, char** argv, Body body) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    guitest::InstallHeadlessHandlers();
    const int result = body();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}

}  // namespace benchsupport
