/*
 * Draws the chart on a wx device context and paints the chart's small bitmaps in code instead of
 * loading them. Bitmaps are made on first use and cached for the life of the program. Dotted
 * vertical lines are the special case: Line holds back runs of them, and FlushDots later draws a
 * run as one cached bitmap plus its end dots. To keep the painting order, each drawing or clipping
 * method flushes the held lines first, as does the destructor.
 */
#include "manager/timechart/ui/wxcanvas.h"

#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace timechart {
namespace {

// A vertical gradient from `top` to `bottom` over rows [from, to].
void Gradient(wxImage& img, int from, int to, Rgb top, Rgb bottom) {
    // Both end rows are included. From 3 to 83 over rows 11 to 32, row 11 gets 3, row 32 gets 83,
    // and row 21 has f = 10/21 and gets 41. A single row takes the top colour, which also avoids
    // dividing zero by zero. The 0.5 rounds to the nearest value.
    for (int y = from; y <= to; ++y) {
        const double f = to == from ? 0.0 : double(y - from) / double(to - from);
        const auto mix = [f](int a, int b) { return (unsigned char)(a + (b - a) * f + 0.5); };
        for (int x = 0; x < img.GetWidth(); ++x) {
            img.SetRGB(x, y, mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b));
        }
    }
}

void Row(wxImage& img, int y, Rgb c) {
    Gradient(img, y, y, c, c);
}

void Column(wxImage& img, int x, Rgb c) {
    for (int y = 0; y < img.GetHeight(); ++y) {
        img.SetRGB(x, y, c.r, c.g, c.b);
    }
}

wxImage DarkMiddle(int width) {
    wxImage img(width, 40);
    // The black ground is needed: the steps below leave rows 1 to 10 and 34 to 39 untouched, and
    // those are meant to be black.
    img.SetRGB(wxRect(0, 0, width, 40), 0, 0, 0);
    Row(img, 0, {143, 143, 143});
    Gradient(img, 11, 32, {3, 3, 3}, {83, 83, 83});
    Row(img, 33, {28, 28, 28});
    return img;
}

wxImage LightMiddle(int width) {
    wxImage img(width, 40);
    img.SetRGB(wxRect(0, 0, width, 40), 0, 0, 0);
    Row(img, 0, {255, 255, 255});
    // Equal end colours make this a flat block and not a blend. Rows 34 to 39 keep the black of
    // the ground.
    Gradient(img, 1, 10, {137, 137, 137}, {137, 137, 137});
    Gradient(img, 11, 32, {141, 141, 141}, {205, 205, 205});
    Row(img, 33, {255, 255, 255});
    return img;
}

wxImage BandMiddle(int width) {
    wxImage img(width, 17);
    // Rows 0, 1 to 15 and 16 cover the full height of 17, so no ground is filled first.
    Row(img, 0, {143, 143, 143});
    Gradient(img, 1, 15, {17, 17, 17}, {83, 83, 83});
    Row(img, 16, {29, 29, 29});
    return img;
}

// Three chevrons pointing right (and an X) on a magenta transparent ground.
wxBitmap Chevrons(int width, int height, bool failure) {
    wxImage img(width, height);
    img.SetRGB(wxRect(0, 0, width, height), 255, 0, 255);
    const int mid = height / 2;
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < height; ++y) {
            // The left edge moves out to the middle row and back. At height 15, mid is 7, so the
            // first chevron starts at x 2 in row 0, 9 in row 7 and 2 again in row 14. Each stroke
            // is 4 pixels wide and the next chevron lies 9 to the right.
            const int x = c * 9 + 2 + (mid - std::abs(y - mid)) / 1;
            for (int t = 0; t < 4 && x + t < width; ++t) {
                img.SetRGB(x + t, y, 150, 150, 150);
            }
        }
    }
    if (failure) {
        // Two strokes, each two pixels wide, cross over rows 1 to 11: one starts at x 29 and moves
        // right, the other starts at x 38 and moves left. The clamp keeps them inside the image.
        for (int i = 0; i < 11 && i < height; ++i) {
            for (int t = 0; t < 2; ++t) {
                img.SetRGB(std::min(width - 1, 29 + i + t), i + 1, 255, 128, 0);
                img.SetRGB(std::min(width - 1, 39 - i + t - 1), i + 1, 255, 128, 0);
            }
        }
    }
    // Pixels of exactly this colour become transparent, so it must match the ground and must not
    // be used for the drawing itself.
    img.SetMaskColour(255, 0, 255);
    return wxBitmap(img, 24);
}

