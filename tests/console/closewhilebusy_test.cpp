// MarvikUtil closed (Ctrl-C, SIGTERM, the terminal or session gone) while a
// command works: the command ends first, then the program, so a tenant is
// never left with its databases removed and not rebuilt; at the prompt or a
// question nothing is half-done and the program ends at once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/console/consoletest.h"
#include "tests/support/storelock.h"

extern char** environ;

namespace {

using consoletest::ConsoleTest;
using consoletest::Put;

// The program on pipes, as a script or another program drives it.
class UtilProcess {
public:
    UtilProcess() {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The close signals act as they would from a terminal, also when
        // this test runs where they are ignored (a background job of a
        // script ignores SIGINT, and a program started from it would too).
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t closeSignals;
        sigemptyset(&closeSignals);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&closeSignals, signal);
        }
        posix_spawnattr_setsigdefault(&attr, &closeSignals);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        const std::string program = testsupport::HelperPath("MarvikUtil");
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, &attr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~UtilProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_in);
        ::close(m_out);
    }
    void Type(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_in, text.data(), text.size()), ssize_t(text.size()));
    }
    // Reads what it prints until the text shows.
    bool WaitFor(const std::string& text, int timeoutMs = 20000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_printed.find(text) == std::string::npos) {
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now())
                                     .count());
            pollfd p{m_out, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0) {
                return m_printed.find(text) != std::string::npos;
            }
            m_printed.append(buffer, size_t(n));
        }
        return true;
    }
    void Signal(int signal) { ::kill(m_pid, signal); }
    bool Running() { return m_pid > 0 && ::waitpid(m_pid, &m_status, WNOHANG) == 0; }
    // The wait status once it has ended; -1 when it outlives the wait.
    int Status(int timeoutMs = 20000) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (m_pid > 0 && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_pid = -1;
                return m_status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    const std::string& Printed() const { return m_printed; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = 0;
    std::string m_printed;
};

class ConsoleCloseWhileBusy : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        m_tenant = AddTenant("shop1", 2);
        Put(m_source.Path() + "/Hosts.csv", consoletest::Hosts(3));
    }
    bool TenantDatabasesComplete() const {
        for (const char* name :
             {"CommandDB.db", "DistributionDB.db", "PanelDB.db", "PanelStatusDB.db"}) {
            if (!os::IsRegularFile(m_tenant + "/" + name)) {
                return false;
            }
        }
        return true;
    }

    testsupport::TempFolder m_source;
    std::string m_tenant;
};

TEST_F(ConsoleCloseWhileBusy, ASignalWhileTheImportRebuildsEndsTheProgramAfterIt) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // The old tables are kept under the second the import began: the
        // earlier round's copies go, so a round within the same second can
        // keep its own.
        for (const auto& entry : std::filesystem::directory_iterator(m_tenant + "/Data/ETC")) {
            if (entry.path().stem().has_extension() && entry.path().extension() == ".csv") {
                std::filesystem::remove(entry.path());
            }
        }
        Put(m_tenant + "/Data/ETC/Hosts.csv", consoletest::Hosts(2));
        UtilProcess util;
        util.Type("import_panels shop1 " + m_source.Path());
        ASSERT_TRUE(util.WaitFor("(y/n)"));
        ASSERT_TRUE(util.WaitFor("2 panels"));  // the replace question comes first
        util.Type("y");
        ASSERT_TRUE(util.WaitFor("3 panels will be imported"));
        // The rebuild reads the store, which another program holds now.
        testsupport::StoreLock lock(m_data + "/MarvikTenants.db");
        util.Type("y");
        ASSERT_TRUE(util.WaitFor("Now importing panels...")) << util.Printed();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        util.Signal(signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(util.Running()) << "ended with the tenant's databases removed";
        lock.Release();
        const int status = util.Status();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(util.WaitFor("Panel list data has been imported.", 2000)) << util.Printed();
        EXPECT_TRUE(TenantDatabasesComplete());
        EXPECT_EQ(testsupport::ReadFile(m_tenant + "/Data/ETC/Hosts.csv"), consoletest::Hosts(3));
    }
}

// At a question or the prompt the program waits for a line: a close ends it
// at once and leaves the tenant as it was.
TEST_F(ConsoleCloseWhileBusy, ASignalAtAQuestionOrThePromptEndsTheProgramAtOnce) {
    for (bool atQuestion : {true, false}) {
        SCOPED_TRACE(atQuestion ? "question" : "prompt");
        UtilProcess util;
        if (atQuestion) {
            util.Type("import_panels shop1 " + m_source.Path());
            ASSERT_TRUE(util.WaitFor("(y/n)"));
        } else {
            ASSERT_TRUE(util.WaitFor("> "));
        }
        util.Signal(SIGTERM);
        const int status = util.Status(5000);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(testsupport::ReadFile(m_tenant + "/Data/ETC/Hosts.csv"), consoletest::Hosts(2));
    }
}

}  // namespace
