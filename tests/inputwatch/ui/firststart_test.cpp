// Tapwell's first windows as a new user meets them under a window manager
// (openbox), in English and in Japanese: the tray menu, the mode dialog that
// "Configuration..." opens and the assignment list it leads to show every
// control whole, and a Japanese screen keeps no English. Screenshots of both
// languages.
#include <gmock/gmock.h>

#include <wx/menu.h>
#include <wx/stockitem.h>

#include <memory>

#include "inputwatch/core/launchconf.h"
#include "inputwatch/ui/assigndialogs.h"
#include "inputwatch/ui/mainframe.h"
#include "inputwatch/ui/modedialog.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"

namespace {

using ::testing::IsEmpty;

// Names, units and abbreviations a Japanese screen keeps.
const std::set<std::string> kNames{"Tapwell", "Lumelle", "Ctrl", "Shift", "Alt", "ID", "OK"};

class TapwellFirstStart : public guitest::WindowManagerSuite<> {
protected:
    static constexpr const char* kProgram = "Tapwell";

    void SetUp() override { ASSERT_TRUE(WindowManagerOk()); }

    void CheckWhole(wxTopLevelWindow* window, const std::string& shot, bool japanese) {
        window->Show();
        guitest::ExpectWhole(window, shot, japanese ? &kNames : nullptr);
        window->Hide();
        window->Destroy();
        guitest::Pump(50);
    }

    void CheckWindows(const std::string& language, bool japanese) {
        // The tray menu's Exit carries no key of the toolkit's.
        std::unique_ptr<wxMenu> menu = CreateTrayMenu();
        wxMenuItem* exit = menu->FindItem(ID_APP_EXIT);
        ASSERT_NE(exit, nullptr);
        EXPECT_FALSE(wxIsStockID(exit->GetId()));
        const std::unique_ptr<wxAcceleratorEntry> accel(exit->GetAccel());
        EXPECT_EQ(accel, nullptr);
        if (japanese) {
            std::vector<std::string> items;
            for (const wxMenuItem* item : menu->GetMenuItems()) {
                if (!item->IsSeparator()) {
                    items.push_back(item->GetItemLabelText().utf8_string());
                }
            }
            EXPECT_THAT(guitest::EnglishTexts(items, kNames), IsEmpty());
        }

        CheckWhole(new CModeSetDlg(nullptr, 0, [](const tapwell::CLaunchConf&) {}),
                   "firststart-tapwell-mode-" + language, japanese);
        auto* assignments = new CLaunchConfDlg(nullptr, 1);
        if (japanese) {
            // The program's own text, not the toolkit's stock one.
            EXPECT_EQ(assignments->FindWindow(wxID_CANCEL)->GetLabel(),
                      wxString::FromUTF8("キャンセル"));
        }
        CheckWhole(assignments, "firststart-tapwell-assignments-" + language, japanese);
    }
};

using TapwellFirstStartJapanese = guitest::JapaneseSuite<TapwellFirstStart>;

}  // namespace

TEST_F(TapwellFirstStart, TheTrayMenuAndTheSettingWindowsAreWhole) {
    CheckWindows("en", false);
}

TEST_F(TapwellFirstStartJapanese, TheTrayMenuAndTheSettingWindowsAreWholeAndJapanese) {
    CheckWindows("ja", true);
}
