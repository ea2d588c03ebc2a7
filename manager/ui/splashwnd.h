// CSplashWnd: the small borderless picture window in the middle of the
// screen while the manager starts, with one line of progress text below the
// picture. The start keeps the user-interface thread busy from Create to
// the window's close: Create shows and paints the window before it returns,
// and each SetText paints the text band before it returns.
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
    static constexpr int kPictureTop = 30;
    static constexpr unsigned char kOpacity = 191;
    // How long Create waits for a window manager to put the window on the
    // screen; past it the start goes on and the window paints once shown.
    static constexpr int kShowWaitMs = 3000;

    CSplashWnd();
    // Creates, shows and paints the window with the start text.
    bool Create();
    void SetText(const wxString& text);
    void SetText(int stringId, const char* english) override;
    const wxString& Text() const { return m_strText; }
    // The opacity asked for (an X server without a compositor shows none).
    unsigned char RequestedOpacity() const { return kOpacity; }

    // The program's own picture: the product name on a dark band, in the
    // system locale's language.
    static wxBitmap OwnPicture();
    // The progress text's font: 12 pixels high.
    static wxFont TextFont();
    // The client area as the window paints it, with that picture and text.
    static wxBitmap Compose(const wxSize& client, const wxBitmap& picture, const wxFont& font,
                            const wxString& text);

private:
    void OnPaint(wxPaintEvent& event);
    wxBitmap LoadPicture() const;

    wxFont m_font;
    wxString m_strText;
    wxBitmap m_picture;
    bool m_oem = false;
};
