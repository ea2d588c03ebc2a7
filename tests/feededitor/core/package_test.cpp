#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "archive/zipreader.h"
#include "feedshared/feedpackage.h"
#include "feedtest.h"
#include "os/fileio.h"
#include "tests/support/scriptedprompt.h"

namespace {

using feed::ConfigWriter;
using feed::LoadResult;
using feedtest::ConfigBytes;
using feedtest::Defaults;
namespace fs = std::filesystem;

std::vector<std::string> ZipNames(const std::string& path) {
    std::vector<std::string> names;
    ZipArchiveHandle* zip = OpenZipArchive(path, "");  // lists only
    if (!zip) {
        return names;
    }
    ZipArchiveItem item;
    GetZipArchiveItem(zip, -1, &item);
    for (int i = 0, n = item.index; i < n; ++i) {
        if (GetZipArchiveItem(zip, i, &item) == kZipOk) {
            names.push_back(item.name);
        }
    }
    CloseZipArchive(zip);
    return names;
}

class PackageTest : public feedtest::FeedTest {
protected:
    PackageTest() {
        fs::create_directories(Path("pics/other"));
        testsupport::WriteFile(Path("pics/title.png"), "title image");
        testsupport::WriteFile(Path("pics/page.png"), "page image");
        testsupport::WriteFile(Path("pics/other/title.png"), "");
    }

    feed::FeedSettings BasicItem() {
        feed::FeedSettings s = Defaults(m_folders.programFolder);
        s.m_strFeedUrl = s.m_strBasicUrl = "http://example.com/rss";
        s.m_strThemeName = "Dots";
        s.m_bModified = 1;
        return s;
    }

    feed::FeedSettings AdvancedItem() {
        feed::FeedSettings s = BasicItem();
        s.m_bAdvanced = 1;
        s.m_strAdvUrl = s.m_strFeedUrl;
        s.m_bTitleBgImage = 1;
        s.m_strTitleBgImage = "title.png";
        s.m_strTitleBgImagePath = Path("pics/title.png");
        s.m_bBodyBgImage = 1;
        s.m_strBodyBgImage = "page.png";
        s.m_strBodyBgImagePath = Path("pics/page.png");
        s.m_nSelectedPart = 2;
        return s;
    }

    // config.txt of a written package, read as the viewer reads it.
    feed::ConfigFile ConfigOf(const std::string& package) {
        const std::string folder = Path("look");
        fs::remove_all(folder);
        fs::create_directories(folder);
        EXPECT_EQ(feed::UnpackPackage(package, folder, m_log), feed::UnpackResult::kOk);
        feed::ConfigFile config;
        EXPECT_TRUE(feed::ReadConfigFileAt(folder + "/config.txt", config));
        return config;
    }

    int Save(feed::FeedSettings& s, const std::string& path) {
        return feed::SavePackage(s, path, m_folders, m_log, m_prompt);
    }

