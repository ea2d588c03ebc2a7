// CImageArea: a placeholder area that paints nothing of its own, so it shows
// only its erased background (the views lay their preview pane over it).
#pragma once

#include <wx/window.h>

class CImageArea : public wxWindow {
public:
    CImageArea(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

private:
    void OnPaint(wxPaintEvent& event);
};
