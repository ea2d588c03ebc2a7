#include "shared/runprocess.h"

#include "lumelle_version.h"
#include "os/process.h"
#include "os/program_path.h"

bool RunProcess(const std::vector<std::string>& argv, bool wait) {
    os::SpawnOptions options;
    options.wait = wait;
    return os::SpawnProcess(argv, options) > 0;
}

namespace {

bool IsOwnProgram(const char* path) {
    return path == nullptr || *path == 0 || os::GetModulePath() == path;
}

}  // namespace

bool GetModuleFileVersion(const char* path, std::string& out) {
    if (!IsOwnProgram(path)) {
        return false;
    }
    out = LUMELLE_VERSION_TEXT;
    return true;
}

bool GetModuleLegalCopyright(const char* path, std::string& out) {
    if (!IsOwnProgram(path)) {
        return false;
    }
    out = LUMELLE_COPYRIGHT_TEXT;
    return true;
}
