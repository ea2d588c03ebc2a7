// CColorStatic: the colour swatch of the editor's views. It shows a colour
// (or a white box with "?" while none is set, or the button face while
// disabled); a click opens the colour chooser, and a colour different from
// the one shown is taken and told to the parent with EVT_COLOR_PICKED.
//
//   auto* swatch = new CColorStatic(panel, kTitleColorId);
//   swatch->SetColor(feed::HtmlToColor(settings.m_strTitleFontColor));
//   panel->Bind(EVT_COLOR_PICKED, &CAdvanced::OnColorPicked, view, kTitleColorId);
//   // in the handler: feed::ColorToHtml(swatch->m_crColor)
//
// Every swatch of the process shares one colour table with 16 custom
// colours, so colours the user defined stay on offer. UI thread only.
#pragma once

#include <wx/colourdata.h>
#include <wx/control.h>

#include <functional>

#include "feededitor/core/controlrules.h"

// Sent to the parent after the user chose a colour different from the one
// shown (in place of the window message of the same meaning); the event's
// id is the swatch's.
wxDECLARE_EVENT(EVT_COLOR_PICKED, wxCommandEvent);

class CColorStatic : public wxControl {
public:
    CColorStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxSize(40, 20));

    // The colour shown; feed::kNoColor for none. The owner may set it
    // directly and Refresh, or call SetColor.
    feed::ColorRef m_crColor = feed::kNoColor;
    void SetColor(feed::ColorRef color);

    // The chooser a click opens: shows `data` (its colour and the shared
    // custom colours) and, on OK, leaves the choice in it and returns true.
    // Tests answer through their own; an empty one restores the dialog.
    using ColorChooser = std::function<bool(wxWindow* owner, wxColourData& data)>;
    static void SetColorChooser(ColorChooser chooser);
    // The one colour table of the process.
    static wxColourData& SharedColorData();

    static wxColour ToWxColour(feed::ColorRef color);
    static feed::ColorRef FromWxColour(const wxColour& colour);

protected:
    void DrawItem(wxDC& dc);
    wxSize DoGetBestSize() const override { return wxSize(40, 20); }
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnClicked(wxMouseEvent& event);
};
