// CSplashWnd: the small borderless picture window in the middle of the
// screen while the manager starts, with one line of progress text below the
// picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

#include "manager/core/initialload.h"

class CSplashWnd : public wxFrame, public marvik::CLoadSplash {
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 145;
    static constexpr int kOemExtraHeight = 37;
    static constexpr int kTextBand = 50;
    static constexpr unsigned char kOpacity = 191;

    CSplashWnd();
    // Creates, shows and paints the window with the start text.
    bool Create();
    void SetText(const wxString& text);
    void SetText(int stringId, const char* english) override;
    const wxString& Text() const { return m_strText; }
    // The opacity asked for (an X server without a compositor shows none).
    unsigned char RequestedOpacity() const { return kOpacity; }

private:
    void OnPaint(wxPaintEvent& event);
    wxBitmap LoadPicture() const;

    wxFont m_font;
    wxString m_strText;
    wxBitmap m_picture;
    bool m_oem = false;
};
