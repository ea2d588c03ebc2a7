// The viewer's window under a display: a built-in-layout package and a
// theme package fed from a loopback server, the titles cycling through the
// slots, titles shown as cleaned HTML (references, markup, a hostile title
// that runs nothing), and Esc ending the viewer, its work folder, the player
// and raising the editor.
#include <gtest/gtest.h>

#include <functional>

#include <wx/log.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include "archive/log.h"
#include "endpoint/fake_program.h"
#include "feedviewer/core/viewerstart.h"
#include "feedviewer/ui/newsglassdlg.h"
#include "httpd/fake_httpd.h"
#include "os/fileio.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"
#include "tests/feedviewer/ui/pagescript.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/closetest.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

using guitest::PumpUntil;
using viewertest::Eval;
using viewertest::SlotTitle;

using testsupport::TempFolder;

constexpr const char* kHostileTitle =
    "<img src=x onerror=\"document.title='owned'\">Bad <b>news</b>";
// What the hostile title shows: its image is dropped, its bold kept.
constexpr const char* kHostileTitleShown = "Bad news";

class NewsglassWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(server.Start());
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 1; i <= 5; ++i) {
            items.emplace_back("Item " + std::to_string(i), "Story " + std::to_string(i));
        }
        items[1].first = kHostileTitle;
        items[2].second = "Read <a href=\"http://example.com/\">more</a><script>x()</script>";
        testsupport::WriteFile(served / "feed.xml", viewertest::RssFeed(items));
        package.url = server.Url("/feed.xml");
        package.fields[15] = "1";  // the switch interval: 1 s
        package.fields[27] = "0";  // no transition effect
    }
    void TearDown() override { ResetDataFolderCacheForTest(); }

    CNewsglassDlg* Open(const std::string& height = "320") {
        EXPECT_TRUE(viewertest::WritePackage(packagePath, package));
        auto* dlg = new CNewsglassDlg(log, {packagePath, "20", "30", "640", height});
        EXPECT_TRUE(dlg->OnInitDialog());
        dlg->Show();
        return dlg;
    }

    testsupport::ScopedTestEnvironment env;
    TempFolder served;
    TempFolder feeds;
    fakes::FakeHttpd server{served.Path()};
    viewertest::Package package;
    std::string packagePath = feeds / "Show.tkp";
    std::string unpackFolder = feeds / "Show";
    CLog log{CLog::Base::kProgramFolder};
};

TEST_F(NewsglassWindow, BuiltInLayoutShowsTheFeedCyclesItsTitlesAndKeepsHostileTextInert) {
    CNewsglassDlg* dlg = Open();
    wxWeakRef<CNewsglassDlg> alive(dlg);
    ASSERT_TRUE(PumpUntil([&] { return SlotTitle(dlg, 1) == "Item 1"; }));
    EXPECT_EQ(dlg->GetPosition(), wxPoint(20, 30));
    EXPECT_EQ(dlg->GetSize(), wxSize(640, 320));
    // The hostile title is cleaned: no image made from it, nothing it ran.
    EXPECT_EQ(SlotTitle(dlg, 2), kHostileTitleShown);
    EXPECT_EQ(Eval(dlg, "String(document.getElementsByTagName('img').length)"), "0");
    EXPECT_EQ(Eval(dlg, "String(document.getElementsByTagName('script').length)"), "1");
    EXPECT_NE(Eval(dlg, "document.title"), "owned");
    // The anchor of item 3 is an unknown element now: its word shows, unlinked.
    EXPECT_EQ(Eval(dlg, "document.getElementById('description_content_3').textContent"),
              "Read more");
    EXPECT_EQ(Eval(dlg, "String(document.getElementsByTagName('a').length)"), "0");
    guitest::Pump(200);
    guitest::SaveScreenshot(dlg, "newsglass-builtin");

    // Three slots, five items: 1-3, then 4, 5, 1, then 2, 3, 4.
    ASSERT_TRUE(PumpUntil([&] { return SlotTitle(dlg, 1) == "Item 4"; }, 5000));
    EXPECT_EQ(SlotTitle(dlg, 2), "Item 5");
    EXPECT_EQ(SlotTitle(dlg, 3), "Item 1");
    ASSERT_TRUE(PumpUntil([&] { return SlotTitle(dlg, 1) == kHostileTitleShown; }, 5000));
    EXPECT_EQ(SlotTitle(dlg, 3), "Item 4");
    EXPECT_EQ(Eval(dlg, "String(document.getElementsByTagName('img').length)"), "0");

    // Esc: the work folder goes, the editor is raised and told, the player
    // gets WM_CLOSE and then the key itself, and the viewer ends.
    fakes::FakeProgram editor;
    fakes::FakeProgram player;
    ASSERT_TRUE(editor.Start("Lumelle_Newsloom_ClassName"));
    ASSERT_TRUE(player.Start("Lumelle_Showbox_ClassName", "Kolta Orvanta Showbox"));
    ASSERT_TRUE(os::PathExists(unpackFolder));
    dlg->WebView()->RunScriptAsync(
        "document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: "
        "true}));");
    ASSERT_TRUE(PumpUntil([&] { return !alive; }, 10000));
    EXPECT_FALSE(os::PathExists(unpackFolder));
    EXPECT_TRUE(os::PathExists(packagePath));
    ASSERT_TRUE(editor.WaitForCount(2, 5000));
    ASSERT_TRUE(player.WaitForCount(2, 5000));
    auto told = editor.Received();
    EXPECT_EQ(told[0].kind, fakes::ReceivedRecord::kActivate);
    EXPECT_EQ(told[1].message, os::WM_MYMESSAGE);
    auto closed = player.Received();
    EXPECT_EQ(closed[0].message, os::WM_CLOSE);
    EXPECT_EQ(closed[1].message, os::WM_KEYDOWN);
    EXPECT_EQ(closed[1].wParam, os::VK_ESCAPE);
}

