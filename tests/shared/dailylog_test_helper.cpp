// Child process of the day-log tests: writes lines through its own CDailyLog.
//   dailylog_test_helper write <program path> <count> <tag>
// The program path stands in for the helper's own, so the data folder is
// found from the test's environment only.
#include <cstdlib>
#include <string>

#include "os/program_path.h"
#include "shared/dailylog.h"

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "write") {
        return 2;
    }
    os::SetModulePathForTest(argv[2]);
    const int count = std::atoi(argv[3]);
    CDailyLog log;
    for (int i = 0; i < count; ++i) {
        log.Trace(std::string(argv[4]) + " " + std::to_string(i));
    }
    return 0;
}
