// Every program with windows, started from the build folder where no display
// can be reached (over a remote shell, from a service): it ends by itself
// with a non-zero status and says on stderr that the display cannot be
// opened, never by a signal of the toolkit's and never trying a message box.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ostream>
#include <string>
#include <vector>

#include "endpoint/child_process.h"
#include "tests/support/testsupport.h"

namespace {

struct WindowProgram {
    const char* name;
    // Arguments that take the start as far as the toolkit: a program that
    // would end earlier for want of them never reaches the display.
    std::vector<std::string> (*args)(const testsupport::ScopedTestEnvironment& env);
};

void PrintTo(const WindowProgram& program, std::ostream* os) {
    *os << program.name;
}

std::vector<std::string> NoArguments(const testsupport::ScopedTestEnvironment&) {
    return {};
}

std::vector<std::string> DownloadInfoFile(const testsupport::ScopedTestEnvironment& env) {
    const std::string file = env.Root() / "download.ini";
    testsupport::WriteFile(file, "[Download]\r\n");
    return {file};
}

constexpr WindowProgram kPrograms[] = {
    {"Marvik", NoArguments},    {"Vigilo", NoArguments},      {"Tempora", NoArguments},
    {"Tapwell", NoArguments},   {"Peeker", DownloadInfoFile}, {"Newsloom", NoArguments},
    {"Newsglass", NoArguments},
};

// The toolkit's own line; the programs' logs put the time before it.
constexpr const char* kNoDisplay = "Error: Unable to initialize GTK+, is DISPLAY set properly?";

// A start that ends by itself takes a moment, even under the sanitizers.
constexpr int kEndBoundMs = 60000;

class WithoutDisplay : public testing::TestWithParam<WindowProgram> {};

TEST_P(WithoutDisplay, EndsWithAFailureStatusAndSaysTheDisplayCannotBeOpened) {
    // A data folder and runtime folder of this start's own.
    const testsupport::ScopedTestEnvironment env;
    const std::string errors = env.Root() / "stderr.txt";
    // Unset here whatever display the test itself was given.
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "exec env -u DISPLAY -u WAYLAND_DISPLAY \"$@\" 2>\"$0\"",
                                     errors, testsupport::HelperPath(GetParam().name)};
    for (const std::string& arg : GetParam().args(env)) {
        argv.push_back(arg);
    }
    const pid_t pid = fakes::SpawnChild(argv);
    ASSERT_GT(pid, 0);
    const int status = fakes::WaitChildStatus(pid, kEndBoundMs);
    const std::string text = testsupport::ReadFile(errors);

    ASSERT_NE(status, -1) << "still running after " << kEndBoundMs << " ms:\n" << text;
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_NE(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find(kNoDisplay), std::string::npos) << text;
    // A leak or other report of the sanitizers would be what set the status.
    EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(WindowPrograms, WithoutDisplay, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<WindowProgram>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