// The program glyph (a window with three bars) or the stop-command glyph
// (a grid of squares), 52 x 43, in `c` on a magenta transparent ground.
wxBitmap Glyph(bool stop, Rgb c) {
    wxImage img(52, 43);
    img.SetRGB(wxRect(0, 0, 52, 43), 255, 0, 255);
    if (stop) {
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 5; ++col) {
                // A step of 10 with squares of 7 leaves gaps of 3; the last column ends at x 49
                // and the last row at y 39, inside the 52 x 43 image.
                img.SetRGB(wxRect(3 + col * 10, 3 + row * 10, 7, 7), c.r, c.g, c.b);
            }
        }
    } else {
        img.SetRGB(wxRect(2, 2, 48, 39), c.r, c.g, c.b);
        // Paints the inside back to magenta, so the background shows through between the frame and
        // the bars.
        img.SetRGB(wxRect(5, 9, 42, 29), 255, 0, 255);
        for (int bar = 0; bar < 3; ++bar) {
            img.SetRGB(wxRect(9, 13 + bar * 8, 34, 4), c.r, c.g, c.b);
        }
    }
    img.SetMaskColour(255, 0, 255);
    return wxBitmap(img, 24);
}

// A downward triangle of `tri` on `back`, 15 x 46.
wxBitmap Triangle(Rgb back, Rgb tri) {
    wxBitmap bmp(15, 46, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(back.r, back.g, back.b)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(tri.r, tri.g, tri.b)));
    dc.SetBrush(wxBrush(wxColour(tri.r, tri.g, tri.b)));
    const wxPoint points[3] = {wxPoint(3, 20), wxPoint(11, 20), wxPoint(7, 25)};
    dc.DrawPolygon(3, points);
    // The bitmap has to be released from the memory DC before it is returned and used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

constexpr Rgb kGlyphGrey{128, 128, 128};
constexpr Rgb kGlyphLight{170, 180, 205};
constexpr Rgb kTriangleBlack{0, 0, 0};
constexpr Rgb kTriangleAuto{160, 64, 64};
constexpr Rgb kOptionBack{218, 220, 230};
constexpr Rgb kOptionSelected{255, 220, 177};

