// The editor frame's rules without a display: the save question, the
// package a second start hands over, the clean-up at close and the preview
// run with a stand-in viewer.
#include <gtest/gtest.h>

#include <filesystem>

#include "feededitor/ui/editorframe.h"
#include "feedshared/unpackfolder.h"
#include "os/fileio.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/scriptedprompt.h"

namespace {

using feedtest::FeedTest;
using prompt::Answer;
using testsupport::ScriptedPrompt;
using testsupport::WriteFile;

// Calls the editor's save, open, close and preview functions directly, with a settings object, a
// scripted prompt and lambdas standing in for the windows. A rule shows in the return value, in
// the settings left behind, in the questions asked and in the files on disk. Each test gets a new
// fixture, but within one test the same settings pass from call to call, so a later step depends
// on the path, title and flags that earlier steps left.
class FrameRules : public FeedTest {
protected:
    FrameRules() { s = feedtest::Defaults(m_folders.programFolder); }
    feed::FeedSettings s;
};

TEST_F(FrameRules, TheSaveQuestionGoesOnOnlyWhenTheItemIsSafeOrLetGo) {
    struct Case {
        int modified;
        std::string url;
        std::vector<Answer> answers;
        int saveResult;
        bool goesOn;
        int asked;
        int saves;
        int modifiedAfter;
    } cases[] = {
        {0, "http://x/", {}, 1, true, 0, 0, 0},                 // nothing to lose
        {1, "", {Answer::Yes}, 1, true, 1, 0, 0},               // no URL: discard
        {1, "", {Answer::No}, 1, false, 1, 0, 1},               // no URL: stay
        {1, "http://x/", {Answer::Yes}, 1, true, 1, 1, 1},      // saved
        {1, "http://x/", {Answer::Yes}, 2, false, 1, 1, 1},     // the save failed
        {1, "http://x/", {Answer::No}, 1, true, 1, 0, 1},       // go on unsaved
        {1, "http://x/", {Answer::Cancel}, 1, false, 1, 0, 1},  // stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modified << " '" << c.url << "' " << c.saveResult);
        s.m_bModified = c.modified;
        s.m_strFeedUrl = c.url;
        // A new prompt for each row, so that the count of questions starts at zero and no answer
        // is left over from the row before.
        ScriptedPrompt prompt;
        for (Answer a : c.answers) {
            prompt.Push(a);
        }
        int saves = 0;
        EXPECT_EQ(newsloom::AskToSave(s, prompt, newsloom::kOpenQuestion,
                                      [&] {
                                          ++saves;
                                          return c.saveResult;
                                      }),
                  c.goesOn);
        EXPECT_EQ(static_cast<int>(prompt.Asked().size()), c.asked);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(s.m_bModified, c.modifiedAfter);
    }
}

TEST_F(FrameRules, EachViewSavesItsOwnKindOfItemInPlaceOrUnderAChosenName) {
    s.m_strFeedUrl = s.m_strBasicUrl = s.m_strAdvUrl = "http://feeds.example.com/a.rss";
    ScriptedPrompt prompt;
    int asked = 0;
    std::string chosen = Path("Chosen.tkp");
    // Holds `chosen` by reference, so assigning a new path to it changes what the next file dialog
    // returns; `asked` counts how often a name was wanted.
    auto choose = [&] {
        ++asked;
        return chosen;
    };

    // A new Basic item asks for a name; once it exists Save writes in place.
    s.m_bModified = 1;
    ASSERT_EQ(newsloom::SaveFromView(s, {}, choose, m_folders, m_log, prompt), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s.m_strPackagePath, chosen);
    EXPECT_EQ(s.m_strTitle, "Chosen");
    EXPECT_EQ(s.m_bModified, 0);
    // Loaded into new defaults rather than into `s`, so what is read comes from the file and not
    // from the settings just saved.
    feed::FeedSettings back = feedtest::Defaults(m_folders.programFolder);
    EXPECT_EQ(feed::LoadPackage(back, chosen, m_folders, m_log), feed::LoadResult::kBasic);
    chosen = Path("Other.tkp");
    // The dialog would now return Other.tkp, but the item's path still names the existing
    // Chosen.tkp. An unchanged count and no Other.tkp show that the save went to the old path.
    ASSERT_EQ(newsloom::SaveFromView(s, {}, choose, m_folders, m_log, prompt), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(os::PathExists(chosen));
    // Save As always asks; a package deleted since asks too.
    ASSERT_EQ(newsloom::SaveFromView(s, {false, true}, choose, m_folders, m_log, prompt), 1);
    EXPECT_EQ(asked, 2);
    // The Save As above made Other.tkp the item's package, so this deletes the file its path still
    // names. A path alone is not enough for saving in place; the file must exist.
    std::filesystem::remove(chosen);
    chosen = Path("Third.tkp");
    ASSERT_EQ(newsloom::SaveFromView(s, {}, choose, m_folders, m_log, prompt), 1);
    EXPECT_EQ(asked, 3);

    // The Advanced view keeps its current part in the package and asks to be
    // reopened on it.
    s.m_bAdvanced = 1;
    chosen = Path("Advanced.tkp");
    // The braces give the Advanced view, Save As and the current part; the 3 must come back below
    // as the selected part of the loaded package.
    ASSERT_EQ(newsloom::SaveFromView(s, {true, true, 3}, choose, m_folders, m_log, prompt), 1);
    EXPECT_EQ(s.m_bAdvReload, 1);
    back = feedtest::Defaults(m_folders.programFolder);
    EXPECT_EQ(feed::LoadPackage(back, chosen, m_folders, m_log), feed::LoadResult::kAdvanced);
    EXPECT_EQ(back.m_nSelectedPart, 3);
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(FrameRules, AViewSaveWithoutUrlOrWithAMissingImageIsRefusedBeforeAnythingIsAsked) {
    s.m_strPackagePath = Path("Show.tkp");
    WriteFile(s.m_strPackagePath, "old");
    int asked = 0;
    auto choose = [&] {
        ++asked;
        return Path("New.tkp");
    };
    {
        ScriptedPrompt prompt;
        // The other two URLs are filled on purpose: the Basic view must refuse for its own empty
        // field. The next block turns this round for the Advanced view.
        s.m_strFeedUrl = s.m_strAdvUrl = "http://x/";
        s.m_strBasicUrl.clear();
        EXPECT_EQ(newsloom::SaveFromView(s, {}, choose, m_folders, m_log, prompt), 2);
        EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{115}));
    }
    {
        ScriptedPrompt prompt;
        s.m_strBasicUrl = "http://x/";
        s.m_strAdvUrl.clear();
        EXPECT_EQ(newsloom::SaveFromView(s, {true, false, 1}, choose, m_folders, m_log, prompt), 2);
        EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{115}));
    }
    {
        ScriptedPrompt prompt;
        s.m_strAdvUrl = "http://x/";
        s.m_bAdvanced = 1;
        s.m_bTitleBgImage = 1;
        s.m_strTitleBgImagePath.clear();
        // With Save As set, a name would be asked for even though the package exists, so the count
        // of 0 below proves that the image check comes before the dialog.
        EXPECT_EQ(newsloom::SaveFromView(s, {true, true, 1}, choose, m_folders, m_log, prompt), 2);
        ASSERT_EQ(prompt.Asked().size(), 1u);
        EXPECT_NE(prompt.Asked()[0].text.find("Background image of the title has not been"),
                  std::string::npos);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(testsupport::ReadFile(s.m_strPackagePath), "old");
}

