/*
 * Starts programs, explains failed starts and reports the program's own version texts. RunProcess
 * reports only whether a process was created; WhyNotStarted inspects the path separately.
 * OpenWithDesktop waits for the opener on its own thread and has OpenerFailure turn the wait
 * status into a reason.
 */
#include "shared/runprocess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "lumelle_version.h"
#include "os/process.h"
#include "os/program_path.h"

bool RunProcess(const std::vector<std::string>& argv, bool wait) {
    os::SpawnOptions options;
    options.wait = wait;
    return os::SpawnProcess(argv, options) > 0;
}

const char* WhyNotStarted(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return "Not installed: %s";
    }
    // Folders usually carry the execute bit too, so access alone would let them pass.
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        return "Not an executable file: %s";
    }
    return "Could not be started: %s";
}

namespace {
constexpr const char* kOpener = "xdg-open";
}  // namespace

const char* OpenerFailure(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        // xdg-open's own exit codes.
        switch (WEXITSTATUS(waitStatus)) {
            case 0:
                return nullptr;
            case 2:
                return "Not found: %s";
            case 3:
                return "No program to open it is installed: %s";
            default:
                break;
        }
    }
    // Reached by other exit codes and by an opener that a signal ended.
    return "The program that opens it failed: %s";
}

void OpenWithDesktop(
    const std::string& path,
    std::function<void(const std::string& reason, const std::string& subject)> failed) {
    // The thread is detached and may outlive the caller, so path and callback are captured by
    // value. Whatever the callback refers to must live as long.
    std::thread([path, failed = std::move(failed)] {
        os::SpawnOptions options;
        options.wait = true;
        int status = 0;
        if (os::SpawnProcess({kOpener, path}, options, &status) <= 0) {
            if (failed) {
                failed("Not installed: %s", kOpener);
            }
            return;
        }
        if (const char* reason = OpenerFailure(status); reason && failed) {
            failed(reason, path);
        }
    }).detach();
}

namespace {

bool IsOwnProgram(const char* path) {
    // Compares the spelling only: another path to the same program, such as a link, counts as a
    // different file.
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
