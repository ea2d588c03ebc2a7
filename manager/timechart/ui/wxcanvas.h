// The painters' Canvas over a wx device context, and the header and card
// bitmaps drawn once in code.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>

#include <memory>
#include <vector>

#include "manager/timechart/core/canvas.h"

namespace timechart {

class WxCanvas : public Canvas {
public:
    explicit WxCanvas(wxDC& dc) : m_dc(dc) {}
    ~WxCanvas() override;
    void Fill(const Rect& rect, Rgb colour) override;
    void Text(const Rect& rect, const std::string& text, Rgb colour, unsigned flags) override;
    void Line(int x0, int y0, int x1, int y1, Rgb colour, bool dotted) override;
    void Bitmap(BitmapId id, int x, int y, int width, int height, bool masked) override;
    void ClipRight(int x) override;
    void Measure(const std::string& text, int& width, int& height) override;

private:
    // Dotted vertical lines of one colour and extent wait here until another
    // call draws or the canvas goes, so that they are drawn together: draw
    // on the DC itself only after the canvas.
    struct DottedColumns {
        Rgb colour;
        int top = 0, bottom = 0;
        std::vector<int> xs;
    };
    void FlushDots();

    wxDC& m_dc;
    std::unique_ptr<wxDCClipper> m_clip;
    DottedColumns m_dots;
};

// The bitmap of a resource number, made on first use (the card mask with a
// mask whose white part is transparent: drawn masked it blackens the corners).
const wxBitmap& ChartBitmap(BitmapId id);

inline wxColour ToWx(Rgb c) {
    return wxColour(c.r, c.g, c.b);
}

}  // namespace timechart
