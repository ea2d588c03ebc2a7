#include "tests/support/xdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "os/process.h"

namespace testsupport {

namespace {

volatile sig_atomic_t g_watcherStop = 0;

void StopWatcher(int) {
    g_watcherStop = 1;
}

// The watcher: starts the server and ends it when the test process ends,
// however it ends. It runs in a child forked from a process that may have
// threads, so it makes only async-signal-safe calls. Descriptor 3 carries
// the display number from the server, descriptor 4 is the read end of a
// pipe whose write end only the test process holds: end of file there
// means the test process is gone (or its PrivateDisplay closed it).
[[noreturn]] void RunWatcher(const char* server, char* const* argv, int life) {
    struct sigaction stop {};
    stop.sa_handler = StopWatcher;  // no SA_RESTART: poll returns
    ::sigaction(SIGTERM, &stop, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTERM);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    const pid_t watcher = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The watcher has one thread, so the server's parent-death signal
        // comes when the watcher itself ends, even by kill -9.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != watcher) {
            ::_exit(127);
        }
        ::close(life);
        // Off the test's output too: a server that outlived the test would
        // hold ctest's pipe open.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::close(null);
        }
        ::execv(server, argv);
        ::_exit(127);
    }
    ::close(3);
    if (pid < 0) {
        ::_exit(1);
    }
    for (;;) {
        pollfd p{life, POLLIN, 0};
        const int ready = ::poll(&p, 1, 250);
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ::_exit(0);  // the server ended by itself
        }
        char byte = 0;
        if (g_watcherStop || (ready > 0 && ::read(life, &byte, 1) <= 0)) {
            break;
        }
    }
    // A server that does not end within five seconds is killed, so the
    // test process waiting for the watcher never waits for ever.
    ::kill(pid, SIGTERM);
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            ::_exit(0);
        }
        const timespec step{0, 50 * 1000 * 1000};
        ::nanosleep(&step, nullptr);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::_exit(0);
}

}  // namespace

PrivateDisplay::PrivateDisplay() {
    const char* old = std::getenv("DISPLAY");
    m_hadDisplay = old != nullptr;
    m_oldDisplay = old ? old : "";

    const std::string server = os::FindProgram("Xvfb");
    if (server.empty()) {
        m_error = "cannot start Xvfb: it is not on PATH";
        return;
    }
    int fds[2];
    int life[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    if (::pipe2(life, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        m_error = "pipe failed";
        return;
    }
    // Xvfb writes the display number it chose to descriptor 3. It runs
    // with -noreset, so it would outlive a test process that dies without
    // running this object's destructor (a sanitizer report, abort, _exit,
    // kill -9): a watcher between the two ends it then.
    const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp", "-noreset", nullptr};
    const int openMax = int(std::min(::sysconf(_SC_OPEN_MAX), 65536L));
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Descriptors 3 and 4 as the watcher expects them, and nothing else
        // of this process (no other display's pipe) stays open in it.
        const int number = ::fcntl(fds[1], F_DUPFD, 10);
        const int lifeEnd = ::fcntl(life[0], F_DUPFD, 10);
        if (number < 0 || lifeEnd < 0 || ::dup2(number, 3) != 3 || ::dup2(lifeEnd, 4) != 4) {
            ::_exit(127);
        }
        if (::close_range(5, ~0U, 0) != 0) {
            for (int fd = 5; fd < openMax; ++fd) {
                ::close(fd);
            }
        }
        RunWatcher(server.c_str(), const_cast<char* const*>(argv), 4);
    }
    ::close(fds[1]);
    ::close(life[0]);
    if (pid < 0) {
        ::close(fds[0]);
        ::close(life[1]);
        m_error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return;
    }
    m_pid = pid;
    m_life = life[1];
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buffer[32];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        number.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        m_error = "Xvfb did not report its display";
        return;
    }
    m_name = ":" + number.substr(0, end);
    ::setenv("DISPLAY", m_name.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (m_pid > 0) {
        // The watcher ends the server, waits for it, then ends itself.
        ::close(m_life);
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_hadDisplay) {
        ::setenv("DISPLAY", m_oldDisplay.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

OwnDisplay::OwnDisplay() {
    const char* own = std::getenv("LUMELLE_TEST_OWN_DISPLAY");
    if (own && *own && std::strcmp(own, "0") != 0) {
        m_display = std::make_unique<PrivateDisplay>();
    }
}

bool RunXdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    os::SpawnOptions options;
    options.wait = true;
    int status = -1;
    return os::SpawnProcess(argv, options, &status) > 0 && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool AnswerBox(const std::string& name, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!RunXdotool({"search", "--onlyvisible", "--name", name})) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return RunXdotool({"search", "--onlyvisible", "--name", name, "windowfocus", "--sync"}) &&
           RunXdotool({"key", "Return"});
}

}  // namespace testsupport