    testsupport::ScriptedPrompt m_prompt;
};

TEST_F(PackageTest, BasicItemSavesWithItsThemeAndLoadsBack) {
    feed::FeedSettings s = BasicItem();
    s.m_strTitleFontStyle = "italic";
    const std::string path = Path("News.tkp");
    ASSERT_EQ(Save(s, path), 1);
    EXPECT_EQ(s.m_strPackagePath, path);
    EXPECT_EQ(s.m_strTitle, "News");
    EXPECT_EQ(s.m_bModified, 0);
    EXPECT_EQ(ZipNames(path),
              (std::vector<std::string>{"config.txt", "Dots/themes.html", "Dots/Css/style.css",
                                        "Dots/Css/theme.css", "Dots/Images/dot1.png",
                                        "Dots/Images/dot2.png"}));

    feed::FeedSettings loaded = Defaults(m_folders.programFolder);
    loaded.m_bModified = 1;
    ASSERT_EQ(feed::LoadPackage(loaded, path, m_folders, m_log), LoadResult::kBasic);
    EXPECT_EQ(loaded.m_strPackagePath, path);
    EXPECT_EQ(loaded.m_bModified, 0);
    EXPECT_EQ(loaded.m_strFeedUrl, s.m_strFeedUrl);
    EXPECT_EQ(loaded.m_strBasicUrl, s.m_strFeedUrl);
    EXPECT_EQ(loaded.m_strThemeName, "Dots");
    EXPECT_EQ(loaded.m_strTitleFontStyle, "italic");
    EXPECT_EQ(m_prompt.Asked().size(), 0u);
    EXPECT_EQ(LogText(), "");
}

TEST_F(PackageTest, EachWriterPacksItsMembers) {
    const std::vector<std::string> images = {"page.png", "title.png"};
    const std::vector<std::string> theme = {"Dots\\themes.html", "Dots\\Css\\style.css",
                                            "Dots\\Css\\theme.css", "Dots\\Images\\dot1.png",
                                            "Dots\\Images\\dot2.png"};
    std::vector<std::string> both = images;
    both.insert(both.end(), theme.begin(), theme.end());
    const struct {
        ConfigWriter writer;
        bool advanced;
        std::vector<std::string> members;
    } cases[] = {
        {ConfigWriter::kFrame, false, both},         {ConfigWriter::kFrame, true, images},
        {ConfigWriter::kPreview, false, theme},      {ConfigWriter::kPreview, true, both},
        {ConfigWriter::kAdvancedView, true, images}, {ConfigWriter::kBasicView, false, both},
        {ConfigWriter::kBasicView, true, both},
    };
    for (const auto& c : cases) {
        feed::FeedSettings s = AdvancedItem();
        s.m_bAdvanced = c.advanced ? 1 : 0;
        std::vector<std::string> names;
        for (const feed::PackageMember& m : feed::PackageMembers(s, c.writer, m_folders)) {
            names.push_back(m.name);
        }
        EXPECT_EQ(names, c.members) << "writer " << int(c.writer) << " advanced " << c.advanced;
    }
    // A two-character theme name packs no theme; a theme without an Images
    // folder packs its three files.
    feed::FeedSettings s = BasicItem();
    s.m_strThemeName = "Do";
    EXPECT_TRUE(feed::PackageMembers(s, ConfigWriter::kFrame, m_folders).empty());
    s.m_strThemeName = "Plain";
    EXPECT_EQ(feed::PackageMembers(s, ConfigWriter::kFrame, m_folders).size(), 3u);
}

// The theme's Images folder, or a folder in it, closed to a user whom
// permissions bind: what can be read is packed, and the log says which
// folder kept the images out. A closed sub-folder keeps nothing out (its
// files are never packed) and is not mentioned.
TEST(PackageUnprivileged, ImagesThatCannotBeListedAreTracedNamingTheFolderAndTheRestIsPacked) {
    testsupport::UnprivilegedFolder dir;
    const std::vector<std::string> themeFiles = {"config.txt", "Dots/themes.html",
                                                 "Dots/Css/style.css", "Dots/Css/theme.css"};
    std::vector<std::string> withImage = themeFiles;
    withImage.push_back("Dots/Images/dot1.png");
    const struct {
        const char* closed;  // below the theme folder
        mode_t mode;
        std::vector<std::string> members;
        bool traced;
    } cases[] = {
        {"Images", 0, themeFiles, true},      // not listed at all
        {"Images", 0600, themeFiles, true},   // listed but not searched
        {"Images/sub", 0, withImage, false},  // a sub-folder, skipped anyway
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.closed) + " " + std::to_string(c.mode));
        const std::string data = dir / "data";
        const std::string theme = data + "/RSSThemes/Dots";
        const std::string package = dir / "News.tkp";
        // 0: as expected; 1: not written; 2: other members; 3: the log
        // line missing or not naming the folder; 4: set-up failed.
        const int outcome = testsupport::RunUnprivileged([&] {
            std::filesystem::create_directories(theme + "/Css");
            std::filesystem::create_directories(theme + "/Images/sub");
            for (const char* file : {"themes.html", "Css/style.css", "Css/theme.css",
                                     "Images/dot1.png", "Images/sub/dot2.png"}) {
                testsupport::WriteFile(theme + "/" + file, file);
            }
            if (chmod((theme + "/" + c.closed).c_str(), c.mode) != 0) {
                return 4;
            }
            feed::FeedSettings s = Defaults(dir / "program");
            s.m_strFeedUrl = s.m_strBasicUrl = "http://example.com/rss";
            s.m_strThemeName = "Dots";
            CLog log;
            feedtest::CaughtLines caught(log);
            const feed::FeedFolders folders{data, dir / "program"};
            const bool written =
                feed::WritePackage(s, ConfigWriter::kBasicView, package, folders, log);
            chmod((theme + "/" + c.closed).c_str(), 0755);
            if (!written) {
                return 1;
            }
            if (ZipNames(package) != c.members) {
                return 2;
            }
            const size_t lines = caught.Holding("Unable to archive Image Folder contents");
            const bool named = caught.Holding("\"" + theme + "/Images") == lines;
            return lines == (c.traced ? 1u : 0u) && named && caught.lines.size() == lines ? 0 : 3;
        });
        EXPECT_EQ(outcome, 0);
        ASSERT_TRUE(os::RemoveTree(data, dir.Path()));
    }
}

