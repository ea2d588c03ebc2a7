// The splash window of the manager's start: its size and place, the text of
// each load step shown at once (the start keeps the event loop busy), and
// the Japanese texts under a Japanese locale.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/translation.h>

#include <cstdlib>
#include <vector>

#include "manager/core/initialload.h"
#include "manager/ui/splashwnd.h"
#include "shared/gui/i18n.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"
#include "tests/support/xscreen.h"

namespace {

// The splash's text band as it is on the screen now.
std::vector<unsigned char> TextBand(const CSplashWnd& splash) {
    const wxRect r = splash.GetScreenRect();
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    guitest::GrabScreen(r.x, r.y + r.height - CSplashWnd::kTextBand, r.width, CSplashWnd::kTextBand,
                        rgb, &w, &h);
    return rgb;
}

TEST(MarvikSplash, CentredAndEachStepShownAtOnce) {
    testsupport::ScopedTestEnvironment env;
    auto* splash = new CSplashWnd;
    ASSERT_TRUE(splash->Create());
    guitest::Pump(200);
    EXPECT_EQ(splash->GetSize(), wxSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_NEAR(splash->GetScreenRect().GetX() + CSplashWnd::kWidth / 2, screen.width / 2, 2);
    EXPECT_EQ(splash->Text(), marvik::kStarting.text);
    EXPECT_EQ(splash->RequestedOpacity(), 191);

    // No event is handled between the step and the grab: the text is
    // painted by SetText itself.
    const std::vector<unsigned char> before = TextBand(*splash);
    splash->SetText(marvik::kLoadingSchedule.id, marvik::kLoadingSchedule.text);
    EXPECT_EQ(splash->Text(), marvik::kLoadingSchedule.text);
    EXPECT_NE(TextBand(*splash), before);
    EXPECT_NE(guitest::SaveScreenshot(splash, "marvik-splash"), "");
    splash->Destroy();
    guitest::Pump(50);
}

TEST(MarvikSplash, JapaneseUnderAJapaneseLocale) {
    testsupport::ScopedTestEnvironment env;
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    ASSERT_TRUE(InitProgramTranslations("Marvik"));
    auto* splash = new CSplashWnd;
    ASSERT_TRUE(splash->Create());
    EXPECT_EQ(splash->Text(), wxString::FromUTF8("起動中 ..."));
    splash->SetText(marvik::kLoadingSchedule.id, marvik::kLoadingSchedule.text);
    EXPECT_EQ(splash->Text(),
              wxString::FromUTF8("スケジュールの割り当てデータを読み込んでいます ..."));
    guitest::Pump(200);
    EXPECT_NE(guitest::SaveScreenshot(splash, "marvik-splash-ja"), "");
    splash->Destroy();
    guitest::Pump(50);
    wxTranslations::Set(nullptr);
    unsetenv("LC_ALL");
}

}  // namespace
