// The thumbnail view under Xvfb: the tiles on white with their pictures,
// capture and labels, a wheel that does not scroll, and a double click on a
// tile that starts the configured capture application.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/image.h>

#include <algorithm>
#include <filesystem>

#include "manager/core/marvikdocmodel.h"
#include "manager/timechart/core/tiles.h"
#include "manager/timechart/ui/chartlists.h"
#include "manager/timechart/ui/thumbnailgrid.h"
#include "manager/timechart/ui/timechartformview.h"
#include "shared/imagekit.h"
#include "tests/manager/timechart/chart_window_fixture.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace timechart;
using namespace chartwindowtest;

// Twelve panels: 0 never watched, 1 without an answer, 2 answered with its
// monitor off, 3 answered with a red capture; the rest never watched.
class ThumbnailWindowTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        LoadImageKit();
        doc.GeneralSettings.RetrievePanelStatus = 1;
        const os::DateTime watched(2024, 5, 1, 9, 5, 0);
        doc.FindPanel("host11")->LastWatchDate = watched;
        CPanelStatus* off = doc.FindPanel("host12");
        off->LastWatchDate = watched;
        off->WatchResultValid = 1;
        off->PanelPower = "2";
        CPanelStatus* shown = doc.FindPanel("host13");
        shown->LastWatchDate = watched;
        shown->WatchResultValid = 1;
        shown->OnAirProgram = "Intro";
        capture = work + "/PrintScreen.png";
        wxImage red(320, 240);
        red.SetRGB(wxRect(0, 0, 320, 240), 255, 0, 0);
        ASSERT_TRUE(red.SaveFile(wxString::FromUTF8(capture), wxBITMAP_TYPE_PNG));
        shown->CaptureFile = capture;
        shown->SetCaptureImage(ImageKitFileLoad(capture.c_str(), 0, 0, 0, 0, 0, 0, 0));
        ASSERT_NE(shown->CaptureImage, 0u);
        main.mode = VIEWMODE_STATUS_THUMBNAIL;
        OpenChart(wxSize(900, 640), 11);  // 256 px
    }

    std::string capture;
};

