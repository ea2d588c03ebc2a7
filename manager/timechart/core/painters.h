// Painters of the panel-name list's cards, both headers' backgrounds and the
// chart header's date and hour scale, drawn through a Canvas. The painters
// of the chart rows of each view mode join them later.
#pragma once

#include <string>

#include "manager/timechart/core/canvas.h"
#include "manager/timechart/core/chartstate.h"

class CPanelStatus;
class CPanelItem;

namespace timechart {

class DocumentOps;

constexpr Rgb kListBackground{191, 191, 191};
constexpr Rgb kCardSelected{255, 157, 35};
constexpr Rgb kCardPull{153, 102, 102};
constexpr Rgb kCardPush{102, 102, 153};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

Rgb RgbOf(uint32_t colourRef);  // 0x00BBGGRR

// The colours of a row's card.
struct CardColours {
    Rgb card;
    Rgb text;
};
CardColours CardColoursOf(const CPanelStatus* panel, bool selected);

// One row of the panel-name list at top T (row height 48): the card, the
// panel's name, its type icon (drawn by the window, which owns the images).
void PaintPanelCard(Canvas& canvas, int top, const std::string& name, CardColours colours);

// The 40 px cells of the headers (x2 exclusive).
void DrawDarkCell(Canvas& canvas, int x1, int x2);
void DrawLightCell(Canvas& canvas, int x1, int x2);
void DrawDarkBand(Canvas& canvas, int x1, int x2);

// The panel-name list's header over a width.
void PaintPanelHeader(Canvas& canvas, int width);
// The chart header: black, then the first column's title of the mode
// (the titles come with the mode painters) and in modes 1 and 9 the scale.
void PaintChartHeader(Canvas& canvas, const ChartState& state, int viewMode, int width);
// The column titles of a view mode (none in the thumbnail view).
void PaintHeaderTitles(Canvas& canvas, int viewMode);
// The titles of each view mode; views 6, 7 and 8 share one painter that
// differs only in its first title.
void PaintScheduleHeader(Canvas& canvas);
void PaintPanelScheduleHeader(Canvas& canvas);
void PaintDeliveryHeader(Canvas& canvas);
void PaintPanelInfoHeader(Canvas& canvas);
void PaintStatusHeader(Canvas& canvas);
void PaintDistributionHeader(Canvas& canvas, int viewMode);
void PaintDailyScale(Canvas& canvas, const ChartState& state);
void PaintHourlyDateCell(Canvas& canvas, const ChartState& state);
void PaintHourlyScale(Canvas& canvas, const ChartState& state);

}  // namespace timechart
