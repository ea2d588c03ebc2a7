// main() of the test programs that open no windows: runs the tests in a
// private environment (see testsupport::TestProcessEnvironment).
#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // ctest learns the suites' names
    }
    testsupport::TestProcessEnvironment environment(argv[0]);
    return RUN_ALL_TESTS();
}
