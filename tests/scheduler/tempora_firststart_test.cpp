// Tempora's windows as a new user meets them under a window manager
// (openbox), in English and in Japanese: the log view that "View the Log"
// opens and the version box show every control whole, and a Japanese screen
// (the tray menu included) keeps no English. Screenshots of both languages.
#include <gmock/gmock.h>

#include <wx/menu.h>
#include <wx/translation.h>

#include <algorithm>
#include <memory>

#include "archive/log.h"
#include "scheduler/core/scheduler.h"
#include "scheduler/ui/aboutdlg.h"
#include "scheduler/ui/logview.h"
#include "scheduler/ui/mainframe.h"
#include "tests/scheduler/tempora_frame.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

using ::testing::IsEmpty;

// Names, units and abbreviations a Japanese screen keeps.
const std::set<std::string> kNames{"Tempora", "Lumelle", "Ver", "Copyright", "C", "Kolta", "OK"};

// A notification area that takes every icon.
class AcceptingShell : public CTrayIcon::Shell {
public:
    bool Add(const Record&) override { return true; }
    bool Modify(const Record&) override { return true; }
    bool Delete(const Record&) override { return true; }
    bool PopupMenu(wxMenu*) override { return true; }
    bool IsAvailable() override { return true; }
};

class TemporaFirstStart : public guitest::WindowManagerSuite<> {
protected:
    static constexpr const char* kProgram = "Tempora";

    void SetUp() override {
        ASSERT_TRUE(WindowManagerOk());
        const SchedulerSettings settings = temporatest::FrameSettings(root, log);
        log.Trace("Tempora started.");
        frame = new CMainFrame(log, settings,
                               std::make_unique<CTrayIcon>(std::make_unique<AcceptingShell>()));
        ASSERT_TRUE(frame->Create(_("Kolta Orvanta Tempora")));
    }
    void TearDown() override {
        if (frame) {
            frame->Close(true);
            guitest::Pump(50);
        }
    }

    void CheckWhole(wxTopLevelWindow* window, const std::string& shot, bool japanese) {
        guitest::ExpectWhole(window, shot);
        if (japanese) {
            SCOPED_TRACE(shot);
            // The log's own lines are English, as the log is.
            std::vector<std::string> texts = guitest::VisibleTexts(window);
            texts.erase(std::remove(texts.begin(), texts.end(),
                                    frame->LogView()->Edit()->GetValue().utf8_string()),
                        texts.end());
            EXPECT_THAT(guitest::EnglishTexts(texts, kNames), IsEmpty());
        }
    }

    void CheckWindows(const std::string& language, bool japanese) {
        frame->UpdateTrayMenu();
        if (japanese) {
            std::vector<std::string> items;
            for (const wxMenuItem* item : frame->TrayMenu()->GetMenuItems()) {
                if (!item->IsSeparator()) {
                    items.push_back(item->GetItemLabelText().utf8_string());
                }
            }
            EXPECT_THAT(guitest::EnglishTexts(items, kNames), IsEmpty());
        }
        frame->OnViewLog();
        CheckWhole(frame, "firststart-tempora-log-" + language, japanese);
        auto* about = new CAboutDlg(frame);
        about->Show();
        CheckWhole(about, "firststart-tempora-version-" + language, japanese);
        about->Destroy();
    }

    testsupport::TempFolder root;
    CLog log;
    CMainFrame* frame = nullptr;
};

using TemporaFirstStartJapanese = guitest::JapaneseSuite<TemporaFirstStart>;

}  // namespace

TEST_F(TemporaFirstStart, TheLogViewAndTheVersionBoxAreWhole) {
    CheckWindows("en", false);
}

TEST_F(TemporaFirstStartJapanese, TheLogViewAndTheVersionBoxAreWholeAndJapanese) {
    CheckWindows("ja", true);
}
