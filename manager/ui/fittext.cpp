#include "manager/ui/fittext.h"

#include <algorithm>
#include <vector>

#include <wx/arrstr.h>
#include <wx/control.h>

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

}  // namespace marvik
