// The choosers' folder trees and item lists over a store made with
// qvxdb-tool, their sorting and the program chooser's commit.
#include "manager/core/choosers.h"

#include <gtest/gtest.h>

#include "os/fileio.h"
#include "shared/filefuncs.h"
#include "tests/support/runhelper.h"
#include "tests/support/testsupport.h"

namespace {

using namespace marvik;

// Builds a small store in a temporary folder with a helper program and reads it back through the
// tree file, the numbered folder lists and the item lists. Loading the tree for the first time
// creates its file and lists the stored items in folder 0, so tests that write their own lists
// load the tree before that. Parsing, sorting, formatting and the program commit need no store and
// work on lines and items made in memory.
class Choosers : public ::testing::Test {
protected:
    void SetUp() override {
        data = dir.Path();
        CreateFolderPath(data + "/Data/Schedules");
        CreateFolderPath(data + "/Data/Programs");
    }
    std::string Store(const char* kind, const char* file, const char* name,
                      const char* playTime = "30") {
        // The first letter of the kind picks the folder: 's' goes to the schedules, anything else
        // to the programs. Only 'p' passes the play time on.
        const std::string path =
            data + (kind[0] == 's' ? "/Data/Schedules/" : "/Data/Programs/") + file;
        std::vector<std::string> args{kind, path, "--name", name};
        if (kind[0] == 'p') {
            args.insert(args.end(), {"--playtime", playTime});
        }
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns a string.
        EXPECT_EQ(testsupport::RunHelper("qvxdb-tool", args), 0) << file;
        return path;
    }
    std::string Tree(StoreKind kind, const std::string& file) {
        return os::JoinPath(TreeFolder(data, kind), file);
    }

    testsupport::TempFolder dir;
    std::string data;
};

}  // namespace

TEST(ChooserTree, LinesNeedTwoNumbersAndUnquoteTheName) {
    struct Case {
        const char* line;
        bool ok;
        int number, parent;
        const char* name;
    } cases[] = {
        {"5,0,\"Say \"\"hi\"\"\"", true, 5, 0, "Say \"hi\""},
        {" 12 , 3 ,\"Floor, 2\"", true, 12, 3, "Floor, 2"},
        {"7,1,\"\xe6\x9d\xb1\xe9\xa4\xa8\"", true, 7, 1, "\xe6\x9d\xb1\xe9\xa4\xa8"},
        {"4,2,", true, 4, 2, ""},
        {"", false, 0, 0, ""},
        {"4,2", false, 0, 0, ""},
        {"x4,2,\"a\"", false, 0, 0, ""},
        {",2,\"a\"", false, 0, 0, ""},
        {"4;2,\"a\"", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ChooserFolder f;
        ASSERT_EQ(ParseTreeLine(c.line, f), c.ok) << c.line;
        // The zeros in the refused rows are only fillers and are not compared. The second comma is
        // required even without a name: "4,2," passes with an empty one, "4,2" does not.
        if (c.ok) {
            EXPECT_EQ(f.number, c.number) << c.line;
            EXPECT_EQ(f.parent, c.parent) << c.line;
            EXPECT_EQ(f.name, c.name) << c.line;
        }
    }
}

TEST_F(Choosers, FirstUseListsTheStoreIntoFolderZero) {
    // No schedules: the tree file is made empty and no 0.dat.
    EXPECT_TRUE(LoadTreeFolders(data, StoreKind::Schedules).empty());
    EXPECT_TRUE(os::IsRegularFile(Tree(StoreKind::Schedules, "SchTree.csv")));
    EXPECT_FALSE(os::PathExists(Tree(StoreKind::Schedules, "0.dat")));

    // Stored in reverse, so that Alpha before Beta shows the sorting by name. Both must exist
    // before the first load, which lists what it finds.
    Store("program", "b.prg", "Beta");
    Store("program", "a.prg", "Alpha");
    EXPECT_TRUE(LoadTreeFolders(data, StoreKind::Programs).empty());
    auto items = LoadChooserItems(data, StoreKind::Programs, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Alpha");
    EXPECT_EQ(items[1].name, "Beta");
    EXPECT_EQ(items[0].playTime, 30u);

    // Later the tree file is kept as others maintain it.
    testsupport::WriteFile(Tree(StoreKind::Programs, "PrgTree.csv"),
                           "1,0,\"Shop\"\n2,1,\"Floor \"\"2\"\"\"\n\nbad line\n");
    // Of the four lines the empty one and the one without numbers are skipped, which leaves two
    // folders.
    auto folders = LoadTreeFolders(data, StoreKind::Programs);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1].name, "Floor \"2\"");
    EXPECT_EQ(folders[1].parent, 1);
}