TEST_F(ThumbnailWindowTest, TilesOnWhiteWithTheirPicturesAndAWheelThatDoesNotScroll) {
    CThumbnailGridCtrl* grid = view->ThumbnailGrid();
    ASSERT_TRUE(grid->IsShown());
    EXPECT_FALSE(view->ChartList()->IsShown());
    EXPECT_FALSE(view->PanelList()->IsShown());
    EXPECT_EQ(grid->ThumbnailSize(), 256);
    const int shownRow = RowOf("host13");
    const wxRect tile = grid->TileRect(size_t(shownRow));
    EXPECT_EQ(tile.width, 260);
    EXPECT_EQ(tile.height, 300);

    // Select the captured tile with a click.
    Mouse(grid, wxEVT_LEFT_DOWN, tile.GetPosition() + wxPoint(100, 100));
    EXPECT_TRUE(view->Model().Rows().IsSelected(size_t(shownRow)));
    EXPECT_FALSE(main.panes[kStatusPaneGroup].empty()) << "the tile's summary in pane 177";
    // Captures are scaled while the window is idle, then their tiles repainted.
    ASSERT_TRUE(guitest::PumpUntil([&] { return !grid->ScalingPending(); }));
    guitest::Pump(100);
    const std::string path = guitest::SaveScreenshot(frame, "tc-m5");
    ASSERT_FALSE(path.empty());
    wxImage shot(wxString::FromUTF8(path));
    ASSERT_TRUE(shot.IsOk());
    // Right of the last column: the view's own white.
    const int columns = grid->GetClientSize().x / 260;
    ASSERT_LT(columns * 260 + 5, grid->GetClientSize().x);
    EXPECT_EQ(PixelAt(shot, grid, frame, columns * 260 + 5, 10), wxColour(255, 255, 255));
    // Between the picture area's edge and the capture: the tile's white.
    EXPECT_EQ(PixelAt(shot, grid, frame, tile.x + 4, tile.y + 4), wxColour(255, 255, 255));
    // The capture fills a 236 px square on the picture area's centre.
    const Tile model = TileOf(*view->Model().Rows().ItemAt(size_t(shownRow)),
                              *doc.FindPanel("host13"), true, true, 256, tile.x, tile.y, true);
    EXPECT_EQ(PixelAt(shot, grid, frame, model.capture.l + 2, model.capture.t + 2),
              wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(shot, grid, frame, model.capture.r - 3, model.capture.b - 3),
              wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(shot, grid, frame, model.capture.l - 2, model.capture.t + 50),
              wxColour(255, 255, 255));

    // Twelve tiles of 300 px do not fit: the scroll bar moves them, the
    // wheel does not.
    ASSERT_GT(grid->GetScrollRange(wxVERTICAL), grid->GetClientSize().y);
    EXPECT_LT(grid->GetClientSize().x, grid->GetSize().x) << "the scroll bar is shown";
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(grid->GetScrollPos(wxVERTICAL), 0);
    EXPECT_EQ(grid->TileRect(0).y, 0);
    wxScrollWinEvent down(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxVERTICAL);
    grid->GetEventHandler()->ProcessEvent(down);
    EXPECT_LT(grid->TileRect(0).y, 0);

    // Another group of one panel, chosen while scrolled down: its tile is
    // in sight and the scroll bar has nothing left to move.
    view->Model().DeleteAllRows();
    view->Model().AddPanelRow(ptrs[3]);
    view->Model().SortRows();
    EXPECT_TRUE(guitest::PumpUntil([&] {
        return grid->TileRect(0).y == 0 &&
               grid->GetScrollRange(wxVERTICAL) <= grid->GetClientSize().y;
    }));
    EXPECT_EQ(grid->TileRect(0).y, 0);
    EXPECT_LE(grid->GetScrollRange(wxVERTICAL), grid->GetClientSize().y);
    // And back to the twelve: the scroll bar reaches them again.
    view->Model().DeleteAllRows();
    for (CPanelItem* item : ptrs) {
        view->Model().AddPanelRow(item);
    }
    view->Model().SortRows();
    EXPECT_TRUE(guitest::PumpUntil(
        [&] { return grid->GetScrollRange(wxVERTICAL) > grid->GetClientSize().y; }));
    EXPECT_GT(grid->GetScrollRange(wxVERTICAL), grid->GetClientSize().y);
}

TEST_F(ThumbnailWindowTest, ADoubleClickStartsTheCaptureApplicationWithItsArguments) {
    const std::string app = dir.Path() + "/Capture Viewer";
    std::filesystem::copy_file(testsupport::HelperPath("fake_editor"), app);
    chmod(app.c_str(), 0755);
    const std::string log = dir.Path() + "/started.txt";
    setenv("LUMELLE_FAKE_EDITOR_LOG", log.c_str(), 1);
    doc.GeneralSettings.ThumbnailApp = app;
    doc.GeneralSettings.ThumbnailArgs = "-f \"%T\" -h %I;x 100%";

    CThumbnailGridCtrl* grid = view->ThumbnailGrid();
    const wxPoint at = grid->TileRect(size_t(RowOf("host13"))).GetPosition() + wxPoint(50, 50);
    Mouse(grid, wxEVT_LEFT_DOWN, at);
    Mouse(grid, wxEVT_LEFT_UP, at);
    Mouse(grid, wxEVT_LEFT_DCLICK, at);
    std::string text;
    guitest::PumpUntil(
        [&] {
            text = testsupport::ReadFile(log);
            return std::count(text.begin(), text.end(), '\n') >= 1;
        },
        5000);
    unsetenv("LUMELLE_FAKE_EDITOR_LOG");
    EXPECT_EQ(text, "Capture Viewer|-f|" + capture + "|-h|host13;x|100%\n");
}

}  // namespace
