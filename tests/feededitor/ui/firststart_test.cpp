// Newsloom's first start as a new user meets it under a window manager
// (openbox), in English and in Japanese: the frame, which cannot be resized,
// holds its client area whole in both views with every control uncut; the
// Japanese screen keeps no English, a new item's title included; a default
// font face this system lacks starts the font dialog on the desktop's face.
// Screenshots of both languages.
#include <gmock/gmock.h>

#include <wx/accel.h>
#include <wx/fontenum.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include "feededitor/ui/aboutdlg.h"
#include "feededitor/ui/feedview.h"
#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/newsloomapp.h"
#include "os/program_path.h"
#include "shared/datafolder.h"
#include "startedframe.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"

namespace {

using ::testing::IsEmpty;

// The text a menu item shows: its label before the key, the '&' of its
// mnemonic dropped (the toolkit underlines the next letter; "&&" shows one
// '&'). The toolkit's own label text drops a Japanese "(&N)" whole, which the
// menu shows.
std::string ShownText(const wxMenuItem* item) {
    const wxString label = item->GetItemLabel().BeforeFirst('\t');
    wxString text;
    for (size_t i = 0; i < label.length(); ++i) {
        if (label[i] == '&' && ++i == label.length()) {
            break;
        }
        text += label[i];
    }
    return text.utf8_string();
}

// Names, units and abbreviations a Japanese screen keeps.
const std::set<std::string> kNames{"Newsloom", "RSS", "URL", "CSS", "pt"};

class NewsloomFirstStart : public StartedFrame<guitest::WindowManagerSuite<feedtest::FeedTest>> {
protected:
    static constexpr const char* kProgram = "Newsloom";

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartFramedWithThemes()); }

    // Both views as the user switches to them.
    void CheckViews(const std::string& shot, bool japanese) {
        for (int view : {CMainFrame::ID_VIEW_BASIC, CMainFrame::ID_VIEW_ADVANCED}) {
            const bool basic = view == CMainFrame::ID_VIEW_BASIC;
            if (!basic) {
                wxCommandEvent change(wxEVT_MENU, view);
                frame->ProcessWindowEvent(change);
                ASSERT_TRUE(guitest::WaitFramed(frame));
            }
            SCOPED_TRACE(basic ? "basic" : "advanced");
            // Its client area at least the window's own, and fixed there.
            const wxSize client = frame->GetClientSize();
            EXPECT_GE(client.x, 794);
            EXPECT_GE(client.y, 485);
            EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
            EXPECT_EQ(frame->GetMinSize(), frame->GetMaxSize());
            EXPECT_EQ(frame->GetSize(), frame->GetMaxSize());
            EXPECT_THAT(guitest::LayoutProblems(frame), IsEmpty());
            if (japanese) {
                EXPECT_THAT(guitest::EnglishTexts(guitest::VisibleTexts(frame), kNames), IsEmpty());
            }
            EXPECT_NE(guitest::SaveScreenshot(frame, shot + (basic ? "" : "-advanced")), "");
        }
    }

    // Every item of the three menus, in order, with the text and the key it
    // shows (the mnemonic's '&' is the underline under its letter).
    void CheckMenus(bool japanese) {
        const struct {
            size_t menu;
            int id;
            const char* english;
            const char* japanese;
            const char* key;
        } items[] = {
            {0, wxID_NEW, "New", "新規作成(N)", "Ctrl+N"},
            {0, wxID_OPEN, "Open...", "開く(O)...", "Ctrl+O"},
            {0, wxID_SAVE, "Save", "上書き保存(S)", "Ctrl+S"},
            {0, wxID_SAVEAS, "Save As...", "名前を付けて保存(A)...", ""},
            {0, CMainFrame::ID_APP_EXIT, "Exit", "終了(X)", ""},
            {1, CMainFrame::ID_VIEW_BASIC, "Basic", "基本(B)", ""},
            {1, CMainFrame::ID_VIEW_ADVANCED, "Advanced", "詳細(A)", ""},
            {1, CMainFrame::ID_VIEW_PREVIEW, "Preview", "プレビュー(P)", "F5"},
            {2, wxID_ABOUT, "About Newsloom...", "バージョン情報 Newsloom(A)...", ""},
        };
        wxMenuBar* bar = frame->GetMenuBar();
        ASSERT_EQ(bar->GetMenuCount(), 3u);
        std::vector<const wxMenuItem*> shown;
        for (size_t menu = 0; menu < bar->GetMenuCount(); ++menu) {
            for (const wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems()) {
                if (!item->IsSeparator()) {
                    shown.push_back(item);
                }
            }
        }
        ASSERT_EQ(shown.size(), std::size(items));
        for (size_t i = 0; i < shown.size(); ++i) {
            const wxMenuItem* item = shown[i];
            SCOPED_TRACE(items[i].english);
            EXPECT_EQ(item->GetMenu(), bar->GetMenu(items[i].menu));
            EXPECT_EQ(item->GetId(), items[i].id);
            EXPECT_EQ(ShownText(item), japanese ? items[i].japanese : items[i].english);
            std::unique_ptr<wxAcceleratorEntry> key(item->GetAccel());
            EXPECT_EQ(key ? key->ToString().utf8_string() : std::string(), items[i].key)
                << item->GetItemLabel().utf8_string();
        }
    }
};

using NewsloomFirstStartJapanese = guitest::JapaneseSuite<NewsloomFirstStart>;

}  // namespace

TEST_F(NewsloomFirstStart, BothViewsHoldEveryControlWholeInAFixedFrame) {
    EXPECT_EQ(frame->GetTitle(), "Untitled - Newsloom");
    CheckViews("firststart-newsloom-en", false);
}

TEST_F(NewsloomFirstStart, TheMenusShowEveryItemWithItsKey) {
    CheckMenus(false);
}

TEST_F(NewsloomFirstStartJapanese, TheMenusShowEveryItemWithItsKeyInJapanese) {
    CheckMenus(true);
}

TEST_F(NewsloomFirstStartJapanese, BothViewsAreWholeAndJapanese) {
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("無題 - Newsloom"));
    CheckViews("firststart-newsloom-ja", true);
    // The product's Japanese name, as the other programs' about boxes give it.
    CAboutDlg about(frame);
    EXPECT_EQ(about.ProductLine()->GetLabel(), "Lumelle");
}

// The Japanese default face is a Windows one: the item keeps its name for the
// viewer PCs, the font dialog starts on a face that is there.
TEST_F(NewsloomFirstStartJapanese, AMissingDefaultFaceIsKeptButTheDialogStartsOnTheDesktops) {
    const std::string stored = frame->Settings().m_strTitleFontFace;
    EXPECT_EQ(stored,
              "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83"
              "\xE3\x82\xAF");
    ASSERT_FALSE(wxFontEnumerator::IsValidFacename(wxString::FromUTF8(stored)));
    EXPECT_EQ(CFeedView::InstalledFace(stored),
              wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName());
    EXPECT_EQ(CFeedView::InstalledFace("DejaVu Sans"), "DejaVu Sans");
}
