#include "shared/runprocess.h"

#include <gtest/gtest.h>

#include <chrono>

#include "lumelle_version.h"
#include "tests/support/testsupport.h"

TEST(RunProcess, WaitAndNoWait) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    EXPECT_TRUE(RunProcess({"sleep", "1"}, false));
    EXPECT_LT(clock::now() - start, std::chrono::milliseconds(800));
    start = clock::now();
    EXPECT_TRUE(RunProcess({"sleep", "0.3"}, true));
    EXPECT_GE(clock::now() - start, std::chrono::milliseconds(290));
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
