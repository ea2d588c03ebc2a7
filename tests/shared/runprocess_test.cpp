/*
 * Starts real shell scripts to check waiting and not waiting for a program, the reasons given for
 * a failed start, the desktop's opener and the version texts. Scripts and marker files live in
 * temporary folders, and the tests learn what a script did from those files or from the callback.
 * The opener test replaces PATH for the whole process and restores it at the end.
 */
#include "shared/runprocess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "lumelle_version.h"
#include "tests/support/testsupport.h"

namespace {

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

// Told by files, not by the clock: a loaded machine may be slow anywhere.
TEST(RunProcess, WaitsForTheEndOnlyWhenAsked) {
    testsupport::TempFolder folder;
    const std::string go = folder.Path() + "/go", done = folder.Path() + "/done";
    // Ends once "go" exists, or gives up after about 20 s and ends anyway.
    const std::string untilGo =
        "cd \"$1\" && i=0; while [ ! -e go ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); "
        "done; touch done";
    EXPECT_TRUE(RunProcess({"/bin/sh", "-c", untilGo, "sh", folder.Path()}, false));
    EXPECT_FALSE(Exists(done)) << "returned only after the program ended";
    testsupport::WriteFile(go, "");
    // Up to 3000 rounds of 20 ms, about a minute, which is well beyond the 20 s after which the
    // script gives up by itself.
    for (int i = 0; i < 3000 && !Exists(done); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(Exists(done)) << "the program went on after the call returned";

    // The short sleep makes a call that returned too early visible: the file would not exist yet.
    EXPECT_TRUE(
        RunProcess({"/bin/sh", "-c", "sleep 0.3; touch \"$1\"/waited", "sh", folder.Path()}, true));
    EXPECT_TRUE(Exists(folder.Path() + "/waited"));
    // A program that cannot be started is reported even when the caller does not wait.
    EXPECT_FALSE(RunProcess({"/no/such/program"}, false));
}

TEST(ProgramStarts, WhyOneDidNotStartIsToldByTheFile) {
    testsupport::TempFolder folder;
    const std::string plain = folder.Path() + "/plain";
    testsupport::WriteFile(plain, "#!/bin/sh\n");
    EXPECT_STREQ(WhyNotStarted(folder.Path() + "/none"), "Not installed: %s");
    EXPECT_STREQ(WhyNotStarted(plain), "Not an executable file: %s");
    // A folder usually has its execute bits set, so testing those alone would take it for a
    // program.
    EXPECT_STREQ(WhyNotStarted(folder.Path()), "Not an executable file: %s");
    ::chmod(plain.c_str(), 0755);
    // With existence and the execute bit in order, the general text is left. The %s stays in place
    // for the caller to fill.
    EXPECT_STREQ(WhyNotStarted(plain), "Could not be started: %s");
}

// The desktop's opener, stood in for by a script on PATH that ends with the
// exit code of xdg-open's failures, or missing from PATH.
TEST(ProgramStarts, TheDesktopsOpenerTellsWhyItCouldNotOpenAPath) {
    testsupport::TempFolder bin;
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.Path().c_str(), 1);
    const auto open = [](const std::string& path) {
        // Shared, because the callback may still come after the wait below has given up and this
        // lambda has returned.
        auto told = std::make_shared<std::promise<std::string>>();
        std::future<std::string> result = told->get_future();
        OpenWithDesktop(path, [told](const std::string& reason, const std::string& subject) {
            told->set_value(reason + " | " + subject);
        });
        return result.wait_for(std::chrono::seconds(20)) == std::future_status::ready
                   ? result.get()
                   : std::string("opened");
    };
    // PATH holds just an empty folder here. The subject is then the missing opener, not the path
    // that was to be opened.
    EXPECT_EQ(open("/srv/x"), "Not installed: %s | xdg-open");
    const struct {
        int exitCode;
        std::string told;
    } cases[] = {
        {2, "Not found: %s | /srv/x"},
        {3, "No program to open it is installed: %s | /srv/x"},
        {4, "The program that opens it failed: %s | /srv/x"},
    };
    const std::string opener = bin.Path() + "/xdg-open";
    for (const auto& c : cases) {
        // The script names its shell by full path and uses a built-in command, so it runs with the
        // reduced PATH.
        testsupport::WriteFile(opener, "#!/bin/sh\nexit " + std::to_string(c.exitCode) + "\n");
        ::chmod(opener.c_str(), 0755);
        EXPECT_EQ(open("/srv/x"), c.told);
    }
    // An opener that opened the path tells nothing.
    EXPECT_EQ(OpenerFailure(0), nullptr);
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(Version, CompiledInForTheRunningProgramOnly) {
    std::string version = "unchanged", copyright = "unchanged";
    EXPECT_TRUE(GetModuleFileVersion(nullptr, version));
    EXPECT_EQ(version, LUMELLE_VERSION_TEXT);
    EXPECT_TRUE(GetModuleLegalCopyright(nullptr, copyright));
    EXPECT_EQ(copyright, LUMELLE_COPYRIGHT_TEXT);
    version = "unchanged";
    // Another program's file gives false and leaves the caller's text as it was.
    EXPECT_FALSE(GetModuleFileVersion("/bin/sh", version));
    EXPECT_EQ(version, "unchanged");
}
