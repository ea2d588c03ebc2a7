/*
 * Paints the cards of the panel list, the headers above the list and the chart, and the day or
 * hour scale. PaintChartHeader blackens the header, then has PaintHeaderTitles draw the mode's
 * titles and, in the two schedule modes, adds the scale; later calls paint over earlier ones, so
 * the order matters. Titles come from tables of TitleColumn that PaintTitles walks, and nearly
 * every cell is put together from bitmaps by DrawCell. The painters keep nothing between calls:
 * dates, hours and widths come from the ChartState passed in.
 */
#include "manager/timechart/core/painters.h"

#include <cstdio>
#include <iterator>

#include "manager/core/panelstatus.h"
#include "manager/timechart/core/texts.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"

namespace timechart {
namespace {

constexpr int kHeaderBottom = kHeaderHeight;
constexpr Rgb kScaleGrey{83, 83, 83};
// Indexed by DayOfWeek, where 0 is Sunday. The names are drawn as they stand, without Translate.
const char* const kDayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Left piece, right piece, tiled middle clipped at `clip` (exclusive).
void DrawCell(Canvas& canvas, int x1, int x2, BitmapId left, BitmapId middle, BitmapId right,
              int rightX, int middleEnd, int y, int height) {
    canvas.Bitmap(left, x1, y, 2, height);
    canvas.Bitmap(right, rightX, y, 0, height);
    // The clip is state of the canvas, so it is reset with -1 after the tiles; otherwise it would
    // cut whatever is drawn next.
    canvas.ClipRight(middleEnd);
    int w = 0, h = 0;
    BitmapSize(middle, w, h);
    // Starts after the 2 px left piece and cuts the last tile to the space left. With x1 = 0,
    // middleEnd = 157 and w = 50, tiles start at 2, 52, 102 and 152, the last one 5 px wide.
    // BitmapSize has to give a width above 0, or x would not advance.
    for (int x = x1 + 2; x < middleEnd; x += w) {
        canvas.Bitmap(middle, x, y, std::min(w, middleEnd - x), height);
    }
    canvas.ClipRight(-1);
    (void)x2;
}

}  // namespace

// Red is in the lowest byte, so 0x00302010 gives {0x10, 0x20, 0x30}; the top byte is ignored.
Rgb RgbOf(uint32_t c) {
    return {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)};
}

// The first match wins: selected, no panel, pull, xml, full, standard. The text colour is settled
// before the pull test, so a pull panel with a plug-in keeps the plug-in's text colour on the pull
// card.
CardColours CardColoursOf(const CPanelStatus* panel, bool selected) {
    if (selected) {
        return {kCardSelected, kBlack};
    }
    if (!panel) {
        return {kCardPush, kWhite};
    }
    Rgb text = kWhite;
    if (panel->XmlPlugin) {
        text = RgbOf(panel->XmlPlugin->Info.Type.TextColour);
    } else if (panel->FullPlugin) {
        text = RgbOf(panel->FullPlugin->Type.TextColour);
    }
    if (panel->IsPull()) {
        return {kCardPull, text};
    }
    if (panel->XmlPlugin) {
        return {RgbOf(panel->XmlPlugin->Info.Type.BackgroundColour), text};
    }
    if (panel->FullPlugin) {
        return {RgbOf(panel->FullPlugin->Type.BackgroundColour), text};
    }
    return {kCardPush, kWhite};
}

// Painted from back to front: black row, coloured card, mask over the card, name on top. The name
// is centred on kPanelListWidth, not on the 178 px card.
void PaintPanelCard(Canvas& canvas, int top, const std::string& name, CardColours colours) {
    canvas.Fill({0, top, kPanelListWidth, top + kRowHeight}, kBlack);
    canvas.Fill({0, top, 178, top + 48}, colours.card);
    canvas.Bitmap(BitmapId::CardMask, 0, top, 178, 48, true);
    canvas.Text({0, top, kPanelListWidth, top + kRowHeight}, name, colours.text,
                kTextCentre | kTextVCentre | kTextSingleLine | kTextEllipsis | kTextNoPrefix);
}

// The middle ends where the right piece begins, at x2 - 3, so the two do not overlap.
void DrawDarkCell(Canvas& canvas, int x1, int x2) {
    DrawCell(canvas, x1, x2, BitmapId::DarkLeft, BitmapId::DarkMiddle, BitmapId::DarkRight, x2 - 3,
             x2 - 3, 0, 40);
}

