// main() of the GUI test programs: runs them in a private environment (see
// testsupport::TestProcessEnvironment) on an X server of their own (see
// testsupport::OwnDisplay), starts wx with a plain application object, makes
// every wx message and assertion headless, runs the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
    guitest::CountTestStarts();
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
    const int result = RUN_ALL_TESTS();
    // The results are in: a toolkit or child that keeps the program from
    // ending after them is said, and the program ends with them rather than
    // at ctest's time-out, which would tell nothing.
    std::thread([result] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::fprintf(stderr,
                     "The tests ended, but the program did not end within 60 s; ended now.\n");
        std::fflush(stderr);
        std::_Exit(result);
    }).detach();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
