// The scheduler's hidden frame in-process under Xvfb: it starts hidden and
// keeps answering its endpoint while the tray is missing, its tray icon
// carries the title, and the log view shows the end of the log, refreshed
// and cleared from the menus.
#include <gtest/gtest.h>

#include <optional>

#include <wx/evtloop.h>
#include <wx/weakref.h>

#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "archive/log.h"
#include "endpoint/child_process.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "oswx/whenquiet.h"
#include "scheduler/core/scheduler.h"
#include "scheduler/ui/logview.h"
#include "scheduler/ui/mainframe.h"
#include "tests/scheduler/tempora_frame.h"
#include "tests/support/closetest.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

using guitest::Pump;
using guitest::PumpUntil;

namespace {

// A notification area that is there or not and, when there, takes every
// icon and remembers the last record.
class RecordingShell : public CTrayIcon::Shell {
public:
    struct State {
        bool available = true;
        int adds = 0;
        int modifies = 0;
        unsigned iconId = 0;
        std::string tip;
        bool present = false;
    };
    explicit RecordingShell(State& state) : m_state(state) {}
    bool Add(const Record& r) override {
        ++m_state.adds;
        return Take(r);
    }
    bool Modify(const Record& r) override {
        ++m_state.modifies;
        return Take(r);
    }
    bool Delete(const Record&) override {
        m_state.present = false;
        return true;
    }
    bool PopupMenu(wxMenu*) override { return true; }
    bool IsAvailable() override { return m_state.available; }

private:
    bool Take(const Record& r) {
        m_state.iconId = r.iconId;
        m_state.tip = r.tip;
        m_state.present = true;
        return true;
    }
    State& m_state;
};

// The toolkit's tray icon as a desktop with a notification area has it: it
// takes the icon and, for its menu, runs a loop of its own until the test
// picks an item or dismisses it. The shell around it, and the popup helper
// that holds a close while the menu is up, are the product's own.
class MenuLoopIcon : public wxTaskBarIcon {
public:
    explicit MenuLoopIcon(RecordingShell::State& state) : m_state(state) {}
    bool SetIcon(const wxBitmapBundle&, const wxString& tip) override {
        m_state.tip = tip.utf8_string();
        m_state.present = true;
        return true;
    }
    bool RemoveIcon() override {
        m_state.present = false;
        return true;
    }
    bool PopupMenu(wxMenu* menu) override {
        wxGUIEventLoop loop;
        m_menu = menu;
        m_loop = &loop;
        loop.Run();
        m_loop = nullptr;
        m_menu = nullptr;
        return true;
    }
    // A right click on the icon, as the desktop reports it.
    void RightClick() {
        wxTaskBarIconEvent click(wxEVT_TASKBAR_CLICK, this);
        ProcessEvent(click);
    }
    bool Open() const { return m_loop != nullptr; }
    // Chooses the item (0: none) and ends the menu's loop.
    void Dismiss(const wxString& item) {
        if (!item.empty()) {
            wxCommandEvent chosen(wxEVT_MENU, m_menu->FindItem(item));
            m_menu->ProcessEvent(chosen);
        }
        m_loop->Exit();
    }

private:
    RecordingShell::State& m_state;
    wxMenu* m_menu = nullptr;
    wxEventLoopBase* m_loop = nullptr;
};

// The product's desktop shell over that icon, on a desktop that has a
// notification area.
class MenuLoopShell : public CTrayIcon::DesktopShell {
public:
    explicit MenuLoopShell(std::unique_ptr<MenuLoopIcon> icon) : DesktopShell(std::move(icon)) {}
    bool IsAvailable() override { return true; }
};

struct FrameFixture {
    // trayAvailable: a scripted notification area that is there or not;
    // unset: the desktop's own. menuLoop: the product's desktop shell over
    // an icon whose menu the test ends (MenuLoopIcon).
    explicit FrameFixture(std::optional<bool> trayAvailable, bool menuLoop = false) {
        const SchedulerSettings settings = temporatest::FrameSettings(root, log);
        if (menuLoop) {
            auto icon = std::make_unique<MenuLoopIcon>(shell);
            menus = icon.get();
            frame = new CMainFrame(
                log, settings,
                std::make_unique<CTrayIcon>(std::make_unique<MenuLoopShell>(std::move(icon))));
        } else if (trayAvailable) {
            shell.available = *trayAvailable;
            frame = new CMainFrame(
                log, settings,
                std::make_unique<CTrayIcon>(std::make_unique<RecordingShell>(shell)));
        } else {
            frame = new CMainFrame(log, settings);
        }
        EXPECT_TRUE(frame->Create("Kolta Orvanta Tempora"));
    }
    ~FrameFixture() {
        if (frame) {
            frame->Close(true);
            Pump(50);
        }
    }
    std::vector<std::string> LogLines() const {
        std::string text;
        os::ReadWholeFile(root / "Log/Tempora.log", text);
        return testsupport::TextLines(text);
    }
    bool Logged(const std::string& text) const {
        for (const auto& line : LogLines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string ViewText() const { return frame->LogView()->Edit()->GetValue().utf8_string(); }

    testsupport::TempFolder root;
    CLog log;
    RecordingShell::State shell;
    MenuLoopIcon* menus = nullptr;
    CMainFrame* frame = nullptr;
};

}  // namespace

TEST(TemporaWindow, StartsHiddenAndAnswersItsEndpointWhileTheTrayIsMissing) {
    FrameFixture f(false);
    EXPECT_FALSE(f.frame->IsShown());
    EXPECT_EQ(f.frame->Tray().Tries(), 1);
    EXPECT_EQ(f.shell.adds, 0) << "no notification area: nothing to add to";

    ASSERT_TRUE(os::PostMessageToClass(kTemporaClassName, os::WM_HOST_DATA_CHANGED, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return f.Logged("Host data is changed."); }, 5000));
    // The next try comes on its timer, 3 s later, while the frame serves.
    EXPECT_TRUE(PumpUntil([&] { return f.frame->Tray().Tries() == 2; }, 6000));
    EXPECT_FALSE(f.frame->IsShown());
    EXPECT_FALSE(f.frame->Tray().IsAdded());

