/*
 * Shows the panels as a scrolling grid of tiles and hands mouse clicks to the chart's model as row
 * numbers. Painting, hit testing and idle work each build a TileGrid from the tile size and client
 * width and apply the same scroll offset, so they agree on where a row lies. A paint never scales
 * a capture: it takes a matching one from the cache or queues the panel's serial. The idle handler
 * works through that queue, fills the cache and invalidates the finished tiles in sight, and the
 * paint that follows finds them ready.
 */
#include "manager/timechart/ui/thumbnailgrid.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/statusactions.h"
#include "manager/timechart/core/tiles.h"
#include "manager/timechart/ui/timechartformview.h"
#include "manager/timechart/ui/wxcanvas.h"
#include "shared/gui/scrollevents.h"
#include "shared/imagekit.h"

using namespace timechart;

namespace {

// A PC and its monitor on white, 64 x 64: the body grey, the screen in
// `screen`; `warning` puts a yellow triangle in front.
wxBitmap DrawPcPicture(const wxColour& body, const wxColour& screen, bool warning) {
    wxBitmap bitmap(kTilePictureSize, kTilePictureSize, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(body));
    dc.SetBrush(wxBrush(body));
    dc.DrawRectangle(4, 8, 44, 32);    // monitor
    dc.DrawRectangle(20, 40, 12, 6);   // stand
    dc.DrawRectangle(12, 46, 28, 4);   // foot
    dc.DrawRectangle(50, 14, 10, 38);  // tower
    // The pen still has the body colour, so the screen's outline merges with the monitor. The
    // frame is 3 px from the rectangles plus 1 px of outline.
    dc.SetBrush(wxBrush(screen));
    dc.DrawRectangle(7, 11, 38, 26);
    if (warning) {
        const wxPoint triangle[] = {{44, 26}, {62, 60}, {26, 60}};
        dc.SetPen(wxPen(wxColour(0, 0, 0)));
        dc.SetBrush(wxBrush(wxColour(255, 220, 0)));
        dc.DrawPolygon(3, triangle);
        dc.DrawRectangle(43, 38, 3, 12);
        dc.DrawRectangle(43, 53, 3, 3);
    }
    // A bitmap must not stay selected into a memory DC when it is used elsewhere, so it is
    // released before being returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

const wxBitmap& TileBitmap(TilePicture picture) {
    // Function-local statics put off the drawing until the first tile is painted, when wx is
    // running. Bitmaps at namespace scope would be made before that.
    static const wxBitmap reference =
        DrawPcPicture(wxColour(215, 215, 215), wxColour(240, 240, 240), false);
    static const wxBitmap noResponse =
        DrawPcPicture(wxColour(150, 150, 150), wxColour(200, 200, 200), true);
    static const wxBitmap noCapture =
        DrawPcPicture(wxColour(150, 150, 150), wxColour(0, 60, 200), false);
    switch (picture) {
        case TilePicture::NoResponse:
            return noResponse;
        case TilePicture::NoCapture:
            return noCapture;
        default:
            return reference;
    }
}

// The monitor-alert icon, 32 x 32: a monitor behind a yellow triangle.
const wxBitmap& AlertIcon() {
    static const wxBitmap icon = [] {
        wxImage image(kAlertIconSize, kAlertIconSize);
        image.InitAlpha();
        // InitAlpha starts the pixels opaque, so this loop is what makes the icon's ground
        // transparent.
        for (int y = 0; y < kAlertIconSize; ++y) {
            for (int x = 0; x < kAlertIconSize; ++x) {
                image.SetAlpha(x, y, 0);
            }
        }
        wxBitmap bitmap(image);
        wxMemoryDC dc(bitmap);
        dc.SetPen(wxPen(wxColour(60, 60, 60)));
        dc.SetBrush(wxBrush(wxColour(90, 90, 90)));
        dc.DrawRectangle(1, 2, 24, 18);
        dc.SetBrush(wxBrush(wxColour(0, 60, 200)));
        dc.DrawRectangle(3, 4, 20, 14);
        const wxPoint triangle[] = {{21, 10}, {31, 30}, {11, 30}};
        dc.SetPen(wxPen(wxColour(0, 0, 0)));
        dc.SetBrush(wxBrush(wxColour(255, 220, 0)));
        dc.DrawPolygon(3, triangle);
        dc.DrawRectangle(20, 17, 2, 7);
        dc.DrawRectangle(20, 26, 2, 2);
        dc.SelectObject(wxNullBitmap);
        return bitmap;
    }();
    return icon;
}

Rgb RgbOf(const wxColour& c) {
    return {c.Red(), c.Green(), c.Blue()};
}

}  // namespace

CThumbnailGridCtrl::CThumbnailGridCtrl(wxWindow* parent, CTimeChartFormView& view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxVSCROLL | wxWANTS_CHARS),
      m_view(view),
      m_font(wxFontInfo(wxSize(0, 12)).FaceName(wxGetTranslation("Arial"))) {
    // wxAutoBufferedPaintDC requires this style. The background is then not erased beforehand, so
    // OnPaint has to cover the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CThumbnailGridCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CThumbnailGridCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CThumbnailGridCtrl::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CThumbnailGridCtrl::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CThumbnailGridCtrl::OnLeftDClick, this);
    Bind(wxEVT_IDLE, &CThumbnailGridCtrl::OnIdle, this);
    // The wheel does not move the tiles.
    Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent&) {});
    ShowClassicScrollBars(this);
    BindScrollWinEvents(this, &CThumbnailGridCtrl::OnScroll);
}

