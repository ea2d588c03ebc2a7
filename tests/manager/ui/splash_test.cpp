// The splash window of the manager's start: its size and place, the text of
// each load step shown at once (the start keeps the event loop busy), and
// the Japanese texts under a Japanese locale. On the real start, the screen
// shows the splash's picture and the running step's text while a large
// load keeps the manager from its event loop.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/image.h>
#include <wx/translation.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "endpoint/child_process.h"
#include "manager/core/initialload.h"
#include "manager/ui/splashwnd.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"
#include "shared/gui/i18n.h"
#include "tests/support/guitest.h"
#include "tests/support/runhelper.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"
#include "tests/support/xscreen.h"

namespace {

using Pixels = std::vector<unsigned char>;

// The RGB bytes of a bitmap, row by row.
Pixels RgbOf(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* data = image.GetData();
    return Pixels(data, data + size_t(image.GetWidth()) * size_t(image.GetHeight()) * 3);
}

// The splash's client area as the screen shows it now, read without the
// splash's program handling anything; empty while no splash is shown.
Pixels GrabSplash(wxSize* size) {
    int rect[4] = {};
    Pixels rgb;
    int w = 0, h = 0;
    if (!guitest::ViewableWindowRect("SplashWnd", rect) ||
        !guitest::GrabScreen(rect[0], rect[1], rect[2], rect[3], rgb, &w, &h) || w != rect[2] ||
        h != rect[3]) {
        return {};
    }
    *size = wxSize(w, h);
    return rgb;
}

// The splash's text band as it is on the screen now.
Pixels TextBand(const CSplashWnd& splash) {
    const wxRect r = splash.GetScreenRect();
    Pixels rgb;
    int w = 0, h = 0;
    guitest::GrabScreen(r.x, r.y + r.height - CSplashWnd::kTextBand, r.width, CSplashWnd::kTextBand,
                        rgb, &w, &h);
    return rgb;
}

// What the window paints for each text, composed here.
std::map<std::string, Pixels> Compositions(const wxSize& client,
                                           const std::vector<marvik::LoadText>& steps) {
    std::map<std::string, Pixels> shown;
    for (const marvik::LoadText& step : steps) {
        const wxString text = wxGetTranslation(wxString::FromUTF8(step.text));
        shown[step.text] = RgbOf(
            CSplashWnd::Compose(client, CSplashWnd::OwnPicture(), CSplashWnd::TextFont(), text));
    }
    return shown;
}

TEST(MarvikSplash, CentredAndPaintedWithEachStepBeforeAnyEventIsHandled) {
    testsupport::ScopedTestEnvironment env;
    auto* splash = new CSplashWnd;
    ASSERT_TRUE(splash->Create());
    // No event is handled between the show, each step and the grabs: the
    // window is painted by Create and SetText themselves.
    const std::map<std::string, Pixels> composed =
        Compositions(splash->GetClientSize(), {marvik::kStarting, marvik::kLoadingSchedule});
    wxSize size;
    EXPECT_EQ(GrabSplash(&size), composed.at(marvik::kStarting.text));
    EXPECT_EQ(splash->GetSize(), wxSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_NEAR(splash->GetScreenRect().GetX() + CSplashWnd::kWidth / 2, screen.width / 2, 2);
    EXPECT_EQ(splash->Text(), marvik::kStarting.text);
    EXPECT_EQ(splash->RequestedOpacity(), 191);

    const Pixels before = TextBand(*splash);
    splash->SetText(marvik::kLoadingSchedule.id, marvik::kLoadingSchedule.text);
    EXPECT_EQ(splash->Text(), marvik::kLoadingSchedule.text);
    EXPECT_NE(TextBand(*splash), before);
    EXPECT_EQ(GrabSplash(&size), composed.at(marvik::kLoadingSchedule.text));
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
    wxSize size;
    EXPECT_EQ(GrabSplash(&size), Compositions(splash->GetClientSize(), {marvik::kLoadingSchedule})
                                     .at(marvik::kLoadingSchedule.text));
    EXPECT_NE(guitest::SaveScreenshot(splash, "marvik-splash-ja"), "");
    splash->Destroy();
    guitest::Pump(50);
    wxTranslations::Set(nullptr);
    unsetenv("LC_ALL");
}

// The manager started from the build folder on a data folder whose panel
// table takes a while to load. The screen is read again and again from the
// splash's show to its close: once painted, it shows the picture and the
// text of a step every time, and the step of the panels while they load.
class MarvikSplashOnTheStart : public ::testing::Test {
protected:
    static constexpr int kGroups = 1000;
    static constexpr int kPanels = 40000;

    void SetUp() override { ASSERT_TRUE(m_display.Ok()) << m_display.Error(); }

    static void WriteLargeTables(const std::string& data) {
        CreateFolderPath(data + "/Data/ETC");
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        std::vector<uint32_t> ids;
        for (int i = 0; i < kGroups; ++i) {
            QVXDB_GROUP_DATA group{};
            std::snprintf(group.Name, sizeof group.Name, "Station %04d", i);
            ASSERT_TRUE(QVXDB_InsertGroup(g, -1, &group));
            ids.push_back(group.GroupId);
        }
        ASSERT_TRUE(QVXDB_SaveGroupTable(g, (data + "/Data/ETC/Groups.csv").c_str()));
        QVXDB_CloseGroupTable(g);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        for (int i = 0; i < kPanels; ++i) {
            QVXDB_HOST_DATA host{};
            host.GroupId = ids[size_t(i % kGroups)];
            std::snprintf(host.Name, sizeof host.Name, "PANEL%05d", i);
            std::snprintf(host.HostKey, sizeof host.HostKey, "PANEL%05d", i);
            ASSERT_TRUE(QVXDB_InsertHost(h, -1, &host));
        }
        ASSERT_TRUE(QVXDB_SaveHostTable(h, (data + "/Data/ETC/Hosts.csv").c_str()));
        QVXDB_CloseHostTable(h);
    }

    // What the splash paints for each step, composed by a process of the
    // locale the manager starts with.
    std::map<std::string, Pixels> ComposedElsewhere(const std::vector<marvik::LoadText>& steps) {
        const std::string folder = m_env.Root() / "composed";
        CreateFolderPath(folder);
        std::vector<std::string> texts;
        for (const marvik::LoadText& step : steps) {
            texts.push_back(step.text);
        }
        std::map<std::string, Pixels> shown;
        if (testsupport::RunHelper("splash_compose", [&] {
                std::vector<std::string> args{folder};
                args.insert(args.end(), texts.begin(), texts.end());
                return args;
            }()) != 0) {
            ADD_FAILURE() << "splash_compose failed";
            return shown;
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            wxImage image;
            if (image.LoadFile(folder + "/" + std::to_string(i) + ".png", wxBITMAP_TYPE_PNG)) {
                shown[texts[i]] = RgbOf(wxBitmap(image));
            }
        }
        return shown;
    }

    // Starts the manager and reads the splash from its show until the main
    // window comes; the first grab that shows the panels' step is saved as
    // `screenshot`.
    void WatchTheStart(const std::string& data, const std::string& caption,
                       const std::string& screenshot) {
        ASSERT_NO_FATAL_FAILURE(WriteLargeTables(data));
        const wxSize size(CSplashWnd::kWidth, CSplashWnd::kHeight);
        const std::map<std::string, Pixels> composed =
            ComposedElsewhere({marvik::kStarting, marvik::kLoadingPlugins, marvik::kLoadingPanels,
                               marvik::kLoadingSchedule});
        ASSERT_EQ(composed.size(), 4u);
        // Above the text band the window shows the picture whatever the text.
        const Pixels& picture = composed.at(marvik::kStarting.text);
        const size_t band = size_t(size.x) * size_t(size.y - CSplashWnd::kTextBand) * 3;

        fakes::ScopedChild marvik({testsupport::HelperPath("Marvik")});
        std::string steps;  // the known steps seen, in their order
        int grabs = 0, painted = 0;
        std::vector<int> unpainted;  // grabs after the first painted one
        bool saved = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            int rect[4] = {};
            if (guitest::ViewableWindowRect(caption, rect)) {
                break;  // the start has ended
            }
            wxSize grabbed;
            const Pixels now = GrabSplash(&grabbed);
            if (now.empty()) {
                if (grabs > 0) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ++grabs;
            ASSERT_EQ(grabbed, size);
            const bool whole =
                std::equal(now.begin(), now.begin() + std::ptrdiff_t(band), picture.begin()) &&
                std::any_of(now.begin() + std::ptrdiff_t(band), now.end(),
                            [](unsigned char c) { return c > 128; });
            if (!whole) {
                if (painted > 0) {
                    unpainted.push_back(grabs);
                }
                continue;
            }
            ++painted;
            for (const auto& [text, pixels] : composed) {
                if (pixels == now && steps.find("[" + text + "]") == std::string::npos) {
                    steps += " [" + text + "]";
                }
            }
            if (!saved && now == composed.at(marvik::kLoadingPanels.text)) {
                saved = guitest::ViewableWindowRect("SplashWnd", rect) &&
                        !guitest::SaveScreenRect(rect[0], rect[1], rect[2], rect[3], screenshot)
                             .empty();
            }
        }
        EXPECT_GT(grabs, 0) << "no splash came";
        EXPECT_NE(steps.find(marvik::kLoadingPanels.text), std::string::npos)
            << painted << " of " << grabs << " grabs painted; steps seen:" << steps;
        EXPECT_TRUE(unpainted.empty())
            << unpainted.size() << " of " << grabs << " grabs unpainted after the first paint";
        EXPECT_TRUE(saved);
        ASSERT_TRUE(os::PostMessageToClass("Lumelle Marvik MainWndClass", os::WM_CLOSE, 0, 0));
        EXPECT_EQ(marvik.Exit(120000), 0);
    }

    testsupport::ScopedTestEnvironment m_env;

private:
    testsupport::PrivateDisplay m_display;
};

TEST_F(MarvikSplashOnTheStart, ShowsThePictureAndTheRunningStepWithoutAWindowManager) {
    WatchTheStart(m_env.DefaultDataFolder(), "Kolta Orvanta Marvik", "marvik-splash-start-en");
}

class MarvikSplashOnTheStartJapanese : public MarvikSplashOnTheStart {
protected:
    void SetUp() override {
        MarvikSplashOnTheStart::SetUp();
        ASSERT_TRUE(m_openbox.Ok());
    }

private:
    guitest::WindowManager m_openbox;
};

TEST_F(MarvikSplashOnTheStartJapanese, ShowsThePictureAndTheRunningStepUnderAWindowManager) {
    setenv("LANG", "ja_JP.UTF-8", 1);
    ASSERT_TRUE(InitProgramTranslations("Marvik"));
    WatchTheStart(m_env.DataHome() + "/Kolta/Lumelle", "Lumelle Marvik", "marvik-splash-start-ja");
    wxTranslations::Set(nullptr);
}

}  // namespace
