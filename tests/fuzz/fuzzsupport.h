// What the fuzz targets that read files share: a private folder on a memory
// file system (the readers and writers sync every file they replace, which
// on a disk would bound a fuzzer to a few hundred inputs a second), removed
// at exit; the input written as a file; a stop with a reason; and a log that
// stays quiet, since refusing bad input is what the readers are for. The
// folder also stands in for the home, data and runtime folders.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/fileio.h"
#include "os/logsink.h"

namespace fuzzsupport {

[[noreturn]] inline void Die(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline std::string& FolderRoot() {
    static std::string root;
    return root;
}

inline std::string& Folder() {
    static std::string folder;
    return folder;
}

inline void QuietLog(os::LogLevel, const std::string&) {}

inline void RemoveFolder() {
    os::RemoveTree(Folder(), FolderRoot());
}

// Makes the folder (once) and silences the log; call from
// LLVMFuzzerInitialize.
inline void Start(const char* name) {
    os::SetLogSink(&QuietLog);
    struct stat st {};
    FolderRoot() = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string templ = FolderRoot() + "/" + name + "-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) {
        Die("mkdtemp failed");
    }
    Folder() = templ;
    std::atexit(RemoveFolder);
    // Whatever looks up the suite's data or runtime folder (a log, a lock)
    // finds one in here, never the user's.
    const std::string env = templ + "/env";
    const std::string run = env + "/run";
    if (mkdir(env.c_str(), 0700) != 0 || mkdir(run.c_str(), 0700) != 0) {
        Die("cannot make the environment folders");
    }
    setenv("HOME", env.c_str(), 1);
    setenv("XDG_DATA_HOME", env.c_str(), 1);
    setenv("LUMELLE_RUNTIME_DIR", run.c_str(), 1);
}

inline std::string PathOf(const std::string& name) {
    return Folder() + "/" + name;
}

// Writes the input to a file of the folder and returns its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = PathOf(name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !os::WriteAll(fd, data, size)) {
        Die("cannot write the input");
    }
    ::close(fd);
    return path;
}

}  // namespace fuzzsupport