// Kept and queued captures belong to the old side length, and the old offset would land on other
// rows, so a new size drops all three. Setting the same size again keeps them and just brings the
// scroll bar and the picture up to date.
void CThumbnailGridCtrl::SetThumbnailSize(int size) {
    if (size != m_size) {
        m_size = size;
        m_captures.clear();
        m_toScale.clear();
        m_scrollY = 0;
    }
    UpdateScrollBar();
    Refresh(false);
}

int CThumbnailGridCtrl::ContentHeight() const {
    const TileGrid grid{m_size, GetClientSize().x};
    return grid.Rows(m_view.Model().Rows().Count()) * TileHeight(m_size);
}

// Keeps the offset between 0 and the part of the content that does not fit: content of 1000 px in
// a 400 px window allows 0 to 600, and content shorter than the window allows 0. It neither moves
// the scroll bar nor repaints; callers do that.
void CThumbnailGridCtrl::SetScrollY(int y) {
    m_scrollY = std::clamp(y, 0, std::max(0, ContentHeight() - GetClientSize().y));
}

void CThumbnailGridCtrl::UpdateScrollBar() {
    // Clamps again first, because the content may have shrunk: an offset of 600 becomes 300 when
    // 700 px of content remain in a 400 px window.
    SetScrollY(m_scrollY);
    m_scrolledHeight = ContentHeight();
    SetScrollbar(wxVERTICAL, m_scrollY, GetClientSize().y, m_scrolledHeight);
}

void CThumbnailGridCtrl::Refresh(bool eraseBackground, const wxRect* rect) {
    // A refresh with a rectangle, such as RefreshTile's, skips the check. The remembered height
    // starts at -1, so the first whole refresh sets the scroll bar.
    if (!rect && ContentHeight() != m_scrolledHeight) {
        UpdateScrollBar();
    }
    wxWindow::Refresh(eraseBackground, rect);
}

wxRect CThumbnailGridCtrl::TileRect(size_t row) const {
    const TileGrid grid{m_size, GetClientSize().x};
    int x = 0, y = 0;
    grid.Origin(row, x, y);
    // Subtracts the offset to get from content to client coordinates, and TileAt adds it back.
    // With an offset of 200, a tile at content y 300 is drawn at 100, and a click at 110 is looked
    // up at 310.
    return wxRect(x, y - m_scrollY, TileWidth(m_size), TileHeight(m_size));
}

int CThumbnailGridCtrl::TileAt(const wxPoint& client) const {
    const TileGrid grid{m_size, GetClientSize().x};
    return grid.HitTest(client.x, client.y + m_scrollY, m_view.Model().Rows().Count());
}

void CThumbnailGridCtrl::RefreshTile(size_t row) {
    RefreshRect(TileRect(row), false);
}

void CThumbnailGridCtrl::OnSize(wxSizeEvent& event) {
    UpdateScrollBar();
    // A new width can change the number of columns and so move tiles that were already visible;
    // repainting just the uncovered strip would not be enough.
    Refresh(false);
    event.Skip();
}

