// The tool windows over the time chart: a message (CMessageWnd), a viewer
// PC's system information (CPCStatusWnd) and a program's thumbnail
// (CThumbnailWnd). The main frame creates them hidden; each fades in when
// shown, is placed near the pointer only before its first showing, and
// hides when the operator closes it.
#pragma once

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "imagekit/imagekit.h"
#include "manager/core/popuprules.h"
#include "qvxdb/qvxdb.h"

// What the three share: the fade-in, the first placement, closing as hiding.
class CPopupWnd : public wxFrame {
public:
    bool Show(bool show = true) override;
    // Only before the first showing: near (x, y) of `reference`'s client area.
    void PlaceNear(wxWindow* reference, int x, int y);
    int Alpha() const { return m_nAlpha; }
    bool WasShown() const { return m_bShown; }

protected:
    CPopupWnd(marvik::PopupKind kind, wxWindow* parent, int x, int y, const wxSize& size,
              const wxString& caption, long style);

private:
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void MoveToPlace();

    marvik::PopupKind m_kind;
    wxTimer m_fade;
    wxPoint m_placed = wxDefaultPosition;  // where PlaceNear put it, until it shows there
    bool m_bShown = false;
    bool m_inShow = false;
    int m_nAlpha = 0;
};

// A title and a read-only text.
class CTextPopupWnd : public CPopupWnd {
public:
    // Sets the caption and the text and shows the window.
    bool ShowText(const wxString& text, const wxString& title);
    wxTextCtrl* Edit() const { return m_edit; }

protected:
    CTextPopupWnd(marvik::PopupKind kind, wxWindow* parent, int x, int y, const wxSize& size,
                  const wxString& caption);

private:
    wxTextCtrl* m_edit = nullptr;
    wxString m_strTitle;
};

class CMessageWnd : public CTextPopupWnd {
public:
    CMessageWnd(wxWindow* parent, int x = 0, int y = 0);
};

class CPCStatusWnd : public CTextPopupWnd {
public:
    CPCStatusWnd(wxWindow* parent, int x = 0, int y = 0);
};

class CThumbnailWnd : public CPopupWnd {
public:
    CThumbnailWnd(wxWindow* parent, int x = 0, int y = 0);
    ~CThumbnailWnd() override;

    // The program's thumbnail (null: none); nonzero only when one loaded.
    bool ShowProgram(const QVXDB_PROGRAM_INFO* program, const wxString& text);
    bool HasImage() const { return m_hImage != 0; }
    bool NoImage() const { return m_bNoImage; }

private:
    void FreeImage();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxPoint m_dragOffset;
    IKHandle m_hImage = 0;
    bool m_bNoImage = false;
    wxString m_strText;
};
