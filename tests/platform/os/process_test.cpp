#include "os/process.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/support/testsupport.h"

namespace {

// Children of this process that are zombies right now.
int CountZombieChildren() {
    int zombies = 0;
    DIR* dir = opendir("/proc");
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') {
            continue;
        }
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int ppid = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() &&
            state == 'Z') {
            ++zombies;
        }
    }
    closedir(dir);
    return zombies;
}

}  // namespace

TEST(SpawnProcess, MissingProgramFails) {
    EXPECT_EQ(os::SpawnProcess({"/nonexistent/program"}), -1);
    EXPECT_EQ(os::SpawnProcess({"lumelle-no-such-program-anywhere"}), -1);
    EXPECT_EQ(os::SpawnProcess({}), -1);
}

TEST(SpawnProcess, WaitReturnsAfterTheChildEndedWithItsStatus) {
    os::SpawnOptions options;
    options.wait = true;
    int status = -1;
    ASSERT_GT(os::SpawnProcess({"sh", "-c", "exit 7"}, options, &status), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(SpawnProcess, ArgumentsReachTheChildUnchangedWithoutAShell) {
    testsupport::TempFolder tmp;
    std::string out = tmp / "out";
    os::SpawnOptions options;
    options.wait = true;
    // `$HOME;x` would be expanded or split by a shell; here it is one argument.
    ASSERT_GT(
        os::SpawnProcess(
            {"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME;x", "\"q\""}, options),
        0);
    EXPECT_EQ(testsupport::ReadFile(out), "a b|$HOME;x|\"q\"|");
}

TEST(SpawnProcess, DetachedStartsLeaveNoZombie) {
    for (int i = 0; i < 200; ++i) {
        ASSERT_GT(os::SpawnProcess({"true"}), 0);
    }
    int zombies = 0;
    for (int tries = 0; tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        zombies = CountZombieChildren();
        if (zombies == 0) {
            break;
        }
    }
    EXPECT_EQ(zombies, 0);
}

// FindProgram names what SpawnProcess starts, and finds nothing exactly
// where the start fails: in PATH for a bare name, the path itself otherwise.
TEST(FindProgram, FindsWhatTheStartStarts) {
    testsupport::TempFolder tmp;
    const std::string bin = tmp / "bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    testsupport::WriteFile(bin + "/tool", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(::chmod((bin + "/tool").c_str(), 0755), 0);
    testsupport::WriteFile(bin + "/notes", "not a program\n");  // not executable
    ASSERT_EQ(::mkdir((bin + "/folder").c_str(), 0755), 0);
    struct Case {
        std::optional<std::string> path;  // PATH; unset when none
        std::string program;
        std::string found;  // "*": some path ending in "/" + program
    };
    const Case cases[] = {
        // "true": what is started here must not wait for input on a terminal.
        {std::nullopt, "true", "*"},  // the default folders
        {"/nonexistent:", "true", ""},
        {bin, "true", ""},
        {bin, "tool", bin + "/tool"},
        {"/nonexistent:" + bin, "tool", bin + "/tool"},
        {bin, "notes", ""},
        {bin, "folder", ""},
        {"/usr/bin", bin + "/tool", bin + "/tool"},  // a path is not looked up
        {bin, bin + "/notes", ""},
        {bin, "/nonexistent/tool", ""},
        {bin, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or("(unset)") + " " + c.program);
        testsupport::ScopedVariable path("PATH", c.path ? c.path->c_str() : nullptr);
        const std::string found = os::FindProgram(c.program);
        if (c.found == "*") {
            EXPECT_EQ(found.substr(found.rfind('/') + 1), c.program) << found;
        } else {
            EXPECT_EQ(found, c.found);
        }
        os::SpawnOptions options;
        options.wait = true;
        EXPECT_EQ(os::SpawnProcess({c.program}, options) > 0, !found.empty())
            << "the start and the search agree";
    }
    // A caller that runs the file itself may name other folders for an
    // unset PATH; a set PATH still decides.
    testsupport::ScopedVariable unset("PATH", nullptr);
    EXPECT_EQ(os::FindProgram("tool", bin.c_str()), bin + "/tool");
    EXPECT_EQ(os::FindProgram("tool"), "");
    testsupport::ScopedVariable set("PATH", "/nonexistent");
    EXPECT_EQ(os::FindProgram("tool", bin.c_str()), "");
}

TEST(SplitCommandLine, Rules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"viewer  a\tb", {"viewer", "a", "b"}},
        {"\"/opt/my app/run\" --x=\"1 2\"", {"/opt/my app/run", "--x=1 2"}},
        {"a 'b \"c\" $d' e", {"a", "b \"c\" $d", "e"}},
        {"say \"he said \\\"hi\\\"\"", {"say", "he said \"hi\""}},
        {"a\\ b c", {"a b", "c"}},
        {"x \"\"", {"x", ""}},
        {"x \"open", {"x", "open"}},
        {"$HOME *.txt;rm", {"$HOME", "*.txt;rm"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::SplitCommandLine(c.line), c.args) << c.line;
    }
}
