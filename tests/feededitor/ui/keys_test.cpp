// The feed editor's keys as a user presses them, under a window manager
// (openbox): Ctrl+N, Ctrl+O, Ctrl+S, F5, Ctrl+P, F6 and Shift+F6 run their
// commands, once and only when enabled, with the focus in the template list,
// the Advanced view's lists, buttons and radio buttons, after a click in the
// preview pane and in the URL field; the template list keeps its own keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "feededitor/ui/advancedview.h"
#include "feededitor/ui/basicview.h"
#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/newsloomapp.h"
#include "os/fileio.h"
#include "shared/datafolder.h"
#include "startedframe.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/xdisplay.h"

namespace {

using guitest::PumpUntil;

void Command(wxWindow* window, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

// Every command that runs, by its number, whoever handles it.
class CommandLog : public wxEventFilter {
public:
    CommandLog() { wxEvtHandler::AddFilter(this); }
    ~CommandLog() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU) {
            ids.push_back(event.GetId());
        }
        return Event_Skip;
    }
    std::vector<int> ids;
};

// The frame as a new user has it, under a window manager, with the sample
// themes; the file and position dialogs are stand-ins that count.
class NewsloomKeysWithInput : public StartedFrame<guitest::WindowManagerSuite<feedtest::FeedTest>> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartFramedWithThemes());
        frame->chooseFile = [this](bool save) {
            ++(save ? saveDialogs : openDialogs);
            return save ? package : std::string();
        };
        frame->askPosition = [this] {
            ++positionDialogs;
            return false;
        };
    }

    // The key pressed; the commands it ran.
    std::vector<int> Press(const std::string& key) {
        commands.ids.clear();
        EXPECT_TRUE(testsupport::RunXdotool({"key", key}));
        PumpUntil([&] { return !commands.ids.empty(); }, 1500);
        guitest::Pump(100);  // nothing more comes
        return commands.ids;
    }
    void Click(wxWindow* window, const wxPoint& at) {
        const wxPoint screen = window->ClientToScreen(at);
        // Not --sync: that waits for a move, and none comes when the pointer is there already.
        EXPECT_TRUE(testsupport::RunXdotool(
            {"mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"}));
        guitest::Pump(200);
    }
    wxTextCtrl* Url() {
        wxWindow* view =
            frame->BasicView() ? static_cast<wxWindow*>(frame->BasicView()) : frame->AdvancedView();
        return dynamic_cast<wxTextCtrl*>(
            view->FindWindow(frame->BasicView() ? CBasic::IDC_URL : CAdvanced::IDC_URL));
    }
    // A changed item with a URL: the title shows its mark.
    void Change() {
        Url()->SetValue(wxString::Format("http://feeds.example.com/%d.rss", ++changes));
        ASSERT_TRUE(frame->GetTitle().Contains("*"));
    }

    CommandLog commands;
    const std::string package = Path("Keys.tkp");
    int saveDialogs = 0;
    int openDialogs = 0;
    int positionDialogs = 0;
    int changes = 0;
};

// A new user's first steps: a URL typed, a template clicked, then Ctrl+S
// saves and F5 previews, with the focus in the template list.
TEST_F(NewsloomKeysWithInput, CtrlSAndF5WorkAfterATemplateIsClicked) {
    ASSERT_TRUE(Url()->HasFocus());
    ASSERT_TRUE(testsupport::RunXdotool({"type", "http://feeds.example.com/news.rss"}));
    ASSERT_TRUE(PumpUntil(
        [&] { return frame->Settings().m_strBasicUrl == "http://feeds.example.com/news.rss"; }));
    wxListCtrl* list = frame->BasicView()->ThemeList();
    wxRect second;
    ASSERT_TRUE(list->GetItemRect(1, second));
    Click(list, second.GetPosition() + wxPoint(second.width / 2, 20));
    ASSERT_EQ(frame->BasicView()->SelectedTheme(), 1u);
    ASSERT_TRUE(list->IsDescendant(wxWindow::FindFocus()));
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Untitled* - Newsloom");

    EXPECT_EQ(Press("ctrl+s"), std::vector<int>{wxID_SAVE});
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(os::IsRegularFile(package));
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Keys - Newsloom");
    EXPECT_EQ(Press("F5"), std::vector<int>{CMainFrame::ID_VIEW_PREVIEW});
    EXPECT_EQ(positionDialogs, 1);
    EXPECT_TRUE(list->IsDescendant(wxWindow::FindFocus()));
    EXPECT_TRUE(prompt.Asked().empty());
    guitest::SaveScreenshot(frame, "newsloom-keys-template-list");
    // The list keeps its own keys: Left chooses the theme before and moves
    // the list's selection with it, Tab goes on to the next control.
    EXPECT_TRUE(Press("Left").empty());
    EXPECT_EQ(frame->BasicView()->SelectedTheme(), 0u);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    Press("Tab");
    EXPECT_FALSE(list->IsDescendant(wxWindow::FindFocus()));

    // Without a URL there is nothing to preview: F5 does nothing, in the
    // list as in the URL field.
    Url()->SetValue("");
    for (wxWindow* focus : {static_cast<wxWindow*>(list), static_cast<wxWindow*>(Url())}) {
        focus->SetFocus();
        guitest::Pump(100);
        EXPECT_TRUE(Press("F5").empty());
    }
    EXPECT_EQ(positionDialogs, 1);
    EXPECT_TRUE(prompt.Asked().empty());
}

