// main() of the GUI test programs: runs them in a private environment (see
// testsupport::TestProcessEnvironment) on an X server of their own (see
// testsupport::OwnDisplay), starts wx with a plain application object, makes
// every wx message and assertion headless, runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest learns the suites' names) needs no display.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    testsupport::TestProcessEnvironment environment(argv[0]);
    testsupport::OwnDisplay display;
    if (!display.Ok()) {
        std::fprintf(stderr, "%s\n", display.Error().c_str());
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    guitest::InstallHeadlessHandlers();
    wxInitAllImageHandlers();
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
