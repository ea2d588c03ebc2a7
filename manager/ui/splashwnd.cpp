#include "manager/ui/splashwnd.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "manager/ui/uitexts.h"
#include "os/fileio.h"
#include "shared/datafolder.h"
#include "shared/gui/dialogplacement.h"
#include "shared/gui/onscreen.h"

namespace {

constexpr int kPictureWidth = 396;
constexpr int kPictureHeight = 54;

}  // namespace

CSplashWnd::CSplashWnd() = default;

wxFont CSplashWnd::TextFont() {
    wxFont font(wxFontInfo(-1).Family(wxFONTFAMILY_SWISS));
    font.SetPixelSize(wxSize(0, 12));
    return font;
}

bool CSplashWnd::Create() {
    m_oem = !marvik::OemIniPath().empty();
    wxRect desktop = wxDisplay(0u).GetGeometry();
    int cx = desktop.x + desktop.width / 2;
    int cy = desktop.y + desktop.height / 2;
    int height = kHeight + (m_oem ? kOemExtraHeight : 0);
    // An ordinary pop-up, not kept above other windows: the questions of the
    // start open over it (their owner while the main window is hidden).
    if (!wxFrame::Create(nullptr, wxID_ANY, "SplashWnd", wxPoint(cx - 230, cy - 75),
                         wxSize(kWidth, height),
                         wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR)) {
        return false;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_font = TextFont();
    m_picture = LoadPicture();
    Bind(wxEVT_PAINT, &CSplashWnd::OnPaint, this);
    if (CanSetTransparent()) {
        SetTransparent(kOpacity);
    }
    // The start keeps the event loop busy until its first question: a box
    // centred over the splash would otherwise be centred on its corner.
    TakeInClientSize(this);
    ShowOnScreenNow(this, kShowWaitMs);
    SetText(marvik::kStarting.id, marvik::kStarting.text);
    return true;
}

wxBitmap CSplashWnd::LoadPicture() const {
    std::string folder;
    if (m_oem && GetModuleFolder(folder, os::MAX_PATH_LONG)) {
        std::string png = os::JoinPath(folder, "QVXOem-202.png");
        wxImage image;
        // A missing or broken picture falls back to the program's own.
        if (os::IsRegularFile(png) && image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG) &&
            image.IsOk()) {
            return wxBitmap(image);
        }
    }
    return OwnPicture();
}

wxBitmap CSplashWnd::OwnPicture() {
    wxBitmap bitmap(kPictureWidth, kPictureHeight);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(16, 40, 72)));
    dc.Clear();
    wxFont title(wxFontInfo(22).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetFont(title);
    dc.SetTextForeground(*wxWHITE);
    wxString name = IsJapaneseSystem() ? marvik::kCaptionJapanese : marvik::kCaptionEnglish;
    dc.DrawLabel(name, wxRect(0, 0, kPictureWidth, kPictureHeight), wxALIGN_CENTER);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void CSplashWnd::SetText(const wxString& text) {
    m_strText = text;
    wxSize client = GetClientSize();
    RefreshRect(wxRect(0, client.y - kTextBand, client.x, kTextBand), true);
    // Shown at once: the caller keeps the user-interface thread busy.
    PaintNow(this);
}

void CSplashWnd::SetText(int, const char* english) {
    SetText(wxGetTranslation(wxString::FromUTF8(english)));
}

wxBitmap CSplashWnd::Compose(const wxSize& client, const wxBitmap& picture, const wxFont& font,
                             const wxString& text) {
    wxBitmap image(client);
    wxMemoryDC dc(image);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const int pictureWidth = picture.IsOk() ? picture.GetWidth() : kPictureWidth;
    const int left = (client.x - pictureWidth) / 2;
    if (picture.IsOk()) {
        dc.DrawBitmap(picture, left, kPictureTop);
    }
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    const wxRect band(0, client.y - kTextBand, client.x - left, kTextBand);
    const wxString shown = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, band.width);
    dc.DrawLabel(shown, band, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    dc.SelectObject(wxNullBitmap);
    return image;
}

void CSplashWnd::OnPaint(wxPaintEvent&) {
    // Composed off the screen, so the screen shows the same pixels however
    // much of it a paint covers.
    wxPaintDC dc(this);
    dc.DrawBitmap(Compose(GetClientSize(), m_picture, m_font, m_strText), 0, 0);
}