// Builds a new bitmap on each call; ChartBitmap is the one that keeps the result.
wxBitmap Make(BitmapId id) {
    switch (id) {
        case BitmapId::Arrow:
            return Chevrons(38, 15, false);
        case BitmapId::FailureSign:
            return Chevrons(41, 13, true);
        case BitmapId::ProgramGlyph:
            return Glyph(false, kGlyphGrey);
        case BitmapId::ProgramGlyphLight:
            return Glyph(false, kGlyphLight);
        case BitmapId::StopGlyph:
            return Glyph(true, kGlyphGrey);
        case BitmapId::StopGlyphLight:
            return Glyph(true, kGlyphLight);
        case BitmapId::AutoTriangle:
            return Triangle(kOptionBack, kTriangleAuto);
        case BitmapId::AutoTriangleSelected:
            return Triangle(kOptionSelected, kTriangleAuto);
        case BitmapId::CardMask: {
            // Black where the card's corners and its right and bottom edge are;
            // the white card is the transparent part.
            // Pixels without anti-aliasing, so the mask has only two colours.
            wxImage img(178, 48);
            constexpr int kRight = 176, kBottom = 46, kRadius = 7;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 178; ++x) {
                    bool inside = x < kRight && y < kBottom;
                    // cx and cy are the nearest point of the area inside the rounding. Away from
                    // the corners one of them equals the pixel's own coordinate, so the distance
                    // is at most 7 and the pixel stays inside.
                    const int cx = x < kRadius             ? kRadius
                                   : x >= kRight - kRadius ? kRight - kRadius - 1
                                                           : x;
                    const int cy = y < kRadius              ? kRadius
                                   : y >= kBottom - kRadius ? kBottom - kRadius - 1
                                                            : y;
                    if (inside && (cx != x || cy != y)) {
                        const int dx = x - cx, dy = y - cy;
                        // Pixel (0, 0) is measured from (7, 7): 49 + 49 = 98 is more than 49, so
                        // it is outside. Pixel (3, 2) gives 16 + 25 = 41 and is inside.
                        inside = dx * dx + dy * dy <= kRadius * kRadius;
                    }
                    const unsigned char v = inside ? 255 : 0;
                    img.SetRGB(x, y, v, v, v);
                }
            }
            wxBitmap bmp(img, 24);
            // The mask makes the white pixels transparent, so drawing this bitmap over a card
            // paints just its corners and edges.
            bmp.SetMask(new wxMask(bmp, *wxWHITE));
            return bmp;
        }
        case BitmapId::DarkMiddle:
            return wxBitmap(DarkMiddle(50), 24);
        case BitmapId::DarkLeft: {
            wxImage img = DarkMiddle(2);
            // The gradient covers both columns, so column 1 is then copied back from the middle
            // piece; that way the left end joins the middle without a seam.
            Gradient(img, 0, 39, {143, 143, 143}, {60, 60, 60});
            img.Resize(wxSize(2, 40), wxPoint(0, 0));
            wxImage mid = DarkMiddle(1);
            for (int y = 0; y < 40; ++y) {
                img.SetRGB(1, y, mid.GetRed(0, y), mid.GetGreen(0, y), mid.GetBlue(0, y));
            }
            return wxBitmap(img, 24);
        }
        case BitmapId::DarkRight: {
            wxImage img = DarkMiddle(3);
            // Column 0 keeps the middle's pattern to join on to it; the other two form the dark
            // edge.
            Column(img, 1, {12, 12, 12});
            Column(img, 2, {4, 4, 4});
            return wxBitmap(img, 24);
        }
        case BitmapId::LightMiddle:
            return wxBitmap(LightMiddle(50), 24);
        case BitmapId::LightLeft: {
            wxImage img = LightMiddle(2);
            Column(img, 0, {255, 255, 255});
            return wxBitmap(img, 24);
        }
        case BitmapId::LightRight: {
            wxImage img = LightMiddle(3);
            Column(img, 1, {255, 255, 255});
            Column(img, 2, {0, 0, 0});
            return wxBitmap(img, 24);
        }
        case BitmapId::BandMiddle:
            return wxBitmap(BandMiddle(50), 24);
        case BitmapId::BandLeft: {
            wxImage img = BandMiddle(2);
            Column(img, 0, {143, 143, 143});
            return wxBitmap(img, 24);
        }
        case BitmapId::BandRight: {
            wxImage img = BandMiddle(2);
            // This piece is two pixels wide and both columns are edge, so nothing of the band's
            // gradient is left in it.
            Column(img, 0, {12, 12, 12});
            Column(img, 1, {4, 4, 4});
            return wxBitmap(img, 24);
        }
        case BitmapId::PreviousDay:
        case BitmapId::NextDay: {
            wxBitmap bmp(29, 17, 24);
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetPen(wxPen(wxColour(128, 128, 128)));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(0, 0, 29, 17);
            dc.SetPen(*wxWHITE_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
            // Both buttons share the box; the triangle is mirrored, with its tip at x 10 for the
            // previous day and at x 18 for the next.
            const bool left = id == BitmapId::PreviousDay;
            wxPoint tri[3];
            if (left) {
                tri[0] = wxPoint(10, 8), tri[1] = wxPoint(18, 3), tri[2] = wxPoint(18, 13);
            } else {
                tri[0] = wxPoint(18, 8), tri[1] = wxPoint(10, 3), tri[2] = wxPoint(10, 13);
            }
            dc.DrawPolygon(3, tri);
            dc.SelectObject(wxNullBitmap);
            return bmp;
        }
        case BitmapId::BoxTriangle:
            return Triangle(kOptionBack, kTriangleBlack);
        case BitmapId::BoxTriangleSelected:
            return Triangle(kOptionSelected, kTriangleBlack);
        case BitmapId::Padlock: {
            // A padlock; magenta is the transparent part.
            wxImage img(18, 20);
            img.SetRGB(wxRect(0, 0, 18, 20), 255, 0, 255);
            img.SetRGB(wxRect(3, 9, 12, 10), 96, 96, 96);    // body
            img.SetRGB(wxRect(4, 10, 10, 8), 212, 175, 55);  // face
            img.SetRGB(wxRect(8, 12, 2, 4), 0, 0, 0);        // keyhole
            img.SetRGB(wxRect(5, 2, 2, 7), 96, 96, 96);      // shackle
            img.SetRGB(wxRect(11, 2, 2, 7), 96, 96, 96);
            img.SetRGB(wxRect(6, 1, 6, 2), 96, 96, 96);
            img.SetMaskColour(255, 0, 255);
            return wxBitmap(img, 24);
        }
    }
    // An id without a case still yields a valid bitmap, so callers need no check.
    return wxBitmap(1, 1);
}

// A dotted pen one pixel wide: one pixel on, three off.
constexpr int kDotPeriod = 4;

