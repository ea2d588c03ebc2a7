/*
 * Draws the two row lists of the time chart, the panel names and the chart beside them, with a
 * header on top of each, and turns mouse, key and scroll input into calls on the form view's
 * model. The lists keep no rows of their own: row set, selection and top row live in the model's
 * RowModel, so both show the same rows and scroll vertically together. The sideways scroll belongs
 * to the chart list, which hands it on to its header. Input handlers change the model first and
 * then ask the view to refresh or to sync the scroll positions. Painting reads the model, and a
 * vanished assignment met on the way is collected and dealt with after the pass.
 */
#include "manager/timechart/ui/chartlists.h"

#include <wx/dcbuffer.h>

#include <algorithm>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/core/panelinfo.h"
#include "manager/timechart/core/progressrows.h"
#include "manager/timechart/core/retrievedschedule.h"
#include "manager/timechart/core/schedulepainters.h"
#include "manager/timechart/core/statuslist.h"
#include "manager/timechart/ui/panelicons.h"
#include "manager/timechart/ui/timechartformview.h"
#include "manager/timechart/ui/wxcanvas.h"
#include "shared/gui/scrollevents.h"

using namespace timechart;

namespace {

// The rows' and headers' face (strings 262, 252, 373, 391: "Arial"), 12 px.
wxFont ChartFont() {
    // Width 0 leaves the character width to the font mapper; the height of 12 is in pixels, so it
    // does not grow with a point size.
    return wxFont(wxFontInfo(wxSize(0, 12)).FaceName(wxGetTranslation("Arial")));
}

// Leaves `key` untouched when it returns false, so a caller may read it only after a true result;
// OnKeyDown passes an uninitialised one.
bool NavKeyOf(int code, NavKey& key) {
    switch (code) {
        case WXK_UP:
            key = NavKey::Up;
            return true;
        case WXK_DOWN:
            key = NavKey::Down;
            return true;
        case WXK_PAGEUP:
            key = NavKey::PageUp;
            return true;
        case WXK_PAGEDOWN:
            key = NavKey::PageDown;
            return true;
        case WXK_HOME:
            key = NavKey::Home;
            return true;
        case WXK_END:
            key = NavKey::End;
            return true;
        default:
            return false;
    }
}

}  // namespace

// --- CPanelHeaderCtrl ---

CPanelHeaderCtrl::CPanelHeaderCtrl(wxWindow* parent, CTimeChartFormView& view)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(kPanelListWidth, kHeaderHeight)),
      m_view(view),
      m_font(ChartFont()) {
    // wxAutoBufferedPaintDC needs this style: the system then erases no background first, and the
    // paint handler must cover the whole window itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPanelHeaderCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPanelHeaderCtrl::OnLeftDown, this);
}

void CPanelHeaderCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(m_font);
    WxCanvas canvas(dc);
    canvas.Fill({0, 0, GetClientSize().x, kHeaderHeight}, kBlack);
    PaintPanelHeader(canvas, GetClientSize().x);
}

// The position is not passed on: a press anywhere in this header counts as the same click.
void CPanelHeaderCtrl::OnLeftDown(wxMouseEvent&) {
    m_view.Model().OnPanelHeaderClick();
}

// --- CTimeChartHeaderCtrl ---

CTimeChartHeaderCtrl::CTimeChartHeaderCtrl(wxWindow* parent, CTimeChartFormView& view)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(100, kHeaderHeight)),
      m_view(view),
      m_headerFont(ChartFont()) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTimeChartHeaderCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTimeChartHeaderCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CTimeChartHeaderCtrl::OnLeftDClick, this);
}

// The chart list calls this each time it updates its scroll bars, so an unchanged position must
// not cost a repaint.
void CTimeChartHeaderCtrl::SetScrollX(int x) {
    if (x != m_scrollX) {
        m_scrollX = x;
        Refresh(false);
    }
}

void CTimeChartHeaderCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Filled before the origin is shifted, so the black covers exactly the visible window at any
    // scroll position.
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetFont(m_headerFont);
    // From here on x is a column coordinate, as in the rows below. Scrolled by 120, column x 120
    // lands on the window's left edge.
    dc.SetDeviceOrigin(-m_scrollX, 0);
    WxCanvas canvas(dc);
    // The right limit is in column coordinates too: a window 500 wide scrolled by 120 shows up to
    // x 620.
    PaintChartHeader(canvas, m_view.Model().State(), m_view.ViewMode(), size.x + m_scrollX);
}

void CTimeChartHeaderCtrl::OnLeftDown(wxMouseEvent& event) {
    m_view.Model().OnChartHeaderLeftDown(event.GetX(), event.GetY(), m_scrollX);
}

// The first click of the pair has already gone through OnLeftDown when this arrives.
void CTimeChartHeaderCtrl::OnLeftDClick(wxMouseEvent& event) {
    m_view.Model().OnChartHeaderDoubleClick(event.GetX(), event.GetY(), m_scrollX);
}

// --- CChartRowsWindow ---

CChartRowsWindow::CChartRowsWindow(wxWindow* parent, CTimeChartFormView& view, bool chartList,
                                   long style)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxWANTS_CHARS),
      m_view(view),
      m_chartList(chartList),
      m_font(ChartFont()) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CChartRowsWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &CChartRowsWindow::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CChartRowsWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CChartRowsWindow::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CChartRowsWindow::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CChartRowsWindow::OnLeftDClick, this);
    Bind(wxEVT_MOUSEWHEEL, &CChartRowsWindow::OnWheel, this);
    // The wxWANTS_CHARS style given to the base class lets the arrow keys reach this handler
    // instead of being used up for keyboard navigation between controls.
    Bind(wxEVT_KEY_DOWN, &CChartRowsWindow::OnKeyDown, this);
}

// Counts the rows that fit completely below the header; a height of three and a half rows gives 3.
// The minimum of 1 keeps the page usable when the window is still smaller than its header.
int CChartRowsWindow::PageRows() const {
    return std::max(1, (GetClientSize().y - kHeaderHeight) / kRowHeight);
}

// Gives the model row under a client y, or -1 over the header and below the last row. With top row
// 10, a y two and a half rows below the header gives row 12, or -1 if there are just 12 rows. The
// header test must come first, since integer division rounds towards zero and would take a y
// slightly above the rows for the top row.
int CChartRowsWindow::RowAt(int y) const {
    if (y < kHeaderHeight) {
        return -1;
    }
    const int row = m_view.Model().Rows().TopRow() + (y - kHeaderHeight) / kRowHeight;
    return row < int(m_view.Model().Rows().Count()) ? row : -1;
}

// The reverse of RowAt, in client coordinates. The row is cast to int before the subtraction so
// that a row above the top row gives a negative offset instead of wrapping round.
wxRect CChartRowsWindow::RowRect(size_t row) const {
    const int top = kHeaderHeight + (int(row) - m_view.Model().Rows().TopRow()) * kRowHeight;
    return wxRect(0, top, GetClientSize().x, kRowHeight);
}

// The derived constructors create the header after the base has bound the size event, so a size
// event may come while there is none; they call this again once it exists.
void CChartRowsWindow::PlaceHeader() {
    if (m_header) {
        m_header->SetSize(0, 0, GetClientSize().x, kHeaderHeight);
    }
}

void CChartRowsWindow::OnSize(wxSizeEvent& event) {
    PlaceHeader();
    const RowModel& rows = m_view.Model().Rows();
    // The new height changes how many rows fit, so the model gets the same top row again together
    // with the new page size.
    m_view.Model().Rows().SetTopRow(rows.TopRow(), PageRows());
    Refresh(false);
    event.Skip();
}

void CChartRowsWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const bool thumbnails = m_chartList && m_view.ViewMode() == VIEWMODE_STATUS_THUMBNAIL;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(thumbnails ? *wxWHITE : ToWx(kListBackground)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetFont(m_font);
    const RowModel& rows = m_view.Model().Rows();
    // The update region is valid only inside the paint handler, so it is read here and not kept.
    const wxRegion update = GetUpdateRegion();
    const int first = rows.TopRow();
    // One row more than a full page, for the row cut off at the bottom edge. Top row 10 and a page
    // of 5 paint rows 10 to 15, or fewer when the rows end earlier.
    const int last = std::min(int(rows.Count()), first + PageRows() + 1);
    // Keeps the row painters off the header's strip; the height is held at 0 when the window is
    // shorter than the header.
    dc.SetClippingRegion(0, kHeaderHeight, size.x, std::max(0, size.y - kHeaderHeight));
    for (int row = first; row < last; ++row) {
        const wxRect rect = RowRect(size_t(row));
        if (update.Contains(rect) == wxOutRegion) {
            continue;  // only the rows asked for are painted
        }
        PaintRow(dc, size_t(row), rect);
    }
    dc.DestroyClippingRegion();
    // Comes after the loop because the rows gather their findings during the pass, and the answer
    // must cover all that were painted.
    EndPaintPass();
}

// Carries x twice: scrolled by 100, a click at client x 40 gives x 140 for finding the column and
// clientX 40 for placing popups. The row may be -1.
ChartPoint CChartRowsWindow::PointOf(int row, const wxPoint& client) const {
    return ChartPoint{row, client.x + HorizontalScroll(), client.x, client.y};
}

void CChartRowsWindow::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    const int row = RowAt(event.GetY());
    if (event.GetY() < kHeaderHeight) {
        return;
    }
    // The selection is changed before the click is handled, so the click's action already works on
    // the new selection. Row -1, a press below the rows, is passed on as well.
    if (m_chartList) {
        m_view.Model().OnChartListLeftDown(row, event.ControlDown(), event.ShiftDown());
        m_view.Model().OnChartClick(PointOf(row, event.GetPosition()));
    } else {
        m_view.Model().OnPanelListLeftDown(row, event.ControlDown(), event.ShiftDown());
    }
    m_view.RefreshRows();
}

void CChartRowsWindow::OnLeftUp(wxMouseEvent& event) {
    if (event.GetY() >= kHeaderHeight) {
        m_view.Model().OnListButtonUp(m_chartList);
    }
}

void CChartRowsWindow::OnRightDown(wxMouseEvent& event) {
    const int row = RowAt(event.GetY());
    if (m_chartList) {
        m_view.Model().OnChartListRightDown(row);
        // The right click may track a menu, so the rows are refreshed beforehand to show the new
        // selection; the refresh at the end covers what the menu's command changed.
        m_view.RefreshRows();
        m_view.Model().OnChartRightClick(PointOf(row, event.GetPosition()));
    } else {
        // The panel-name list opens no menu here: the press selects, and OnListButtonUp then runs
        // as it does after a left click.
        m_view.Model().Rows().RightClick(row);
        m_view.Model().OnListButtonUp(false);
    }
    m_view.RefreshRows();
}

void CChartRowsWindow::OnLeftDClick(wxMouseEvent& event) {
    if (m_chartList && event.GetY() >= kHeaderHeight) {
        m_view.Model().OnChartDoubleClick(PointOf(RowAt(event.GetY()), event.GetPosition()));
    }
}

void CChartRowsWindow::OnWheel(wxMouseEvent& event) {
    // False means the model does not take the wheel in this view, so the event goes on to the
    // default handling. Otherwise the top row may have moved, and both lists have to follow.
    if (!m_view.Model().OnWheel(m_chartList, event.GetWheelRotation(), PageRows())) {
        event.Skip();
        return;
    }
    m_view.SyncScroll();
}

