#include "manager/ui/splashwnd.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "manager/ui/uitexts.h"
#include "os/fileio.h"
#include "shared/datafolder.h"

namespace {

constexpr int kPictureWidth = 396;
constexpr int kPictureHeight = 54;
constexpr int kPictureTop = 30;

}  // namespace

CSplashWnd::CSplashWnd() = default;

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
    m_font = wxFont(wxFontInfo(-1).Family(wxFONTFAMILY_SWISS));
    m_font.SetPixelSize(wxSize(0, 12));
    m_picture = LoadPicture();
    Bind(wxEVT_PAINT, &CSplashWnd::OnPaint, this);
    if (CanSetTransparent()) {
        SetTransparent(kOpacity);
    }
    // The toolkit takes in the size of a window it shows only from the event
    // loop, which the start keeps busy until its first question; a box it
    // centres over the splash would then be centred on the splash's corner.
    // A size set anew is noted at once.
    const wxSize client = GetClientSize();
    SetClientSize(client.x + 1, client.y);
    SetClientSize(client);
    Show();
    Update();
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
    // The program's own picture: the product name on a dark band.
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
    Update();
}

void CSplashWnd::SetText(int, const char* english) {
    SetText(wxGetTranslation(wxString::FromUTF8(english)));
}

void CSplashWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    wxSize client = GetClientSize();
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    int pictureWidth = m_picture.IsOk() ? m_picture.GetWidth() : kPictureWidth;
    int left = (client.x - pictureWidth) / 2;
    if (m_picture.IsOk()) {
        dc.DrawBitmap(m_picture, left, kPictureTop);
    }
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxWHITE);
    wxRect band(0, client.y - kTextBand, client.x - left, kTextBand);
    wxString shown = wxControl::Ellipsize(m_strText, dc, wxELLIPSIZE_END, band.width);
    dc.DrawLabel(shown, band, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
}
