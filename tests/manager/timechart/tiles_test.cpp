// The thumbnail view's tiles: picture, capture square, alert icon, program
// line and name label, and the grid's hit test.
#include "manager/timechart/core/tiles.h"

#include <gtest/gtest.h>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"

namespace timechart {
namespace {

// Item and panel carry the same host key, but the tile's label is built from the item's. A test
// that needs an alert or a program line calls Answered() first or sets the two watch fields
// itself.
struct TileFixture {
    CPanelItem item;
    CPanelStatus panel{"192.168.0.5"};
    TileFixture() {
        item.Name = "Lobby";
        item.HostKey = "192.168.0.5";
    }
    // Both fields are needed: the date makes the panel count as watched, the flag as having
    // responded.
    void Answered() {
        panel.LastWatchDate = os::DateTime(2024, 5, 1, 9, 5, 0);
        panel.WatchResultValid = 1;
    }
};

// The states are ranked: never watched, then no response, then whether a capture exists. The first
// two replace the program line as well as the picture, so "Intro" shows only once the panel has
// answered.
TEST(TileTest, PictureAndProgramLineFollowTheWatchState) {
    struct Case {
        const char* what;
        bool watched, responded, capture;
        const char* program;
        TilePicture picture;
        const char* line;
        Rgb colour;
    };
    const Case cases[] = {
        // Never watched wins over whatever else the record holds.
        {"never watched",
         false,
         true,
         true,
         "Intro",
         TilePicture::Reference,
         "Not update",
         {192, 192, 192}},
        {"no response",
         true,
         false,
         true,
         "Intro",
         TilePicture::NoResponse,
         "No response",
         {255, 110, 110}},
        {"no capture, no program",
         true,
         true,
         false,
         "",
         TilePicture::NoCapture,
         "Program Name : Unknown",
         {190, 150, 110}},
        {"capture and program",
         true,
         true,
         true,
         "Intro",
         TilePicture::Capture,
         "Program Name : Intro",
         {110, 190, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TileFixture f;
        // 1 January 1900 stands for "never watched"; the record then still says it responded,
        // which must not matter.
        f.panel.LastWatchDate =
            c.watched ? os::DateTime(2024, 5, 1, 9, 5, 0) : os::DateTime(1900, 1, 1, 0, 0, 0);
        f.panel.WatchResultValid = c.responded;
        f.panel.OnAirProgram = c.program;
        // Power "2" raises the alert by itself, so a tile without one here can only owe that to
        // its watch state.
        f.panel.PanelPower = "2";  // an alert, where one can show
        const Tile t = TileOf(f.item, f.panel, c.capture, true, 128, 0, 0, false);
        EXPECT_EQ(t.picture, c.picture);
        EXPECT_EQ(t.programText, c.line);
        EXPECT_EQ(t.programColour, c.colour);
        EXPECT_EQ(t.alert, c.watched && c.responded) << "never over a PC without an answer";
        EXPECT_EQ(t.name, "Lobby [192.168.0.5]");
    }
}

TEST(TileTest, ViewerTextsAreDrawnOnOneLine) {
    TileFixture f;
    f.Answered();
    // CR and LF each become a space, hence the two spaces in the result; the control character and
    // the byte that is not valid UTF-8 each become U+FFFD. The tab in the host key turns into a
    // space too.
    f.panel.OnAirProgram = "Morning\r\nNews\x01\xff";
    f.item.HostKey = "@id\tx";
    const Tile t = TileOf(f.item, f.panel, false, false, 128, 0, 0, false);
    EXPECT_EQ(t.programText, "Program Name : Morning  News\uFFFD\uFFFD");
    EXPECT_EQ(t.name, "Lobby [@id x]");
}

TEST(TileTest, GeometryOfTheSizes) {
    for (int size : {128, 192, 256}) {
        SCOPED_TRACE(size);
        TileFixture f;
        f.Answered();
        const Tile t = TileOf(f.item, f.panel, true, false, size, 10, 20, false);
        // The tile is the picture plus 4 px across and 44 px down, so size 128 takes 132 x 172.
        EXPECT_EQ(t.bounds, (Rect{10, 20, 10 + size + 4, 20 + size + 44}));
        // The picture area: 2 px in at the left, top and right, 24 at the bottom.
        const int areaW = size, areaH = size;
        EXPECT_EQ(t.reference.Width(), 64);
        // The reference square stays 64 px at each size and is centred in the picture area: at 128
        // its left edge is 12 + 32 = 44.
        EXPECT_EQ(t.reference.l, 12 + (areaW - 64) / 2);
        EXPECT_EQ(t.reference.t, 22 + (areaH - 64) / 2);
        // The capture: a square of size - 20 on the reference square's centre.
        EXPECT_EQ(t.capture.Width(), size - 20);
        EXPECT_EQ(t.capture.Height(), size - 20);
        // 32 is half the reference square, so this compares the two centres. At 128 both lie at x
        // = 76: 44 + 32 and 22 + 54.
        EXPECT_EQ(t.capture.l + t.capture.Width() / 2, t.reference.l + 32);
        EXPECT_EQ(t.capture.t + t.capture.Height() / 2, t.reference.t + 32);
        EXPECT_GE(t.capture.t, t.bounds.t);
        EXPECT_LE(t.capture.b, t.programLine.t) << "the capture stays above the program line";
        // The line is 20 px high and sits in the 24 px between picture and label, with 2 px free
        // above and below.
        EXPECT_EQ(t.programLine, (Rect{12, t.label.t - 22, 10 + size + 2, t.label.t - 2}));
        EXPECT_EQ(t.label, (Rect{10, 20 + size + 26, 10 + size + 4, 20 + size + 44}));
    }
    TileFixture f;
    f.Answered();
    // Plain numbers, independent of the formula in the loop: 128 - 20 and 256 - 20.
    EXPECT_EQ(TileOf(f.item, f.panel, true, false, 128, 0, 0, false).capture.Width(), 108);
    EXPECT_EQ(TileOf(f.item, f.panel, true, false, 256, 0, 0, false).capture.Width(), 236);
}

// Power "1" with the other texts empty is the quiet state. Asterisks count even with spaces around
// them, the row of three U+FF65 dots counts in the power text as well as in the signal, and an
// error text alerts although the power is fine.
TEST(TileTest, MonitorAlertRule) {
    struct Case {
        const char* power;
        const char* input;
        const char* signal;
        const char* error;
        bool alert;
    };
    const Case cases[] = {
        {"1", "", "", "", false},
        {"0", "", "", "", true},
        {"2", "", "", "", true},
        {"ERR(ERR)", "", "", "", true},
        {"1", "ERR", "", "", false},  // ERR counts in the power text only
        {"1", " *** ", "", "", true},
        {"1", "", "\uFF65\uFF65\uFF65", "", true},
        {"\uFF65\uFF65\uFF65", "", "", "", true},
        {"1", "", "", "Retrieving panel status is failed.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.power) + "|" + c.input + "|" + c.signal + "|" + c.error);
        TileFixture f;
        f.Answered();
        f.panel.PanelPower = c.power;
        f.panel.PanelInput = c.input;
        f.panel.PanelSignal = c.signal;
        f.panel.PanelStatusError = c.error;
        EXPECT_EQ(ShowsMonitorAlert(f.panel, true), c.alert);
        EXPECT_FALSE(ShowsMonitorAlert(f.panel, false)) << "retrieval off: never";
        const Tile t = TileOf(f.item, f.panel, true, true, 128, 0, 0, false);
        EXPECT_EQ(t.alert, c.alert);
        // The icon hangs on the reference square's lower right corner, not on the capture's. At
        // size 128 and origin 0 that corner is (98, 98), which puts the icon at (78, 64).
        if (t.alert) {
            EXPECT_EQ(t.alertX, t.reference.r - 20);
            EXPECT_EQ(t.alertY, t.reference.b - 34);
        }
    }
}

TEST(TileTest, GridPlacesAndFindsTiles) {
    // Tiles step by 132 px across and 172 px down; the spare 50 px are too narrow for a fourth
    // column.
    TileGrid grid{128, 3 * 132 + 50};  // three tiles a row, 50 px to spare
    EXPECT_EQ(grid.Columns(), 3);
    // Seven tiles fill rows of 3, 3 and 1, so the division rounds up.
    EXPECT_EQ(grid.Rows(7), 3);
    int x = 0, y = 0;
    // Indexes count from 0 along the rows: 4 is column 4 % 3 = 1, row 4 / 3 = 1.
    grid.Origin(4, x, y);
    EXPECT_EQ(x, 132);
    EXPECT_EQ(y, 172);
    // A tile owns its top left pixel; one pixel up and to the left already belongs to tile 0.
    EXPECT_EQ(grid.HitTest(132, 172, 7), 4);
    EXPECT_EQ(grid.HitTest(131, 171, 7), 0);
    // Without a column check, x = 406 would give column 3 and be taken for tile 3, the first of
    // the next row.
    EXPECT_EQ(grid.HitTest(3 * 132 + 10, 0, 7), -1) << "right of the last column";
    // Column 1 of row 2 is index 7, and seven tiles end at 6.
    EXPECT_EQ(grid.HitTest(132, 2 * 172, 7), -1) << "past the last tile";
    // 100 / 260 is 0, so the count is held at 1; index arithmetic cannot divide by zero columns.
    EXPECT_EQ((TileGrid{256, 100}).Columns(), 1) << "a narrow window still shows one a row";
}

}  // namespace
}  // namespace timechart
