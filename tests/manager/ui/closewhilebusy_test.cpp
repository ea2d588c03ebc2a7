// The manager's main window while one of its dialogs runs (Panel
// Management, the option sheet, the chart's distribution settings, a package
// build's 2 GB question, a plug-in's question), when another program posts
// WM_CLOSE (the console and other programs end the manager so) or sends a
// request: the close waits until the dialog has ended and then runs the
// manager's whole shutdown once; a refresh request waits too.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/stopwatch.h>
#include <wx/weakref.h>

#include "endpoint/fake_program.h"
#include "manager/core/hostprompt.h"
#include "manager/core/interruptpackages.h"
#include "manager/core/messagequeue.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/schedulepackages.h"
#include "manager/timechart/core/seams.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/marvikview.h"
#include "manager/ui/panes.h"
#include "manager/ui/uitexts.h"
#include "os/wm_messages.h"
#include "plugin/pluginapi.h"
#include "shared/gui/wxprompt.h"
#include "tests/manager/ui/mainframe_fixture.h"
#include "tests/support/closetest.h"

namespace {

struct Case {
    const char* name;
    std::function<void(CMainFrame*)> open;  // runs the dialog, as its command does
};

void Command(CMainFrame* frame, int number) {
    wxCommandEvent command(wxEVT_MENU, marvik::CommandId(number));
    frame->ProcessWindowEvent(command);
}

// The settings the chart's Confirm buttons ask before a package is built.
timechart::Dialogs& ChartDialogs(CMainFrame* frame) {
    return *dynamic_cast<timechart::Dialogs*>(frame->Chart());
}

const Case kCases[] = {
    {"PanelManagement", [](CMainFrame* f) { Command(f, marvik::ID_PANEL_MANAGEMENT); }},
    {"Options", [](CMainFrame* f) { Command(f, marvik::ID_OPTIONS); }},
    {"MainViewDate",
     [](CMainFrame* f) {
         CMarvikView* view = f->MainView();
         view->OnHeaderClick(view->FirstBox().GetPosition() + wxPoint(3, 3));
     }},
    {"ScheduleDistribution",
     [](CMainFrame* f) {
         CScheduleOptions options;
         ChartDialogs(f).DistributionSettings(1, 0, options);
     }},
    {"InterruptDistribution",
     [](CMainFrame* f) {
         CInterruptOptions options;
         ChartDialogs(f).InterruptSettings(1, 0, options);
     }},
    {"PackageBuildLargeQuestion",
     [](CMainFrame* f) {
         // A built package above 2 GB: the build asks before sending it and,
         // refused, tells that the distribution was cancelled.
         CPackageBuilder builder(f->Doc()->Model());
         CPackageApi api = CPackageBuilder::DatabaseApi();
         api.FolderTreeSize = [](const std::string&) {
             return CPackageBuilder::kLargePackageBytes + 1;
         };
         api.GetForceNewArchiveFormat = [] { return 0; };
         builder.SetApi(api);
         builder.ConfirmLargePackage(true, "", "");
     }},
    {"HoisterQuestion",
     [](CMainFrame*) {
         // As the plug-in asks: through the host's export, looked up by name.
         const auto ask =
             reinterpret_cast<LumelleHostPromptProc>(dlsym(RTLD_DEFAULT, LUMELLE_HOST_PROMPT_NAME));
         if (ask) {
             ask(PLUGIN_MB_YESNO, "Hoister", "The schedule breaks a rule. Go on?");
         }
     }},
};

class MarvikCloseWhileBusy : public MainFrameTest {
protected:
    void PrepareModel(CMarvikDocModel& model) override {
        // Real message boxes: the questions are windows with loops here.
        model.SetPrompt(&m_boxes);
        marvik::SetPluginPrompt(&m_boxes);
    }
    void FrameOpened() override { m_alive = frame; }
    void TearDown() override {
        marvik::SetPluginPrompt(nullptr);
        if (!m_alive) {
            frame = nullptr;  // the test closed it
        }
        MainFrameTest::TearDown();
    }