// Direct lines, the cached grid and the end dots take their pen from here. They have to match, or
// held lines would look different from those drawn at once.
wxPen LinePen(Rgb colour, bool dotted) {
    return wxPen(ToWx(colour), 1, dotted ? wxPENSTYLE_DOT : wxPENSTYLE_SOLID);
}

// The dots of vertical dotted lines of `length` at x `offsets` (ascending,
// from 0) on a transparent ground, stroked once by the same pen; the dot
// each end adds below is left out. The few grids a chart draws are kept.
const wxBitmap& DottedLinesBitmap(Rgb colour, int length, const std::vector<int>& offsets) {
    using Key = std::tuple<uint32_t, int, std::vector<int>>;
    // The cache is shared by all canvases. The returned reference holds until a later call empties
    // the cache, so use it before asking for another grid.
    static std::map<Key, wxBitmap> cache;
    // Colour, length and spacing make up the key, with the colour packed into one number: {1, 2,
    // 3} becomes 0x010203. The position is left out, so a grid of the same shape elsewhere finds
    // the same bitmap.
    Key key{uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b, length, offsets};
    auto found = cache.find(key);
    if (found != cache.end()) {
        return found->second;
    }
    // At 16 entries the whole cache is dropped before the new one is added, which bounds its size,
    // for instance while a window is being resized.
    if (cache.size() >= 16) {
        cache.clear();
    }
    // The last offset is the largest, so offsets 0, 40 and 80 need a width of 81. The list must
    // not be empty.
    const int width = offsets.back() + 1;
    wxImage image(width, length);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), size_t(width) * size_t(length), 0);
    {
        // The inner block ends the context's life before the image is read: wx writes the drawing
        // back into the image when the context is destroyed.
        const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        // Shifts lines of odd width by half a pixel so that they fall on whole pixels and do not
        // blur over two.
        gc->EnableOffset(true);
        gc->SetPen(LinePen(colour, true));
        for (int x : offsets) {
            gc->StrokeLine(x, 0, x, length);
        }
    }
    return cache.emplace(std::move(key), wxBitmap(image, 32)).first->second;
}

}  // namespace

const wxBitmap& ChartBitmap(BitmapId id) {
    // Entries are not removed, so the returned reference stays valid for the rest of the program.
    static std::map<BitmapId, std::unique_ptr<wxBitmap>> cache;
    auto& slot = cache[id];
    if (!slot) {
        slot = std::make_unique<wxBitmap>(Make(id));
    }
    return *slot;
}

void WxCanvas::Fill(const Rect& rect, Rgb colour) {
    // Held lines were asked for earlier and must lie beneath this fill, so they are drawn even
    // when the rectangle turns out to be empty.
    FlushDots();
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    // Without this the rectangle would get an outline in whatever pen was used last.
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    m_dc.SetBrush(wxBrush(ToWx(colour)));
    m_dc.DrawRectangle(rect.l, rect.t, rect.Width(), rect.Height());
}

void WxCanvas::Text(const Rect& rect, const std::string& text, Rgb colour, unsigned flags) {
    FlushDots();
    wxString s = wxString::FromUTF8(text);
    if (s.empty() || rect.Width() <= 0) {
        return;
    }
    wxCoord w = 0, h = 0;
    m_dc.GetTextExtent(s, &w, &h);
    if ((flags & kTextEllipsis) && w > rect.Width()) {
        s = wxControl::Ellipsize(s, m_dc, wxELLIPSIZE_END, rect.Width(),
                                 wxELLIPSIZE_FLAGS_EXPAND_TABS);
        // Measured again because the shortened text is narrower, and centring needs its real
        // width.
        m_dc.GetTextExtent(s, &w, &h);
    }
    int x = rect.l;
    if (flags & kTextCentre) {
        // Text 60 wide in a rectangle of 100 starts 20 in. Without the ellipsis flag, text wider
        // than the rectangle gets a negative offset and sticks out on both sides, as nothing is
        // clipped here.
        x = rect.l + (rect.Width() - w) / 2;
    }
    int y = rect.t;
    if (flags & kTextVCentre) {
        y = rect.t + (rect.Height() - h) / 2;
    }
    m_dc.SetTextForeground(ToWx(colour));
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    m_dc.DrawText(s, x, y);
}

// Draws lines still held when painting ends, so the device context must outlive the canvas. The
// clip is still in force at this point, as members go after the body has run.
WxCanvas::~WxCanvas() {
    FlushDots();
}

