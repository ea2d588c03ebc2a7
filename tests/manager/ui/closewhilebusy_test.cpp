// The manager's main window while one of its dialogs runs (Panel
// Management, the option sheet, the chart's distribution settings, a package
// build's 2 GB question, a plug-in's question), when another program posts
// WM_CLOSE (the console and other programs end the manager so) or sends a
// request: the close waits until the dialog has ended and then runs the
// manager's whole shutdown once; a refresh request waits too.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/stopwatch.h>
#include <wx/weakref.h>

#include "endpoint/fake_program.h"
#include "manager/core/hostprompt.h"
#include "manager/core/interruptpackages.h"
#include "manager/core/mainviewrules.h"
#include "manager/core/messagequeue.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/schedulepackages.h"
#include "manager/timechart/core/seams.h"
#include "manager/timechart/core/timechartmodel.h"
#include "manager/ui/filterview.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/marvikview.h"
#include "manager/ui/panes.h"
#include "manager/ui/uitexts.h"
#include "os/wm_messages.h"
#include "plugin/pluginapi.h"
#include "qvxdb/qvxdb.h"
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

// The popup menus of the main view, the filter pane and the chart, as a
// click opens them; the toolkit's menu runs a loop of its own.
struct PopupCase {
    const char* name;
    std::function<void(CMainFrame*)> open;
};

void PressButton(CMarvikView* view, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(view->Button(id));
    view->Button(id)->GetEventHandler()->ProcessEvent(click);
}

const PopupCase kPopupCases[] = {
    {"ExportMenu", [](CMainFrame* f) { PressButton(f->MainView(), marvik::mainview::IDC_EXPORT); }},
    {"FilterMenu",
     [](CMainFrame* f) {
         wxMouseEvent down(wxEVT_LEFT_DOWN);
         down.m_x = 5;
         down.m_y = 5;
         down.SetEventObject(f->FilterView());
         f->FilterView()->GetEventHandler()->ProcessEvent(down);
     }},
    {"ChartCellMenu",
     [](CMainFrame* f) {
         // The first panel's box: its handler goes on with the row after the
         // menu.
         timechart::ChartPoint box;
         box.row = 0;
         box.x = box.clientX = box.clientY = 20;
         f->Chart()->ChartModel().OnChartRightClick(box);
     }},
    {"PanelControlMenu",
     [](CMainFrame* f) { PressButton(f->MainView(), marvik::mainview::IDC_PANEL_CONTROL); }},
};

class MarvikCloseWhilePopup : public MarvikCloseWhileBusy,
                              public ::testing::WithParamInterface<size_t> {
protected:
    void PrepareData() override {
        // One panel: the chart has a row to click.
        const std::string etc = os::JoinPath(data, "Data/ETC");
        CreateFolderPath(etc);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        QVXDB_HOST_DATA host{};
        std::snprintf(host.Name, sizeof host.Name, "%s", "Front");
        std::snprintf(host.HostKey, sizeof host.HostKey, "%s", "10.0.0.1");
        QVXDB_InsertHost(h, -1, &host);
        QVXDB_SaveHostTable(h, os::JoinPath(etc, "Hosts.csv").c_str());
        QVXDB_CloseHostTable(h);
    }
};

// The close waits for the menu, which is the operator's to end, and then
// runs the whole shutdown once; the queue's calls find the window gone.
TEST_P(MarvikCloseWhilePopup, AClosePostedWhileTheMenuIsUpWaitsForItAndShutsDownOnce) {
    const PopupCase& c = kPopupCases[GetParam()];
    const std::string settings = work + "/AppSettings.csv";
    ::unlink(settings.c_str());
    closetest::Script script;
    script
        .Then([&] {
            frame->CallAfter([f = frame, &c] { c.open(f); });
            return true;
        })
        .Then(closetest::PopupShown)
        .Pause(300)  // painted, for the screenshot
        .Then([&] {
            guitest::SaveScreenshot(frame, std::string("marvik-closewhilepopup-") + c.name);
            return closetest::PostFromAnotherProcess(marvik::kMainWndClass, os::WM_CLOSE);
        })
        .Pause(500)
        .Then([&] {
            EXPECT_TRUE(m_alive) << "the main window went under its menu";
            EXPECT_FALSE(os::PathExists(settings)) << "the shutdown ran under the menu";
            return closetest::DismissPopup();
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    ASSERT_TRUE(guitest::PumpUntil([&] { return !m_alive; }, 10000));
    EXPECT_TRUE(os::PathExists(settings)) << "the shutdown saved the layout";
    EXPECT_FALSE(os::FindWindowByClass(marvik::kMainWndClass));
    // A request that goes out now, with no distributor, asks no window.
    doc->Model().RequestQueue.NotifyReserveChanged(0);
}

INSTANTIATE_TEST_SUITE_P(Popups, MarvikCloseWhilePopup,
                         ::testing::Range(size_t(0), std::size(kPopupCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kPopupCases[info.param].name);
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
