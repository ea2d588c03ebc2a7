/*
 * Checks the feed helpers that sit below the editor's windows: colour, line end, caption and field
 * building for settings, the UTF-16 and file URL conversions, and the config, theme and copy
 * functions that work on real folders. Most settings tests take a fresh FeedSettings from
 * Defaults(), change a few fields and compare the whole result. The folder tests share the
 * m_folders of their fixture and may remove or add files in it. The last test runs its body
 * through RunUnprivileged, so it reports by a returned number and the expectation stands outside
 * the body.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "feedshared/feedpackage.h"
#include "feedshared/feedsettings.h"
#include "feedshared/feedtext.h"
#include "feedtest.h"
#include "shared/datafolder.h"

namespace {

using feedtest::Defaults;

// Red is the lowest byte of a ColorRef and blue the third, the reverse of the HTML order: 5 | 171
// << 16 is 0xAB0005, yet its text is "#0500ab".
TEST(FeedSettings, ColorsConvertBothWays) {
    EXPECT_EQ(feed::ColorToHtml(5 | 0 << 8 | 171 << 16), "#0500ab");
    EXPECT_EQ(feed::ColorToHtml(0xFFFFFF), "#ffffff");
    // The leading # is optional and hex digits may be upper case. Text without exactly six digits,
    // such as the four of "#05ab" or the seven of "#0500ab0", gives 0, which is also the value of
    // black.
    const struct {
        const char* text;
        feed::ColorRef color;
    } cases[] = {
        {"#0500ab", 5 | 171 << 16},
        {"0500ab", 5 | 171 << 16},
        {"#05ab", 0},
        {"#FFFFFF", 0xFFFFFF},
        {"", 0},
        {"#0500ab0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feed::HtmlToColor(c.text), c.color) << c.text;
    }
}

// A lone CR and a lone LF each become CR LF, while an existing pair stays one line end. So
// "\r\r\n" is a lone CR followed by a pair and yields two line ends, not three.
TEST(FeedSettings, NormalizeLineEndsMakesEveryLineEndCrLf) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\rb\nc\r\nd\r", "a\r\nb\r\nc\r\nd\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the control characters, so a failing case can be told apart in the
        // trace.
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        std::string text = c.in;
        feed::NormalizeLineEnds(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(FeedSettings, CaptionShowsTheModifiedMark) {
    feed::FeedSettings s = Defaults();
    s.m_strTitle = "News";
    EXPECT_EQ(feed::CaptionText(s), "News - Newsloom");
    s.m_bModified = 1;
    EXPECT_EQ(feed::CaptionText(s), "News* - Newsloom");
}

// Only the part from the last dot on is cut, whatever its case: "a.b.gif" gives "a.b", and a name
// without a dot is returned whole.
TEST(FeedSettings, ThemeNameIsTheThumbnailLessItsLastExtension) {
    const struct {
        const char* file;
        const char* theme;
    } cases[] = {
        {"Ocean.jpg", "Ocean"}, {"Forest.PNG", "Forest"},       {"png.png", "png"},
        {"a.b.gif", "a.b"},     {"NoExtension", "NoExtension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(feed::ThemeNameFromThumbnail(c.file), c.theme);
    }
}

// Pins the order and the number of the comma-separated fields. An unset URL leaves its field
// empty, and each style text is wrapped in <css> marks even when it is empty.
TEST(FeedSettings, DefaultFieldsOfAnEnglishSystem) {
    feed::FeedSettings s = Defaults();
    EXPECT_EQ(feed::BuildConfigFields(s),
              " ,3,,#ffe5bd,#,#c0893c,#ebbe7f,Arial,15,#FFFF00,Bold,Arial,12,#800000,Bold,10,none,"
              "none,15,<css></css>,<css></css>,<css></css>,center,middle,center,middle,0,1,2");
}

TEST(FeedSettings, BuildConfigFieldsJoinsStyleLinesInTheSettings) {
    feed::FeedSettings s = Defaults();
    s.m_strFeedUrl = "http://x";
    s.m_bAdvanced = 1;
    s.m_strAdvEffect = "7";
    // BuildConfigFields takes the settings by reference and writes the joined style text back into
    // them, so the caller's own copy changes as well as the returned line.
    s.m_strTitleCssText = "color:red;\r\nfont-size:3px;\r\n";
    std::string fields = feed::BuildConfigFields(s);
    EXPECT_EQ(s.m_strTitleCssText, "color:red;font-size:3px;");
    EXPECT_NE(fields.find(",<css>color:red;font-size:3px;</css>,"), std::string::npos);
    EXPECT_EQ(fields.substr(0, 2), "1,");
    // The last three fields are the advanced flag, the advanced effect and a value left at its
    // default; the defaults above end in 0,1,2.
    EXPECT_EQ(fields.substr(fields.size() - 6), ",1,7,2");
}

TEST(FeedSettings, FontFacesFollowTheLocale) {
    testsupport::ScopedTestEnvironment env;
    feed::FeedFolders folders{"/nowhere", "/opt/x"};
    feed::FeedSettings s;
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both must be gone for the LANG set
    // below to decide.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "ja_JP.UTF-8", 1);
    feed::SetDefaults(s, folders);
    EXPECT_EQ(
        s.m_strTitleFontFace,
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
    EXPECT_EQ(s.m_strDescFontFace, s.m_strTitleFontFace);
    setenv("LANG", "C.UTF-8", 1);
    // The same settings object is used again, so this also shows that SetDefaults replaces a font
    // face already stored.
    feed::SetDefaults(s, folders);
    EXPECT_EQ(s.m_strTitleFontFace, "Arial");
    EXPECT_EQ(s.m_strProgramFolder, "/opt/x");
}

TEST(FeedText, Utf16RoundTripsAndCountsCharacters) {
    const std::string text =
        "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80";  // a, e-acute, a kana, an emoji
    // Three characters take one 16-bit unit each and the emoji takes a surrogate pair: 2 + 2 + 2 +
    // 4 = 10 bytes, with no byte order mark. CharCount below still counts the pair as one
    // character.
    EXPECT_EQ(feed::Utf8ToUtf16Le(text).size(), 10u);
    EXPECT_EQ(feed::Utf16LeToUtf8(feed::Utf8ToUtf16Le(text)), text);
    EXPECT_EQ(feed::CharCount(text), 4u);
    // The length must be given because the first byte is zero and would end a plain C string.
    EXPECT_EQ(feed::Utf16LeToUtf8(std::string("\x00\xD8", 2)), "\xEF\xBF\xBD");  // lone surrogate
    // A byte that cannot occur in UTF-8 becomes U+FFFD, stored low byte first.
    EXPECT_EQ(feed::Utf8ToUtf16Le("\xFF"), std::string("\xFD\xFF", 2));
}

TEST(FeedText, FileUrlsArePercentEncoded) {
    EXPECT_EQ(feed::FileUrl("/home/u/my pic's.png"), "file:///home/u/my%20pic%27s.png");
    EXPECT_EQ(feed::FileUrl("/a//b"), "file:///a//b");
    EXPECT_EQ(feed::FileUrl("feed.png"), "feed.png");
    EXPECT_EQ(feed::FileUrl("x\");y"), "x%22%29%3By");
}

class FolderTest : public feedtest::FeedTest {};

TEST_F(FolderTest, ConfigFolderIsMadeInTheDataFolder) {
    EXPECT_EQ(feed::GetConfigFolder(m_folders), m_folders.dataFolder + "/RSSConfig");
    struct stat st {};
    EXPECT_EQ(stat((m_folders.dataFolder + "/RSSConfig").c_str(), &st), 0);
    // The data folder is a plain file here, so no folder can be made beneath it and the result is
    // an empty string.
    feed::FeedFolders broken{Path("file"), ""};
    testsupport::WriteFile(Path("file"), "x");
    EXPECT_EQ(feed::GetConfigFolder(broken), "");
}

TEST_F(FolderTest, ThemeFolderFallsBackToTheProgramFolder) {
    EXPECT_EQ(feed::ThemeFolder(m_folders, "Dots"), m_folders.dataFolder + "/RSSThemes/Dots");
    // With the theme gone from the data folder, the same call must now answer with the program
    // folder's copy.
    std::filesystem::remove_all(m_folders.dataFolder + "/RSSThemes");
    EXPECT_EQ(feed::ThemeFolder(m_folders, "Dots"), m_folders.programFolder + "/RSSThemes/Dots");
    // A theme name has to be a single plain folder name. Empty or blank names, the parent folder,
    // either kind of slash and a drive prefix all give an empty path.
    for (const char* bad : {"", "..", "a/b", "a\\b", " ", "C:x"}) {
        EXPECT_EQ(feed::ThemeFolder(m_folders, bad), "") << bad;
    }
}

TEST_F(FolderTest, CopyFolderTreeNeverOverwritesAndNeverFollowsALink) {
    const std::string src = m_folders.dataFolder + "/RSSThemes";
    const std::string dst = Path("copy");
    // The target already holds part of the tree, so the copy has to merge into it: the user's
    // style.css stays, and the missing dot2.png beside it is added.
    std::filesystem::create_directories(dst + "/Dots/Css");
    testsupport::WriteFile(dst + "/Dots/Css/style.css", "mine");
    testsupport::WriteFile(Path("secret"), "secret");
    // One link leads to a file and one to a folder, as the two could be followed by different
    // code. Neither may appear in the copy, not even as a link.
    ASSERT_EQ(symlink(Path("secret").c_str(), (src + "/Plain/link.txt").c_str()), 0);
    ASSERT_EQ(symlink(Path("data").c_str(), (src + "/Plain/linkdir").c_str()), 0);

    feed::CopyFolderTree(src, dst, m_log);

    EXPECT_EQ(testsupport::ReadFile(dst + "/Dots/Css/style.css"), "mine");
    EXPECT_EQ(testsupport::ReadFile(dst + "/Dots/Images/dot2.png"),
              testsupport::ReadFile(src + "/Dots/Images/dot2.png"));
    EXPECT_TRUE(std::filesystem::exists(dst + "/Plain/themes.html"));
    EXPECT_FALSE(std::filesystem::exists(dst + "/Plain/link.txt"));
    EXPECT_FALSE(std::filesystem::exists(dst + "/Plain/linkdir"));
}

// A folder of the tree closed to a user whom permissions bind: the rest is
// copied, and the log names the folder whose files were left out.
TEST(CopyUnprivileged, AFolderThatCannotBeReadIsNamedInTheLogAndTheRestIsCopied) {
    testsupport::UnprivilegedFolder dir;
    const std::string src = dir / "RSSThemes";
    const std::string dst = dir / "copy";
    // 0: as expected; 1: the readable files not copied; 2: the log line
    // missing or not naming the folder; 3: set-up failed.
    const int outcome = testsupport::RunUnprivileged([&] {
        std::filesystem::create_directories(src + "/Dots/Images");
        testsupport::WriteFile(src + "/Dots/themes.html", "theme");
        testsupport::WriteFile(src + "/Dots/Images/dot1.png", "dot");
        // Mode 0 stops both listing and entering the folder. Root would pass regardless, which is
        // why the body runs unprivileged.
        if (chmod((src + "/Dots/Images").c_str(), 0) != 0) {
            return 3;
        }
        CLog log;
        feedtest::CaughtLines caught(log);
        feed::CopyFolderTree(src, dst, log);
        // The mode is given back before any return below, since a folder with mode 0 could not be
        // emptied by this user.
        chmod((src + "/Dots/Images").c_str(), 0755);
        if (testsupport::ReadFile(dst + "/Dots/themes.html") != "theme") {
            return 1;
        }
        // Exactly one line may be logged, and it must hold the full path in double quotes.
        return caught.lines.size() == 1 && caught.Holding("\"" + src + "/Dots/Images\"") == 1 ? 0
                                                                                              : 2;
    });
    EXPECT_EQ(outcome, 0);
}

}  // namespace