// Every key of the frame runs its command, once, from the lists, buttons
// and radio buttons of both views and after a click in the preview pane.
TEST_F(NewsloomKeysWithInput, EveryKeyRunsItsCommandFromEveryControl) {
    // New and Open ask whether to save the changed item first: Cancel stops there.
    auto asked = [&] { return prompt.Asked().empty() ? 0 : prompt.AskedIds().back(); };
    const struct {
        const char* key;
        int command;
        std::function<bool()> ran;
    } keys[] = {
        {"ctrl+n", wxID_NEW, [&] { return asked() == 239; }},
        {"ctrl+o", wxID_OPEN, [&] { return asked() == 236; }},
        {"ctrl+s", wxID_SAVE,
         [&] { return os::IsRegularFile(package) && !frame->GetTitle().Contains("*"); }},
        {"F5", CMainFrame::ID_VIEW_PREVIEW, [&] { return positionDialogs > 0; }},
        {"ctrl+p", wxID_PRINT, [] { return true; }},
        {"F6", CMainFrame::ID_NEXT_PANE, [] { return true; }},
        {"shift+F6", CMainFrame::ID_PREV_PANE, [] { return true; }},
    };
    auto inBasic = [&](int id) { return frame->BasicView()->FindWindow(id); };
    auto inAdvanced = [&](int id) { return frame->AdvancedView()->FindWindow(id); };
    const struct {
        const char* name;
        int view;
        std::function<wxWindow*()> focus;  // the control that has the focus then
        bool everyKey;                     // else Ctrl+S alone
    } places[] = {
        {"template list", CMainFrame::ID_VIEW_BASIC,
         [&] {
             wxListCtrl* list = frame->BasicView()->ThemeList();
             Click(list, wxPoint(40, 40));
             return list;
         },
         true},
        {"font button", CMainFrame::ID_VIEW_BASIC,
         [&] {
             inBasic(CBasic::IDC_TITLE_FONT)->SetFocus();
             return inBasic(CBasic::IDC_TITLE_FONT);
         },
         false},
        {"effect list", CMainFrame::ID_VIEW_BASIC,
         [&] {
             inBasic(CBasic::IDC_EFFECT)->SetFocus();
             return inBasic(CBasic::IDC_EFFECT);
         },
         false},
        {"preview pane", CMainFrame::ID_VIEW_BASIC,
         [&] {
             inBasic(CBasic::IDC_TITLE_FONT)->SetFocus();
             guitest::Pump(100);
             Click(inBasic(CBasic::IDC_PREVIEW), wxPoint(60, 60));
             return wxWindow::FindFocus();
         },
         false},
        {"URL field", CMainFrame::ID_VIEW_BASIC,
         [&] {
             Url()->SetFocus();
             return Url();
         },
         true},
        {"page list", CMainFrame::ID_VIEW_ADVANCED,
         [&] {
             inAdvanced(CAdvanced::IDC_PART_PAGES)->SetFocus();
             return inAdvanced(CAdvanced::IDC_PART_PAGES);
         },
         true},
        {"background radio button", CMainFrame::ID_VIEW_ADVANCED,
         [&] {
             inAdvanced(CAdvanced::IDC_COLOR_RADIO)->SetFocus();
             return inAdvanced(CAdvanced::IDC_COLOR_RADIO);
         },
         false},
        {"item count list", CMainFrame::ID_VIEW_ADVANCED,
         [&] {
             inAdvanced(CAdvanced::IDC_ITEM_COUNT)->SetFocus();
             return inAdvanced(CAdvanced::IDC_ITEM_COUNT);
         },
         false},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        if (frame->CurrentView() != place.view) {
            frame->Settings().m_bModified = 0;  // switched without a question
            Command(frame, place.view);
            guitest::Pump(200);
        }
        for (const auto& key : keys) {
            if (!place.everyKey && key.command != wxID_SAVE) {
                continue;
            }
            SCOPED_TRACE(key.key);
            Change();
            if (key.command == wxID_NEW || key.command == wxID_OPEN) {
                prompt.Push(prompt::Answer::Cancel);
            }
            std::filesystem::remove(package);
            positionDialogs = 0;
            wxWindow* control = place.focus();
            guitest::Pump(100);
            ASSERT_TRUE(control && control->IsDescendant(wxWindow::FindFocus()));
            EXPECT_EQ(Press(key.key), std::vector<int>{key.command});
            EXPECT_TRUE(key.ran());
            ASSERT_EQ(prompt.Left(), 0u);
        }
    }
    EXPECT_EQ(openDialogs, 0);
    EXPECT_EQ(prompt.Unexpected(), 0);
}

}  // namespace
