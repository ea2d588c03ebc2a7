#include "manager/ui/fittext.h"

#include <algorithm>
#include <vector>

#include <wx/arrstr.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace marvik {

namespace {

// Japanese has no blanks between words: a line may break between its
// characters, except before closing marks and after opening ones, inside a
// katakana word ("スケジュール"), between a kanji and the kana that ends it
// ("割り") and inside a compound verb ("取り消し").
bool IsCjk(wxUniChar c) {
    const unsigned u = c.GetValue();
    return (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

bool IsKatakana(wxUniChar c) {
    const unsigned u = c.GetValue();
    return (u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC || (u >= 0xFF66 && u <= 0xFF9F);
}

bool IsHiragana(wxUniChar c) {
    const unsigned u = c.GetValue();
    return u >= 0x3041 && u <= 0x3096;
}

bool IsKanji(wxUniChar c) {
    const unsigned u = c.GetValue();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || u == 0x3005;
}

// The kana that join words rather than end them.
bool IsParticle(wxUniChar c) {
    static const wxString kParticles = wxString::FromUTF8(
        "\xE3\x82\x92\xE3\x81\xAB\xE3\x81\xAF\xE3\x81\x8C\xE3\x81\xAE\xE3\x81\xB8"
        "\xE3\x81\xA8\xE3\x81\xA7\xE3\x82\x82\xE3\x82\x84\xE3\x81\x8B");  // をにはがのへとでもやか
    return kParticles.Find(c) != wxNOT_FOUND;
}

// Whether text[i] stays on the line of the character before it: inside a
// katakana word, the kana that ends a kanji ("割り"), and the kanji of a
// compound verb after such a kana when its own kana follows ("取り消し",
// "割り当て"; not "手動で状態", whose kana is a particle).
bool StaysWith(const wxString& text, size_t i) {
    if (i == 0) {
        return false;
    }
    const wxUniChar before = text[i - 1];
    const wxUniChar c = text[i];
    if ((IsKatakana(before) && IsKatakana(c)) || (IsKanji(before) && IsHiragana(c))) {
        return true;
    }
    return i >= 2 && i + 1 < text.length() && IsKanji(text[i - 2]) && IsHiragana(before) &&
           !IsParticle(before) && IsKanji(c) && IsHiragana(text[i + 1]);
}

bool IsClosingMark(wxUniChar c) {
    static const wxString kClosing = wxString::FromUTF8(
        "\xEF\xBC\x89\xE3\x80\x8D\xE3\x80\x8F\xE3\x80\x91\xE3\x80\x81\xE3\x80\x82\xEF\xBC\x8C"
        "\xEF\xBC\x8E\xE3\x83\xBB\xEF\xBC\x9A\xEF\xBC\x9B\xEF\xBC\x81\xEF\xBC\x9F\xE3\x83\xBC"
        ")]},.:;!?");
    return kClosing.Find(c) != wxNOT_FOUND;
}

bool IsOpeningMark(wxUniChar c) {
    static const wxString kOpening =
        wxString::FromUTF8("\xEF\xBC\x88\xE3\x80\x8C\xE3\x80\x8E\xE3\x80\x90([{");
    return kOpening.Find(c) != wxNOT_FOUND;
}

// The pieces a line may break between: words at blanks, Japanese characters
// or the runs that stay together (with the marks that stay with them).
struct Piece {
    wxString text;
    bool blankBefore = false;
};

std::vector<Piece> Pieces(const wxString& text) {
    std::vector<Piece> pieces;
    bool blank = false;
    bool glueNext = false;  // after an opening mark
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == ' ') {
            blank = true;
            glueNext = false;
            continue;
        }
        const bool cjk = IsCjk(c);
        const bool joins = !pieces.empty() && !blank &&
                           (glueNext || IsClosingMark(c) || StaysWith(text, i) ||
                            (!cjk && !IsCjk(pieces.back().text.Last())));
        if (joins) {
            pieces.back().text += c;
        } else {
            pieces.push_back({wxString(c), blank && !pieces.empty()});
        }
        glueNext = IsOpeningMark(c);
        blank = false;
    }
    return pieces;
}

// The pieces in lines no wider than width where a piece allows it; with
// `cut`, a piece wider than a line is cut between its characters.
std::vector<wxString> Wrap(wxDC& dc, const std::vector<Piece>& pieces, int width, bool cut) {
    std::vector<wxString> lines;
    wxString line;
    auto add = [&](const wxString& piece, bool blankBefore) {
        const wxString joined = line.empty() ? piece : line + (blankBefore ? " " : "") + piece;
        if (line.empty() || dc.GetTextExtent(joined).x <= width) {
            line = joined;
        } else {
            lines.push_back(line);
            line = piece;
        }
    };
    for (const Piece& piece : pieces) {
        if (!cut || dc.GetTextExtent(piece.text).x <= width) {
            add(piece.text, piece.blankBefore);
            continue;
        }
        // Within the piece the characters join without a blank.
        bool first = true;
        for (wxUniChar c : piece.text) {
            add(wxString(c), first && piece.blankBefore);
            first = false;
        }
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

bool LinesFit(wxDC& dc, const std::vector<wxString>& lines, const wxSize& box) {
    const size_t maxLines = size_t(std::max(1, box.y / std::max(1, dc.GetCharHeight())));
    return lines.size() <= maxLines &&
           std::all_of(lines.begin(), lines.end(),
                       [&](const wxString& line) { return dc.GetTextExtent(line).x <= box.x; });
}

wxString Joined(const std::vector<wxString>& lines) {
    wxString joined;
    for (const wxString& line : lines) {
        if (!joined.empty()) {
            joined += "\n";
        }
        joined += line;
    }
    return joined;
}

// The lines at the largest size from the font's down to minPoints at which
// the pieces wrap whole into the box; none when no size holds them. The
// size found stays selected into dc.
bool WrapWhole(wxDC& dc, const std::vector<Piece>& pieces, const wxSize& box, wxFont font,
               int minPoints, std::vector<wxString>& lines) {
    for (int points = font.GetPointSize(); points >= minPoints; --points) {
        font.SetPointSize(points);
        dc.SetFont(font);
        lines = Wrap(dc, pieces, box.x, false);
        if (LinesFit(dc, lines, box)) {
            return true;
        }
    }
    return false;
}

}  // namespace

wxString WrapText(wxDC& dc, const wxString& text, int width) {
    wxString wrapped;
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        if (!wrapped.empty()) {
            wrapped += "\n";
        }
        wrapped += Joined(Wrap(dc, Pieces(paragraph), width, false));
    }
    return wrapped;
}

wxString FitText(wxDC& dc, const wxString& text, const wxSize& box, wxFont font) {
    const std::vector<Piece> pieces = Pieces(text);
    std::vector<wxString> lines;
    if (WrapWhole(dc, pieces, box, font, std::min(kMinLabelPoints, font.GetPointSize()), lines)) {
        return Joined(lines);
    }
    // At the smallest size a word longer than the box is cut; what still
    // does not fit ends in an ellipsis.
    font.SetPointSize(std::min(kMinLabelPoints, font.GetPointSize()));
    dc.SetFont(font);
    lines = Wrap(dc, pieces, box.x, true);
    if (LinesFit(dc, lines, box)) {
        return Joined(lines);
    }
    const size_t maxLines = size_t(std::max(1, box.y / std::max(1, dc.GetCharHeight())));
    while (lines.size() > maxLines) {
        lines[lines.size() - 2] += " " + lines.back();
        lines.pop_back();
    }
    for (wxString& line : lines) {
        line = wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, box.x);
    }
    return Joined(lines);
}

bool FitsWhole(wxDC& dc, const wxString& text, const wxSize& box, const wxFont& font,
               int minPoints) {
    std::vector<wxString> lines;
    return WrapWhole(dc, Pieces(text), box, font, minPoints, lines);
}

int WidthToFit(const wxString& text, const wxSize& box, const wxFont& font, int minPoints) {
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(font);
    // On one line at the font's own size the label surely fits.
    const int widest = std::max(box.x, dc.GetTextExtent(text).x);
    for (int width = box.x; width < widest; width += 2) {
        if (FitsWhole(dc, text, wxSize(width, box.y), font, minPoints)) {
            return width;
        }
    }
    return widest;
}

wxFont ButtonFaceFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(std::max(kMinLabelPoints, font.GetPointSize() - 2));
    return font;
}

int ButtonWidthFor(const wxString& label, const wxSize& size) {
    const wxSize box(size.x - 2 * kFaceLabelMarginX, size.y - 2 * kFaceLabelMarginY);
    return WidthToFit(label, box, ButtonFaceFont(), kReadableLabelPoints) + 2 * kFaceLabelMarginX;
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
    dc.SetTextForeground(state == FACE_DISABLED ? wxColour(140, 140, 140) : *wxWHITE);
    const wxRect box(kFaceLabelMarginX, kFaceLabelMarginY, size.x - 2 * kFaceLabelMarginX,
                     size.y - 2 * kFaceLabelMarginY);
    dc.DrawLabel(FitText(dc, label, box.GetSize(), ButtonFaceFont()), box, wxALIGN_CENTER);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace marvik