// Here the middle runs on to x2 - 2 although the right piece starts at x2 - 5. DrawCell draws the
// middle last, so it goes over the first 3 px of the right piece.
void DrawLightCell(Canvas& canvas, int x1, int x2) {
    DrawCell(canvas, x1, x2, BitmapId::LightLeft, BitmapId::LightMiddle, BitmapId::LightRight,
             x2 - 5, x2 - 2, 0, 40);
}

// Covers only rows 17 to 33, so it belongs on top of a dark cell that is already drawn.
void DrawDarkBand(Canvas& canvas, int x1, int x2) {
    DrawCell(canvas, x1, x2, BitmapId::BandLeft, BitmapId::BandMiddle, BitmapId::BandRight, x2 - 2,
             x2 - 2, 17, 17);
}

void PaintPanelHeader(Canvas& canvas, int width) {
    canvas.Bitmap(BitmapId::DarkLeft, 0, 0, 2, 40);
    canvas.Bitmap(BitmapId::DarkRight, width - 8, 0, 2, 40);
    for (int x = 2; x < width - 9; x += 50) {
        canvas.Bitmap(BitmapId::DarkMiddle, x, 0, 50, 40);
    }
    // Comes after the tiles, which are not clipped here and can run into the last 6 px.
    canvas.Fill({width - 6, 0, width, 40}, kBlack);
    canvas.Text({0, 0, kPanelListWidth, kHeaderBottom}, Text(IDS_PANEL_NAME), kWhite,
                kTextCentre | kTextVCentre | kTextSingleLine | kTextEllipsis);
}

void PaintChartHeader(Canvas& canvas, const ChartState& state, int viewMode, int width) {
    canvas.Fill({0, 0, width, kHeaderBottom}, kBlack);
    // The thumbnail view keeps just the black background.
    if (viewMode == VIEWMODE_STATUS_THUMBNAIL) {
        return;
    }
    PaintHeaderTitles(canvas, viewMode);
    if (viewMode == VIEWMODE_SCHEDULE || viewMode == VIEWMODE_PANEL_SCHEDULE) {
        if (state.scaleType == SCALE_DAILY) {
            PaintDailyScale(canvas, state);
        } else if (state.scaleType == SCALE_HOURLY) {
            PaintHourlyScale(canvas, state);
        }
    }
}

// The last day is included: RangeDays() of 6 gives 7 cells. Day i starts at kBoxWidth + dayWidth *
// i, so with a dayWidth of 100 day 2 runs from kBoxWidth + 200 to kBoxWidth + 300.
void PaintDailyScale(Canvas& canvas, const ChartState& state) {
    const int n = state.RangeDays();
    const os::DateTime& current = state.CurrentDate();
    for (int i = 0; i <= n; ++i) {
        const os::DateTime d = state.RangeStart().AddDays(i);
        const int x0 = kBoxWidth + state.dayWidth * i;
        const int x1 = x0 + state.dayWidth;
        const int dow = d.DayOfWeek();
        Rgb colour;
        // An invalid current date highlights no day. The light cell needs darker text, so each
        // branch has its own red for Sunday, blue for Saturday and colour for the other days.
        if (current.IsValid() && d == current) {
            DrawLightCell(canvas, x0, x1);
            colour = dow == 0 ? Rgb{220, 5, 21} : dow == 6 ? Rgb{0, 63, 200} : kBlack;
        } else {
            DrawDarkCell(canvas, x0, x1);
            colour = dow == 0 ? Rgb{235, 104, 119} : dow == 6 ? Rgb{0, 183, 238} : kWhite;
        }
        char line1[32], line2[16];
        snprintf(line1, sizeof line1, "%d/%d", d.Month(), d.Day());
        // A weekday outside 0 to 6 falls back to the first name, which keeps the index inside the
        // array.
        snprintf(line2, sizeof line2, "(%s)", kDayNames[dow >= 0 && dow < 7 ? dow : 0]);
        const unsigned flags = kTextCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis;
        canvas.Text({x0, 6, x1, kHeaderBottom}, line1, colour, flags);
        canvas.Text({x0, 22, x1, kHeaderBottom}, line2, colour, flags);
    }
}