    // A second start's activation leaves the hidden frame hidden.
    ASSERT_TRUE(os::ActivateWindowByClass(kTemporaClassName));
    Pump(300);
    EXPECT_FALSE(f.frame->IsShown());
}

TEST(TemporaWindow, TheTrayIconCarriesTheTitleAndTheMenusKeepTheLogInView) {
    FrameFixture f(true);
    EXPECT_TRUE(f.frame->Tray().IsAdded());
    EXPECT_EQ(f.shell.iconId, CMainFrame::kTrayIconId);
    EXPECT_EQ(f.shell.tip, "Kolta Orvanta Tempora");
    EXPECT_FALSE(f.frame->IsShown());

    // A hundred lines with trailing blanks: the view shows them without,
    // ending with the last.
    for (int i = 1; i <= 100; ++i) {
        f.log.Trace("line " + std::to_string(i) + " \t ");
    }
    f.frame->UpdateTrayMenu();
    EXPECT_TRUE(f.frame->TrayMenu()->IsEnabled(wxID_ABOUT));
    f.frame->OnViewLog();
    ASSERT_TRUE(PumpUntil([&] { return f.frame->IsShown(); }, 5000));
    Pump(300);
    wxTextCtrl* edit = f.frame->LogView()->Edit();
    const std::string text = f.ViewText();
    EXPECT_EQ(edit->GetNumberOfLines(), 101) << "100 lines and the empty one after the last";
    EXPECT_NE(text.find(": line 100\n"), std::string::npos);
    EXPECT_EQ(text.find(" \t"), std::string::npos);
    guitest::SaveScreenshot(f.frame, "tempora-log-view");
    f.frame->UpdateTrayMenu();
    EXPECT_FALSE(f.frame->TrayMenu()->IsEnabled(f.frame->TrayMenu()->FindItem(_("View the &Log"))))
        << "the log shows already";

    // The shown view follows the log: a line written now appears unasked.
    f.log.Trace("after the view opened");
    EXPECT_TRUE(PumpUntil(
        [&] { return f.ViewText().find("after the view opened") != std::string::npos; }, 5000));
    f.frame->OnClearLog();
    EXPECT_EQ(f.ViewText(), "");
    EXPECT_TRUE(os::IsRegularFile(f.root / "Log/Tempora.log")) << "the read makes it again";
    f.log.Trace("a new start");
    f.frame->OnRefreshLog();
    EXPECT_EQ(f.frame->LogView()->Edit()->GetNumberOfLines(), 2);

    // A close hides the visible frame; the next one, on the hidden frame,
    // ends it.
    f.frame->Close();
    Pump(100);
    EXPECT_FALSE(f.frame->IsShown());
    EXPECT_TRUE(f.frame->Tray().IsAdded());
    f.frame->Close();
    EXPECT_FALSE(f.shell.present) << "the icon leaves with the frame";
    f.frame = nullptr;
    Pump(100);
}

TEST(TemporaWindow, TheVersionBoxOpensOnceAndPostponesThePass) {
    FrameFixture f(true);
    bool sawOpen = false;
    bool secondIgnored = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        sawOpen = f.frame->AboutOpen();
        f.frame->UpdateTrayMenu();
        secondIgnored = !f.frame->TrayMenu()->IsEnabled(wxID_ABOUT);
        f.frame->OnAppAbout();  // returns at once: the box is open
        if (auto* box = dynamic_cast<wxDialog*>(wxWindow::FindWindowById(100))) {
            box->EndModal(wxID_OK);
        }
    });
    timer.StartOnce(300);
    f.frame->OnAppAbout();
    EXPECT_TRUE(sawOpen);
    EXPECT_TRUE(secondIgnored);
    EXPECT_FALSE(f.frame->AboutOpen());
}

