#include "manager/ui/fittext.h"

#include <algorithm>
#include <vector>

#include <wx/arrstr.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace marvik {

namespace {

// The words in lines no wider than width, where a word allows it.
std::vector<wxString> WrapWords(wxDC& dc, const wxString& text, int width) {
    std::vector<wxString> lines;
    wxString line;
    for (const wxString& word : wxSplit(text, ' ', '\0')) {
        if (word.empty()) {
            continue;
        }
        if (line.empty()) {
            line = word;
        } else if (dc.GetTextExtent(line + " " + word).x <= width) {
            line += " " + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

wxString FitText(wxDC& dc, const wxString& text, const wxSize& box, wxFont font) {
    for (int points = font.GetPointSize();; --points) {
        font.SetPointSize(points);
        dc.SetFont(font);
        const size_t maxLines = size_t(std::max(1, box.y / std::max(1, dc.GetCharHeight())));
        std::vector<wxString> lines = WrapWords(dc, text, box.x);
        const bool fits = lines.size() <= maxLines &&
                          std::all_of(lines.begin(), lines.end(), [&](const wxString& line) {
                              return dc.GetTextExtent(line).x <= box.x;
                          });
        if (!fits && points > kMinLabelPoints) {
            continue;
        }
        // The words beyond the last line join it, to end in an ellipsis.
        while (lines.size() > maxLines) {
            lines[lines.size() - 2] += " " + lines.back();
            lines.pop_back();
        }
        wxString joined;
        for (const wxString& line : lines) {
            if (!joined.empty()) {
                joined += "\n";
            }
            joined += wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, box.x);
        }
        return joined;
    }
}

wxBitmap ButtonFace(const wxString& label, const wxSize& size, FaceState state,
                    const wxColour& background) {
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    const bool selected = state == FACE_SELECTED;
    dc.SetPen(wxPen(selected ? wxColour(140, 200, 255) : wxColour(150, 150, 150)));
    dc.SetBrush(wxBrush(selected ? wxColour(40, 96, 160) : wxColour(92, 92, 92)));
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, 4);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(std::max(kMinLabelPoints, font.GetPointSize() - 2));
    dc.SetTextForeground(state == FACE_DISABLED ? wxColour(140, 140, 140) : *wxWHITE);
    const wxRect box(kFaceLabelMarginX, kFaceLabelMarginY, size.x - 2 * kFaceLabelMarginX,
                     size.y - 2 * kFaceLabelMarginY);
    dc.DrawLabel(FitText(dc, label, box.GetSize(), font), box, wxALIGN_CENTER);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace marvik