TEST_F(PackageTest, AdvancedItemRoundTripsWithItsImagesAndStyleTexts) {
    feed::FeedSettings s = AdvancedItem();
    s.m_strTitleCssText = "color:red;font-family:Arial, Helvetica;";
    s.m_strDescCssText = "a:1,,b:2;\r\nc:3";
    const std::string path = Path("Adv.tkp");
    ASSERT_EQ(Save(s, path), 1);
    EXPECT_EQ(ZipNames(path), (std::vector<std::string>{"config.txt", "page.png", "title.png"}));

    feed::FeedSettings loaded = Defaults(m_folders.programFolder);
    ASSERT_EQ(feed::LoadPackage(loaded, path, m_folders, m_log), LoadResult::kAdvanced);
    EXPECT_EQ(loaded.m_strTitleCssText, "color:red;font-family:Arial, Helvetica;");
    EXPECT_EQ(loaded.m_strTitleCss, loaded.m_strTitleCssText);
    EXPECT_EQ(loaded.m_strDescCssText, "a:1,,b:2;c:3");
    EXPECT_EQ(loaded.m_strAdvUrl, s.m_strFeedUrl);
    EXPECT_EQ(loaded.m_bAdvReload, 1);
    EXPECT_EQ(loaded.m_nSelectedPart, 2);
    EXPECT_EQ(loaded.m_bTitleBgImage, 1);
    EXPECT_EQ(loaded.m_strTitleBgImage, "title.png");
    EXPECT_EQ(testsupport::ReadFile(loaded.m_strTitleBgImagePath), "title image");
    EXPECT_EQ(testsupport::ReadFile(loaded.m_strBodyBgImagePath), "page image");
    EXPECT_EQ(fs::path(loaded.m_strTitleBgImagePath).parent_path().parent_path(),
              fs::path(m_folders.dataFolder + "/Temp"));

    // Saved again from the unpacked files, the package is the same item.
    const std::string again = Path("Again.tkp");
    ASSERT_EQ(Save(loaded, again), 1);
    EXPECT_EQ(ConfigOf(again).fields, ConfigOf(path).fields);
}

TEST_F(PackageTest, ItemOfTheAdvancedViewHasABlankTheme) {
    feed::FeedSettings s = AdvancedItem();
    s.m_strThemeName = " ";
    ASSERT_EQ(Save(s, Path("Blank.tkp")), 1);
    feed::FeedSettings loaded = Defaults(m_folders.programFolder);
    ASSERT_EQ(feed::LoadPackage(loaded, Path("Blank.tkp"), m_folders, m_log),
              LoadResult::kAdvanced);
    EXPECT_EQ(loaded.m_strThemeName, " ");
    EXPECT_EQ(loaded.m_bThemeSet, 1);
}