TEST(TemporaWindow, AnIconInARealNotificationAreaOnTheFirstTry) {
    // trayer gives the display a notification area (this suite runs alone).
    fakes::ScopedChild trayer({"/usr/bin/trayer", "--edge", "top", "--align", "right",
                               "--widthtype", "pixel", "--width", "96", "--heighttype", "pixel",
                               "--height", "32", "--transparent", "false", "--tint", "0x404040"});
    ASSERT_GT(trayer.Pid(), 0);
    ASSERT_TRUE(PumpUntil([] { return CTrayIcon::IsAvailable(); }, 10000));
    FrameFixture f(std::nullopt);
    EXPECT_TRUE(f.frame->Tray().IsAdded());
    EXPECT_EQ(f.frame->Tray().Tries(), 0);
    EXPECT_EQ(f.frame->Tray().Tip(), "Kolta Orvanta Tempora");
    EXPECT_FALSE(f.frame->IsShown());
    Pump(500);
    const wxSize screen = wxGetDisplaySize();
    guitest::SaveScreenRect(screen.x - 96, 0, 96, 32, "tempora-tray");
    for (const auto& line : f.LogLines()) {
        EXPECT_EQ(line.find("Shell_NotifyIcon"), std::string::npos) << line;
    }
}

// Another program's WM_CLOSE while the version box or the tray's menu runs:
// the box is closed first (nobody may be at the server), the menu ends
// first; then the hidden frame closes and the program ends, a shown one is
// hidden. "Exit Tempora" chosen in the menu ends it once the menu is gone.
struct TemporaCase {
    const char* name;
    bool shown;          // the log view shows
    bool menu;           // the tray's menu is up, not the version box
    const char* chosen;  // the menu's item chosen at last ("": dismissed)
    bool ends;
};

class TemporaCloseWhileBusy : public ::testing::TestWithParam<TemporaCase> {};

TEST_P(TemporaCloseWhileBusy, AClosePostedMeanwhileWaitsOrClosesTheBoxThenRuns) {
    const TemporaCase& c = GetParam();
    FrameFixture f(true, true);
    wxWeakRef<CMainFrame> alive(f.frame);
    if (c.shown) {
        f.frame->OnViewLog();
        ASSERT_TRUE(PumpUntil([&] { return f.frame->IsShown(); }, 5000));
    }
    closetest::Script script;
    script
        .Then([&] {
            CMainFrame* frame = f.frame;
            if (c.menu) {
                frame->CallAfter([icon = f.menus] { icon->RightClick(); });
            } else {
                frame->CallAfter([frame] { frame->OnAppAbout(); });
            }
            return true;
        })
        .Then([&] { return c.menu ? f.menus->Open() : closetest::ModalShown(); })
        .Then([&] {
            if (c.chosen) {
                return true;  // no close from outside: the menu's own Exit
            }
            return closetest::PostFromAnotherProcess(kTemporaClassName, os::WM_CLOSE);
        })
        .Pause(300)
        .Then([&] {
            if (c.menu) {
                EXPECT_TRUE(alive) << "closed under the menu";
                EXPECT_TRUE(f.menus->Open()) << "the menu is the user's to end";
                f.menus->Dismiss(c.chosen ? wxString(c.chosen) : wxString());
            }
            return true;
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    if (c.ends) {
        ASSERT_TRUE(PumpUntil([&] { return !alive; }, 10000));
        f.frame = nullptr;
        EXPECT_FALSE(f.shell.present) << "the icon leaves with the frame";
    } else {
        Pump(300);
        ASSERT_TRUE(alive);
        EXPECT_FALSE(f.frame->IsShown()) << "a shown frame is hidden";
    }
    EXPECT_FALSE(closetest::ModalShown());
    EXPECT_FALSE(f.frame && f.frame->AboutOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemporaCloseWhileBusy,
    ::testing::Values(TemporaCase{"VersionBoxHidden", false, false, nullptr, true},
                      TemporaCase{"VersionBoxShown", true, false, nullptr, false},
                      TemporaCase{"TrayMenuHidden", false, true, nullptr, true},
                      TemporaCase{"TrayMenuExit", true, true, "Exit Tempora", true}),
    [](const ::testing::TestParamInfo<TemporaCase>& info) { return std::string(info.param.name); });