    // Opens the case's dialog from the frame's loop, as its command would.
    std::function<bool()> Open(const Case& c) {
        return [this, &c] {
            frame->CallAfter([f = frame, &c] { c.open(f); });
            return true;
        };
    }

    WxPrompt m_boxes{[this] { return static_cast<wxWindow*>(frame); }, "Marvik"};
    wxWeakRef<CMainFrame> m_alive;
};

class MarvikCloseWhileBusyDialogs : public MarvikCloseWhileBusy,
                                    public ::testing::WithParamInterface<size_t> {};

TEST_P(MarvikCloseWhileBusyDialogs, AClosePostedMeanwhileWaitsForItAndShutsDownOnce) {
    const Case& c = kCases[GetParam()];
    const std::string settings = work + "/AppSettings.csv";
    ::unlink(settings.c_str());
    wxStopWatch ended;  // since a box was last ended
    closetest::Script script;
    script.Then(Open(c))
        .Then(closetest::ModalShown)
        .Pause(300)  // painted, for the screenshot
        .Then([&] {
            guitest::SaveScreenshot(closetest::InnermostModal(),
                                    std::string("marvik-closewhilebusy-") + c.name);
            return closetest::PostFromAnotherProcess(marvik::kMainWndClass, os::WM_CLOSE);
        })
        .Pause(500)
        .Then([&] {
            EXPECT_TRUE(m_alive) << "the main window went under its dialog";
            EXPECT_FALSE(os::PathExists(settings)) << "the shutdown ran under the dialog";
            ended.Start();
            return closetest::EndInnermostModal(wxID_CANCEL);
        })
        .Then([&] {
            // What the handler asks after a Cancel (a refused build's notice)
            // is answered too, once the box ended has left; the close still
            // waits for it.
            if (!closetest::ModalShown()) {
                return true;
            }
            if (ended.Time() >= 300) {
                EXPECT_TRUE(m_alive) << "the main window went under its handler's next box";
                ended.Start();
                closetest::EndInnermostModal(wxID_CANCEL);
            }
            return false;
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    ASSERT_TRUE(guitest::PumpUntil([&] { return !m_alive; }, 10000));
    EXPECT_TRUE(os::PathExists(settings)) << "the shutdown saved the layout";
    EXPECT_FALSE(os::FindWindowByClass(marvik::kMainWndClass));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, MarvikCloseWhileBusyDialogs,
                         ::testing::Range(size_t(0), std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kCases[info.param].name);
                         });

// Another program's request to refresh (any text the requests do not name)
// while Panel Management shows and edits the panels: the refresh, which
// rebuilds the panels' state and tells Ferrow, runs once the dialog ended.
TEST_F(MarvikCloseWhileBusy, ARefreshRequestedWhilePanelManagementRunsWaitsForIt) {
    fakes::FakeProgram ferrow;
    ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName));
    auto told = [&] {
        size_t n = 0;
        for (const fakes::ReceivedRecord& r : ferrow.Received()) {
            n += r.message == os::WM_DIST_RESERVE_CHANGED ? 1 : 0;
        }
        return n;
    };
    std::unique_ptr<closetest::Program> sender;
    size_t before = 0;
    closetest::Script script;
    script.Then(Open(kCases[0]))
        .Then(closetest::ModalShown)
        .Then([&] {
            before = told();
            sender = std::make_unique<closetest::Program>(
                closetest::CopyDataSender(marvik::kMainWndClass, "LUMELLE REFRESH"));
            return true;
        })
        .Then([&] {
            int status = -1;
            return sender->Ended(&status) && status == 0;
        })
        .Pause(500)
        .Then([&] {
            EXPECT_EQ(told(), before) << "refreshed under Panel Management";
            return closetest::EndInnermostModal(wxID_CANCEL);
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    EXPECT_TRUE(guitest::PumpUntil([&] { return told() == before + 1; }, 5000));
    EXPECT_TRUE(m_alive);
}

}  // namespace