void PaintHourlyDateCell(Canvas& canvas, const ChartState& state) {
    const os::DateTime& d = state.CurrentDate();
    // An invalid date is still drawn, with -1 for year, month and day.
    const int y = d.IsValid() ? d.Year() : -1;
    const int m = d.IsValid() ? d.Month() : -1;
    const int day = d.IsValid() ? d.Day() : -1;
    DrawDarkCell(canvas, kBoxWidth, kTimetableCellEnd);
    DrawDarkBand(canvas, kBoxWidth, kTimetableCellEnd);
    // The white date field fills the gap between the two 29 px buttons: 160 + 29 = 189 on the
    // left, and 291 on the right, whose button ends at 320. It has to follow the cell and the
    // band, which would cover it.
    canvas.Fill({189, 1, 291, 17}, kWhite);
    const std::string date =
        FormatText(IDS_DATE_FORMAT, {std::to_string(y), std::to_string(m), std::to_string(day)});
    canvas.Text({kBoxWidth, 3, kTimetableCellEnd, kHeaderBottom}, date, kBlack,
                kTextCentre | kTextSingleLine);
    canvas.Text({kBoxWidth, 20, kTimetableCellEnd, kHeaderBottom}, Text(IDS_TIMETABLE), kWhite,
                kTextCentre | kTextSingleLine);
    canvas.Bitmap(BitmapId::PreviousDay, 160, 0, 29, 17);
    canvas.Bitmap(BitmapId::NextDay, 291, 0, 29, 17);
}

void PaintHourlyScale(Canvas& canvas, const ChartState& state) {
    PaintHourlyDateCell(canvas, state);
    const int b = kHeaderBottom;
    // Fills the gap between the date cell, whose right button ends at 320, and the hour cells in
    // the same grey over black.
    canvas.Fill({320, 0, 337, b}, kScaleGrey);
    canvas.Fill({320, 33, 337, b}, kBlack);
    // The label is centred on the tick at l - 1, so its left half lies in the cell before. Cells
    // must therefore be drawn from left to right; the other way round, the next fill would wipe
    // out half of each label.
    auto hourCell = [&](int l, int r, int hour) {
        canvas.Fill({l, 0, r, b}, kScaleGrey);
        canvas.Fill({l, 33, r, b}, kBlack);
        canvas.Line(l - 1, b - 6, l - 1, b, kWhite);
        char label[16];
        snprintf(label, sizeof label, "%2d:00", hour);
        canvas.Text({l - 31, 15, l + 29, b}, label, kWhite, kTextCentre | kTextSingleLine);
    };
    // Each cell ends at the offset where the next begins, so no gap can open between them. From 8
    // to 20 there are 12 cells, labelled 8:00 to 19:00.
    const int hours = state.endHour - state.startHour;
    for (int i = 0; i < hours; ++i) {
        hourCell(kHourAxisPaint + state.HourOffset(i), kHourAxisPaint + state.HourOffset(i + 1),
                 state.startHour + i);
    }
    // A 20 px cell closes the axis and carries the end hour, 20:00 in that case. When endHour is
    // not after startHour the loop draws nothing, and this cell stands alone at offset 0.
    const int o = state.HourOffset(hours > 0 ? hours : 0);
    hourCell(kHourAxisPaint + o, kHourAxisPaint + o + 20, state.endHour);
}