void CChartRowsWindow::OnKeyDown(wxKeyEvent& event) {
    NavKey key;
    if (NavKeyOf(event.GetKeyCode(), key)) {
        m_view.Model().OnListKey(m_chartList, key, event.ControlDown(), event.ShiftDown(),
                                 PageRows());
        m_view.SyncScroll();
        return;
    }
    if (!m_chartList && event.GetKeyCode() == WXK_RIGHT) {
        return;  // the panel-name list never scrolls sideways
    }
    // The cast below holds because CTimeChartListCtrl is the class that passes true for
    // m_chartList; CPanelListCtrl passes false.
    if (m_chartList && (event.GetKeyCode() == WXK_LEFT || event.GetKeyCode() == WXK_RIGHT)) {
        // Sideways only; the panel-name list is not touched.
        static_cast<CTimeChartListCtrl*>(this)->ScrollSideways(
            event.GetKeyCode() == WXK_LEFT ? -kRowHeight : kRowHeight);
        return;
    }
    // Keys not used here must be passed on, or they would never become character events or reach
    // other handlers.
    event.Skip();
}

// --- CPanelListCtrl ---

CPanelListCtrl::CPanelListCtrl(wxWindow* parent, CTimeChartFormView& view)
    : CChartRowsWindow(parent, view, false, wxBORDER_NONE) {
    // The header is a child window, so wxWidgets destroys it together with the list.
    m_header = new CPanelHeaderCtrl(this, view);
    PlaceHeader();
}

void CPanelListCtrl::PaintRow(wxDC& dc, size_t row, const wxRect& rect) {
    CPanelItem* item = m_view.Model().Rows().ItemAt(row);
    // A row without an item gets an empty name, and a null panel is handed on to the colours and
    // the icons.
    CPanelStatus* panel = item ? m_view.Model().Doc().FindPanel(item) : nullptr;
    WxCanvas canvas(dc);
    PaintPanelCard(canvas, rect.y, item ? item->Name : std::string(),
                   CardColoursOf(panel, m_view.Model().Rows().IsSelected(row)));
    DrawPanelTypeIcons(dc, panel, 2, rect.y + 1);
}

// --- CTimeChartListCtrl ---

CTimeChartListCtrl::CTimeChartListCtrl(wxWindow* parent, CTimeChartFormView& view)
    : CChartRowsWindow(parent, view, true, wxBORDER_NONE | wxHSCROLL | wxVSCROLL) {
    // Must exist before the first SetScrollX, which casts m_header to this type and calls it
    // without a null test.
    m_header = new CTimeChartHeaderCtrl(this, view);
    PlaceHeader();
    ShowClassicScrollBars(this);
    BindScrollWinEvents(this, &CTimeChartListCtrl::OnScroll);
}

// Brings both scroll bars in line with the model. The vertical one counts rows, the horizontal one
// pixels. The scroll position is clamped before the bars are set, because the column may have
// become narrower: with 1000 pixels in a window of 400 the limit is 600, and with 300 it is 0.
void CTimeChartListCtrl::UpdateScrollBars() {
    RowModel& rows = m_view.Model().Rows();
    const int page = PageRows();
    rows.SetTopRow(rows.TopRow(), page);
    const int width = m_view.Model().ColumnWidth();
    // Not a size on screen but a pair to compare later: the column width in pixels and the number
    // of rows. Refresh uses it to notice that the bars are out of date.
    m_scrolledExtent = wxSize(width, int(rows.Count()));
    const int clientWidth = GetClientSize().x;
    SetScrollX(std::clamp(m_scrollX, 0, std::max(0, width - clientWidth)));
    SetScrollbar(wxVERTICAL, rows.TopRow(), page, int(rows.Count()));
    SetScrollbar(wxHORIZONTAL, m_scrollX, clientWidth, width);
}

