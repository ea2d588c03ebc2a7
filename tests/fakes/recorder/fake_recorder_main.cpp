// See recorder.h.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "recorder/recorder.h"

// Behaviour is steered through environment variables rather than options, so the whole command
// line, argv[0] included, can be recorded exactly as the starting program passed it.
int main(int argc, char** argv) {
    fakes::RecordedRun run;
    for (int i = 0; i < argc; ++i) {
        run.Argv.emplace_back(argv[i]);
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) {
        run.WorkingFolder = cwd;
    }
    // Descriptors found at start, before this program opens any.
    if (DIR* fds = opendir("/proc/self/fd")) {
        // Listing the folder needs a descriptor of its own, which shows up in the listing and
        // would otherwise be reported as inherited.
        const int own = dirfd(fds);
        while (dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != own) {
                run.InheritedFds.push_back(fd);
            }
        }
        closedir(fds);
    }
    // The sleep comes before the log is written, so a run shows up in the log only once its delay
    // is over.
    if (const char* sleepMs = std::getenv(fakes::kRecorderSleepVariable)) {
        usleep(useconds_t(std::atoi(sleepMs)) * 1000);
    }
    if (const char* log = std::getenv(fakes::kRecorderLogVariable)) {
        const std::string text = fakes::FormatRun(run);
        // One write with O_APPEND, so runs of parallel starts never mix.
        const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!write(fd, text.data(), text.size());
            close(fd);
        }
    }
    // The parent sees only the low eight bits: 300 arrives as 44.
    const char* code = std::getenv(fakes::kRecorderExitVariable);
    return code ? std::atoi(code) : 0;
}
