/*
 * Starts child processes, finds the file a program name stands for, and splits command text into
 * arguments. A spawn either waits for its child on the calling thread or hands the pid to the
 * reaper, which collects the exit status later. Callers of the reaper and its thread share only
 * the pending list, guarded by a mutex, and an eventfd that wakes the thread. The splitter's
 * result has the shape the spawn takes as its argument vector.
 */
#include "os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

extern char** environ;

namespace os {

namespace {

// Reaps detached children: one thread polls a pidfd per child and an eventfd
// that announces new ones.
class Reaper {
public:
    static Reaper& Instance() {
        // Never deleted, because the detached thread goes on using the object while static
        // destructors run at exit.
        static Reaper* reaper = new Reaper();  // lives to process exit
        return *reaper;
    }

    void Add(pid_t pid) {
        int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) {
            // Old kernel: one waiting thread for this child.
            std::thread([pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return;
        }
        ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
        {
            // The child is queued before the eventfd is written, so the woken thread finds it. If
            // the write lands before the thread reaches poll, the counter stays above zero and
            // poll returns at once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back({pid, pidfd});
            if (!m_started) {
                m_started = true;
                std::thread([this] { Run(); }).detach();
            }
        }
        uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }

private:
    struct Child {
        pid_t pid;
        int pidfd;
    };

    // Non-blocking, so neither the read in Run nor the write in Add can stall its thread.
    Reaper() { m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

    void Run() {
        std::vector<Child> children;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                children.insert(children.end(), m_pending.begin(), m_pending.end());
                m_pending.clear();
            }
            // Slot 0 is the eventfd, so children[i] is watched by fds[i + 1]. The children vector
            // must keep its order until the results have been read.
            std::vector<pollfd> fds;
            fds.push_back({m_wake, POLLIN, 0});
            for (const Child& c : children) {
                fds.push_back({c.pidfd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                uint64_t count;
                (void)!::read(m_wake, &count, sizeof count);
            }
            std::vector<Child> still;
            for (size_t i = 0; i < children.size(); ++i) {
                if (fds[i + 1].revents) {
                    int status = 0;
                    pid_t r;
                    // Waits for this pid only, never for any child, so it can't take the status
                    // that a waiting SpawnProcess needs. WNOHANG keeps one child from holding up
                    // the others.
                    while ((r = ::waitpid(children[i].pid, &status, WNOHANG)) < 0 &&
                           errno == EINTR) {
                    }
                    // Zero means the child still runs and stays listed. A pid means it was reaped,
                    // and an error other than EINTR that there is nothing to collect; both drop
                    // it.
                    if (r != 0) {
                        ::close(children[i].pidfd);
                        continue;
                    }
                }
                still.push_back(children[i]);
            }
            children.swap(still);
        }
    }

    std::mutex m_mutex;
    std::vector<Child> m_pending;
    bool m_started = false;
    int m_wake = -1;
};

}  // namespace

pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options,
                   int* exitStatus) {
    if (argv.empty() || argv[0].empty()) {
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        // The pointers borrow argv's strings, which outlive the spawn call.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    std::vector<std::string> envStore;
    std::vector<char*> env;
    char** envp = environ;
    if (!options.extraEnv.empty()) {
        for (char** e = environ; e && *e; ++e) {
            envStore.emplace_back(*e);
        }
        for (const std::string& e : options.extraEnv) {
            envStore.push_back(e);
        }
        // Pointers are taken only once envStore is complete: growth moves the strings, and short
        // ones hold their text inside the object.
        for (std::string& e : envStore) {
            env.push_back(e.data());
        }
        env.push_back(nullptr);
        envp = env.data();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing but the standard descriptors crosses into the child, even
    // descriptors that a library opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The folder changes in the child before the program is executed, so a relative argv[0] with a
    // '/' is resolved from there.
    if (!options.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    // Blocked and ignored signals survive an exec. Without this reset a child of a thread that
    // blocks SIGTERM would start with it blocked too.
    posix_spawnattr_setsigmask(&attr, &noSignals);
    posix_spawnattr_setsigdefault(&attr, &allSignals);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        return -1;
    }
    if (options.wait) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                break;
            }
        }
        // This is the raw wait status, to be read with WIFEXITED and WEXITSTATUS: exit code 3
        // arrives as 768.
        if (exitStatus) {
            *exitStatus = status;
        }
    } else {
        Reaper::Instance().Add(pid);
    }
    return pid;
}

std::string FindProgram(const std::string& program, const char* whenPathUnset) {
    const auto runnable = [](const std::string& path) {
        struct stat st {};
        // Folders can pass the X_OK test as well, hence the check for a regular file.
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(path.c_str(), X_OK) == 0;
    };
    if (program.empty()) {
        return std::string();
    }
    if (program.find('/') != std::string::npos) {
        return runnable(program) ? program : std::string();
    }
    // posix_spawnp's search.
    const char* variable = std::getenv("PATH");
    const std::string_view folders = variable ? variable : whenPathUnset;
    // With PATH "/a::/b" the rounds try "/a", then "." for the empty part between the colons, then
    // "/b". An empty PATH gives one round, in ".".
    for (size_t from = 0;;) {
        const size_t colon = folders.find(':', from);
        std::string folder(
            folders.substr(from, colon == std::string_view::npos ? colon : colon - from));
        if (folder.empty()) {
            folder = ".";
        }
        const std::string path = folder + "/" + program;
        if (runnable(path)) {
            return path;
        }
        if (colon == std::string_view::npos) {
            return std::string();
        }
        from = colon + 1;
    }
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    // Tracks whether an argument has begun, apart from its text, so that "" yields an empty
    // argument instead of vanishing.
    bool inArg = false;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inArg) {
                out.push_back(cur);
                cur.clear();
                inArg = false;
            }
            ++i;
            continue;
        }
        // Quoted and bare pieces add to the same argument until a blank ends it: a"b c"d becomes
        // ab cd.
        inArg = true;
        if (c == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                // Before other characters the backslash stays, so "C:\dir" in double quotes keeps
                // it.
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    ++i;
                }
                cur += line[i++];
            }
            ++i;  // closing quote (or the end)
        } else if (c == '\'') {
            ++i;
            while (i < line.size() && line[i] != '\'') {
                cur += line[i++];
            }
            ++i;
        } else if (c == '\\' && i + 1 < line.size()) {
            cur += line[i + 1];
            i += 2;
        } else {
            // A lone backslash at the very end also lands here and is kept as text.
            cur += c;
            ++i;
        }
    }
    if (inArg) {
        out.push_back(cur);
    }
    return out;
}

}  // namespace os