// Packages made by another zip tool, with "/" or "\\" between folders.
TEST_F(PackageTest, PackagesOfOtherToolsLoad) {
    const std::string packages = feedtest::FixtureFolder() + "/packages/";
    for (const char* name : {"basic.tkp", "basic-backslash.tkp"}) {
        SCOPED_TRACE(name);
        feed::FeedSettings s = Defaults(m_folders.programFolder);
        ASSERT_EQ(feed::LoadPackage(s, packages + name, m_folders, m_log), LoadResult::kBasic);
        EXPECT_EQ(s.m_strFeedUrl, "http://example.com/basic.rss");
        EXPECT_EQ(s.m_strThemeName, "Plain");
        EXPECT_EQ(s.m_strTitleFontStyle, "italic");
        EXPECT_EQ(s.m_strTitleAlign, "left");
        EXPECT_EQ(s.m_strDescVAlign, "bottom");
        EXPECT_EQ(s.m_strEffect, "4");
        size_t styles = 0;
        for (const auto& e : fs::recursive_directory_iterator(m_folders.dataFolder + "/Temp")) {
            styles += e.path().filename() == "style.css" &&
                      e.path().parent_path().filename() == "Css" &&
                      e.path().parent_path().parent_path().filename() == "Plain";
        }
        EXPECT_EQ(styles, 1u);
    }

    feed::FeedSettings s = Defaults(m_folders.programFolder);
    ASSERT_EQ(feed::LoadPackage(s, packages + "advanced.tkp", m_folders, m_log),
              LoadResult::kAdvanced);
    EXPECT_EQ(s.m_strAdvUrl, "http://example.com/advanced.rss");
    EXPECT_EQ(s.m_strThemeName, " ");
    EXPECT_EQ(s.m_strTitleCssText, "color:red;font-family:Arial, Helvetica;");
    EXPECT_EQ(s.m_strDescCssText, "padding:2px;\r\nmargin:1px");
    EXPECT_EQ(testsupport::ReadFile(s.m_strTitleBgImagePath), "title picture");
    EXPECT_EQ(testsupport::ReadFile(s.m_strBodyBgImagePath), "page picture");
    EXPECT_EQ(s.m_bDescBgImage, 0);
    EXPECT_EQ(s.m_strDescBgColor, "#ebbe7f");
    EXPECT_EQ(s.m_nSelectedPart, 2);
    EXPECT_EQ(s.m_nTitleBgKind, 3);
    EXPECT_EQ(s.m_strEffectDuration, "3");
}

TEST_F(PackageTest, EmptyFieldsKeepTheirPlace) {
    feed::FeedSettings s = BasicItem();
    s.m_strThemeName = "";
    s.m_strTitleAlign = "";
    s.m_strDescAlign = "right";
    s.m_strEffectDuration = "5";
    ASSERT_EQ(Save(s, Path("Empty.tkp")), 1);
    feed::FeedSettings loaded = Defaults(m_folders.programFolder);
    ASSERT_EQ(feed::LoadPackage(loaded, Path("Empty.tkp"), m_folders, m_log), LoadResult::kBasic);
    EXPECT_EQ(loaded.m_bThemeSet, 0);
    EXPECT_EQ(loaded.m_strTitleAlign, "");
    EXPECT_EQ(loaded.m_strDescAlign, "right");
    EXPECT_EQ(loaded.m_strEffectDuration, "5");
    EXPECT_EQ(loaded.m_strDescFontColor, "#800000");
}

TEST_F(PackageTest, WorkingConfigNeverLandsBesideThePackage) {
    testsupport::WriteFile(Path("config.txt"), "the user's own file");
    feed::FeedSettings s = BasicItem();
    ASSERT_EQ(Save(s, Path("News.tkp")), 1);
    ASSERT_EQ(Save(s, Path("News.tkp")), 1);  // over an existing package
    EXPECT_EQ(testsupport::ReadFile(Path("config.txt")), "the user's own file");
    for (const std::string& file : AllFiles()) {
        EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
        EXPECT_NE(fs::path(file).parent_path(), fs::path("data/Temp")) << file;
    }
}

