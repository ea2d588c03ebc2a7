// main() of the GUI test programs: runs them in a private environment (see
// testsupport::TestProcessEnvironment), starts wx with a plain application
// object, makes every wx message and assertion headless, runs the tests.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest learns the suites' names) needs no display.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    testsupport::TestProcessEnvironment environment(argv[0]);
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
