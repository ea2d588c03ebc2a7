/*
 * Floating tool windows that fade in and, when the operator closes them, hide and stay alive for
 * reuse. ShowText and ShowProgram set the content first and then call CPopupWnd::Show, whose timer
 * steps the opacity from zero. Placement has two halves: PlaceNear computes and stores a position,
 * and the show event moves the window there once it is mapped, so PlaceNear has to come before the
 * first Show.
 */
#include "manager/ui/popups.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include "shared/imagekit.h"

namespace {

constexpr long kTextPopupStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                 wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT;
constexpr long kThumbnailStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW |
                                 wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT;

// The no-image picture: a grey frame with a crossed picture.
void DrawNoImage(wxDC& dc, const wxSize& size) {
    // The box is centred in `size`: a 190 by 160 area puts its corner at ((190 - 64) / 2, (160 -
    // 48) / 2) = (63, 56).
    const int w = 64;
    const int h = 48;
    const wxRect r((size.x - w) / 2, (size.y - h) / 2, w, h);
    dc.SetPen(wxPen(wxColour(160, 160, 160), 2));
    dc.SetBrush(wxBrush(wxColour(236, 236, 236)));
    dc.DrawRectangle(r);
    dc.DrawLine(r.GetTopLeft(), r.GetBottomRight());
    dc.DrawLine(r.GetTopRight(), r.GetBottomLeft());
}

}  // namespace

// --- shared ---

CPopupWnd::CPopupWnd(marvik::PopupKind kind, wxWindow* parent, int x, int y, const wxSize& size,
                     const wxString& caption, long style)
    : wxFrame(parent, wxID_ANY, caption, wxPoint(x, y), size, style), m_kind(kind), m_fade(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetTransparent(0);
    Bind(wxEVT_TIMER, &CPopupWnd::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPopupWnd::OnClose, this);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && m_placed != wxDefaultPosition) {
            CallAfter([this] { MoveToPlace(); });
        }
    });
}

void CPopupWnd::MoveToPlace() {
    if (m_placed == wxDefaultPosition) {
        return;
    }
    // A window manager maps a new window where it sees fit: once mapped,
    // the popup is moved beside the click. The toolkit moves only to a place
    // it does not take for the current one, so the move goes by way of
    // another.
    const wxPoint placed = m_placed;
    // Cleared before the moves, so the stored place is used once and a later showing leaves the
    // window where the operator dragged it.
    m_placed = wxDefaultPosition;
    Move(placed.x + 1, placed.y + 1);
    Move(placed);
}

bool CPopupWnd::Show(bool show) {
    // ShowWithoutActivating comes back into this override through the virtual Show; the flag sends
    // that inner call to the base class instead of starting over.
    if (m_inShow) {
        return wxFrame::Show(show);  // the toolkit's own call from below
    }
    if (!show) {
        m_fade.Stop();
        // Back to zero, so the next showing fades in from the start.
        m_nAlpha = 0;
        SetTransparent(0);
        return wxFrame::Show(false);
    }
    m_bShown = true;
    // A window already on the screen keeps its m_nAlpha: the timer goes on from there, without a
    // flash back to transparent.
    if (!IsShown()) {
        m_inShow = true;
        ShowWithoutActivating();
        m_inShow = false;
    }
    m_fade.Start(marvik::kFadeIntervalMs);
    return true;
}

void CPopupWnd::OnTimer(wxTimerEvent&) {
    // False from FadeStep ends the fade, but the opacity is still set below, so the last step
    // reaches the window.
    if (!marvik::FadeStep(m_nAlpha)) {
        m_fade.Stop();
    }
    SetTransparent(wxByte(marvik::OpacityOf(m_nAlpha)));
}

void CPopupWnd::OnClose(wxCloseEvent& event) {
    // A close that can be refused becomes a hide; a forced one goes on to the toolkit's default
    // handling, which destroys the window.
    if (event.CanVeto()) {
        event.Veto();
        Show(false);  // kept for the next showing
        return;
    }
    event.Skip();
}

void CPopupWnd::PlaceNear(wxWindow* reference, int x, int y) {
    // Hiding does not reset m_bShown, so a window shown once is never placed again.
    if (m_bShown || !reference) {
        return;
    }
    const wxPoint screen = reference->ClientToScreen(wxPoint(x, y));
    int index = wxDisplay::GetFromPoint(screen);
    // A point on no display falls back to the reference window's display, and failing that to
    // display 0.
    if (index == wxNOT_FOUND) {
        index = wxDisplay::GetFromWindow(reference);
    }
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
    const wxSize size = GetSize();
    const marvik::PopupRect r = marvik::PlacePopup(m_kind, screen.x, screen.y, size.x, size.y,
                                                   {area.x, area.y, area.width, area.height});
    m_placed = wxPoint(r.x, r.y);
    Move(m_placed);
}

