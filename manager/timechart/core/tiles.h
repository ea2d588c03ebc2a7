// The thumbnail view's tiles: one per panel with its last screen capture
// (or a picture of a PC telling why there is none), the monitor-alert icon,
// a line about the playing program and the panel's name. What a tile shows
// and where is worked out here; the window draws it.
#pragma once

#include <string>

#include "manager/timechart/core/canvas.h"

class CPanelItem;
class CPanelStatus;

namespace timechart {

// The pictures of a tile without a capture (64 x 64) and the alert icon
// (32 x 32), named by their resource numbers.
enum class TilePicture {
    Capture = 0,       // the screen capture itself
    NoCapture = 192,   // a PC with a blue screen: answered, no capture held
    NoResponse = 193,  // a PC behind a warning triangle: no answer
    Reference = 194,   // a faint grey PC: never watched
};
constexpr int kTilePictureSize = 64;
constexpr int kAlertIconSize = 32;

constexpr Rgb kTileBackground{255, 255, 255};
constexpr Rgb kTileNeverWatched{192, 192, 192};
constexpr Rgb kTileNoResponse{255, 110, 110};
constexpr Rgb kTileProgramUnknown{190, 150, 110};
constexpr Rgb kTileProgramKnown{110, 190, 150};

// A tile is the thumbnail size + 4 wide and + 44 high: the icon part (the
// picture area and the program line) over an 18 px name label.
inline int TileWidth(int thumbnailSize) {
    return thumbnailSize + 4;
}
inline int TileHeight(int thumbnailSize) {
    return thumbnailSize + 44;
}
constexpr int kTileLabelHeight = 18;

struct Tile {
    Rect bounds;
    Rect icon;   // the picture area and the program line
    Rect label;  // the name label below
    // The 64 x 64 square centred in the picture area; the state pictures
    // are drawn into it.
    Rect reference;
    TilePicture picture = TilePicture::Reference;
    // Where the capture is drawn (picture Capture): a square of the
    // thumbnail size - 20 on the reference square's centre.
    Rect capture;
    bool alert = false;
    int alertX = 0, alertY = 0;  // top left of the alert icon
    Rect programLine;
    std::string programText;
    Rgb programColour;
    Rect labelText;  // where the name is written, inside `label`
    std::string name;
    bool selected = false;
};

// True when the viewer answered and reported a monitor problem: power off
// ("0", "2") or an error, or values that differ between its monitors;
// only with monitor-status retrieval on.
bool ShowsMonitorAlert(const CPanelStatus& panel, bool retrievePanelStatus);

// The tile of a panel at (x, y). `hasCapture`: a capture image is held.
Tile TileOf(const CPanelItem& item, const CPanelStatus& panel, bool hasCapture,
            bool retrievePanelStatus, int thumbnailSize, int x, int y, bool selected);

// The grid: as many tiles a row as fit (at least one), rows from the top.
struct TileGrid {
    int thumbnailSize = 128;
    int clientWidth = 0;

    int Columns() const;
    // Tile rows of `count` tiles.
    int Rows(size_t count) const;
    // Top left of tile `index` in the grid (scroll not applied).
    void Origin(size_t index, int& x, int& y) const;
    // The tile under a grid point, -1 where there is none.
    int HitTest(int x, int y, size_t count) const;
};

}  // namespace timechart