// Titles as feeds send them, with references, entities escaped twice and
// markup: shown as HTML, cleaned, on the page the viewer builds and on the
// page the script fills.
TEST_F(NewsglassWindow, TitlesShowAsCleanedHtml) {
    const std::pair<std::string, std::string> titles[] = {
        {"Tom&#8217;s diner", "Tom\u2019s diner"},
        {"AT&amp;T", "AT&T"},
        {"<b>Bold</b> news", "Bold news"},
        {"<script>document.title='owned'</script>Safe", "Safe"},
        {"\"Quoted\" &quot;twice&quot; 'single'", "\"Quoted\" \"twice\" 'single'"},
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& [title, shown] : titles) {
        items.emplace_back(title, "Story");
    }
    // RssFeed escapes them once more: "Tom&amp;#8217;s", "AT&amp;amp;T".
    testsupport::WriteFile(served / "feed.xml", viewertest::RssFeed(items));
    package.fields[1] = "5";        // all five on the page
    package.fields[10] = "normal";  // so that the bold title stands out
    CNewsglassDlg* dlg = Open("480");
    const auto showsTitles = [&] {
        for (int k = 1; k <= 5; ++k) {
            if (SlotTitle(dlg, k) != titles[k - 1].second) {
                return false;
            }
        }
        return true;
    };
    const auto checkMarkup = [&] {
        EXPECT_EQ(Eval(dlg, "document.getElementById('title_content_3').innerHTML"),
                  "<b>Bold</b> news");
        EXPECT_EQ(Eval(dlg,
                       "getComputedStyle(document.querySelector('#title_content_3 b'))"
                       ".fontWeight"),
                  "700");
        EXPECT_EQ(Eval(dlg, "String(document.getElementsByTagName('script').length)"), "1");
        EXPECT_NE(Eval(dlg, "document.title"), "owned");
    };
    ASSERT_TRUE(PumpUntil(showsTitles));
    checkMarkup();
    // The script's next page (the same five again) fills the slots anew.
    Eval(dlg,
         "for (var k = 1; k <= 5; ++k) "
         "document.getElementById('title_content_' + k).innerHTML = 'stale';");
    ASSERT_TRUE(PumpUntil(showsTitles, 5000));
    checkMarkup();
    guitest::Pump(200);
    guitest::SaveScreenshot(dlg, "newsglass-titles");
}

TEST_F(NewsglassWindow, ThemePackageUsesItsStyleSheetAndAnimates) {
    package.fields[2] = "Plain";
    package.fields[26] = "0";
    package.fields[27] = "3";  // fade
    package.fields[28] = "1";
    package.AddTheme("Plain");
    CNewsglassDlg* dlg = Open();
    ASSERT_TRUE(PumpUntil([&] { return SlotTitle(dlg, 1) == "Item 1"; }));
    EXPECT_NE(Eval(dlg, "document.getElementById('cssid').getAttribute('href')")
                  .find("/Show/Plain/Css/theme.css"),
              std::string::npos);
    guitest::Pump(200);
    guitest::SaveScreenshot(dlg, "newsglass-theme");
    // Hidden, filled and shown again: the next page arrives faded in.
    ASSERT_TRUE(PumpUntil([&] { return SlotTitle(dlg, 1) == "Item 4"; }, 8000));
    ASSERT_TRUE(PumpUntil(
        [&] { return Eval(dlg, "document.getElementById('table1').style.opacity") == "1"; }, 5000));

    // A close request from another program removes the work folder too.
    os::PostMessageToClass("Lumelle_Newsglass_ClassName", os::WM_CLOSE, 0, 0);
    wxWeakRef<CNewsglassDlg> alive(dlg);
    ASSERT_TRUE(PumpUntil([&] { return !alive; }, 10000));
    EXPECT_FALSE(os::PathExists(unpackFolder));
}

