/*
 * Reads the running program's path from the /proc/self/exe link unless a non-empty override is
 * set; one mutex guards that override for reader and setter.
 */
#include "os/program_path.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace os {

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string GetModulePath() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty()) {
            return g_override;
        }
    }
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            return std::string();
        }
        // readlink cuts silently, so a completely filled buffer may hold a shortened path; 4096
        // bytes returned means another try with 8192.
        if (size_t(n) < buf.size()) {
            return std::string(buf.data(), size_t(n));
        }
        buf.resize(buf.size() * 2);
    }
}

void SetModulePathForTest(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = path;
}

}  // namespace os
