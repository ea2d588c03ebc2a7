#include "shared/runprocess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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
    for (int i = 0; i < 3000 && !Exists(done); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(Exists(done)) << "the program went on after the call returned";

    EXPECT_TRUE(
        RunProcess({"/bin/sh", "-c", "sleep 0.3; touch \"$1\"/waited", "sh", folder.Path()}, true));
    EXPECT_TRUE(Exists(folder.Path() + "/waited"));
    EXPECT_FALSE(RunProcess({"/no/such/program"}, false));
}

TEST(Version, CompiledInForTheRunningProgramOnly) {
    std::string version = "unchanged", copyright = "unchanged";
    EXPECT_TRUE(GetModuleFileVersion(nullptr, version));
    EXPECT_EQ(version, LUMELLE_VERSION_TEXT);
    EXPECT_TRUE(GetModuleLegalCopyright(nullptr, copyright));
    EXPECT_EQ(copyright, LUMELLE_COPYRIGHT_TEXT);
    version = "unchanged";
    EXPECT_FALSE(GetModuleFileVersion("/bin/sh", version));
    EXPECT_EQ(version, "unchanged");
}
