// main() of the test programs that open no windows themselves: runs the
// tests in a private environment (see testsupport::TestProcessEnvironment)
// and, for those that start programs with windows, on an X server of their
// own (see testsupport::OwnDisplay).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // ctest learns the suites' names
    }
    testsupport::TestProcessEnvironment environment(argv[0]);
    testsupport::OwnDisplay display;
    if (!display.Ok()) {
        std::fprintf(stderr, "%s\n", display.Error().c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
