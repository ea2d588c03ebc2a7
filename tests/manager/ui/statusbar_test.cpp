// The main window's status bar when the window manager frames the window
// late: texts set while the frame has no size yet draw nothing of negative
// size and show once the frame is sized.
#include <gmock/gmock.h>

#include <wx/statusbr.h>

#include <string>
#include <vector>

#include "mainframe_fixture.h"
#include "manager/ui/uitexts.h"
#include "shared/gui/wxprompt.h"
#include "shared/prompt.h"
#include "tests/support/xscreen.h"

namespace {

// The drawing library's complaint about a rectangle of negative size.
constexpr const char* kInvalidRectangle = "pixman_region32_init_rect";

// How many pixels of the rectangle of the bar's client area are as dark as
// text on the bar's light face.
int DarkPixels(wxStatusBar* bar, const wxRect& rect) {
    const wxPoint at = bar->ClientToScreen(rect.GetTopLeft());
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    if (!guitest::GrabScreen(at.x, at.y, rect.width, rect.height, rgb, &w, &h)) {
        return 0;
    }
    int dark = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        dark += rgb[i] + rgb[i + 1] + rgb[i + 2] < 3 * 96 ? 1 : 0;
    }
    return dark;
}

// The window manager stops before the main window opens, as a slow one on a
// loaded desktop: the toolkit waits a second for the frame it would draw,
// then shows the window unframed, and the window has no size of its own
// until the window manager goes on. The toolkit gives that wait up for the
// rest of the process, and the drawing library tells only its first few
// faults in a process: this suite runs alone in its program.
class MainFrameUnderASlowWindowManager : public MainFrameTest {
protected:
    void PrepareData() override {
        ASSERT_TRUE(m_windowManager.Ok());
        ASSERT_TRUE(m_windowManager.Pause());
    }
    void TearDown() override {
        m_windowManager.Resume();
        MainFrameTest::TearDown();
    }

    guitest::WindowManager m_windowManager;
};

}  // namespace

// A text set, and a failure queued as the start queues a plug-in's, while
// the shown frame has no size yet; then the window manager frames and sizes
// the window.
TEST_F(MainFrameUnderASlowWindowManager, StatusTextsSetBeforeTheFrameHasItsSizeShowOnceItIsSized) {
    wxStatusBar* bar = frame->GetStatusBar();
    guitest::Pump(2000);
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    ASSERT_LE(field.width, 0) << "the frame has its size already";

    testsupport::StderrCapture capture;
    frame->SetStatusPaneText(marvik::ID_INDICATOR_SELECTION, "[Group] Station North");
    prompt::Request failure{0, "Plug-in %s cannot be loaded.", {"Broken/Hoister.so"}};
    failure.reason = "The folder holds no module %s.";
    failure.reasonArgs = {"Hoister.so"};
    frame->CallAfter([this, failure] { frame->ShowFailure(failure); });
    guitest::Pump(500);

    ASSERT_TRUE(m_windowManager.Resume());
    ASSERT_TRUE(guitest::WaitFramed(frame));
    guitest::Pump(300);
    const std::string text = capture.Text();
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr(kInvalidRectangle)));

    const wxString line = FailureLine(failure);
    EXPECT_EQ(frame->StatusPaneText(marvik::ID_INDICATOR_SELECTION), line);
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    EXPECT_GE(field.width, bar->GetTextExtent(line).x);
    EXPECT_EQ(guitest::CutStatusField(bar, 0), "");
    EXPECT_GT(DarkPixels(bar, field), 20) << "the field shows no text";
    EXPECT_NE(guitest::SaveScreenshot(frame, "marvik-statusbar-slow-window-manager"), "");
}
