// The viewer's start-up: command line, unpack folder, config.txt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "feedviewer/core/pagebuild.h"
#include "feedviewer/core/viewerstart.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using newsglass::StartResult;
using newsglass::StartViewer;
using newsglass::ViewerStart;

// Each test gets a temporary folder with its own log and a feeds folder for packages. StartViewer
// then works on real files, and a test can check both what was logged and what was left on disk.
class ViewerStartTest : public testing::Test {
protected:
    // The log is sent to the temporary folder before any start writes to it. Packages go one level
    // down, so a listing of feeds shows what a start put beside the package without the log among
    // it.
    ViewerStartTest() : m_log(CLog::Base::kProgramFolder) {
        m_log.SetFilePath(m_folder / "Newsglass.log");
        fs::create_directories(Feeds());
    }
    std::string Feeds() const { return m_folder / "feeds"; }
    std::string Package(const std::string& name = "Show.tkp") const { return Feeds() + "/" + name; }
    std::string Log() const { return testsupport::ReadFile(m_folder / "Newsglass.log"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // The package path goes in front, so rest holds the arguments from the second on: x, y, width
    // and height. The default makes five arguments in all, a call with three strings makes four.
    ViewerStart Start(const std::string& package,
                      std::vector<std::string> rest = {"10", "20", "800", "120"}) {
        rest.insert(rest.begin(), package);
        return StartViewer(rest, m_log);
    }

    testsupport::TempFolder m_folder;
    CLog m_log;
};

TEST_F(ViewerStartTest, UnderFourArgumentsTheWindowStaysIdle) {
    // No argument, one and three: three is the highest count that still leaves the window idle.
    // The calls go to StartViewer itself, since Start would add a package path.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"Show.tkp"}, {"Show.tkp", "1", "2"}}) {
        ViewerStart start = StartViewer(args, m_log);
        EXPECT_EQ(start.result, StartResult::kIdle);
        EXPECT_FALSE(start.placed);
        EXPECT_EQ(start.geometry.width, 500);
        EXPECT_TRUE(start.fields.empty());
    }
    EXPECT_TRUE(Logged("Trace: wrong command line paramters!"));
}

TEST_F(ViewerStartTest, TheCommandLineGivesTheRectangleAndFourArgumentsKeepTheHeight) {
    ASSERT_TRUE(viewertest::WritePackage(Package(), {}));
    // With the package these are four arguments, one short of a height, so 600 stays. Blanks
    // before a number are skipped and reading stops at the first character that does not belong to
    // it: " 7" gives 7 and "-3x" gives -3.
    ViewerStart four = Start(Package(), {" 7", "-3x", "640"});
    EXPECT_TRUE(four.placed);
    EXPECT_EQ(four.geometry.x, 7);
    EXPECT_EQ(four.geometry.y, -3);
    EXPECT_EQ(four.geometry.width, 640);
    EXPECT_EQ(four.geometry.widthText, "640");
    EXPECT_EQ(four.geometry.height, 600);
    EXPECT_EQ(four.geometry.heightText, "600");
    // The height is the fifth argument counting the package; the sixth one, "extra", leaves it at
    // 120.
    ViewerStart five = Start(Package(), {"0", "0", "800", "120", "extra"});
    EXPECT_EQ(five.geometry.height, 120);
    EXPECT_EQ(five.geometry.heightText, "120");
}

TEST_F(ViewerStartTest, NumbersOutsideTheScreensRangeFallBackToTheirDefaults) {
    ASSERT_TRUE(viewertest::WritePackage(Package(), {}));
    ViewerStart start =
        Start(Package(), {"-2147483648", "32768", "-2147483648", "99999999999", "extra"});
    EXPECT_EQ(start.result, StartResult::kStarted);
    EXPECT_EQ(start.geometry.x, 100);
    EXPECT_EQ(start.geometry.y, 100);
    EXPECT_EQ(start.geometry.width, 500);
    EXPECT_EQ(start.geometry.widthText, "500");
    EXPECT_EQ(start.geometry.height, 600);
    EXPECT_EQ(start.geometry.heightText, "600");
    EXPECT_TRUE(
        Logged("ERROR: The window width -2147483648 on the command line lies outside 0 "
               "to 32767; 500 is used"));
    // The height was given as 99999999999; the log shows it as 2147483647, the largest 32-bit int,
    // so the number had been held to that before the range was checked.
    EXPECT_TRUE(Logged("ERROR: The window height 2147483647 on the command line lies outside"));
    // The layouts are computed from what was kept (an overflow there is
    // what the sanitizers report).
    const newsglass::Geometry& g = start.geometry;
    // The numbers follow the default width of 500 that replaced the bad one: 490 is 10 less for
    // the built-in table, 488 is 12 less for a theme's cell.
    EXPECT_EQ(newsglass::BuiltInLayoutNumbers(g.width, g.height, 3).tableWidth, 490);
    EXPECT_EQ(newsglass::ThemeLayoutNumbers(g.width, g.height, 3).cellWidth, 488);

    // The edges of the range are kept.
    ViewerStart edges = Start(Package(), {"-32768", "32767", "0", "32767"});
    EXPECT_EQ(edges.geometry.x, -32768);
    EXPECT_EQ(edges.geometry.y, 32767);
    EXPECT_EQ(edges.geometry.width, 0);
    EXPECT_EQ(edges.geometry.height, 32767);
}

TEST_F(ViewerStartTest, ThePackageIsUnpackedBesideItselfAndItsFieldsAreRead) {
    viewertest::Package p;
    p.url = "http://example.com/news.rss";
    p.fields[2] = "Plain";
    p.fields[19] = "<css>color:red;font-family:Arial, Helvetica;</css>";
    p.AddTheme("Plain");
    ASSERT_TRUE(viewertest::WritePackage(Package(), p));

    ViewerStart start = Start(Package());
    ASSERT_EQ(start.result, StartResult::kStarted);
    const std::string unpack = Feeds() + "/Show";
    EXPECT_EQ(start.unpackFolder, unpack);
    EXPECT_TRUE(fs::is_regular_file(unpack + "/" + newsglass::kUnpackMarker));
    EXPECT_TRUE(fs::is_regular_file(unpack + "/Plain/themes.html"));
    EXPECT_TRUE(fs::is_directory(unpack + "/Plain/Images"));
    EXPECT_EQ(start.themeStyleFolder, unpack + "/Plain/Css");
    EXPECT_EQ(start.feedUrl, "http://example.com/news.rss");
    // Stops the test before the indexes below could reach past the end of a short list.
    ASSERT_GE(start.fields.size(), 37u);
    EXPECT_EQ(start.fields[0], "http://example.com/news.rss");
    // The style text keeps its comma; the fields after it stay in place.
    EXPECT_EQ(start.fields[19], "color:red;font-family:Arial, Helvetica;");
    EXPECT_EQ(start.fields[22], "center");
    // A Basic item's Advanced-only fields are blanked.
    EXPECT_EQ(start.fields[30], " ");
    // Blanking has two forms: field 30 becomes a single blank, field 34 an empty string.
    EXPECT_EQ(start.fields[34], "");
    EXPECT_TRUE(Logged("Trace: Open input " + unpack + "/config.txt file finished"));
    EXPECT_TRUE(Logged("Trace: Start Feed Thread..."));
}

TEST_F(ViewerStartTest, EmptyFieldsKeepTheirPlaces) {
    viewertest::Package p;  // field 2, the theme name, is empty
    // Empties a field in the middle of the line as well; were it dropped instead of kept, #800000
    // would move from field 13 to 12.
    p.fields[12] = "";
    ASSERT_TRUE(viewertest::WritePackage(Package(), p));
    ViewerStart start = Start(Package());
    ASSERT_EQ(start.result, StartResult::kStarted);
    EXPECT_EQ(start.fields[2], "");
    EXPECT_EQ(start.fields[3], "#ffe5bd");
    EXPECT_EQ(start.fields[12], "");
    EXPECT_EQ(start.fields[13], "#800000");
    EXPECT_EQ(start.fields[26], "0");
}

TEST_F(ViewerStartTest, AdvancedImageLinesBecomePathsIntoTheUnpackFolder) {
    viewertest::Package p;
    p.fields[26] = "1";
    p.fields[6] = "#123456";
    p.imageLines = {"logo.png", "0", "page.png"};
    p.members = {{"logo.png", "L"}, {"page.png", "P"}};
    // Upper-case extension, and ".tkp" in a folder name: neither changes
    // where the images are.
    fs::create_directories(Feeds() + "/x.tkp");
    const std::string package = Feeds() + "/x.tkp/Show.TKP";
    ASSERT_TRUE(viewertest::WritePackage(package, p));

    ViewerStart start = Start(package);
    ASSERT_EQ(start.result, StartResult::kStarted);
    const std::string unpack = Feeds() + "/x.tkp/Show";
    EXPECT_EQ(start.unpackFolder, unpack);
    EXPECT_EQ(start.fields[5], unpack + "/logo.png");
    EXPECT_EQ(start.fields[3], unpack + "/page.png");
    EXPECT_EQ(start.fields[6], "#123456");  // line 4 "0" keeps the colour of line 2
    EXPECT_EQ(testsupport::ReadFile(start.fields[5]), "L");
    // Fields 30 and 34, blanked for a Basic item, hold values here.
    EXPECT_EQ(start.fields[30], "none");
    EXPECT_EQ(start.fields[34], "-1");
}

TEST_F(ViewerStartTest, AnEarlierMarkedUnpackFolderIsReplaced) {
    ASSERT_TRUE(viewertest::WritePackage(Package(), {}));
    ASSERT_EQ(Start(Package()).result, StartResult::kStarted);
    // The first start left its marker in the folder, which lets the second one replace it; this
    // file would survive if the package were merely unpacked over the old folder.
    testsupport::WriteFile(Feeds() + "/Show/stale.txt", "old");
    ASSERT_EQ(Start(Package()).result, StartResult::kStarted);
    EXPECT_FALSE(fs::exists(Feeds() + "/Show/stale.txt"));
    EXPECT_TRUE(fs::exists(Feeds() + "/Show/config.txt"));
}

TEST_F(ViewerStartTest, AFolderTheViewerDidNotMakeIsNeverDeleted) {
    ASSERT_TRUE(viewertest::WritePackage(Package(), {}));
    // The folder has the name the start would unpack to but no marker, so it counts as the user's.
    fs::create_directories(Feeds() + "/Show");
    testsupport::WriteFile(Feeds() + "/Show/mine.txt", "the user's");
    ViewerStart start = Start(Package());
    EXPECT_EQ(start.result, StartResult::kIdle);
    EXPECT_TRUE(start.fields.empty());
    EXPECT_EQ(testsupport::ReadFile(Feeds() + "/Show/mine.txt"), "the user's");
    EXPECT_EQ(testsupport::ListFolder(Feeds() + "/Show"), std::vector<std::string>{"mine.txt"});
    EXPECT_TRUE(Logged("was not made by Newsglass"));

    // Nor is a link of that name followed.
    fs::remove_all(Feeds() + "/Show");
    fs::create_directories(m_folder / "elsewhere");
    // The link's target does carry the marker, so the refusal cannot come from a missing marker
    // and has to rest on the link itself.
    testsupport::WriteFile(m_folder / "elsewhere/" + newsglass::kUnpackMarker, "");
    fs::create_directory_symlink(m_folder / "elsewhere", Feeds() + "/Show");
    EXPECT_EQ(Start(Package()).result, StartResult::kIdle);
    EXPECT_TRUE(fs::exists(m_folder / "elsewhere/" + newsglass::kUnpackMarker));
}

TEST_F(ViewerStartTest, APackageWhoseFirstEntryIsNotConfigTxtEndsTheProgram) {
    viewertest::Package p;
    // Puts page.png ahead of config.txt. Unlike the bad packages below, which leave an idle
    // window, this ends the program.
    p.configFirst = false;
    p.members = {{"page.png", "P"}};
    ASSERT_TRUE(viewertest::WritePackage(Package(), p));
    ViewerStart start = Start(Package());
    EXPECT_EQ(start.result, StartResult::kEnd);
    EXPECT_TRUE(Logged("Trace: Couldn't Open the file!"));
    EXPECT_FALSE(fs::exists(Feeds() + "/Show"));
}

// Bad input: a log line, an idle window, nothing written beside the package
// but the unpack folder.
TEST_F(ViewerStartTest, BadPackagesLeaveTheWindowIdle) {
    struct Case {
        const char* name;
        std::function<void(viewertest::Package&)> change;
        const char* logged;
    };
    const Case cases[] = {
        {"short line 2", [](viewertest::Package& p) { p.fields.resize(30); },
         "ERROR: Cannot Read RSS Config File"},
        {"advanced without lines 3-5", [](viewertest::Package& p) { p.fields[26] = "1"; },
         "ERROR: Cannot Read RSS Config File"},
        {"no line 2",
         [](viewertest::Package& p) {
             // The length is given because the text holds zero bytes: without it the string would
             // end after the "h", at 3 bytes instead of 8.
             p.configOverride = std::string(
                 "\xFF\xFE"
                 "h\0t\0\n\0",
                 8);
         },
         "ERROR: Cannot Read RSS Config File"},
        {"theme name with a path", [](viewertest::Package& p) { p.fields[2] = "../../evil"; },
         "is not a plain folder name"},
        {"image name with a path",
         [](viewertest::Package& p) {
             p.fields[26] = "1";
             p.imageLines = {"../../../.ssh/id_rsa", "0", "0"};
         },
         "is not a plain file name"},
        {"entry outside the folder",
         [](viewertest::Package& p) {
             p.members = {{"../evil.txt", "x"}};
         },
         "Package refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, so its unpack folder neither meets this start nor
        // shows up in the listing.
        fs::remove_all(Feeds());
        fs::create_directories(Feeds());
        viewertest::Package p;
        c.change(p);
        ASSERT_TRUE(viewertest::WritePackage(Package(), p));
        ViewerStart start = Start(Package());
        EXPECT_EQ(start.result, StartResult::kIdle);
        EXPECT_TRUE(Logged(c.logged)) << Log();
        // An entry "../evil.txt" unpacked as named would land here, beside the package.
        for (const std::string& name : testsupport::ListFolder(Feeds())) {
            EXPECT_TRUE(name == "Show.tkp" || name == "Show") << name;
        }
        EXPECT_FALSE(fs::exists(m_folder / "evil.txt"));
        // Where the theme name "../../evil" leads, counted from feeds/Show.
        EXPECT_FALSE(fs::exists(m_folder / "evil"));
    }
}

TEST_F(ViewerStartTest, AMissingOrDamagedPackageLeavesTheWindowIdle) {
    EXPECT_EQ(Start(Package("Missing.tkp")).result, StartResult::kIdle);
    testsupport::WriteFile(Package("Broken.tkp"), "not a zip at all");
    EXPECT_EQ(Start(Package("Broken.tkp")).result, StartResult::kIdle);
    EXPECT_TRUE(Logged("Unable to extract archive file"));
}

TEST_F(ViewerStartTest, RemoveUnpackFolderTakesOnlyMarkedFolders) {
    const std::string marked = m_folder / "marked";
    fs::create_directories(marked + "/sub");
    testsupport::WriteFile(marked + "/" + newsglass::kUnpackMarker, "");
    testsupport::WriteFile(marked + "/sub/a.txt", "a");
    // A link inside is removed, not followed.
    testsupport::WriteFile(m_folder / "outside.txt", "keep");
    fs::create_symlink(m_folder / "outside.txt", marked + "/sub/link");
    EXPECT_TRUE(newsglass::RemoveUnpackFolder(marked));
    EXPECT_FALSE(fs::exists(marked));
    EXPECT_EQ(testsupport::ReadFile(m_folder / "outside.txt"), "keep");

    const std::string plain = m_folder / "plain";
    fs::create_directories(plain);
    testsupport::WriteFile(plain + "/a.txt", "a");
    EXPECT_FALSE(newsglass::RemoveUnpackFolder(plain));
    EXPECT_TRUE(fs::exists(plain + "/a.txt"));

    // RemoveFolderTree asks for no marker. With true it empties the folder and keeps the folder
    // itself.
    EXPECT_TRUE(newsglass::RemoveFolderTree(plain, true));
    EXPECT_TRUE(fs::is_directory(plain));
    EXPECT_TRUE(testsupport::ListFolder(plain).empty());
}

}  // namespace