// Feeds that attack the viewer, served from the loopback server: the
// window keeps answering while they are fetched and refused.
class HostileFeed : public NewsglassWindow {
protected:
    std::string Log() const {
        std::string data;
        GetDataFolder(data, os::MAX_PATH_LONG, false);
        std::string text;
        os::ReadWholeFile(data + "/Log/Newsglass.log", text);
        return text;
    }
    // The temporary file of a download into the unpack folder.
    bool Downloading() const {
        const std::string temporary = std::string(newsglass::kFeedFileName).append(".tmp-");
        std::vector<std::string> files;
        os::ListFilesBelow(unpackFolder, files);
        for (const std::string& f : files) {
            if (f.starts_with(temporary)) {
                return true;
            }
        }
        return false;
    }
    // Another program's close request ends the window and its work folder.
    void CloseFromOutside(CNewsglassDlg* dlg) {
        wxWeakRef<CNewsglassDlg> alive(dlg);
        os::PostMessageToClass("Lumelle_Newsglass_ClassName", os::WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !alive; }, 10000));
        EXPECT_FALSE(os::PathExists(unpackFolder));
    }
};

TEST_F(HostileFeed, AnEntityBombIsRefusedWithALogLineAndTheWindowAnswers) {
    testsupport::WriteFile(served / "feed.xml", viewertest::EveryTextEntityFeed());
    CNewsglassDlg* dlg = Open();
    ASSERT_TRUE(PumpUntil([&] {
        return Log().find("the feed's entities expand to too much text") != std::string::npos;
    }));
    EXPECT_EQ(Eval(dlg, "String(6*7)"), "42");
    EXPECT_TRUE(dlg->Viewer().DisplayList().empty());
    guitest::Pump(200);
    guitest::SaveScreenshot(dlg, "newsglass-hostile-feed");
    CloseFromOutside(dlg);
}

TEST_F(HostileFeed, ASlowFeedLeavesTheWindowAnsweringAndAClosingWindowStopsIt) {
    server.SetRule("/feed.xml", fakes::MakeHttpRule("delay=60000"));
    CNewsglassDlg* dlg = Open();
    ASSERT_TRUE(PumpUntil([&] { return server.CountRequests("/feed.xml") == 1; }));
    // The window's thread runs while the server still holds the download.
    EXPECT_EQ(Eval(dlg, "String(6*7)"), "42");
    EXPECT_TRUE(Downloading());
    EXPECT_TRUE(dlg->Viewer().Fetching());
    CloseFromOutside(dlg);
}

// Another program's WM_CLOSE while the page runs a script of the viewer's
// (the browser's nested loop lets it in): the window ends once the script's
// handler has returned, and removes its work folder as a close does.
class NewsglassCloseWhileBusy : public NewsglassWindow {};

TEST_F(NewsglassCloseWhileBusy, AClosePostedWhileAScriptRunsWaitsForIt) {
    CNewsglassDlg* dlg = Open();
    wxWeakRef<CNewsglassDlg> alive(dlg);
    ASSERT_TRUE(PumpUntil([&] { return SlotTitle(dlg, 1) == "Item 1"; }));
    // The viewer's next page change (within a second) finds the page slow
    // for 3 s; the close comes 1.5 s from now, while that script runs.
    Eval(dlg,
         "window.slowOnce=true;var lookUp=document.getElementById.bind(document);"
         "document.getElementById=function(id){if(window.slowOnce){window.slowOnce=false;"
         "var t=Date.now();while(Date.now()-t<3000){}}return lookUp(id);};");
    closetest::Program poster({"/bin/sh", "-c", "sleep 1.5 && exec \"$0\" \"$1\" 16",
                               testsupport::HelperPath("post_message"),
                               "Lumelle_Newsglass_ClassName"});
    ASSERT_TRUE(poster.Started());
    ASSERT_TRUE(PumpUntil([&] { return !alive; }, 15000));
    int status = -1;
    ASSERT_TRUE(PumpUntil([&] { return poster.Ended(&status); }));
    EXPECT_EQ(status, 0) << "the close was posted to the running window";
    EXPECT_FALSE(os::PathExists(unpackFolder));
}

}  // namespace