// A line from y 10 to 50 is 40 long, a whole number of dot periods, and is held; one to y 51 is
// drawn at once. Held lines share colour, top and bottom, and their x values rise: 100, 140 and
// 180 form one run, and a further 140 flushes it and begins another.
void WxCanvas::Line(int x0, int y0, int x1, int y1, Rgb colour, bool dotted) {
    // The toolkit sends every dot of a dotted line to the display as shapes
    // of its own: the hour grid of an hourly chart made the bulk of a frame.
    // Vertical lines drawn one after another are held, then their dots come
    // from one bitmap stroked alike, which gives the same pixels; only the
    // dots the pen puts under the end points are stroked (as one path), as a
    // bitmap would not match them exactly.
    if (dotted && x0 == x1 && y1 - y0 > 0 && (y1 - y0) % kDotPeriod == 0) {
        // Two end dots on one spot stroked in one path darken it once, not
        // twice as two lines do: a line not right of the last held one
        // starts a new path.
        if (!m_dots.xs.empty() && (m_dots.colour != colour || m_dots.top != y0 ||
                                   m_dots.bottom != y1 || x0 <= m_dots.xs.back())) {
            FlushDots();
        }
        m_dots.colour = colour;
        m_dots.top = y0;
        m_dots.bottom = y1;
        m_dots.xs.push_back(x0);
        return;
    }
    // This line is drawn straight away, so the held ones have to go first to keep the order.
    FlushDots();
    m_dc.SetPen(LinePen(colour, dotted));
    m_dc.DrawLine(x0, y0, x1, y1);
}

void WxCanvas::FlushDots() {
    if (m_dots.xs.empty()) {
        return;
    }
    std::vector<int> offsets;
    for (int x : m_dots.xs) {
        // Counted from the first line: x values 100, 140 and 180 give 0, 40 and 80, and the bitmap
        // is then placed at x 100.
        offsets.push_back(x - m_dots.xs.front());
    }
    m_dc.DrawBitmap(DottedLinesBitmap(m_dots.colour, m_dots.bottom - m_dots.top, offsets),
                    m_dots.xs.front(), m_dots.top, true);
    m_dc.SetPen(LinePen(m_dots.colour, true));
    const int y = m_dots.bottom;
    // With a graphics context the end dots go out as one path; a device context without one gets a
    // zero-length line for each dot.
    if (wxGraphicsContext* gc = m_dc.GetGraphicsContext()) {
        wxGraphicsPath path = gc->CreatePath();
        for (int x : m_dots.xs) {
            path.MoveToPoint(x, y);
            path.AddLineToPoint(x, y);
        }
        gc->StrokePath(path);
    } else {
        for (int x : m_dots.xs) {
            m_dc.DrawLine(x, y, x, y);
        }
    }
    // Cleared last, since the steps above still read the list. The empty list marks that nothing
    // is held, so a second flush does nothing.
    m_dots.xs.clear();
}

void WxCanvas::Bitmap(BitmapId id, int x, int y, int width, int height, bool masked) {
    FlushDots();
    const wxBitmap& bmp = ChartBitmap(id);
    // A width or height of zero or less asks for the whole bitmap. A larger size does not stretch
    // or tile it: a 50-wide piece asked for at 80 is drawn once, 50 wide.
    if (width <= 0 || height <= 0 || (width >= bmp.GetWidth() && height >= bmp.GetHeight())) {
        m_dc.DrawBitmap(bmp, x, y, masked);
        return;
    }
    // A part of the bitmap: clipped to that part.
    wxDCClipper clip(m_dc, x, y, std::min(width, bmp.GetWidth()),
                     std::min(height, bmp.GetHeight()));
    m_dc.DrawBitmap(bmp, x, y, masked);
}

// Draws nothing, so the held lines can wait. The result depends on the font now set in the device
// context.
void WxCanvas::Measure(const std::string& text, int& width, int& height) {
    wxCoord w = 0, h = 0;
    m_dc.GetTextExtent(wxString::FromUTF8(text), &w, &h);
    width = w;
    height = h;
}

void WxCanvas::ClipRight(int x) {
    // Held lines were drawn under the old clip and must be painted before it changes.
    FlushDots();
    m_clip.reset();  // back to the clip the canvas was made with
    if (x >= 0) {
        // The rectangle ends just before x: for x = 300 it runs from -100000 with a width of
        // 100300, so 299 is the last column painted. A negative x leaves the clip off.
        m_clip = std::make_unique<wxDCClipper>(m_dc, wxRect(-100000, -100000, 100000 + x, 200000));
    }
}

}  // namespace timechart
