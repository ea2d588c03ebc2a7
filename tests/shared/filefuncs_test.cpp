/*
 * Runs the CSV field coding, the text escapes, the date helpers and the folder functions on small
 * inputs and compares results with literals. The string tests are plain calls without setup. The
 * folder tests use FolderTest, which moves the program's data folder into a temporary environment;
 * they build files and links below data, call one function and then look at the disk.
 */
#include "shared/filefuncs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "os/fileio.h"
#include "os/program_path.h"
#include "shared/datafolder.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(CsvField, EscapeAndReadBack) {
    struct Case {
        std::string text;
        std::string escaped;
        // Differs from text where text holds a CR or LF: writing turns both into blanks, so that
        // step cannot be undone. In the first case "\r\n" comes back as two blanks.
        std::string readBack;
    };
    const Case cases[] = {
        {"a,b\\c\r\nd", "a\\,b\\\\c  d", "a,b\\c  d"},
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"日本語,テキスト\\", "日本語\\,テキスト\\\\", "日本語,テキスト\\"},
        {"表", "表", "表"},  // E8 A1 A8: no byte of it starts an escape
        {"\\\\,,", "\\\\\\\\\\,\\,", "\\\\,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string escaped;
        EscapeCsvField(escaped, c.text);
        EXPECT_EQ(escaped, c.escaped) << c.text;
        std::string field;
        // Null means that no further field follows, so the escaped commas did not split the text.
        EXPECT_EQ(ReadCsvField(field, escaped.c_str()), nullptr);
        EXPECT_EQ(field, c.readBack);
    }
}

TEST(CsvField, ReadingALineFieldByField) {
    // A backslash escapes a comma or another backslash; before any other character, as in x\y, it
    // is kept as plain text.
    std::string line = "a,b\\,c,x\\y,,last,";
    std::vector<std::string> fields;
    const char* cursor = line.c_str();
    std::string field;
    do {
        // The result points at the start of the next field and becomes null after the last one. It
        // is null as well after "last", although a comma follows it.
        cursor = ReadCsvField(field, cursor);
        fields.push_back(field);
    } while (cursor);
    // The empty field after the final comma is not delivered.
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c", "x\\y", "", "last"}));

    EXPECT_EQ(ReadCsvField(field, ""), nullptr);
    EXPECT_EQ(field, "");
    // Old content shows that a null input also clears the field instead of leaving it as it was.
    field = "stale";
    EXPECT_EQ(ReadCsvField(field, nullptr), nullptr);
    EXPECT_EQ(field, "");
    const char* text = "a,b";
    // The cursor passes the comma: "a" and "," are two bytes, so the next read starts at "b".
    EXPECT_EQ(ReadCsvField(field, text), text + 2);
    EXPECT_EQ(field, "a");
    // A CR inside a field (a line end is cut off before) reads as the blank
    // that writing it gives, so a field read and written again stays as read.
    const char* withCr = "a\rb,c";
    EXPECT_EQ(ReadCsvField(field, withCr), withCr + 4);
    EXPECT_EQ(field, "a b");
}

TEST(TextEscapes, XmlHtmlAndFileNames) {
    // The apostrophe is where the two escapes differ: XML text gets &apos;, HTML text keeps the
    // character.
    EXPECT_EQ(EscapeXmlText("Tom's <b>&\"x\""), "Tom&apos;s &lt;b&gt;&amp;&quot;x&quot;");
    EXPECT_EQ(EscapeHtmlText("Tom's <b>&\"x\""), "Tom's &lt;b&gt;&amp;&quot;x&quot;");
    EXPECT_EQ(EscapeXmlText("日本"), "日本");
    std::string name = "a:b/c?.txt";
    // The name is changed in place, one underscore for one refused character, and the dot of the
    // extension stays.
    EXPECT_TRUE(SanitizeFileName(&name));
    EXPECT_EQ(name, "a_b_c_.txt");
    name = "\\,;*\"<>|表";
    SanitizeFileName(&name);
    // Eight refused ASCII characters give eight underscores. The bytes of the multi-byte character
    // all lie above the ASCII range, so it stays whole.
    EXPECT_EQ(name, "________表");
    EXPECT_FALSE(SanitizeFileName(nullptr));
    name = "";
    // An empty name counts as handled, unlike a null pointer.
    EXPECT_TRUE(SanitizeFileName(&name));
}

