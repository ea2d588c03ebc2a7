// The drawing surface of the chart's painters. The window layer draws it
// into the off-screen bitmap of a paint; RecordingCanvas keeps the calls so
// tests can check a painter's coordinates without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace timechart {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Left, top, right, bottom; right and bottom outside, as in every test here.
struct Rect {
    int l = 0, t = 0, r = 0, b = 0;
    int Width() const { return r - l; }
    int Height() const { return b - t; }
    bool Contains(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Text placement flags.
enum TextFlags : unsigned {
    kTextLeft = 0,
    kTextCentre = 1,    // horizontally
    kTextVCentre = 2,   // vertically (single line)
    kTextEllipsis = 4,  // cut at the end with "..."
    kTextSingleLine = 8,
    kTextNoPrefix = 16,  // '&' shown as it is
};

// Bitmaps drawn anew in code, named by their resource numbers.
enum class BitmapId {
    CardMask = 356,              // 178 x 48 rounded card mask
    DarkMiddle = 277,            // 50 x 40
    DarkLeft = 278,              // 2 x 40
    DarkRight = 280,             // 3 x 40
    LightLeft = 284,             // 2 x 40
    LightMiddle = 285,           // 50 x 40
    LightRight = 281,            // 3 x 40
    BandLeft = 342,              // 2 x 17
    BandMiddle = 341,            // 50 x 17
    BandRight = 343,             // 2 x 17
    PreviousDay = 139,           // 29 x 17
    NextDay = 140,               // 29 x 17
    BoxTriangle = 378,           // 15 x 46, on the box colour
    BoxTriangleSelected = 379,   // 15 x 46, on the selected box colour
    Padlock = 259,               // 18 x 20, drawn through its mask (260)
    Arrow = 289,                 // 38 x 15, grey chevrons, masked (290)
    FailureSign = 291,           // 41 x 13, chevrons and an orange X, masked (293)
    StopGlyph = 350,             // 52 x 43, grid of squares, mid grey, masked (355)
    ProgramGlyph = 351,          // 52 x 43, window glyph, mid grey, masked (353)
    ProgramGlyphLight = 352,     // the same in light blue-grey
    StopGlyphLight = 354,        // the same in light blue-grey
    AutoTriangle = 380,          // 15 x 46, automatic colour on the box colour
    AutoTriangleSelected = 381,  // the same on the selected box colour
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void Fill(const Rect& rect, Rgb colour) = 0;
    // Text in `rect` by `flags`, in `colour`, with the canvas's font.
    virtual void Text(const Rect& rect, const std::string& text, Rgb colour, unsigned flags) = 0;
    // Line from (x0, y0) to (x1, y1), the end point excluded.
    virtual void Line(int x0, int y0, int x1, int y1, Rgb colour, bool dotted = false) = 0;
    // Copies `width` x `height` of the bitmap's top left part to (x, y); a
    // masked copy leaves the transparent pixels as they were. A width or
    // height of 0 copies the whole bitmap.
    virtual void Bitmap(BitmapId id, int x, int y, int width = 0, int height = 0,
                        bool masked = false) = 0;
    // Everything right of x (exclusive) is left untouched until the clip is
    // reset with a negative value.
    virtual void ClipRight(int x) = 0;
    // The extent of a one-line text in the canvas's font; without a font,
    // 7 x 14 px a byte.
    virtual void Measure(const std::string& text, int& width, int& height) {
        width = 7 * int(text.size());
        height = 14;
    }
};

// A canvas that records its calls.
class RecordingCanvas : public Canvas {
public:
    enum class Op { Fill, Text, Line, Bitmap };
    struct Call {
        Op op;
        Rect rect;  // Fill, Text; Line: (x0, y0, x1, y1); Bitmap: (x, y, x + w, y + h)
        Rgb colour;
        std::string text;
        unsigned flags = 0;
        BitmapId bitmap = BitmapId::CardMask;
        bool masked = false;
        int clipRight = -1;
    };
    void Fill(const Rect& rect, Rgb colour) override;
    void Text(const Rect& rect, const std::string& text, Rgb colour, unsigned flags) override;
    void Line(int x0, int y0, int x1, int y1, Rgb colour, bool dotted) override;
    void Bitmap(BitmapId id, int x, int y, int width, int height, bool masked) override;
    void ClipRight(int x) override { m_clip = x; }

    const std::vector<Call>& Calls() const { return m_calls; }
    std::vector<Call> Texts() const;
    void Clear() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
    int m_clip = -1;
};

// The natural size of a bitmap.
void BitmapSize(BitmapId id, int& width, int& height);

}  // namespace timechart