// A repaint of the whole list also catches a changed column width or row count, so code that
// changes the model has only to refresh. A repaint of a single rectangle skips the check.
void CTimeChartListCtrl::Refresh(bool eraseBackground, const wxRect* rect) {
    if (!rect && wxSize(m_view.Model().ColumnWidth(), int(m_view.Model().Rows().Count())) !=
                     m_scrolledExtent) {
        UpdateScrollBars();
    }
    CChartRowsWindow::Refresh(eraseBackground, rect);
}

// Moves by dx pixels, negative to the left, and stops at both ends of the column. The model's rows
// stay as they are, so the other list needs no update.
void CTimeChartListCtrl::ScrollSideways(int dx) {
    const int width = m_view.Model().ColumnWidth();
    SetScrollX(std::clamp(m_scrollX + dx, 0, std::max(0, width - GetClientSize().x)));
    UpdateScrollBars();
    Refresh(false);
}

// Stores the position and moves the header along, so that its columns stay above those of the
// rows. It neither clamps nor repaints the rows; the callers do both.
void CTimeChartListCtrl::SetScrollX(int x) {
    m_scrollX = x;
    static_cast<CTimeChartHeaderCtrl*>(m_header)->SetScrollX(x);
}

void CTimeChartListCtrl::OnScroll(wxScrollWinEvent& event) {
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    RowModel& rows = m_view.Model().Rows();
    // Everything below is in rows for the vertical bar and in pixels for the horizontal one, where
    // a line step is kRowHeight pixels, the same as an arrow key.
    const int page = vertical ? PageRows() : GetClientSize().x;
    const int line = vertical ? 1 : kRowHeight;
    const int end = vertical ? int(rows.Count()) : m_view.Model().ColumnWidth();
    const int pos = ScrollWinTarget(event, vertical ? rows.TopRow() : m_scrollX, line, page, end);
    if (vertical) {
        rows.SetTopRow(pos, page);
    } else {
        SetScrollX(std::clamp(pos, 0, std::max(0, end - GetClientSize().x)));
    }
    // The top row is shared with the panel-name list, so the view syncs both lists rather than
    // this one alone.
    m_view.SyncScroll();
}

void CTimeChartListCtrl::EndPaintPass() {
    const bool met = m_metMissingAssignment;
    // Cleared before the model is asked, so the next pass starts afresh and reports just what it
    // meets itself.
    m_metMissingAssignment = false;
    if (m_view.Model().EndPaintPass(met)) {
        CTimeChartFormView* view = &m_view;
        // Dropping changes the document and repaints the rows, which must not happen inside a
        // paint event, so it waits for the event loop. The call is queued on this list, and
        // wxWidgets discards it if the list is destroyed first.
        CallAfter([view] { view->Model().DropAfterPaint(); });
    }
}

// Paints the schedule and the retrieved-schedule views: the box on the left up to kBoxWidth, then
// the chart up to the column's right edge. The panel must not be null, as it is dereferenced here;
// PaintRow checks it.
void CTimeChartListCtrl::PaintScheduleRow(Canvas& canvas, int mode, CPanelStatus* panel,
                                          bool selected, int top, int bottom) {
    CTimeChartModel& model = m_view.Model();
    const timechart::Rect box{0, top, kBoxWidth, bottom};
    const timechart::Rect chart{kBoxWidth, top, model.State().ColumnWidth(mode), bottom};
    const bool scheduleView = mode == VIEWMODE_SCHEDULE;
    if (scheduleView) {
        // A vanished assignment is only reported while painting.
        if (PaintScheduleBox(canvas, box, model.Doc(), panel, selected).missingAssignment) {
            m_metMissingAssignment = true;
        }
    } else {
        DrawItemPanelScheduleBox(canvas, box, model.Doc(), panel, model.ClockSeam().Now());
    }
    // The last argument tells whether the row is for the schedule view or the retrieved one; the
    // chart painters then treat both alike.
    const ScheduleRow scheduleRow = ScheduleRowOf(model.Doc(), *panel, scheduleView);
    if (model.State().scaleType == SCALE_HOURLY) {
        PaintScheduleHourly(canvas, chart, model.State(), model.Doc(), scheduleRow);
    } else {
        DrawItemTimeChartDaily(canvas, chart, model.State(), model.Doc(), scheduleRow);
    }
}

