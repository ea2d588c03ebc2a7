// Helpers of the zip tests: the current folder for a scope, raw header access
// for byte checks and patches, the fixture archives made by python's zipfile
// and Info-ZIP's zip, and running outside tools.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace ziptest {

inline uint16_t Get16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}
inline uint32_t Get32(const std::string& s, size_t at) {
    return uint32_t(Get16(s, at)) | (uint32_t(Get16(s, at + 2)) << 16);
}
inline void Set16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}
inline void Set32(std::string& s, size_t at, uint32_t v) {
    Set16(s, at, uint16_t(v & 0xFFFF));
    Set16(s, at + 2, uint16_t(v >> 16));
}

// Offsets of the central headers of an archive without comment or leading
// data, read straight from its end record.
inline std::vector<size_t> CentralHeaders(const std::string& zip) {
    std::vector<size_t> result;
    size_t end = zip.size() - 22;
    size_t pos = Get32(zip, end + 16);
    for (int i = 0; i < Get16(zip, end + 10); ++i) {
        result.push_back(pos);
        pos += 46 + Get16(zip, pos + 28) + Get16(zip, pos + 30) + Get16(zip, pos + 32);
    }
    return result;
}

// Makes a folder the current directory for the life of the object.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder) {
        char buffer[4096];
        m_old = getcwd(buffer, sizeof buffer) ? buffer : "/";
        if (chdir(folder.c_str()) != 0) {
            std::abort();
        }
    }
    ~ScopedCurrentFolder() {
        if (chdir(m_old.c_str()) != 0) {
            std::abort();
        }
    }

private:
    std::string m_old;
};

// Runs a shell command line of the test (quiet); its exit status.
inline int RunQuiet(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The system's python when there is one: version-manager shims on PATH
// take seconds to start.
inline std::string Python() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Folder of the archives written by make_fixtures.py, made once per run.
inline const std::string& Fixtures() {
    static testsupport::TempFolder folder;
    static bool made = [] {
        return RunQuiet(Python() + " '" ZIP_TEST_SOURCE_DIR "/make_fixtures.py' '" + folder.Path() +
                        "'") == 0;
    }();
    if (!made) {
        std::abort();
    }
    return folder.Path();
}

}  // namespace ziptest
