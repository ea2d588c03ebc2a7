// The thumbnail view (view mode 5): one tile per panel in a grid of our
// own, in the rows' order and selection, on white. The wheel does not
// scroll it (the scroll bar does); captures are scaled once per image and
// size, when the window is idle rather than while it paints, and kept until
// the panel's status changes.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/window.h>

#include <cstdint>
#include <map>

#include "imagekit/imagekit.h"
#include "os/datetime.h"

class CPanelStatus;
class CTimeChartFormView;

class CThumbnailGridCtrl : public wxWindow {
public:
    CThumbnailGridCtrl(wxWindow* parent, CTimeChartFormView& view);
    // 128, 192 or 256; the grid is laid out again.
    void SetThumbnailSize(int size);
    int ThumbnailSize() const { return m_size; }
    void UpdateScrollBar();
    // A whole repaint also brings the scroll bar up to rows that changed
    // since (another group, a filter).
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    // Client rectangle of a row's tile (may lie outside the window).
    wxRect TileRect(size_t row) const;
    // The row of the tile at a client point, -1 where there is none.
    int TileAt(const wxPoint& client) const;
    void RefreshTile(size_t row);
    // Whether captures that a paint wanted still wait to be scaled.
    bool ScalingPending() const { return !m_toScale.empty(); }

private:
    struct CachedCapture {
        IKHandle image = 0;
        os::DateTime watched;
        int side = 0;
        wxBitmap bitmap;
        // The same, as the paint's graphics context draws it without
        // converting the pixels again on every paint.
        wxGraphicsBitmap drawn;
    };

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnIdle(wxIdleEvent& event);
    void PaintTile(wxDC& dc, size_t row, int x, int y);
    // The panel's capture as scaled to side x side for its current image and
    // watch time; null when there is none yet, and the panel is then queued
    // for the next idle time.
    CachedCapture* KeptCapture(const CPanelStatus& panel, int side);
    // Scales the panel's current capture through the imaging kit into its
    // kept entry.
    void ScaleCapture(const CPanelStatus& panel, int side);
    int ContentHeight() const;
    void SetScrollY(int y);

    CTimeChartFormView& m_view;
    wxFont m_font;
    int m_size = 128;
    int m_scrollY = 0;
    // The content height the scroll bar was last set for.
    int m_scrolledHeight = -1;
    std::map<uint64_t, CachedCapture> m_captures;
    // Panels (by serial) whose capture a paint wanted at this side.
    std::map<uint64_t, int> m_toScale;
};
