// The preview pane as a new user meets it under a window manager (openbox):
// what a closed dialog uncovered is painted again, the page as it was
// before the dialog. A URL typed, the preview shown, then the position
// dialog (F5) closed with Esc and the about box (Help > About) with OK;
// after each the pane must show the same pixels as before. Screenshots with
// each dialog open and after it closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include "feededitor/ui/basicview.h"
#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/simplebrowser.h"
#include "shared/gui/programstart.h"
#include "startedframe.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/xdisplay.h"
#include "tests/support/xscreen.h"

namespace {

using guitest::PumpUntil;

// What the screen shows of a window.
struct Grab {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

Grab GrabWindow(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    Grab grab;
    EXPECT_TRUE(
        guitest::GrabScreen(r.x, r.y, r.width, r.height, grab.rgb, &grab.width, &grab.height));
    return grab;
}

// The pixels that differ between two grabs of one window. A channel may move
// by a few steps where the page's edges are drawn again smoothed; a patch
// left unpainted differs by far more.
int ChangedPixels(const Grab& a, const Grab& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) {
        return a.width * a.height + 1;
    }
    int changed = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        for (size_t c = i; c < i + 3; ++c) {
            if (std::abs(int(a.rgb[c]) - int(b.rgb[c])) > 8) {
                ++changed;
                break;
            }
        }
    }
    return changed;
}

// Whether the grab shows a page: a pane the browser has not painted yet is
// all of one colour but its border.
bool ShowsAPage(const Grab& grab) {
    std::map<unsigned long, int> colours;
    for (size_t i = 0; i + 2 < grab.rgb.size(); i += 3) {
        ++colours[(unsigned long)grab.rgb[i] << 16 | grab.rgb[i + 1] << 8 | grab.rgb[i + 2]];
    }
    int most = 0;
    for (const auto& [colour, count] : colours) {
        most = std::max(most, count);
    }
    return most < grab.width * grab.height * 9 / 10;
}

// The modal dialog on the screen, when one is.
wxDialog* ShownModalDialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal() && dialog->IsShownOnScreen()) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs from the event loop, a modal dialog's own included: once a modal
// dialog has been on the screen for a moment, `onDialog` sees it.
class WhenDialogShows : public wxTimer {
public:
    explicit WhenDialogShows(std::function<void(wxDialog*)> onDialog)
        : m_onDialog(std::move(onDialog)) {
        Start(100);
    }
    bool Done() const { return m_done; }
    void Notify() override {
        wxDialog* dialog = ShownModalDialog();
        if (!dialog || ++m_ticks < 5) {
            return;
        }
        Stop();
        m_done = true;
        m_onDialog(dialog);
    }

private:
    std::function<void(wxDialog*)> m_onDialog;
    int m_ticks = 0;
    bool m_done = false;
};

class NewsloomPreviewUncovered
    : public StartedFrame<guitest::WindowManagerSuite<feedtest::FeedTest>> {
protected:
    void SetUp() override {
        // As Newsloom's main() does before any web view is made.
        ChooseWebViewRenderer();
        ASSERT_NO_FATAL_FAILURE(StartFramedWithThemes());
    }

    // Opens a dialog by the keys `open`, looks at it over the pane, closes
    // it by `close`, and then expects the pane as it was.
    void UncoverAfter(const std::vector<std::string>& open, const std::string& close,
                      const std::string& name) {
        SCOPED_TRACE(name);
        SimpleBrowser* pane = frame->BasicView()->Preview();
        const Grab before = GrabWindow(pane);
        wxRect covered;
        WhenDialogShows closer([&](wxDialog* dialog) {
            covered = dialog->GetScreenRect().Intersect(pane->GetScreenRect());
            guitest::SaveScreenshot(frame, "newsloom-preview-under-" + name);
            EXPECT_TRUE(testsupport::RunXdotool({"key", close}));
        });
        for (const std::string& key : open) {
            ASSERT_TRUE(testsupport::RunXdotool({"key", key}));
            guitest::Pump(300);
        }
        ASSERT_TRUE(PumpUntil([&] { return closer.Done() && !ShownModalDialog(); }, 10000));
        // Else the pane was never covered, and nothing is shown here.
        ASSERT_FALSE(covered.IsEmpty());
        int changed = 0;
        EXPECT_TRUE(PumpUntil(
            [&] {
                changed = ChangedPixels(before, GrabWindow(pane));
                return changed == 0;
            },
            3000))
            << changed << " pixels of the pane differ from before the dialog";
        guitest::SaveScreenshot(frame, "newsloom-preview-after-" + name);
    }
};

TEST_F(NewsloomPreviewUncovered, AClosedDialogLeavesThePreviewAsItWas) {
    SimpleBrowser* pane = frame->BasicView()->Preview();
    ASSERT_TRUE(frame->BasicView()->FindWindow(CBasic::IDC_URL)->HasFocus());
    ASSERT_TRUE(testsupport::RunXdotool({"type", "http://feeds.example.com/news.rss"}));
    ASSERT_TRUE(PumpUntil(
        [&] { return frame->Settings().m_strBasicUrl == "http://feeds.example.com/news.rss"; }));
    ASSERT_TRUE(PumpUntil([&] { return pane->Loaded(); }, 10000));
    // The page is painted and still before the first look: two grabs a
    // moment apart agree.
    Grab shown;
    ASSERT_TRUE(PumpUntil(
        [&] {
            Grab next = GrabWindow(pane);
            const bool still = ShowsAPage(next) && ChangedPixels(shown, next) == 0;
            shown = std::move(next);
            return still;
        },
        10000));
    guitest::SaveScreenshot(frame, "newsloom-preview-before");
    // Nothing but the dialogs happens to the pane: no page is written again.
    const std::string page = pane->Html();
    auto loads = std::make_shared<int>(0);  // the pane outlives this test's body
    pane->WebView()->Bind(wxEVT_WEBVIEW_LOADED, [loads](wxWebViewEvent& event) {
        event.Skip();
        ++*loads;
    });

    UncoverAfter({"F5"}, "Escape", "position-dialog");
    UncoverAfter({"alt+h", "a"}, "Return", "about-box");

    EXPECT_EQ(*loads, 0);
    EXPECT_EQ(pane->Html(), page);
    EXPECT_TRUE(prompt.Asked().empty());
}

}  // namespace