TEST_F(FrameRules, OnlyAnExistingFileIsTakenFromASecondStart) {
    const std::string package = Path("Show.tkp");
    WriteFile(package, "zip");
    std::filesystem::create_directories(Path("Folder.tkp"));
    // One closing NUL is accepted and cut off. It is built as a string of length 1 because
    // appending the literal "\0" would add nothing.
    EXPECT_EQ(newsloom::HandedOverPackage(package + std::string(1, '\0')), package);
    EXPECT_EQ(newsloom::HandedOverPackage(package), package);
    EXPECT_FALSE(newsloom::HandedOverPackage(Path("missing.tkp")));
    EXPECT_FALSE(newsloom::HandedOverPackage(Path("Folder.tkp")));
    // Text after the NUL makes the whole message invalid, although the part before it names an
    // existing file.
    EXPECT_FALSE(newsloom::HandedOverPackage(package + std::string(1, '\0') + "x"));
    EXPECT_FALSE(newsloom::HandedOverPackage(""));
}

TEST_F(FrameRules, TheFileDialogsProposeThePackageOrTheTitleAndOfferAllFiles) {
    const std::string config = m_folders.dataFolder + "/RSSConfig";
    // An empty path falls back to the config folder, and only saving then proposes a name. For a
    // package directly under the root the folder must stay "/" and not become empty.
    const struct {
        const char* path;
        bool save;
        std::string folder;
        std::string name;
    } cases[] = {
        {"", true, config, "Untitled"},
        {"", false, config, ""},
        {"/feeds/shop/Show.tkp", true, "/feeds/shop", "Show.tkp"},
        {"/feeds/shop/Show.tkp", false, "/feeds/shop", "Show.tkp"},
        {"/Top.tkp", true, "/", "Top.tkp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "path \"" << c.path << "\", save " << c.save);
        s.m_strPackagePath = c.path;
        const newsloom::PackageDialog dialog = newsloom::PackageDialogFor(s, m_folders, c.save);
        EXPECT_EQ(dialog.folder, c.folder) << c.path << c.save;
        EXPECT_EQ(dialog.name, c.name) << c.path << c.save;
        EXPECT_STREQ(dialog.filter, "RSS Config Files (*.tkp)|*.tkp|All Files (*.*)|*.*");
    }
}