TEST_F(PackageTest, FailedSaveKeepsTheOldPackageAndTheModifiedMark) {
    feed::FeedSettings s = BasicItem();
    ASSERT_EQ(Save(s, Path("News.tkp")), 1);
    const std::string old = testsupport::ReadFile(Path("News.tkp"));

    s.m_strItemCount = "5";
    s.m_bModified = 1;
    EXPECT_EQ(Save(s, Path("missing/Other.tkp")), 2);
    EXPECT_EQ(s.m_bModified, 1);
    EXPECT_EQ(s.m_strPackagePath, Path("News.tkp"));
    EXPECT_EQ(s.m_strTitle, "News");
    ASSERT_EQ(m_prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt::TextOf(m_prompt.Asked()[0]),
              "The RSS Config File \"" + Path("missing/Other.tkp") + "\" could not be saved.");
    EXPECT_NE(LogText().find("ERROR: Unable to create archive file " + Path("missing/Other.tkp")),
              std::string::npos);

    // No work folder can be made: nothing is written over the old package.
    fs::remove_all(m_folders.dataFolder + "/Temp");
    testsupport::WriteFile(m_folders.dataFolder + "/Temp", "in the way");
    EXPECT_EQ(Save(s, Path("News.tkp")), 2);
    EXPECT_EQ(testsupport::ReadFile(Path("News.tkp")), old);
    EXPECT_EQ(s.m_bModified, 1);
}