void CThumbnailGridCtrl::OnScroll(wxScrollWinEvent& event) {
    SetScrollY(ScrollWinTarget(event, m_scrollY, TileHeight(m_size) / 4, GetClientSize().y,
                               ContentHeight()));
    // Takes the position after clamping, so the scroll bar and the tiles show the same offset.
    SetScrollPos(wxVERTICAL, m_scrollY);
    Refresh(false);
}

void CThumbnailGridCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetFont(m_font);
    const size_t count = m_view.Model().Rows().Count();
    const wxRegion update = GetUpdateRegion();
    const TileGrid grid{m_size, size.x};
    // Whole grid rows above the window are skipped. With an offset of 500, tiles 200 px high and 4
    // columns, 500 / 200 gives 2 and painting starts at row 8, whose tile begins 100 px above the
    // window.
    const size_t first = size_t(m_scrollY / TileHeight(m_size)) * size_t(grid.Columns());
    for (size_t row = first; row < count; ++row) {
        const wxRect rect = TileRect(row);
        if (rect.y >= size.y) {
            break;
        }
        // A tile partly inside the update region is painted in full, one wholly outside is
        // skipped, so refreshing one tile does not redraw the others.
        if (update.Contains(rect) != wxOutRegion) {
            PaintTile(dc, row, rect.x, rect.y);
        }
    }
}

CThumbnailGridCtrl::CachedCapture* CThumbnailGridCtrl::KeptCapture(const CPanelStatus& panel,
                                                                   int side) {
    const auto kept = m_captures.find(panel.Serial());
    // Image handle, watch time and side must all match. An entry whose scaling failed matches too,
    // so that capture is not queued again at each paint.
    if (kept != m_captures.end() && kept->second.image == panel.CaptureImage &&
        kept->second.watched == panel.LastWatchDate && kept->second.side == side) {
        return &kept->second;
    }
    // One entry per panel: a later paint that wants another side replaces the side queued before.
    m_toScale[panel.Serial()] = side;
    return nullptr;
}

