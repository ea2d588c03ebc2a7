// The running program's file, from /proc/self/exe.
#pragma once

#include <string>

namespace os {

// Full path of the running program file; "" when it cannot be read.
std::string GetModulePath();
// Replaces the answer of GetModulePath (tests that need a program folder of
// their own); an empty path restores the real one.
void SetModulePathForTest(const std::string& path);

}  // namespace os
