// The gate of closes and hand-overs: what another program asks while a
// dialog, a message box or a worker of the window runs waits for it (or
// cancels it), runs once, and never reaches a window that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "os/wm_messages.h"
#include "oswx/whenquiet.h"
#include "oswx/window_endpoint.h"
#include "tests/support/closetest.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

constexpr const char* kClass = "Lumelle Gate MainWndClass";

// A frame with an endpoint, a dialog its handler runs, and what happened in
// order.
class GateFrame : public wxFrame {
public:
    explicit GateFrame(os::WhenBusy closeWhenBusy)
        : wxFrame(nullptr, wxID_ANY, "Gate", wxDefaultPosition, wxSize(300, 200)) {
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
            (*m_events).push_back("closed");
            Destroy();
        });
        os::MessageHandlers handlers;
        handlers.onMessage = [this](uint32_t message, os::WPARAM, os::LPARAM) -> os::LRESULT {
            (*m_events).push_back("message " + std::to_string(message));
            return 0;
        };
        m_endpoint.Attach(this, kClass, "Gate", std::move(handlers), nullptr, closeWhenBusy);
        Show();
    }

    // As a command handler: a dialog, then what the handler does with this
    // window afterwards.
    void RunDialog() {
        wxDialog dialog(this, wxID_ANY, "Settings");
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(new wxButton(&dialog, wxID_OK), 0, wxALL, 10);
        sizer->Add(new wxButton(&dialog, wxID_CANCEL), 0, wxALL, 10);
        dialog.SetSizerAndFit(sizer);
        const int result = dialog.ShowModal();
        (*m_events).push_back(result == wxID_CANCEL ? "dialog cancelled" : "dialog ok");
        SetTitle("after the dialog");  // the window must still be there
    }

    void RunMessageBox() {
        wxMessageDialog box(this, "Save the changes?", "Gate", wxYES_NO | wxCANCEL);
        const int result = box.ShowModal();
        (*m_events).push_back(result == wxID_CANCEL ? "box cancelled" : "box answered");
        SetTitle("after the box");
    }

    std::shared_ptr<std::vector<std::string>> m_events =
        std::make_shared<std::vector<std::string>>();

private:
    os::WindowEndpoint m_endpoint;
};

class WhenQuiet : public ::testing::Test {
protected:
    void TearDown() override {
        for (wxWindow* window : wxTopLevelWindows) {
            window->Destroy();
        }
        guitest::Pump(50);
    }
    testsupport::ScopedTestEnvironment m_env;
};

TEST_F(WhenQuiet, ARequestRunsAtOnceWhenNothingIsBusy) {
    auto* frame = new GateFrame(os::WhenBusy::kWait);
    int runs = 0;
    os::RunWhenQuiet(frame, os::kHandOverRequest, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(os::IsBusy());
}

// A posted WM_CLOSE and a hand-over while the handler's dialog runs: both
// wait until the handler has gone on with its window, and a close asked
// twice closes once.
TEST_F(WhenQuiet, ACloseFromAnotherProgramWaitsForTheDialogAndRunsOnce) {
    auto* frame = new GateFrame(os::WhenBusy::kWait);
    wxWeakRef<wxFrame> alive(frame);
    auto events = frame->m_events;
    std::vector<std::string> handedOver;
    closetest::Script script;
    script
        .Then([&] {
            frame->CallAfter([frame] { frame->RunDialog(); });
            return true;
        })
        .Then(closetest::ModalShown)
        .Then([] { return closetest::PostFromAnotherProcess(kClass, os::WM_CLOSE); })
        .Then([] { return closetest::PostFromAnotherProcess(kClass, os::WM_CLOSE); })
        .Then([&] {
            os::RunWhenQuiet(frame, os::kHandOverRequest, [&] { handedOver.push_back("a"); });
            os::RunWhenQuiet(frame, os::kHandOverRequest, [&] { handedOver.push_back("b"); });
            return true;
        })
        .Pause(300)
        .Then([&] {
            EXPECT_TRUE(alive) << "closed inside the dialog's loop";
            EXPECT_TRUE(os::IsBusy(frame));
            EXPECT_TRUE(handedOver.empty());
            return closetest::EndInnermostModal(wxID_OK);
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    ASSERT_TRUE(guitest::PumpUntil([&] { return !alive; }, 5000));
    EXPECT_EQ(*events, (std::vector<std::string>{"dialog ok", "closed"}))
        << "the endpoint closes the window; its handler never sees WM_CLOSE";
    EXPECT_EQ(handedOver, std::vector<std::string>{"b"}) << "the last hand-over wins";
}

// Cancel mode: the close ends the message box and the dialog under it as
// their Cancel would, innermost first, and closes the window when the
// handlers have returned; a dialog the handler opens meanwhile ends at once.
TEST_F(WhenQuiet, ACloseThatCancelsEndsTheDialogsInnermostFirst) {
    auto* frame = new GateFrame(os::WhenBusy::kCancelDialogs);
    wxWeakRef<wxFrame> alive(frame);
    auto events = frame->m_events;
    closetest::Script script;
    script
        .Then([&] {
            frame->CallAfter([frame] { frame->RunDialog(); });
            return true;
        })
        .Then(closetest::ModalShown)
        .Then([&] {
            frame->CallAfter([frame] {
                frame->RunMessageBox();
                frame->RunDialog();  // opens while the close waits
            });
            return true;
        })
        .Then([] { return closetest::ModalDepth() == 2; })
        .Then([] { return closetest::PostFromAnotherProcess(kClass, os::WM_CLOSE); });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    ASSERT_TRUE(guitest::PumpUntil([&] { return !alive; }, 10000));
    EXPECT_EQ(*events, (std::vector<std::string>{"box cancelled", "dialog cancelled",
                                                 "dialog cancelled", "closed"}));
}

TEST_F(WhenQuiet, AWorkerHoldsRequestsUntilItsScopeEnds) {
    auto* frame = new GateFrame(os::WhenBusy::kCancelDialogs);
    auto busy = std::make_unique<os::BusyScope>();
    int runs = 0;
    os::RunWhenQuiet(
        frame, 1, [&] { ++runs; }, os::WhenBusy::kCancelDialogs);
    guitest::Pump(200);
    EXPECT_EQ(runs, 0) << "a worker is not a dialog to cancel";
    busy.reset();
    EXPECT_TRUE(guitest::PumpUntil([&] { return runs == 1; }, 2000));
}

TEST_F(WhenQuiet, ARequestOfAWindowDestroyedMeanwhileIsDropped) {
    auto* frame = new GateFrame(os::WhenBusy::kWait);
    auto busy = std::make_unique<os::BusyScope>();
    int runs = 0;
    os::RunWhenQuiet(frame, os::kHandOverRequest, [&] { ++runs; });
    os::RunWhenQuiet(nullptr, 0, [&] { runs += 10; });
    frame->Destroy();
    guitest::Pump(100);
    busy.reset();
    guitest::Pump(200);
    EXPECT_EQ(runs, 10) << "only the request of no window runs";
}

}  // namespace