void CThumbnailGridCtrl::ScaleCapture(const CPanelStatus& panel, int side) {
    CachedCapture& cached = m_captures[panel.Serial()];
    // Replacing the whole entry also drops the old graphics bitmap, so PaintTile makes a new one
    // from the new pixels.
    cached = CachedCapture{panel.CaptureImage, panel.LastWatchDate, side, wxBitmap(side, side, 24),
                           wxGraphicsBitmap()};
    // White under the image: a capture the kit cannot draw leaves the
    // tile's own background.
    wxMemoryDC dc(cached.bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const IKRect rect{0, 0, side, side};
    wxDC* target = &dc;
    const bool drawn = ImageKitImageOut(target, panel.CaptureImage, &rect, 1, 0, 0) != 0;
    dc.SelectObject(wxNullBitmap);
    if (!drawn) {
        // The invalid bitmap marks the failure: PaintTile then draws no capture, and the entry's
        // key still stops a retry until the image, watch time or side changes.
        cached.bitmap = wxBitmap();
    }
}

// Scaling a capture takes milliseconds: a paint would wait for every tile
// in sight at once (a size change, a first show). Here they are scaled a
// few at a time, each tile repainted once its capture is ready, so input
// and paints go on in between.
void CThumbnailGridCtrl::OnIdle(wxIdleEvent& event) {
    if (m_toScale.empty()) {
        return;
    }
    constexpr long kSliceMs = 15;
    std::vector<uint64_t> scaled;
    const wxStopWatch watch;
    // At least one capture is scaled per idle event, however long it takes. At 10 ms each, two are
    // done: after the first 10 ms are below the limit, after the second 20 ms are not.
    while (!m_toScale.empty() && (scaled.empty() || watch.Time() < kSliceMs)) {
        const auto [serial, side] = *m_toScale.begin();
        // Removed before the panel is looked up, so an entry whose panel is gone cannot keep the
        // loop running. Serial and side are copies and outlive the erase.
        m_toScale.erase(m_toScale.begin());
        // The panel may have gone, or changed its image, since it was
        // queued: only its present capture is scaled.
        const CPanelStatus* panel = CPanelStatus::FromSerial(serial);
        if (panel && panel->CaptureImage != 0) {
            ScaleCapture(*panel, side);
            scaled.push_back(serial);
        }
    }
    const size_t count = m_view.Model().Rows().Count();
    const TileGrid grid{m_size, GetClientSize().x};
    const int height = GetClientSize().y;
    // The queue holds serials, not rows, so the rows in sight are searched for the panels just
    // scaled. A panel out of sight needs no repaint; its capture waits in the cache.
    for (size_t row = size_t(m_scrollY / TileHeight(m_size)) * size_t(grid.Columns());
         row < count && TileRect(row).y < height; ++row) {
        CPanelItem* item = m_view.Model().Rows().ItemAt(row);
        const CPanelStatus* panel = item ? m_view.Model().Doc().FindPanel(item) : nullptr;
        if (panel && std::find(scaled.begin(), scaled.end(), panel->Serial()) != scaled.end()) {
            RefreshTile(row);
        }
    }
    if (!m_toScale.empty()) {
        // Without this request wx would send no further idle event until other input arrived, and
        // the remaining tiles would wait.
        event.RequestMore();
    }
}

void CThumbnailGridCtrl::PaintTile(wxDC& dc, size_t row, int x, int y) {
    WxCanvas canvas(dc);
    canvas.Fill({x, y, x + TileWidth(m_size), y + TileHeight(m_size)}, kTileBackground);
    CPanelItem* item = m_view.Model().Rows().ItemAt(row);
    CPanelStatus* panel = item ? m_view.Model().Doc().FindPanel(item) : nullptr;
    if (!panel) {
        return;  // a tile without its panel stays white
    }
    const bool selected = m_view.Model().Rows().IsSelected(row);
    const Tile t =
        TileOf(*item, *panel, panel->CaptureImage != 0,
               m_view.Document().GeneralSettings.RetrievePanelStatus != 0, m_size, x, y, selected);
    // Drawn under whatever follows, so the tile still shows a picture while its capture is queued
    // or could not be scaled.
    dc.DrawBitmap(TileBitmap(TilePicture::Reference), t.reference.l, t.reference.t, false);
    if (t.picture == TilePicture::Capture) {
        CachedCapture* capture = KeptCapture(*panel, t.capture.Width());
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        if (capture && capture->bitmap.IsOk() && gc) {
            // The graphics bitmap can be made only here, where a context exists. It is kept in the
            // cache entry, so later paints reuse it.
            if (capture->drawn.IsNull()) {
                capture->drawn = gc->CreateBitmap(capture->bitmap);
            }
            gc->DrawBitmap(capture->drawn, t.capture.l, t.capture.t, t.capture.Width(),
                           t.capture.Height());
        } else if (capture && capture->bitmap.IsOk()) {
            dc.DrawBitmap(capture->bitmap, t.capture.l, t.capture.t, false);
        }
    } else if (t.picture != TilePicture::Reference) {
        dc.DrawBitmap(TileBitmap(t.picture), t.reference.l, t.reference.t, false);
    }
    if (t.alert) {
        dc.DrawBitmap(AlertIcon(), t.alertX, t.alertY, true);
    }
    const unsigned flags =
        kTextCentre | kTextVCentre | kTextSingleLine | kTextEllipsis | kTextNoPrefix;
    canvas.Text(t.programLine, t.programText, t.programColour, flags);
    const wxColour back =
        wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW);
    const wxColour fore = wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                               : wxSYS_COLOUR_WINDOWTEXT);
    canvas.Fill(t.label, RgbOf(back));
    canvas.Text(t.labelText, t.name, RgbOf(fore), flags);
}

void CThumbnailGridCtrl::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    const wxPoint at = event.GetPosition();
    const int row = TileAt(at);
    // The row is -1 when the click misses the tiles, and the model receives that too. The
    // selection is updated before the click itself is passed on.
    m_view.Model().OnChartListLeftDown(row, event.ControlDown(), event.ShiftDown());
    m_view.Model().OnClickStatusThumbnail(ChartPoint{row, at.x, at.x, at.y});
    m_view.RefreshRows();
}

void CThumbnailGridCtrl::OnRightDown(wxMouseEvent& event) {
    const int row = TileAt(event.GetPosition());
    m_view.Model().OnChartListRightDown(row);
    // Requests the repaint of the new selection before the click handler runs; the second call
    // covers what the handler changed.
    m_view.RefreshRows();
    m_view.StatusViews().OnRClickStatusThumbnail(row);
    m_view.RefreshRows();
}

void CThumbnailGridCtrl::OnLeftDClick(wxMouseEvent&) {
    // Needs no hit test: wx sends a left down before the double click, so OnLeftDown has already
    // passed the tile to the model.
    m_view.StatusViews().OnDblClkStatusThumbnail();
    m_view.Model().RestartRefreshTimer();
}
