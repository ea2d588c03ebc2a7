#include "os/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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
    std::vector<std::string> files;
    os::ListFilesBelow(tmp.Path(), files);
    EXPECT_EQ(files, std::vector<std::string>{"state.csv"});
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

// The walk and the removals never follow a link: what a link points at, in
// or outside the tree, is neither listed nor removed.
TEST(FileIo, WalkAndRemovalStayInsideTheTree) {
    testsupport::TempFolder tmp;
    const std::string outside = tmp / "outside";
    const std::string tree = tmp / "tree";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    WriteFile(outside + "/keep.txt", "K");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/b").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/b/c").c_str(), 0755), 0);
    WriteFile(tree + "/z.txt", "");
    WriteFile(tree + "/a.txt", "");
    WriteFile(tree + "/b/c/d.txt", "");
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/b/folder-link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/file-link").c_str()), 0);

    std::vector<std::string> files;
    os::ListFilesBelow(tree, files);
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b/c/d.txt", "z.txt"}));

    os::RemoveFolderContents(tree);
    EXPECT_TRUE(os::IsFolder(tree));
    files.clear();
    os::ListFilesBelow(tmp.Path(), files);
    EXPECT_EQ(files, std::vector<std::string>{"outside/keep.txt"});

    // A link given as the tree itself is removed, not its target's contents.
    ASSERT_EQ(symlink(outside.c_str(), (tmp / "link").c_str()), 0);
    os::RemoveTree(tmp / "link");
    os::RemoveTree(tree);
    EXPECT_FALSE(os::IsSymlink(tmp / "link"));
    EXPECT_FALSE(os::PathExists(tree));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "K");
}
