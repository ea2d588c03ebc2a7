// The program on a terminal: line editing and the history of the session.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "tests/console/consoletest.h"

namespace {

using consoletest::ConsoleTest;

// MarvikUtil on the slave side of a pseudo-terminal.
class Terminal {
public:
    // forkpty starts the child with the slave side as its standard streams and controlling
    // terminal; the parent keeps the master.
    explicit Terminal(const std::string& program) {
        m_pid = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        // The child must not return into the test: it becomes the program or leaves through _exit,
        // which skips the exit handlers copied from the parent.
        if (m_pid == 0) {
            ::setenv("TERM", "xterm", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Terminal() {
        // Once WaitForExit has reaped the child its number may belong to another process, so it
        // must not be signalled again.
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0) {
            ::close(m_master);
        }
    }
    bool Started() const { return m_pid > 0; }

    void Type(const std::string& keys) {
        ASSERT_EQ(::write(m_master, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Reads until the output holds `text` for the count-th time.
    bool WaitFor(const std::string& text, int count = 1, int timeoutMs = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The count covers all output since the start, so a later wait for the same text must ask
        // for a higher count. The deadline holds for the whole wait, not for each read.
        while (Count(text) < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_master, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            // On Linux reading the master fails once the program has closed the slave side, so
            // this is also how a wait notices its end.
            if (n <= 0) {
                return Count(text) >= count;
            }
            m_output.append(buffer, size_t(n));
        }
        return true;
    }

    // The exit status once the program ended, -1 when it did not in time.
    int WaitForExit(int timeoutMs = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            WaitFor("\x01", 1, 50);  // drains the output meanwhile
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                // A program killed by a signal gives -1, just like one that ran out of time.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    // Waits until the line editor has the terminal (canonical input off):
    // keys typed before that are handled by the terminal itself, and a
    // Ctrl-D there would never reach the editor.
    bool WaitForEditor(int timeoutMs = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            termios mode{};
            // On Linux the master reports the modes set on the slave, so the program's switch can
            // be seen from here.
            if (::tcgetattr(m_master, &mode) == 0 && !(mode.c_lflag & ICANON)) {
                return true;
            }
            WaitFor("\x01", 1, 20);
        }
        return false;
    }

    const std::string& Output() const { return m_output; }

private:
    int Count(const std::string& text) const {
        int n = 0;
        // Moving on by one character counts overlapping matches too.
        for (size_t at = m_output.find(text); at != std::string::npos;
             at = m_output.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    int m_master = -1;
    pid_t m_pid = -1;
    bool m_ended = false;
    std::string m_output;
};

TEST_F(ConsoleTest, OnATerminalTheUpArrowRecallsTheLastCommandAndCtrlDEnds) {
    Terminal terminal(testsupport::HelperPath("MarvikUtil"));
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("> ")) << terminal.Output();
    ASSERT_TRUE(terminal.WaitForEditor());
    terminal.Type("help\r");
    ASSERT_TRUE(terminal.WaitFor("::: The list of commands :::")) << terminal.Output();
    // The second prompt shows that the command has finished; the editor then has to take the
    // terminal again before the arrow key is sent.
    ASSERT_TRUE(terminal.WaitFor("> ", 2)) << terminal.Output();
    ASSERT_TRUE(terminal.WaitForEditor());
    terminal.Type("\x1b[A");
    // The banner's 'help' and the echo of the typed one are the first two, so the recalled line is
    // awaited as the third.
    ASSERT_TRUE(terminal.WaitFor("help", 3)) << terminal.Output();
    terminal.Type("\r");
    ASSERT_TRUE(terminal.WaitFor("::: The list of commands :::", 2)) << terminal.Output();
    ASSERT_TRUE(terminal.WaitFor("> ", 3)) << terminal.Output();
    ASSERT_TRUE(terminal.WaitForEditor());
    // Ctrl-D is sent on an empty line, where it means the end of input.
    terminal.Type("\x04");
    EXPECT_EQ(terminal.WaitForExit(), 0) << terminal.Output();
}

}  // namespace