TEST(DateTimeText, FormatAndCompare) {
    std::string text;
    FormatDateTime(os::DateTime(2026, 1, 2, 3, 4, 5), text);
    EXPECT_EQ(text, "2026/01/02 03:04:05");
    os::DateTime a(2026, 1, 2), b(2026, 1, 3);
    EXPECT_EQ(CompareDateTime(b, a), 1);
    EXPECT_EQ(CompareDateTime(a, b), -1);
    EXPECT_EQ(CompareDateTime(a, a), 0);
    // A default-constructed date on the left compares as 0 with a real one, so 0 alone does not
    // prove that two times are equal.
    EXPECT_EQ(CompareDateTime(os::DateTime(), b), 0);
}

// Folder functions run inside a data folder of their own.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache is emptied before the module path changes and again in TearDown, so a folder
        // found for one test does not serve another.
        ResetDataFolderCacheForTest();
        os::SetModulePathForTest(env.Root() / "Marvik");
        // A fatal failure here makes the test framework skip the test body, so no folder function
        // runs with an unset data path. TearDown still runs.
        ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
    }
    void TearDown() override {
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so its root exists during
    // both.
    testsupport::ScopedTestEnvironment env;
    std::string data;
};

TEST_F(FolderTest, DeleteFolderTreeNeverFollowsLinksOrLeavesTheDataFolder) {
    std::string outside = env.Root() / "outside";
    ASSERT_EQ(CreateFolderPath(outside + "/deep"), os::S_OK);
    WriteFile(outside + "/keep.txt", "keep");
    WriteFile(outside + "/deep/keep2.txt", "keep");

    std::string tree = data + "/Marvik/_TRASH";
    ASSERT_EQ(CreateFolderPath(tree + "/sub/subsub"), os::S_OK);
    WriteFile(tree + "/a.txt", "a");
    WriteFile(tree + "/sub/subsub/b.txt", "b");
    // One link leads to a folder from deep inside the tree, the next to a file from its top.
    // Following either would cost one of the keep files checked below.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub/link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/filelink").c_str()), 0);

    DeleteFolderTree(tree);
    EXPECT_FALSE(os::PathExists(tree));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
    EXPECT_EQ(ReadFile(outside + "/deep/keep2.txt"), "keep");

    // Refused: outside the data folder, the root, short paths, escapes.
    for (const std::string& p :
         {outside, std::string("/"), std::string("/tmp"), data + "/../outside", data}) {
        // The path with ".." begins with the text of the data folder but leads out of it, so
        // comparing the beginning of the text is not enough to refuse it. The data folder itself
        // is refused too.
        DeleteFolderTree(p);
    }
    EXPECT_TRUE(os::PathExists(outside + "/keep.txt"));
    EXPECT_TRUE(os::IsFolder(data));

    // A link to a folder outside, handed over as the tree itself, is
    // removed as a link.
    std::string linkTree = data + "/linktree";
    ASSERT_EQ(symlink(outside.c_str(), linkTree.c_str()), 0);
    DeleteFolderTree(linkTree);
    // The target still exists, so the check has to look at the link itself.
    EXPECT_FALSE(os::IsSymlink(linkTree));
    EXPECT_TRUE(os::PathExists(outside + "/keep.txt"));

    std::string worker = data + "/worker";
    ASSERT_EQ(CreateFolderPath(worker + "/x"), os::S_OK);
    // The thread function takes ownership of the path through the unique_ptr. Called directly, it
    // has finished when the next line looks at the disk.
    EXPECT_EQ(DeleteFolderTreeThreadProc(std::make_unique<std::string>(worker)), 0);
    EXPECT_FALSE(os::PathExists(worker));
}

TEST_F(FolderTest, DeleteFilesInFolderByMask) {
    std::string f = data + "/files";
    ASSERT_EQ(CreateFolderPath(f + "/sub"), os::S_OK);
    for (const char* name : {"a.log", "b.LOG", "c.txt", "noext", "d.Db", "e.DB", "f.db.txt"}) {
        WriteFile(f + "/" + name, "x");
    }
    // Masks match without regard to ASCII case.
    uint64_t size = 0;
    AddFileSizes(f, "*.Log", size);
    // One byte each from a.log and b.LOG; with files of one byte the sum is also the number of
    // matches.
    EXPECT_EQ(size, 2u);
    DeleteFilesInFolder(f, "*.log");
    EXPECT_FALSE(os::PathExists(f + "/a.log"));
    EXPECT_FALSE(os::PathExists(f + "/b.LOG"));
    EXPECT_TRUE(os::PathExists(f + "/c.txt"));
    DeleteFilesInFolder(f, "*.db");
    EXPECT_FALSE(os::PathExists(f + "/d.Db"));
    EXPECT_FALSE(os::PathExists(f + "/e.DB"));
    // The mask must match the whole name, so ".db" in the middle is no match.
    EXPECT_TRUE(os::PathExists(f + "/f.db.txt"));
    // As with Windows masks, "*.*" also takes names without a dot, such as noext. Subfolders are
    // left alone.
    DeleteFilesInFolder(f, "*.*");
    EXPECT_FALSE(os::PathExists(f + "/c.txt"));
    EXPECT_FALSE(os::PathExists(f + "/noext"));
    EXPECT_TRUE(os::IsFolder(f + "/sub"));
}

