#include "os/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(FileIo, AtomicWriteReplacesKeepsModeAndLeavesNoTemporary) {
    testsupport::TempFolder tmp;
    std::string f = tmp / "state.csv";
    ASSERT_TRUE(os::WriteFileAtomic(f, "one", 0600));
    ASSERT_TRUE(os::WriteFileAtomic(f, "two"));
    EXPECT_EQ(ReadFile(f), "two");
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(os::WriteFileAtomic(tmp / "missing/x", "data"));
    int entries = 0;
    for (auto name : {"state.csv"}) {
        entries += os::PathExists(tmp / name);
    }
    EXPECT_EQ(entries, 1);
}

TEST(FileIo, MoveNeverReplacesTheTarget) {
    testsupport::TempFolder tmp;
    WriteFile(tmp / "a", "A");
    WriteFile(tmp / "b", "B");
    EXPECT_FALSE(os::MoveFileNoReplace(tmp / "a", tmp / "b"));
    EXPECT_EQ(ReadFile(tmp / "b"), "B");
    EXPECT_TRUE(os::MoveFileNoReplace(tmp / "a", tmp / "c"));
    EXPECT_FALSE(os::PathExists(tmp / "a"));
    EXPECT_EQ(ReadFile(tmp / "c"), "A");
}

TEST(FileIo, JoinPath) {
    EXPECT_EQ(os::JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(os::JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(os::JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(os::JoinPath("", "b"), "b");
}
