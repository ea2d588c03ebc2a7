// The watcher's window while one of its dialogs runs, when another program
// posts WM_CLOSE (the way to end a watcher without a tray) or a second
// start hands over its return time: a close ends the dialogs as their
// Cancel would and then the watcher; a return time waits for the dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>

#include "inputwatch/core/launchconf.h"
#include "inputwatch/core/watcher.h"
#include "inputwatch/ui/mainframe.h"
#include "inputwatch/ui/modedialog.h"
#include "os/profile.h"
#include "os/single_instance.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/closetest.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

constexpr const char* kTapwellMutex = "Global\\QVX_TAPWELL";
const char* const kIni = "[Application]\r\nMode=1\r\n[Wakeup]\r\nTime=300\r\n";

class TapwellCloseWhileBusy : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        CreateFolderPath(m_env.DefaultDataFolder());
        m_ini = tapwell::TapwellIniPath();
        testsupport::WriteFile(m_ini, kIni);
        // The test is the first watcher: second starts hand over to it.
        ASSERT_EQ(m_instance.Take(kTapwellMutex), os::SingleInstance::kFirst);
        OpenWatcher();
    }
    void OpenWatcher() {
        m_frame = new CMainFrame(0);
        ASSERT_TRUE(m_frame->Create());
        m_alive = m_frame;
    }
    void TearDown() override {
        if (m_alive) {
            m_frame->Destroy();
        }
        guitest::Pump(50);
        ResetDataFolderCacheForTest();
    }

    // Opens the mode dialog as the tray's "Configuration..." does.
    void OpenConfiguration() {
        CMainFrame* frame = m_frame;
        frame->CallAfter([frame] { frame->OnConfiguration(); });
    }

    int WakeupTime() const { return os::GetProfileInt("Wakeup", "Time", 0, m_ini); }

    testsupport::ScopedTestEnvironment m_env;
    os::SingleInstance m_instance;
    std::string m_ini;
    CMainFrame* m_frame = nullptr;
    wxWeakRef<CMainFrame> m_alive;
};

// Ends what is still up, as a user would at last: a watcher that closed
// under its dialog is then written to after it was freed.
bool EndWhatIsLeft() {
    if (closetest::ModalShown()) {
        closetest::EndInnermostModal(wxID_CANCEL);
        return false;
    }
    return true;
}

struct CloseCase {
    const char* name;
    // Opens the dialogs, once the Configuration dialog shows.
    std::function<void(CModeSetDlg*)> more;
    int depth;  // dialogs up when the close comes
};

TEST_F(TapwellCloseWhileBusy, AClosePostedByAnotherProgramCancelsTheDialogsAndEndsTheWatcher) {
    const CloseCase cases[] = {
        {"Configuration", nullptr, 1},
        {"Configuration > screen saver time",
         [](CModeSetDlg* mode) {
             mode->CallAfter([mode] {
                 wxCommandEvent press(wxEVT_BUTTON, 1028);
                 mode->ProcessWindowEvent(press);
             });
         },
         2},
        {"About", nullptr, 1},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!m_alive) {
            OpenWatcher();
        }
        const bool about = std::string(c.name) == "About";
        closetest::Script script;
        script
            .Then([&] {
                if (about) {
                    // As the tray's "About..." runs it.
                    wxTheApp->CallAfter([] {
                        CAboutDlg box(nullptr, OemProductLine());
                        box.ShowModal();
                    });
                } else {
                    OpenConfiguration();
                }
                return true;
            })
            .Then(closetest::ModalShown)
            .Then([&] {
                if (c.more) {
                    c.more(m_frame->ModeDialog());
                }
                return true;
            })
            .Then([&] { return closetest::ModalDepth() == c.depth; })
            .Pause(300)  // painted, for the screenshot
            .Then([&] {
                guitest::SaveScreenshot(
                    closetest::InnermostModal(),
                    std::string("tapwell-closewhilebusy-") + (about          ? "about"
                                                              : c.depth == 1 ? "mode"
                                                                             : "time"));
                return closetest::PostFromAnotherProcess(tapwell::kTapwellClass, os::WM_CLOSE);
            })
            .Pause(500)
            .Then(EndWhatIsLeft)
            .Then([&] { return !m_alive; });
        ASSERT_TRUE(script.Run()) << "step " << script.Step();
        EXPECT_FALSE(closetest::ModalShown());
        EXPECT_FALSE(os::FindWindowByClass(tapwell::kTapwellClass)) << "the endpoint went with it";
        EXPECT_EQ(testsupport::ReadFile(m_ini), kIni) << "a cancelled dialog saves nothing";
    }
}

// An "activate" record (nothing of the suite sends one to the watcher, but
// anything may) leaves the hidden frame hidden: no window appears that the
// user could close. The watcher still ends on a posted close.
TEST_F(TapwellCloseWhileBusy, AnActivateRecordLeavesTheFrameHiddenAndACloseStillEndsIt) {
    closetest::Script script;
    script.Then([] { return closetest::ActivateFromAnotherProcess(tapwell::kTapwellClass); })
        .Pause(500)
        .Then([&] {
            EXPECT_FALSE(m_frame->IsShown()) << "the hidden frame was shown";
            return closetest::PostFromAnotherProcess(tapwell::kTapwellClass, os::WM_CLOSE);
        })
        .Then([&] { return !m_alive; });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    EXPECT_FALSE(os::FindWindowByClass(tapwell::kTapwellClass));
}

// "Tapwell 10M" while the Configuration dialog runs: the dialog hands its
// copy of the settings back on OK; the return time is taken after that, so
// neither overwrites the other.
TEST_F(TapwellCloseWhileBusy, AReturnTimeHandedOverWhileTheDialogRunsIsTakenAfterIt) {
    closetest::Script script;
    std::unique_ptr<closetest::Program> start;
    script
        .Then([&] {
            OpenConfiguration();
            return true;
        })
        .Then(closetest::ModalShown)
        .Then([&] {
            start = std::make_unique<closetest::Program>(
                std::vector<std::string>{testsupport::HelperPath("Tapwell"), "10M"});
            return start->Started();
        })
        .Then([&] {
            int status = -1;
            if (!start->Ended(&status)) {
                return false;
            }
            EXPECT_EQ(status, 0) << "the second start ends once it has handed over";
            return true;
        })
        .Pause(300)
        .Then([&] {
            EXPECT_EQ(WakeupTime(), 300) << "not taken while the dialog runs";
            return closetest::EndInnermostModal(wxID_OK);  // its "Close" button
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    ASSERT_TRUE(guitest::PumpUntil([&] { return WakeupTime() == 600; }, 5000));
    EXPECT_EQ(m_frame->Watcher().Settings().m_wakeupTime, 600u);
    EXPECT_TRUE(m_alive);
}

}  // namespace