TEST_F(FolderTest, CreateFolderPathAndSizes) {
    EXPECT_EQ(CreateFolderPath(data + "/x/y/z"), os::S_OK);
    WriteFile(data + "/x/file", "x");
    // A regular file in the middle of the path cannot become a folder, so the call fails.
    EXPECT_EQ(CreateFolderPath(data + "/x/file/deeper"), os::E_FAIL);
    EXPECT_EQ(CreateFolderPath(""), os::E_FAIL);

    std::string f = data + "/sizes";
    ASSERT_EQ(CreateFolderPath(f + "/sub"), os::S_OK);
    WriteFile(f + "/a.bin", std::string(100, 'a'));
    WriteFile(f + "/b.txt", std::string(10, 'b'));
    WriteFile(f + "/sub/c.bin", std::string(1000, 'c'));
    // If the tree walk followed this link, the files of sub would be counted twice.
    ASSERT_EQ(symlink((f + "/sub").c_str(), (f + "/loop").c_str()), 0);
    // A sparse file much larger than 4 GiB counts with its full size.
    int fd = open((f + "/sub/huge").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the file takes hardly any disk space.
    ASSERT_EQ(ftruncate(fd, 5000000000LL), 0);
    close(fd);
    uint64_t total = 0;
    AddFileSizes(f, "*.bin", total);
    // Only a.bin counts: c.bin fits the mask too but lies in a subfolder, which this function does
    // not enter.
    EXPECT_EQ(total, 100u);
    // Starting from 1 shows that the size is added to the caller's value and does not replace it.
    total = 1;
    GetFolderTreeSize(f, total);
    EXPECT_EQ(total, 1u + 100 + 10 + 1000 + 5000000000ULL);
}

TEST_F(FolderTest, CopyMissingFilesNeverOverwrites) {
    std::string src = data + "/src", dst = data + "/dst";
    ASSERT_EQ(CreateFolderPath(src + "/sub"), os::S_OK);
    ASSERT_EQ(CreateFolderPath(dst), os::S_OK);
    WriteFile(src + "/new.txt", "new");
    WriteFile(src + "/both.txt", "source");
    WriteFile(dst + "/both.txt", "target");
    CopyMissingFiles(src + "/", dst + "/");
    EXPECT_EQ(ReadFile(dst + "/new.txt"), "new");
    EXPECT_EQ(ReadFile(dst + "/both.txt"), "target");
    // Files directly in the source are copied; its subfolders are not.
    EXPECT_FALSE(os::PathExists(dst + "/sub"));
}

TEST_F(FolderTest, TrashNamesAreUniqueAndCounted) {
    std::string trash = data + "/trash";
    ASSERT_EQ(CreateFolderPath(trash), os::S_OK);
    // With the clock standing still both names get the same time stamp, so the counter after it
    // must keep them apart.
    os::SetClockForTest([] { return os::Clock::from_time_t(1700000000); });
    WriteFile(data + "/one", "1");
    WriteFile(data + "/two", "2");
    ASSERT_TRUE(MoveFileToTrash(data + "/one", trash));
    ASSERT_TRUE(MoveFileToTrash(data + "/two", trash));
    EXPECT_FALSE(MoveFileToTrash(data + "/missing", trash));
    os::SetClockForTest(nullptr);
    std::string stamp = os::DateTime::FromTimeT(1700000000).Format("%Y%m%d%H%M%S");
    std::set<std::string> names;
    // The counter's first value is not assumed: ten candidates are looked up and the contents
    // found are collected.
    for (int n = 1; n <= 10; ++n) {
        std::string p = trash + "/" + stamp + "-" + std::to_string(n);
        if (os::PathExists(p)) {
            names.insert(ReadFile(p));
        }
    }
    // Two consecutive counter values hold the two files.
    EXPECT_EQ(names, (std::set<std::string>{"1", "2"}));
}
