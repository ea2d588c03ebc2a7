// Newsglass as a new user meets it under a window manager (openbox), in
// English and in Japanese: the borderless window takes exactly the place
// and size its command line gives, and a transition reveals the next page
// over the old one, never over the page's background. Screenshots of both
// languages.
#include <gmock/gmock.h>

#include <wx/log.h>
#include <wx/webview.h>

#include "archive/log.h"
#include "feedviewer/ui/newsglassdlg.h"
#include "httpd/fake_httpd.h"
#include "shared/datafolder.h"
#include "tests/feedviewer/ui/pagescript.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

using ::testing::IsEmpty;
using viewertest::Eval;
using viewertest::SlotTitle;

class NewsglassFirstStart : public guitest::WindowManagerSuite<> {
protected:
    static constexpr const char* kProgram = "Newsglass";

    void SetUp() override {
        ASSERT_TRUE(WindowManagerOk());
        // The test's environment set the locale back to C.
        guitest::RestoreSuiteLocale();
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(server.Start());
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 1; i <= 5; ++i) {
            items.emplace_back("Item " + std::to_string(i), "Story " + std::to_string(i));
        }
        testsupport::WriteFile(served / "feed.xml", viewertest::RssFeed(items));
        package.url = server.Url("/feed.xml");
        package.fields[15] = "2";  // the switch interval: 2 s
        package.fields[27] = "1";  // barn
        package.fields[28] = "2";  // over 2 s
    }
    void TearDown() override { ResetDataFolderCacheForTest(); }

    void CheckFirstStart(const std::string& shot) {
        ASSERT_TRUE(viewertest::WritePackage(packagePath, package));
        auto* dlg = new CNewsglassDlg(log, {packagePath, "20", "30", "640", "320"});
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->Show();
        ASSERT_TRUE(guitest::PumpUntil([&] { return SlotTitle(dlg, 1) == "Item 1"; }));
        guitest::Pump(500);
        // A borderless window: the window manager adds nothing and moves it
        // nowhere.
        EXPECT_EQ(dlg->GetScreenRect(), wxRect(20, 30, 640, 320));
        EXPECT_EQ(dlg->GetClientSize(), wxSize(640, 320));
        EXPECT_THAT(guitest::LayoutProblems(dlg), IsEmpty());
        EXPECT_THAT(guitest::EnglishTexts(guitest::VisibleTexts(dlg), {"Newsglass"}), IsEmpty())
            << "no labels of its own";
        EXPECT_NE(guitest::SaveScreenshot(dlg, shot), "");

        // The next page comes in over a copy of the old one that lies
        // exactly where the old slots were.
        ASSERT_TRUE(guitest::PumpUntil([&] { return SlotTitle(dlg, 1) == "Item 4"; }, 10000));
        const std::string copy =
            "(function(){var c=document.getElementsByClassName('newsglass_old');"
            "if(c.length===0){return 'none';}"
            "var a=c[0].getBoundingClientRect(),b=document.getElementById('table1')"
            ".getBoundingClientRect();"
            "return c.length+'|'+(c[0].textContent.indexOf('Item 1')>=0)+'|'+"
            "(Math.abs(a.left-b.left)<1&&Math.abs(a.top-b.top)<1&&"
            "Math.abs(a.width-b.width)<1)+'|'+document.getElementById('table1').style.zIndex;})()";
        // Three slots, the first copy with the old first title, in place,
        // under the slot.
        EXPECT_EQ(Eval(dlg, copy), "3|true|true|1");
        guitest::Pump(300);
        EXPECT_NE(guitest::SaveScreenshot(dlg, shot + "-switching"), "");
        // Once revealed, the copy is gone and the slot fully shown.
        EXPECT_TRUE(guitest::PumpUntil([&] { return Eval(dlg, copy) == "none"; }, 10000));
        EXPECT_EQ(Eval(dlg, "document.getElementById('table1').style.clipPath").find("50%"),
                  std::string::npos);
        dlg->Destroy();
        guitest::Pump(100);
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder served;
    testsupport::TempFolder feeds;
    fakes::FakeHttpd server{served.Path()};
    viewertest::Package package;
    std::string packagePath = feeds / "Show.tkp";
    CLog log{CLog::Base::kProgramFolder};
};

using NewsglassFirstStartJapanese = guitest::JapaneseSuite<NewsglassFirstStart>;

}  // namespace

TEST_F(NewsglassFirstStart, TheWindowTakesItsPlaceAndRevealsEachPageOverTheOld) {
    CheckFirstStart("firststart-newsglass-en");
}

TEST_F(NewsglassFirstStartJapanese, TheWindowTakesItsPlaceUnderAJapaneseLocale) {
    CheckFirstStart("firststart-newsglass-ja");
}