TEST_F(PackageTest, LoadUnpacksFreshAndAFailedLoadKeepsTheItemAndItsFiles) {
    feed::FeedSettings a = AdvancedItem();
    ASSERT_EQ(Save(a, Path("A.tkp")), 1);
    feed::FeedSettings s = Defaults(m_folders.programFolder);
    ASSERT_EQ(feed::LoadPackage(s, Path("A.tkp"), m_folders, m_log), LoadResult::kAdvanced);
    const feed::FeedSettings loadedA = s;

    // A stale config.txt in Temp must not stand in for a missing one.
    feed::FeedSettings stale = Defaults();
    testsupport::WriteFile(
        m_folders.dataFolder + "/Temp/config.txt",
        feed::EncodeConfigFile(feed::BuildConfigText(stale, ConfigWriter::kFrame)));
    const std::string noConfig = MakeZip("NoConfig.tkp", {{"title.png", "x"}});
    EXPECT_EQ(feed::LoadPackage(s, noConfig, m_folders, m_log), LoadResult::kNotLoaded);
    EXPECT_TRUE(s == loadedA);
    EXPECT_EQ(testsupport::ReadFile(s.m_strTitleBgImagePath), "title image");
    EXPECT_NE(LogText().find("ERROR: Cannot Read RSS Config File: " + noConfig), std::string::npos);

    // A good load empties Temp of the earlier item's files.
    feed::FeedSettings b = BasicItem();
    ASSERT_EQ(Save(b, Path("B.tkp")), 1);
    ASSERT_EQ(feed::LoadPackage(s, Path("B.tkp"), m_folders, m_log), LoadResult::kBasic);
    EXPECT_FALSE(fs::exists(loadedA.m_strTitleBgImagePath));
    EXPECT_FALSE(fs::exists(m_folders.dataFolder + "/Temp/config.txt"));
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(m_folders.dataFolder + "/Temp")) {
        EXPECT_TRUE(fs::exists(e.path() / "config.txt"));
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(PackageTest, FeedTableImageNameSurvivesALoadAndASave) {
    feed::FeedSettings s = BasicItem();
    s.m_bFeedBgImage = 1;
    s.m_strFeedBgImage = "feed.png";
    s.m_strFeedBgImagePath = "/somewhere/feed.png";
    ASSERT_EQ(Save(s, Path("Feed.tkp")), 1);
    EXPECT_EQ(ConfigOf(Path("Feed.tkp")).fields[feed::kFieldFeedBg], "feed.png");

    feed::FeedSettings loaded = Defaults(m_folders.programFolder);
    ASSERT_EQ(feed::LoadPackage(loaded, Path("Feed.tkp"), m_folders, m_log), LoadResult::kBasic);
    EXPECT_EQ(loaded.m_bFeedBgImage, 1);
    ASSERT_EQ(Save(loaded, Path("Feed2.tkp")), 1);
    EXPECT_EQ(ConfigOf(Path("Feed2.tkp")).fields[feed::kFieldFeedBg], "feed.png");
}

TEST_F(PackageTest, TwoImagesUnderOneNameAreRefused) {
    feed::FeedSettings s = AdvancedItem();
    s.m_strBodyBgImage = "title.png";
    s.m_strBodyBgImagePath = Path("pics/other/title.png");
    EXPECT_EQ(Save(s, Path("Twice.tkp")), 2);
    EXPECT_FALSE(fs::exists(Path("Twice.tkp")));
    ASSERT_EQ(m_prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt::TextOf(m_prompt.Asked()[0]),
              "The package cannot hold two files named \"title.png\".");

    // One file chosen for two areas is packed once.
    s.m_strBodyBgImagePath = s.m_strTitleBgImagePath;
    ASSERT_EQ(Save(s, Path("Once.tkp")), 1);
    EXPECT_EQ(ZipNames(Path("Once.tkp")), (std::vector<std::string>{"config.txt", "title.png"}));

    s.m_strBodyBgImage = "config.txt";
    EXPECT_EQ(Save(s, Path("Config.tkp")), 2);
}

TEST_F(PackageTest, CommasInNamesThatSplitLineTwoAreRefused) {
    const struct {
        const char* what;
        void (*change)(feed::FeedSettings&);
    } cases[] = {
        {"theme", [](feed::FeedSettings& s) { s.m_strThemeName = "Do,ts"; }},
        {"title font", [](feed::FeedSettings& s) { s.m_strTitleFontFace = "Arial, Helvetica"; }},
        {"description font", [](feed::FeedSettings& s) { s.m_strDescFontFace = "A,B"; }},
        {"image", [](feed::FeedSettings& s) { s.m_strTitleBgImage = "ti,tle.png"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        feed::FeedSettings s = AdvancedItem();
        c.change(s);
        testsupport::ScriptedPrompt prompt;
        EXPECT_EQ(feed::SavePackage(s, Path("Comma.tkp"), m_folders, m_log, prompt), 2) << c.what;
        EXPECT_FALSE(fs::exists(Path("Comma.tkp"))) << c.what;
        ASSERT_EQ(prompt.Asked().size(), 1u) << c.what;
        EXPECT_NE(prompt::TextOf(prompt.Asked()[0]).find("contains a comma"), std::string::npos);
        // The writer of the preview and the views refuses it too.
        EXPECT_FALSE(
            feed::WritePackage(s, ConfigWriter::kPreview, Path("Comma.tkp"), m_folders, m_log));
        EXPECT_FALSE(fs::exists(Path("Comma.tkp"))) << c.what;
    }
}

TEST_F(PackageTest, MissingAdvancedImagesAreListedInOneMessage) {
    feed::FeedSettings s = AdvancedItem();
    EXPECT_FALSE(feed::CheckBackgroundImages(s));
    s.m_strTitleBgImagePath.clear();
    s.m_bDescBgImage = 1;
    auto request = feed::CheckBackgroundImages(
        s, [](const char* english) { return std::string("[") + english + "]"; });
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text,
              "[Background image of the title has not been specified]\n"
              "[Description of the background image has not been specified.]\n"
              "[Please specify the background image you want to display]");
    s.m_bAdvanced = 0;
    EXPECT_FALSE(feed::CheckBackgroundImages(s));
}

// Packages that try to write outside their folder, or name files outside
// it: nothing is loaded, nothing is written outside the unpack folder, one
// log line, the item unchanged.
TEST_F(PackageTest, HostilePackagesWriteNothingOutside) {
    const std::string good = ConfigBytes("http://x", [] {
        feed::FeedSettings s = Defaults();
        return feed::BuildConfigText(s, ConfigWriter::kBasicView).line2;
    }());
    const auto withLine2 = [](const std::string& theme, const std::string& body) {
        feed::FeedSettings s = Defaults();
        s.m_strThemeName = theme;
        std::string text = feed::BuildConfigText(s, ConfigWriter::kBasicView).line2;
        std::vector<std::string> fields = feed::SplitConfigFields(text);
        fields[feed::kFieldAdvanced] = "1";
        std::string joined;
        for (const std::string& f : fields) {
            joined += (joined.empty() ? "" : ",") + f;
        }
        return ConfigBytes("http://x", joined, {"0", "0", body});
    };
    const std::string outside = Path("outside");
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"parent", {{"config.txt", good}, {"../outside/evil.txt", "x"}}},
        {"parent with backslashes", {{"config.txt", good}, {"a\\..\\..\\..\\outside\\evil", "x"}}},
        {"absolute", {{"config.txt", good}, {outside + "/evil.txt", "x"}}},
        {"drive", {{"config.txt", good}, {"C:evil.txt", "x"}}},
        {"empty component", {{"config.txt", good}, {"a//evil.txt", "x"}}},
        {"theme name", {{"config.txt", withLine2("../../../outside", "0")}}},
        {"image name", {{"config.txt", withLine2("", "../../../outside/evil.png")}}},
        {"no config", {{"title.png", "x"}}},
        {"short line 2", {{"config.txt", ConfigBytes("http://x", "1,3,Dots,#ffffff")}}},
    };
    fs::create_directories(outside);
    feed::FeedSettings s = AdvancedItem();
    s.m_bModified = 1;
    const feed::FeedSettings before = s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string package = MakeZip("Hostile.tkp", c.entries);
        const size_t logSize = LogText().size();
        EXPECT_EQ(feed::LoadPackage(s, package, m_folders, m_log), LoadResult::kNotLoaded);
        EXPECT_TRUE(s == before);
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_FALSE(fs::exists(m_folders.dataFolder + "/Temp") &&
                     !fs::is_empty(m_folders.dataFolder + "/Temp"));
        const std::string added = LogText().substr(logSize);
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    }
}

