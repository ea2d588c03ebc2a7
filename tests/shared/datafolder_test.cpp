/*
 * Checks how the data folder and the paths built on it are found from the environment, the locale
 * and ini files beside the program. The fixture gives a test its own program folder and points the
 * module path into it, so a test steers the lookup by writing files there or changing variables.
 * GetDataFolder remembers its answer for the process, so a test that changes the inputs after a
 * lookup must reset that cache before asking again. Other cases pin down buffer limits, what a
 * failed call leaves in its output, and where localized and OEM strings come from.
 */
#include "shared/datafolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "os/program_path.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

using testsupport::WriteFile;

// Each test runs with its own XDG data home, runtime folder and a fake
// program folder, and a fresh data-folder cache.
class DataFolderTest : public ::testing::Test {
protected:
    // The module path names a program inside programFolder that need not exist; only its folder
    // matters to the ini lookups.
    void SetUp() override {
        ResetDataFolderCacheForTest();
        programFolder = env.Root() / "program";
        mkdir(programFolder.c_str(), 0755);
        os::SetModulePathForTest(programFolder + "/Marvik");
    }
    // The module path and the folder cache belong to the process, not to the fixture, so they
    // would otherwise carry over into the next test.
    void TearDown() override {
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
    }
    // Replaces the configured value, with the CRLF line ends of a Windows ini file. A folder
    // already cached stays in force until the cache is reset.
    void WriteDataFolderIni(const std::string& value) {
        WriteFile(programFolder + "/DataFolderPath.ini", "[DataFolder]\r\nPath=" + value + "\r\n");
    }

    testsupport::ScopedTestEnvironment env;
    std::string programFolder;
};

TEST_F(DataFolderTest, DefaultFolderFollowsTheLocale) {
    std::string folder;
    ASSERT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, true));
    EXPECT_EQ(folder, env.DataHome() + "/Kolta/Orvanta");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0775u);

    // Without this reset the next call could answer from the cache and the new LANG would prove
    // nothing.
    ResetDataFolderCacheForTest();
    setenv("LANG", "ja_JP.UTF-8", 1);
    // The English folder exists now, so a Japanese session uses it too.
    ASSERT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false));
    EXPECT_EQ(folder, env.DataHome() + "/Kolta/Orvanta");
    // rmdir removes only an empty folder, so nothing may be put in it before this. With the
    // English folder gone, the Japanese name is returned, though create is off and that folder
    // does not exist.
    rmdir((env.DataHome() + "/Kolta/Orvanta").c_str());
    ResetDataFolderCacheForTest();
    ASSERT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false));
    EXPECT_EQ(folder, env.DataHome() + "/Kolta/Lumelle");
}

TEST_F(DataFolderTest, CreateOffMakesNothing) {
    std::string folder;
    ASSERT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false));
    // The call succeeded above, so true means a path was determined, not that the folder exists.
    EXPECT_FALSE(access(folder.c_str(), F_OK) == 0);
}

TEST_F(DataFolderTest, DataFolderPathIniCases) {
    std::string existing = env.Root() / "elsewhere";
    mkdir(existing.c_str(), 0755);
    WriteFile(env.Root() / "plainfile", "x");
    struct Case {
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {".", programFolder},
        {existing, existing},
        {env.Root() / "missing", env.DataHome() + "/Kolta/Orvanta"},
        {env.Root() / "plainfile", env.DataHome() + "/Kolta/Orvanta"},  // a file is no folder
        {std::string(600, 'a'), env.DataHome() + "/Kolta/Orvanta"},     // does not fit
    };
    for (const Case& c : cases) {
        // Each row needs a fresh lookup, or the first row's folder would answer for the rest.
        ResetDataFolderCacheForTest();
        WriteDataFolderIni(c.value);
        std::string folder;
        ASSERT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false)) << c.value;
        EXPECT_EQ(folder, c.expected) << c.value;
    }
}