// Shared by the three views that differ only in their box and cell painters. When the box reports
// a vanished assignment, the progress cells are left out for this pass, and the flag leads to the
// drop that repaints the rows. Unlike in PaintScheduleRow, a null panel is not filtered out and
// reaches the painters.
void CTimeChartListCtrl::PaintProgressRow(Canvas& canvas, const timechart::Rect& whole,
                                          CPanelStatus* panel, bool selected,
                                          ProgressBoxPainter box, ProgressCellsPainter cells) {
    CTimeChartModel& model = m_view.Model();
    // A vanished assignment is only reported while painting.
    if (box(canvas, whole, panel, selected).missingAssignment) {
        m_metMissingAssignment = true;
    } else {
        cells(canvas, whole, panel, model.ClockSeam().Now(), model.Doc().PullWarningMinutes());
    }
}

void CTimeChartListCtrl::PaintRow(wxDC& dc, size_t row, const wxRect& rect) {
    // The painters draw in row coordinates of the whole column: x 0 is the
    // column's left edge, whatever the list is scrolled to.
    dc.SetDeviceOrigin(-m_scrollX, 0);
    // Each view mode's painter draws here on the list's grey.
    CTimeChartModel& model = m_view.Model();
    const int mode = m_view.ViewMode();
    CPanelItem* item = model.Rows().ItemAt(row);
    CPanelStatus* panel = item ? model.Doc().FindPanel(item) : nullptr;
    const bool selected = model.Rows().IsSelected(row);
    const int top = rect.y, bottom = rect.y + rect.height;
    // As wide as the column of the current view mode, not the window, which fits the shifted
    // origin: the part scrolled out of sight simply falls outside the window.
    const timechart::Rect whole{0, top, model.ColumnWidth(), bottom};
    {
        // The canvas draws what it still holds as it goes, at this origin.
        WxCanvas canvas(dc);
        // A row without a panel stays blank in the schedule and panel information views; the other
        // painters are given the null. The thumbnail view has no case, since its tiles are not
        // drawn as rows.
        switch (mode) {
            case VIEWMODE_SCHEDULE:
            case VIEWMODE_PANEL_SCHEDULE:
                if (panel) {
                    PaintScheduleRow(canvas, mode, panel, selected, top, bottom);
                }
                break;
            case VIEWMODE_DELIVERY_STATUS:
                DrawItemDeliveryStatus(canvas, whole, panel, model.ClockSeam().Now(),
                                       model.Doc().PullWarningMinutes());
                break;
            case VIEWMODE_PANEL_INFO:
                if (panel) {
                    DrawItemPanelInfo(canvas, whole,
                                      PanelInfoRowOf(*panel, *item, model.Viewers()));
                }
                break;
            case VIEWMODE_STATUS_LIST:
                DrawItemStatusList(canvas, whole, panel, model.StatusSettings(), selected,
                                   model.ClockSeam().Now());
                break;
            case VIEWMODE_INTERRUPT:
                PaintProgressRow(canvas, whole, panel, selected, DrawItemInterruptBox,
                                 DrawItemInterruptProgress);
                break;
            case VIEWMODE_TELOP:
                PaintProgressRow(canvas, whole, panel, selected, DrawItemTelopBox,
                                 DrawItemTelopProgress);
                break;
            case VIEWMODE_UPDATER:
                PaintProgressRow(canvas, whole, panel, selected, DrawItemUpdaterBox,
                                 DrawItemUpdaterProgress);
                break;
            default:
                break;
        }
    }
    // All rows of a pass share one dc, so the origin must be back at 0 for what OnPaint does after
    // this row.
    dc.SetDeviceOrigin(0, 0);
}
