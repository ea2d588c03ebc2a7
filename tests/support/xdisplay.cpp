#include "tests/support/xdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "os/process.h"

extern char** environ;

namespace testsupport {

PrivateDisplay::PrivateDisplay() {
    const char* old = std::getenv("DISPLAY");
    m_hadDisplay = old != nullptr;
    m_oldDisplay = old ? old : "";

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    // Xvfb writes the display number it chose to descriptor 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp", "-noreset", nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        m_error = std::string("cannot start Xvfb: ") + std::strerror(rc);
        return;
    }
    m_pid = pid;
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