TEST_F(DataFolderTest, RelativeValueStaysRelative) {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The relative value is looked up against the working directory, which the whole process
    // shares. The checks between the two chdir calls are EXPECT, not ASSERT, so that a failure
    // still reaches the line that changes back.
    ASSERT_EQ(chdir(env.Root().Path().c_str()), 0);
    mkdir("reldata", 0755);
    WriteDataFolderIni("reldata");
    std::string folder;
    EXPECT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false));
    EXPECT_EQ(folder, "reldata");
    ASSERT_EQ(chdir(cwd), 0);
}

// The crash handler's lookup: the rule GetDataFolder follows, creating
// nothing, also for a configured path past the old 258-character limit.
TEST_F(DataFolderTest, FindDataFolderFollowsTheSameRuleAndMakesNothing) {
    // Two names of 150 characters and a slash make 301 before the root is added: past the old
    // limit as a whole, while each name stays below the usual 255-byte limit for one component.
    const std::string longFolder =
        env.Root() / (std::string(150, 'd') + "/" + std::string(150, 'e'));
    ASSERT_EQ(CreateFolderPath(longFolder), os::S_OK);
    struct Case {
        const char* name;
        std::string ini;  // empty: no DataFolderPath.ini
        std::string expected;
    } cases[] = {
        {"default", "", env.DataHome() + "/Kolta/Orvanta"},
        {"program folder", ".", programFolder},
        {"long path", longFolder, longFolder},
        {"missing folder", env.Root() / "none", env.DataHome() + "/Kolta/Orvanta"},
    };
    for (const Case& c : cases) {
        // Clears the previous row's file so that an empty ini really means none. On the first pass
        // there is nothing to delete, and the result is ignored.
        unlink((programFolder + "/DataFolderPath.ini").c_str());
        if (!c.ini.empty()) {
            WriteDataFolderIni(c.ini);
        }
        ResetDataFolderCacheForTest();
        EXPECT_EQ(FindDataFolder(), c.expected) << c.name;
        std::string folder;
        ASSERT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false)) << c.name;
        EXPECT_EQ(folder, c.expected) << c.name;
    }
    // Looks at the parent folder, so even a half-made default path would be noticed.
    EXPECT_NE(access((env.DataHome() + "/Kolta").c_str(), F_OK), 0) << "nothing made";
}

TEST_F(DataFolderTest, CachedFolderTooLongForASmallBuffer) {
    std::string longFolder = env.Root() / (std::string(150, 'd') + "/" + std::string(150, 'e'));
    ASSERT_EQ(CreateFolderPath(longFolder), os::S_OK);
    WriteDataFolderIni(longFolder);
    std::string folder = "untouched";
    ASSERT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false));
    folder = "untouched";
    // The folder is cached by now, yet the caller's limit still applies: the call fails and leaves
    // the output alone. The next call shows that the failure did not spoil the cached value.
    EXPECT_FALSE(GetDataFolder(folder, os::MAX_PATH, false));
    EXPECT_EQ(folder, "untouched");
    EXPECT_TRUE(GetDataFolder(folder, os::MAX_PATH_LONG, false));
    EXPECT_EQ(folder, longFolder);
}

TEST_F(DataFolderTest, CommonDataFolderNeedsAFullBuffer) {
    std::string folder;
    EXPECT_FALSE(GetCommonDataFolder(folder, 259));
    EXPECT_TRUE(GetCommonDataFolder(folder, 260));
}

TEST_F(DataFolderTest, RemoveLastPathComponent) {
    struct Case {
        std::string in;
        bool result;
        std::string out;
    };
    // False means there was nothing to remove and the text is unchanged. A bare name is removed
    // whole, leaving an empty string with true, and "/a" keeps its root slash.
    const Case cases[] = {
        {"/", false, "/"},        {"", false, ""},   {"file.txt", true, ""},
        {"/a/b/c", true, "/a/b"}, {"/a", true, "/"},
    };
    for (const Case& c : cases) {
        std::string p = c.in;
        EXPECT_EQ(RemoveLastPathComponent(p), c.result) << c.in;
        EXPECT_EQ(p, c.out) << c.in;
    }
}