TEST_F(Choosers, FolderListsKeepToTheStoreAndSkipWhatCannotOpen) {
    const std::string east = Store("schedule", "east.sch", "East");
    const std::string west = Store("schedule", "west.sch", "West");
    // This file exists, so its line is refused for where it lies and not because it is missing.
    testsupport::WriteFile(data + "/elsewhere.sch", "");
    std::string windows = east;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    // Called for its side effect: the first use makes the tree file, and so the folder that 3.dat
    // is written to.
    LoadTreeFolders(data, StoreKind::Schedules);
    // The last entry needs its length given, as a plain literal would end at the zero byte: 11
    // characters, the zero byte and 6 more make 18.
    const std::string refused[] = {
        data + "/elsewhere.sch",
        data + "/Data/Schedules/../../elsewhere.sch",
        "/etc/passwd",
        "Data/Schedules/west.sch",                 // relative: refused by its shape
        "C:\\Lumelle\\Data\\Schedules\\west.sch",  // another machine's
        // Read up to its zero byte this would be /etc/passwd.
        std::string("/etc/passwd\0/../..", 18) + west,
    };
    // Blanks around a line, a carriage return, backslashes and an empty line are tolerated. The
    // missing file lies inside the store, so ReadFolderPaths keeps its path and only
    // LoadChooserItems drops it: three paths, but two items.
    std::string lines = "  " + windows + "  \r\n\n" + data + "/Data/Schedules/missing.sch\n";
    for (const std::string& line : refused) {
        lines += line + "\n";
    }
    testsupport::WriteFile(Tree(StoreKind::Schedules, "3.dat"), lines + west);
    const size_t logged = testsupport::DayLogLinesFrom("[Tree] ").size();
    EXPECT_EQ(ReadFolderPaths(data, StoreKind::Schedules, 3),
              (std::vector<std::string>{east, data + "/Data/Schedules/missing.sch", west}));
    // One line for the whole file, however many lines it refused.
    std::vector<std::string> log = testsupport::DayLogLinesFrom("[Tree] ");
    ASSERT_EQ(log.size(), logged + 1);
    EXPECT_EQ(log.back(), "[Tree] Skipped 6 lines of " + Tree(StoreKind::Schedules, "3.dat") +
                              " that name no path inside " + data + "/Data/Schedules");

    auto items = LoadChooserItems(data, StoreKind::Schedules, 3);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "East");
    EXPECT_EQ(items[1].name, "West");
    EXPECT_TRUE(LoadChooserItems(data, StoreKind::Schedules, 9).empty()) << "no 9.dat";

    testsupport::WriteFile(Tree(StoreKind::Schedules, "4.dat"), east + "\n\n" + west + "\n");
    log = testsupport::DayLogLinesFrom("[Tree] ");
    EXPECT_EQ(ReadFolderPaths(data, StoreKind::Schedules, 4).size(), 2u);
    EXPECT_EQ(testsupport::DayLogLinesFrom("[Tree] "), log) << "nothing refused, nothing logged";
}

TEST(ChooserList, SortingAndFormats) {
    std::vector<ChooserItem> items(3);
    items[0].name = "b";
    items[0].lastWrite = os::FileTime::FromValue(300);
    items[0].playTime = 10;
    items[1].name = "a";
    items[1].lastWrite = os::FileTime::FromValue(100);
    items[1].playTime = 30;
    items[2].name = "C";
    items[2].lastWrite = os::FileTime::FromValue(200);
    items[2].playTime = 20;
    auto names = [&items] {
        std::string s;
        for (const auto& i : items) {
            s += i.name;
        }
        return s;
    };
    // A new sort orders by name, ascending, with 'C' before 'a' by character code. For schedules,
    // clicking column 1 switches to the write time (100, 200, 300 gives aCb), and clicking it
    // again reverses the order.
    ChooserSort sort;
    sort.Apply(StoreKind::Schedules, items);
    EXPECT_EQ(names(), "Cab") << "case-sensitive";
    sort.Click(1);
    sort.Apply(StoreKind::Schedules, items);
    EXPECT_EQ(names(), "aCb");
    sort.Click(1);
    sort.Apply(StoreKind::Schedules, items);
    EXPECT_EQ(names(), "bCa") << "newest first";
    sort.Click(1);
    EXPECT_TRUE(sort.ascending);
    sort.Apply(StoreKind::Programs, items);
    EXPECT_EQ(names(), "bCa") << "programs' column 1 is the duration";
    // Programs have the write time in column 2. Changing the column sorts ascending, so the times
    // 100, 200, 300 give aCb again.
    sort.Click(2);
    sort.Apply(StoreKind::Programs, items);
    EXPECT_EQ(names(), "aCb");

    EXPECT_EQ(FormatPlayTime(3725), "01:02:05");
    EXPECT_EQ(FormatPlayTime(0), "00:00:00");
    const os::FileTime t = os::DateTime(2026, 3, 4, 5, 6, 7).ToFileTime();
    EXPECT_EQ(FormatChooserTime(t, StoreKind::Schedules), "2026/03/04 05:06:07");
}

TEST(ChooserList, ProgramCommitTakesTheSelectedRow) {
    std::vector<ChooserItem> items(3);
    items[0].name = "Promo";
    items[0].path = "/p/one";
    items[1].name = "Promo";
    items[1].path = "/p/two";
    items[2].name = "News";
    items[2].path = "/p/news";

    ProgramCommit c = CommitProgram(" Promo ", 0, items);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.name, "Promo");
    EXPECT_EQ(c.path, "/p/one") << "the chosen row, not the last of that name";
    c = CommitProgram("Promo", -1, items);
    EXPECT_EQ(c.path, "/p/two") << "without a selection the last row of that name";
    // A name that no row has is still accepted with an empty path, so a caller must expect ok
    // without a path.
    c = CommitProgram("Other", -1, items);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.path, "");

    // Blanks are trimmed before the check, so a name of blanks alone is refused even with a row
    // selected.
    c = CommitProgram("  ", 0, items);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.stringId, 127);
    // 255 characters are the longest name accepted; the limit goes along as an argument for the
    // message.
    c = CommitProgram(std::string(256, 'x'), 0, items);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.stringId, 129);
    EXPECT_EQ(c.args, std::vector<std::string>{"255"});
    EXPECT_TRUE(CommitProgram(std::string(255, 'x'), 0, items).ok);
}
