// The two lists of the time chart and their headers: our own windows over
// the one row model of the chart's core (fixed 48 px rows, only the visible
// rows painted, off screen). The panel-name list never shows scroll bars
// and follows the chart list's vertical position; the chart list scrolls
// sideways with its header.
#pragma once

#include <wx/font.h>
#include <wx/window.h>

#include "manager/timechart/core/progressrows.h"
#include "manager/timechart/core/timechartmodel.h"

class CTimeChartFormView;

// Header of the panel-name list: "Panel Name" on the dark gradient; a click
// sorts by panel name.
class CPanelHeaderCtrl : public wxWindow {
public:
    CPanelHeaderCtrl(wxWindow* parent, CTimeChartFormView& view);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    CTimeChartFormView& m_view;
    wxFont m_font;
};

// Header of the chart list: the titles of the view mode and, in the two
// time-chart modes, the date or hour scale; clicks sort, pick the day or
// move it, a double click switches between the daily and hourly scale.
class CTimeChartHeaderCtrl : public wxWindow {
public:
    CTimeChartHeaderCtrl(wxWindow* parent, CTimeChartFormView& view);
    // The horizontal scroll position of the chart list it follows.
    void SetScrollX(int x);
    int ScrollX() const { return m_scrollX; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);

    CTimeChartFormView& m_view;
    wxFont m_headerFont;
    int m_scrollX = 0;
};

// What both lists share: the rows below a 40 px header, painted from the
// model's top row, selection by mouse and keys, the wheel one row.
class CChartRowsWindow : public wxWindow {
public:
    CChartRowsWindow(wxWindow* parent, CTimeChartFormView& view, bool chartList, long style);
    // Rows that fit below the header (at least 1).
    int PageRows() const;
    // The row at a client y, -1 below the rows or in the header.
    int RowAt(int y) const;
    // Client rectangle of a row (may lie outside the visible area).
    wxRect RowRect(size_t row) const;
    wxWindow* Header() const { return m_header; }

protected:
    virtual void PaintRow(wxDC& dc, size_t row, const wxRect& rect) = 0;
    // After the rows of one paint event.
    virtual void EndPaintPass() {}
    virtual int HorizontalScroll() const { return 0; }
    void PlaceHeader();
    // A client point of the rows as the chart's core takes it.
    timechart::ChartPoint PointOf(int row, const wxPoint& client) const;

    CTimeChartFormView& m_view;
    wxWindow* m_header = nullptr;
    bool m_chartList;
    wxFont m_font;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
};

// The left list: one card per panel with its name and type icon.
class CPanelListCtrl : public CChartRowsWindow {
public:
    CPanelListCtrl(wxWindow* parent, CTimeChartFormView& view);

protected:
    void PaintRow(wxDC& dc, size_t row, const wxRect& rect) override;
};

// The right list: the row painters of the view mode on one wide column.
class CTimeChartListCtrl : public CChartRowsWindow {
public:
    CTimeChartListCtrl(wxWindow* parent, CTimeChartFormView& view);
    // Scroll bars for the column width and the rows.
    void UpdateScrollBars();
    int HorizontalScroll() const override { return m_scrollX; }
    // Scrolls the column sideways by dx pixels, kept within the column.
    void ScrollSideways(int dx);
    // A whole repaint also brings the scroll bars up to rows and a column
    // that changed since (another group, a filter, another view mode).
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

protected:
    void PaintRow(wxDC& dc, size_t row, const wxRect& rect) override;
    void EndPaintPass() override;

private:
    void OnScroll(wxScrollWinEvent& event);
    void SetScrollX(int x);
    // The schedule views' box and chart cells.
    void PaintScheduleRow(timechart::Canvas& canvas, int mode, CPanelStatus* panel, bool selected,
                          int top, int bottom);
    // The box and phase cells of views 6-8, by the view's painters.
    using ProgressBoxPainter = timechart::ProgressBoxPaint (*)(timechart::Canvas&,
                                                               const timechart::Rect&,
                                                               const CPanelStatus*, bool);
    using ProgressCellsPainter = void (*)(timechart::Canvas&, const timechart::Rect&,
                                          const CPanelStatus*, const os::DateTime&, int);
    void PaintProgressRow(timechart::Canvas& canvas, const timechart::Rect& whole,
                          CPanelStatus* panel, bool selected, ProgressBoxPainter box,
                          ProgressCellsPainter cells);

    int m_scrollX = 0;
    // Column width and row count the scroll bars were last set for.
    wxSize m_scrolledExtent;
    bool m_metMissingAssignment = false;
};