TEST_F(DataFolderTest, FixedPaths) {
    std::string path;
    ASSERT_TRUE(GetProgramIniPath(path, os::MAX_PATH));
    EXPECT_EQ(path, env.DefaultDataFolder() + "/Marvik.ini");

    ASSERT_TRUE(GetDataFilePath(-5, "SchTree", path, os::MAX_PATH));
    EXPECT_EQ(path, env.DefaultDataFolder() + "/Data/SchTree/-5.dat");
    struct stat st {};
    EXPECT_EQ(stat((env.DefaultDataFolder() + "/Data/SchTree").c_str(), &st), 0);
    ASSERT_TRUE(GetProgramTreeFilePath(12, path, os::MAX_PATH));
    EXPECT_EQ(path, env.DefaultDataFolder() + "/Data/PrgTree/12.dat");

    ASSERT_TRUE(GetMyContentsFolder(path, os::MAX_PATH));
    EXPECT_EQ(path, env.DefaultDataFolder() + "/My Contents");
    // The same call gave the default just before, so the setting is read anew on each call. The
    // configured path is returned as written.
    WriteFile(env.DefaultDataFolder() + "/FTPsetup.ini", "[Setup]\nMyContents=/srv/contents\n");
    ASSERT_TRUE(GetMyContentsFolder(path, os::MAX_PATH));
    EXPECT_EQ(path, "/srv/contents");
    // "/srv/contents" has 13 characters and cannot fit in 5.
    EXPECT_FALSE(GetMyContentsFolder(path, 5));

    // The panel tables: one folder spelling for every program, made on demand.
    ASSERT_TRUE(GetHostsCsvPath(path));
    EXPECT_EQ(path, env.DefaultDataFolder() + "/Data/ETC/Hosts.csv");
    EXPECT_EQ(stat((env.DefaultDataFolder() + "/Data/ETC").c_str(), &st), 0);
    ASSERT_TRUE(GetGroupsCsvPath(path));
    EXPECT_EQ(path, env.DefaultDataFolder() + "/Data/ETC/Groups.csv");
}

// With no data folder to be found the fixed paths fail instead of starting
// at "/" (which would make a "/Data" folder).
TEST_F(DataFolderTest, FixedPathsFailWithoutADataFolder) {
    const char* home = std::getenv("HOME");
    // Copied because the pointer from getenv may not stay valid once the variable is unset;
    // afterwards it serves only as a null check.
    const std::string oldHome = home ? home : "";
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    std::string path = "unchanged";
    const bool found = GetDataFilePath(1, "SchTree", path, os::MAX_PATH);
    // HOME is put back before the checks, so later code has it whatever they find.
    if (home) {
        setenv("HOME", oldHome.c_str(), 1);
    }
    EXPECT_FALSE(found);
    EXPECT_EQ(path, "unchanged");
}

namespace {
// Knows a single id; returning false for others makes LoadLocalizedString fall back to the
// built-in texts.
bool FakeResources(int id, std::string& text) {
    if (id == 212) {
        text = "Custom Caption";
        return true;
    }
    return false;
}
}  // namespace

TEST_F(DataFolderTest, LoadLocalizedString) {
    EXPECT_EQ(LoadLocalizedString(0, "日本語", "English"), "English");
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(LoadLocalizedString(0, "日本語", "English"), "日本語");
    SetStringResourceLoader(FakeResources);
    EXPECT_EQ(LoadLocalizedString(212, "日本語", "English"), "Custom Caption");
    EXPECT_EQ(LoadLocalizedString(213, "日本語", "English"), "日本語");
    EXPECT_EQ(LoadLocalizedString(0, "日本語", "English"), "日本語");  // id 0: no resources
    // The loader is global and TearDown does not clear it, so it must be removed here.
    SetStringResourceLoader(nullptr);
}

TEST_F(DataFolderTest, OemStringsComeFromTheFileBesideTheProgram) {
    // Asked before the file exists, and found once it does: a missing file is not remembered.
    EXPECT_EQ(GetOemString(205), "") << "no file";
    WriteFile(programFolder + "/QVXOem.ini",
              "[Strings]\r\n205=Acme Signage\r\n212=Acme Manager\r\n");
    EXPECT_EQ(GetOemString(205), "Acme Signage");
    EXPECT_EQ(GetOemString(212), "Acme Manager");
    EXPECT_EQ(GetOemString(211), "") << "no such string";
}