namespace {

// One header column: its x range and one or two titles (two-line titles
// with their tops; a one-line title is centred vertically).
struct TitleColumn {
    int x0, x1;
    const char* first;
    const char* second;  // null: one line
    int firstTop, secondTop;
};

// The tables hold the English source texts; PaintTitles translates them at each paint.
constexpr TitleColumn kScheduleTitles[] = {{0, 160, "Assigned Schedule", nullptr, 0, 0}};
constexpr TitleColumn kPanelScheduleTitles[] = {{0, 160, "Retrieve Schedule", "Status", 6, 20}};
constexpr TitleColumn kDeliveryTitles[] = {
    {0, 220, "Phase 1", "Distribution Information", 4, 20},
    {220, 440, "Phase 2", "Distribution Schedule", 4, 20},
    {440, 660, "Phase 3", "Distribution Start", 4, 20},
    {660, 880, "Phase 4", "Distribution Complete", 4, 20},
};
constexpr TitleColumn kPanelInfoTitles[] = {
    {0, 220, "Viewer ID", "IP address or hostname", 6, 20},
    {220, 440, "Power Management", nullptr, 0, 0},
    {440, 660, "Comment #1", nullptr, 0, 0},
    {660, 880, "Comment #2", nullptr, 0, 0},
    {880, 1100, "Comment #3", nullptr, 0, 0},
};
constexpr TitleColumn kStatusTitles[] = {
    {0, 160, "Status Monitoring Options", nullptr, 0, 0},
    {160, 320, "Network Status", nullptr, 0, 0},
    {320, 440, "Network Acknowledgment", nullptr, 0, 0},
    {440, 620, "Panel Status", nullptr, 0, 0},
    {620, 800, "Current Program", nullptr, 0, 0},
    // One line with its top at 6, as the title has always been drawn.
    {800, 1020, "File Version", "", 6, 20},
    {1020, 1200, "PC system information", nullptr, 0, 0},
    {1200, 1360, "System Files", "Last retrieval date and time", 6, 20},
};

void PaintTitles(Canvas& canvas, const TitleColumn* columns, size_t count) {
    const unsigned flags = kTextCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis;
    for (size_t i = 0; i < count; ++i) {
        const TitleColumn& c = columns[i];
        DrawDarkCell(canvas, c.x0, c.x1);
        // Null and "" differ: null centres the single title vertically, while "" keeps the first
        // title at firstTop and leaves the second line blank.
        if (!c.second) {
            canvas.Text({c.x0, 0, c.x1, kHeaderBottom}, Translate(c.first), kWhite,
                        flags | kTextVCentre);
            continue;
        }
        canvas.Text({c.x0 + 2, c.firstTop, c.x1 - 2, kHeaderBottom}, Translate(c.first), kWhite,
                    flags);
        if (*c.second) {
            canvas.Text({c.x0 + 2, c.secondTop, c.x1 - 2, kHeaderBottom}, Translate(c.second),
                        kWhite, flags);
        }
    }
}

}  // namespace

void PaintScheduleHeader(Canvas& canvas) {
    PaintTitles(canvas, kScheduleTitles, std::size(kScheduleTitles));
}

void PaintPanelScheduleHeader(Canvas& canvas) {
    PaintTitles(canvas, kPanelScheduleTitles, std::size(kPanelScheduleTitles));
}

void PaintDeliveryHeader(Canvas& canvas) {
    PaintTitles(canvas, kDeliveryTitles, std::size(kDeliveryTitles));
}

void PaintPanelInfoHeader(Canvas& canvas) {
    PaintTitles(canvas, kPanelInfoTitles, std::size(kPanelInfoTitles));
}

void PaintStatusHeader(Canvas& canvas) {
    PaintTitles(canvas, kStatusTitles, std::size(kStatusTitles));
}

// Built on each call because the first title depends on the mode. Any mode other than INTERRUPT
// and TELOP gets the system file title.
void PaintDistributionHeader(Canvas& canvas, int viewMode) {
    const char* first = viewMode == VIEWMODE_INTERRUPT ? "Program data to be distributed"
                        : viewMode == VIEWMODE_TELOP   ? "Scroll message data"
                                                       : "System file to be distributed";
    const TitleColumn columns[] = {
        {0, 160, first, nullptr, 0, 0},
        {160, 380, "Phase 1", "Distribution Information", 4, 20},
        {380, 600, "Phase 2", "Distribution Start", 4, 20},
        {600, 820, "Phase 3", "Distribution Complete", 4, 20},
    };
    PaintTitles(canvas, columns, std::size(columns));
}

void PaintHeaderTitles(Canvas& canvas, int viewMode) {
    switch (viewMode) {
        case VIEWMODE_SCHEDULE:
            PaintScheduleHeader(canvas);
            return;
        case VIEWMODE_PANEL_SCHEDULE:
            PaintPanelScheduleHeader(canvas);
            return;
        case VIEWMODE_DELIVERY_STATUS:
            PaintDeliveryHeader(canvas);
            return;
        case VIEWMODE_PANEL_INFO:
            PaintPanelInfoHeader(canvas);
            return;
        case VIEWMODE_STATUS_LIST:
            PaintStatusHeader(canvas);
            return;
        case VIEWMODE_INTERRUPT:
        case VIEWMODE_TELOP:
        case VIEWMODE_UPDATER:
            PaintDistributionHeader(canvas, viewMode);
            return;
        default:
            return;  // the thumbnail view has no titles
    }
}

}  // namespace timechart
