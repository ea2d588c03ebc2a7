/*
 * Stores each drawing call as one record in call order, so that a painter's output can be compared
 * without a display. Every record also takes the clip in force at that moment, because later clip
 * changes must not alter earlier calls. Fields an operation does not use get neutral fillers, so a
 * reader has to look at the operation first. The bitmap size table completes bitmap calls made
 * without a size.
 */
#include "manager/timechart/core/canvas.h"

namespace timechart {

void RecordingCanvas::Fill(const Rect& rect, Rgb colour) {
    m_calls.push_back({Op::Fill, rect, colour, {}, 0, BitmapId::CardMask, false, m_clip});
}

void RecordingCanvas::Text(const Rect& rect, const std::string& text, Rgb colour, unsigned flags) {
    m_calls.push_back({Op::Text, rect, colour, text, flags, BitmapId::CardMask, false, m_clip});
}

// The rectangle holds the two end points unsorted, so its width or height can be negative. Dotted
// is kept as flag 1, which for a text record would mean centred.
void RecordingCanvas::Line(int x0, int y0, int x1, int y1, Rgb colour, bool dotted) {
    m_calls.push_back({Op::Line,
                       {x0, y0, x1, y1},
                       colour,
                       {},
                       dotted ? 1u : 0u,
                       BitmapId::CardMask,
                       false,
                       m_clip});
}

void RecordingCanvas::Bitmap(BitmapId id, int x, int y, int width, int height, bool masked) {
    // One missing dimension replaces both: an Arrow at (10, 5) asked for as 20 x 0 is recorded as
    // 38 x 15, giving (10, 5, 48, 20).
    if (width <= 0 || height <= 0) {
        BitmapSize(id, width, height);
    }
    m_calls.push_back({Op::Bitmap, {x, y, x + width, y + height}, {}, {}, 0, id, masked, m_clip});
}

std::vector<RecordingCanvas::Call> RecordingCanvas::Texts() const {
    std::vector<Call> out;
    for (const Call& c : m_calls) {
        if (c.op == Op::Text) {
            out.push_back(c);
        }
    }
    return out;
}

void BitmapSize(BitmapId id, int& width, int& height) {
    switch (id) {
        case BitmapId::CardMask:
            width = 178, height = 48;
            return;
        case BitmapId::DarkMiddle:
        case BitmapId::LightMiddle:
            width = 50, height = 40;
            return;
        case BitmapId::DarkLeft:
        case BitmapId::LightLeft:
            width = 2, height = 40;
            return;
        case BitmapId::DarkRight:
        case BitmapId::LightRight:
            width = 3, height = 40;
            return;
        case BitmapId::BandLeft:
        case BitmapId::BandRight:
            width = 2, height = 17;
            return;
        case BitmapId::BandMiddle:
            width = 50, height = 17;
            return;
        case BitmapId::PreviousDay:
        case BitmapId::NextDay:
            width = 29, height = 17;
            return;
        case BitmapId::BoxTriangle:
        case BitmapId::BoxTriangleSelected:
        case BitmapId::AutoTriangle:
        case BitmapId::AutoTriangleSelected:
            width = 15, height = 46;
            return;
        case BitmapId::Padlock:
            width = 18, height = 20;
            return;
        case BitmapId::Arrow:
            width = 38, height = 15;
            return;
        case BitmapId::FailureSign:
            width = 41, height = 13;
            return;
        case BitmapId::StopGlyph:
        case BitmapId::ProgramGlyph:
        case BitmapId::ProgramGlyphLight:
        case BitmapId::StopGlyphLight:
            width = 52, height = 43;
            return;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    width = height = 0;
}

}  // namespace timechart