TEST_F(FrameRules, APackageTitleIsItsFileNameLessTkp) {
    // The ending is matched whatever its case, and the ".tkp" within a folder name in the next
    // line must not cut the title short.
    EXPECT_EQ(newsloom::TitleOf("/a/b/Show.TKP"), "Show");
    EXPECT_EQ(newsloom::TitleOf("/a/x.tkp.d/Show.tkp"), "Show");
}

TEST_F(FrameRules, ClosingRemovesTheWorkFilesButNeverAFolderTheViewerDidNotMake) {
    WriteFile(m_folders.dataFolder + "/Preview.tkp", "zip");
    std::filesystem::create_directories(m_folders.dataFolder + "/Temp/pkg-1");
    // A file inside a subfolder, so that removing Temp has to work through the whole tree.
    WriteFile(m_folders.dataFolder + "/Temp/pkg-1/logo.png", "png");
    std::filesystem::create_directories(Path("feeds/Show"));
    s.m_strPackagePath = Path("feeds/Show.tkp");
    WriteFile(s.m_strPackagePath, "zip");
    WriteFile(Path("feeds/Show/notes.txt"), "the user's own");  // no viewer mark

    // The folder beside Show.tkp has the package's name without its ending, but no marker file, so
    // it is left alone.
    newsloom::CleanOnClose(s, m_folders, m_log);
    EXPECT_FALSE(os::PathExists(m_folders.dataFolder + "/Preview.tkp"));
    EXPECT_FALSE(os::PathExists(m_folders.dataFolder + "/Temp"));
    EXPECT_TRUE(os::PathExists(Path("feeds/Show/notes.txt")));

    WriteFile(Path("feeds/Show/notes.txt"), "unpacked");
    // The marker counts by being there; its content is empty. With it the whole folder goes,
    // notes.txt included, while the package stays.
    WriteFile(Path("feeds/Show/") + newsglass::kUnpackMarker, "");
    newsloom::CleanOnClose(s, m_folders, m_log);
    EXPECT_FALSE(os::PathExists(Path("feeds/Show")));
    EXPECT_TRUE(os::PathExists(s.m_strPackagePath));
}

