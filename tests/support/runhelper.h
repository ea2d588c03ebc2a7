// Running a helper program built beside the tests (HelperPath) to the end,
// as tests that make their fixtures with a tool do.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs the helper program `name` with `args` and waits for it: its wait
// status (0 after a clean exit), -1 when it could not start.
int RunHelper(const std::string& name, const std::vector<std::string>& args);

}  // namespace testsupport
