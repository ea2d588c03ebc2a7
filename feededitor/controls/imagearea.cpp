#include "feededitor/controls/imagearea.h"

#include <wx/dcclient.h>

CImageArea::CImageArea(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size) {
    Bind(wxEVT_PAINT, &CImageArea::OnPaint, this);
}

void CImageArea::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);  // begins and ends the paint cycle, draws nothing
}