// --- text windows ---

CTextPopupWnd::CTextPopupWnd(marvik::PopupKind kind, wxWindow* parent, int x, int y,
                             const wxSize& size, const wxString& caption)
    : CPopupWnd(kind, parent, x, y, size, caption, kTextPopupStyle), m_strTitle(caption) {
    // Undoes the base class's paint style, which expects a paint handler to fill the background;
    // this class binds none.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    m_edit = new wxTextCtrl(this, 999, wxEmptyString, wxDefaultPosition, GetClientSize(),
                            wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxBORDER_NONE);
    m_edit->SetBackgroundColour(wxColour(248, 248, 248));
    m_edit->SetFont(wxFont(wxFontInfo(wxSize(0, 14)).Family(wxFONTFAMILY_SWISS)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_edit, 1, wxEXPAND);
    SetSizer(sizer);
    // Laid out before the first showing: a text box the toolkit allocates
    // at no size makes its scroll bar complain.
    Layout();
}

bool CTextPopupWnd::ShowText(const wxString& text, const wxString& title) {
    m_strTitle = title;
    SetTitle(title);
    m_edit->ChangeValue(text);
    Refresh(false);
    Show(true);
    return true;
}

CMessageWnd::CMessageWnd(wxWindow* parent, int x, int y)
    : CTextPopupWnd(marvik::PopupKind::Message, parent, x, y, wxSize(380, 120), _("Message")) {}

CPCStatusWnd::CPCStatusWnd(wxWindow* parent, int x, int y)
    : CTextPopupWnd(marvik::PopupKind::PcStatus, parent, x, y, wxSize(270, 270), _("Message")) {}

// --- thumbnail ---

CThumbnailWnd::CThumbnailWnd(wxWindow* parent, int x, int y)
    : CPopupWnd(marvik::PopupKind::Thumbnail, parent, x, y, wxSize(200, 200),
                _("Program Thumbnail"), kThumbnailStyle) {
    Bind(wxEVT_PAINT, &CThumbnailWnd::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CThumbnailWnd::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CThumbnailWnd::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CThumbnailWnd::OnLeftUp, this);
    // The toolkit requires a handler for lost capture. It can be empty because OnMotion and
    // OnLeftUp check HasCapture themselves.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

CThumbnailWnd::~CThumbnailWnd() {
    FreeImage();
}

void CThumbnailWnd::FreeImage() {
    if (m_hImage) {
        ImageKitFreeMemory(m_hImage);
        m_hImage = 0;
    }
}

// The old image is released first in every case. A null program only blanks the window, without
// showing or hiding it, and returns true; otherwise the window is shown even when no picture
// loaded, and the result tells whether one did.
bool CThumbnailWnd::ShowProgram(const QVXDB_PROGRAM_INFO* program, const wxString& text) {
    FreeImage();
    m_bNoImage = false;
    if (!program) {
        Refresh(false);
        return true;
    }
    m_strText = text;
    std::string path;
    bool loaded = false;
    if (!QVXDB_GetProgramThumbnail(program, path)) {
        m_bNoImage = true;
    } else {
        m_hImage = ImageKitFileLoad(path.c_str(), 0, -1, -1, 0, 0, 0, 0);
        loaded = m_hImage != 0;
    }
    Refresh(false);
    Show(true);
    return loaded;
}

void CThumbnailWnd::OnPaint(wxPaintEvent&) {
    // The buffered DC relies on the paint background style set in CPopupWnd's constructor.
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (m_hImage) {
        const IKRect rect{0, 0, size.x, size.y};
        wxDC* target = &dc;
        ImageKitImageOut(target, m_hImage, &rect, 1, 1, 0);
    } else if (m_bNoImage) {
        DrawNoImage(dc, size);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(m_strText, 0, 0);
    }
}

void CThumbnailWnd::OnLeftDown(wxMouseEvent& event) {
    // The whole picture drags the window, as its caption would.
    m_dragOffset = ClientToScreen(event.GetPosition()) - GetPosition();
    // Capture keeps motion events coming when the pointer outruns the window.
    if (!HasCapture()) {
        CaptureMouse();
    }
}

void CThumbnailWnd::OnMotion(wxMouseEvent& event) {
    if (HasCapture() && event.LeftIsDown()) {
        // With the window at (300, 200) and the button pressed at screen (350, 260), the offset is
        // (50, 60); a pointer now at (360, 260) puts the window at (310, 200).
        Move(ClientToScreen(event.GetPosition()) - m_dragOffset);
    }
}

void CThumbnailWnd::OnLeftUp(wxMouseEvent&) {
    if (HasCapture()) {
        ReleaseMouse();
    }
}
