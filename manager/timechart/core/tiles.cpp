/*
 * Computes what a thumbnail tile shows and where, without drawing anything. TileOf derives the
 * rectangles from the tile's corner and the thumbnail size, then chooses picture, texts and
 * colours from the panel's status. TileGrid places equal tiles in rows and maps a point back to an
 * index, so drawing and clicking agree as long as both use the same thumbnail size and client
 * width.
 */
#include "manager/timechart/core/tiles.h"

#include <algorithm>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/exportfile.h"
#include "manager/timechart/core/texts.h"

namespace timechart {
namespace {

// These stay in English because they are translation keys; TileOf translates them at use. The last
// one keeps its trailing blank since the program name is appended to it.
constexpr const char* kNoResponse = "No response";                 // 436
constexpr const char* kNotUpdate = "Not update";                   // 461
constexpr const char* kProgramUnknown = "Program Name : Unknown";  // 462
constexpr const char* kProgram = "Program Name : ";                // 463

// The two languages' markers of a value that differs between the monitors
// of one viewer.
constexpr const char* kDiffersJa = "\uFF65\uFF65\uFF65";
// Both markers are tested whichever language is in use, since they arrive inside status values and
// not from this program's own texts.
constexpr const char* kDiffers = "***";

bool Has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool Differs(const std::string& text) {
    return Has(text, kDiffers) || Has(text, kDiffersJa);
}

// A picture of w x h centred in r, truncating toward zero.
Rect Centred(const Rect& r, int w, int h) {
    // Halving the spare space truncates, so an odd leftover pixel goes to the right or bottom.
    const int x = r.l + (r.Width() - w) / 2;
    const int y = r.t + (r.Height() - h) / 2;
    return {x, y, x + w, y + h};
}

// A text from a viewer or the panel records drawn on one line: invalid
// UTF-8 and control characters shown as U+FFFD, line breaks and tabs as
// blanks.
std::string OneLine(const std::string& text) {
    // Works byte by byte, which cannot split a character: in UTF-8 these ASCII codes never occur
    // inside a multi-byte sequence. Each one becomes a single blank, so a CR LF pair would leave
    // two.
    std::string out = SanitizeExportText(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return out;
}

}  // namespace

// An old or missing answer raises no alert, whatever the other fields still hold.
bool ShowsMonitorAlert(const CPanelStatus& p, bool retrievePanelStatus) {
    if (!retrievePanelStatus || !p.WatchResultValid) {
        return false;
    }
    return p.PanelPower == "0" || p.PanelPower == "2" || !p.PanelStatusError.empty() ||
           Differs(p.PanelPower) || Has(p.PanelPower, "ERR") || Differs(p.PanelInput) ||
           Differs(p.PanelSignal);
}

// With thumbnail size 128 at (0, 0) the tile is 132 x 172, the icon part 132 x 154 and the label
// the 18 pixels below it. Coordinates are those passed in; no scroll is applied.
Tile TileOf(const CPanelItem& item, const CPanelStatus& panel, bool hasCapture,
            bool retrievePanelStatus, int thumbnailSize, int x, int y, bool selected) {
    Tile t;
    const int width = TileWidth(thumbnailSize), height = TileHeight(thumbnailSize);
    t.bounds = {x, y, x + width, y + height};
    t.icon = {x, y, x + width, y + height - kTileLabelHeight};
    t.label = {x, t.icon.b, x + width, y + height};
    t.selected = selected;

    // The margins leave a square of exactly the thumbnail size: 2 to 130 both ways for size 128.
    // The 64-pixel reference square then runs from 34 to 98.
    const Rect pictureArea{t.icon.l + 2, t.icon.t + 2, t.icon.r - 2, t.icon.b - 24};
    t.reference = Centred(pictureArea, kTilePictureSize, kTilePictureSize);
    const bool watched = ChartState::IsSet(panel.LastWatchDate);
    const bool responded = panel.WatchResultValid != 0;
    // The order of the tests matters: a panel never watched is not reported as failing to answer,
    // and a held capture is shown only if the last watch was answered.
    if (!watched) {
        t.picture = TilePicture::Reference;
    } else if (!responded) {
        t.picture = TilePicture::NoResponse;
    } else if (!hasCapture) {
        t.picture = TilePicture::NoCapture;
    } else {
        t.picture = TilePicture::Capture;
        const int cx = t.reference.l + kTilePictureSize / 2;
        const int cy = t.reference.t + kTilePictureSize / 2;
        const int h = thumbnailSize / 2;
        // Ten pixels are taken off each side: for size 128 the centre is 66, giving 12 to 120, a
        // square of 108.
        t.capture = {cx - h + 10, cy - h + 10, cx + h - 10, cy + h - 10};
    }
    if (watched && responded && ShowsMonitorAlert(panel, retrievePanelStatus)) {
        t.alert = true;
        // The icon is placed over the lower right corner of the reference square, reaching 12
        // pixels beyond its right edge and ending 2 above its bottom.
        t.alertX = t.reference.r - 20;
        t.alertY = t.reference.b - 34;
    }

    t.programLine = {t.icon.l + 2, t.icon.b - 22, t.icon.r - 2, t.icon.b - 2};
    // Follows the same first two tests as the picture, but then looks at the program name and not
    // the capture, so a tile without a capture can still name its program.
    if (!watched) {
        t.programText = Translate(kNotUpdate);
        t.programColour = kTileNeverWatched;
    } else if (!responded) {
        t.programText = Translate(kNoResponse);
        t.programColour = kTileNoResponse;
    } else if (panel.OnAirProgram.empty()) {
        t.programText = Translate(kProgramUnknown);
        t.programColour = kTileProgramUnknown;
    } else {
        t.programText = Translate(kProgram) + OneLine(panel.OnAirProgram);
        t.programColour = kTileProgramKnown;
    }

    t.labelText = {t.label.l + 2 + 5, t.label.t, t.label.r - 5, t.label.b};
    t.name = OneLine(item.Name + " [" + item.HostKey + "]");
    return t;
}

// Whole tiles only: 500 / 132 gives 3. A window narrower than a tile still gets one column, which
// also keeps the divisions by Columns() from dividing by zero.
int TileGrid::Columns() const {
    return std::max(1, clientWidth / TileWidth(thumbnailSize));
}

int TileGrid::Rows(size_t count) const {
    const int columns = Columns();
    // Rounds up, so a partly filled row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows. No
    // tiles give 0.
    return int((count + size_t(columns) - 1) / size_t(columns));
}

// Tiles run left to right, then down. With 3 columns of 132 x 172, index 5 is column 2, row 1, at
// (264, 172).
void TileGrid::Origin(size_t index, int& x, int& y) const {
    const int columns = Columns();
    x = int(index % size_t(columns)) * TileWidth(thumbnailSize);
    y = int(index / size_t(columns)) * TileHeight(thumbnailSize);
}

// The reverse of Origin. The point must already include the scroll offset.
int TileGrid::HitTest(int x, int y, size_t count) const {
    // Integer division truncates toward zero, so without this test a point just left of or above
    // the grid would hit the first column or row.
    if (x < 0 || y < 0) {
        return -1;
    }
    const int column = x / TileWidth(thumbnailSize);
    // The strip right of the last column belongs to no tile; without this test it would count as
    // the first tile of the next row.
    if (column >= Columns()) {
        return -1;
    }
    const size_t index = size_t(y / TileHeight(thumbnailSize)) * size_t(Columns()) + size_t(column);
    // The last row may be only partly filled, and the space after its final tile gives -1.
    return index < count ? int(index) : -1;
}

}  // namespace timechart