TEST_F(FrameRules, PreviewWritesThePackageAndStartsTheViewerByArgv) {
    s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/a b.rss";
    s.m_strPreviewX = "10";
    s.m_strPreviewY = "20";
    s.m_strPreviewWidth = "300";
    s.m_strPreviewHeight = "90";
    // The blank in the folder name shows that the package path reaches the viewer as one argument,
    // neither split nor quoted.
    m_folders.dataFolder = Path("data with blank");
    std::filesystem::create_directories(m_folders.dataFolder);
    const std::string unpack = m_folders.dataFolder + "/Preview";
    std::filesystem::create_directories(unpack);
    WriteFile(unpack + "/old.txt", "from the last preview");
    // Marks the old preview folder as unpacked by the viewer, which allows its removal; the last
    // check expects it gone.
    WriteFile(unpack + "/" + newsglass::kUnpackMarker, "");

    std::vector<std::string> argv;
    feed::FeedSettings read = feedtest::Defaults();
    feed::LoadResult loaded = feed::LoadResult::kNotLoaded;
    ASSERT_TRUE(newsloom::FeedPreviewThreadProc(
        s, m_folders, m_log, [&](const std::vector<std::string>& a) {
            argv = a;
            loaded = feed::LoadPackage(read, a[1], m_folders, m_log);
            return true;
        }));
    EXPECT_EQ(argv, (std::vector<std::string>{m_folders.programFolder + "/Newsglass",
                                              m_folders.dataFolder + "/Preview.tkp", "10", "20",
                                              "300", "90"}));
    EXPECT_EQ(loaded, feed::LoadResult::kBasic);
    EXPECT_EQ(read.m_strBasicUrl, "http://feeds.example.com/a b.rss");
    EXPECT_FALSE(os::PathExists(unpack));
}

TEST_F(FrameRules, TheRecentFileListKeepsTheLastFourPackagesNewestFirst) {
    const std::string ini = newsloom::ProfilePath(m_folders);
    {
        newsloom::RecentFiles recent(ini);
        EXPECT_TRUE(recent.Paths().empty());
        // After a, b, c the list is c, b, a. Adding a again moves it to the front: a, c, b. Then d
        // gives d, a, c, b, and e pushes b off the end: e, d, a, c. The empty name and the one
        // with a line break are ignored.
        for (const char* name : {"/f/a.tkp", "/f/b.tkp", "/f/c.tkp", "/f/a.tkp", "/f/d.tkp",
                                 "/f/e.tkp", "", "/f/bad\nname.tkp"}) {
            recent.Add(name);
        }
        EXPECT_EQ(recent.Paths(),
                  (std::vector<std::string>{"/f/e.tkp", "/f/d.tkp", "/f/a.tkp", "/f/c.tkp"}));
        recent.Remove("/f/d.tkp");
    }
    // The next start reads the list back.
    EXPECT_EQ(newsloom::RecentFiles(ini).Paths(),
              (std::vector<std::string>{"/f/e.tkp", "/f/a.tkp", "/f/c.tkp"}));

    // A hand-edited list with a gap and a repeat closes up.
    WriteFile(ini, "[Recent File List]\r\nFile1=/f/x.tkp\r\nFile3=/f/y.tkp\r\nFile4=/f/x.tkp\r\n");
    // Reading goes on past the missing File2 to File3, and File4 is dropped because File1 already
    // gave the same path.
    EXPECT_EQ(newsloom::RecentFiles(ini).Paths(),
              (std::vector<std::string>{"/f/x.tkp", "/f/y.tkp"}));
}

}  // namespace