TEST_F(PackageTest, PackagesBeyondTheLimitsAreRefusedBeforeAnyExtraction) {
    // One entry declaring 4 GiB: the sizes of both headers are patched.
    std::string big = testsupport::ReadFile(MakeZip("Big.tkp", {{"config.txt", "x"}, {"a", "b"}}));
    const size_t central = big.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    std::memset(&big[central + 24], 0xF0, 4);  // the first entry's sizes
    std::memset(&big[22], 0xF0, 4);
    testsupport::WriteFile(Path("Big.tkp"), big);
    const std::string folder = Path("unpack");
    fs::create_directories(folder);
    EXPECT_EQ(feed::UnpackPackage(Path("Big.tkp"), folder, m_log), feed::UnpackResult::kRefused);
    EXPECT_TRUE(fs::is_empty(folder));

    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i <= feed::kMaxPackageEntries; ++i) {
        many.push_back({std::to_string(i), ""});
    }
    EXPECT_EQ(feed::UnpackPackage(MakeZip("Many.tkp", many), folder, m_log),
              feed::UnpackResult::kRefused);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_NE(LogText().find("Package refused (10001 entries)"), std::string::npos);

    testsupport::WriteFile(Path("NotZip.tkp"), "not a zip at all");
    EXPECT_EQ(feed::UnpackPackage(Path("NotZip.tkp"), folder, m_log),
              feed::UnpackResult::kCannotOpen);
    EXPECT_NE(LogText().find("Unable to extract archive file " + Path("NotZip.tkp")),
              std::string::npos);
}

}  // namespace
