/*
 * Paints a clock in memory at 16 and 32 pixels and bundles both sizes, once for each of the two
 * face colours.
 */
#include "scheduler/ui/art.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace tempora {

namespace {

// A clock face: the scheduler's mark. The busy form turns the face orange.
wxBitmap Clock(int size, const wxColour& face) {
    wxBitmap bitmap(size, size, 32);
    bitmap.UseAlpha();
    {
        // The inner block ends the DC, and so releases the bitmap, before the bitmap is converted
        // to an image.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // At size 32 the radius is 15, so the hands reach 10 up and 7 to the right: three o'clock.
        const int r = size / 2 - 1;
        const wxPoint c(size / 2, size / 2);
        dc.SetPen(wxPen(wxColour(30, 40, 70), std::max(1, size / 16)));
        dc.SetBrush(wxBrush(face));
        dc.DrawCircle(c, r);
        dc.SetPen(wxPen(*wxWHITE, std::max(1, size / 10)));
        dc.DrawLine(c, wxPoint(c.x, c.y - r * 2 / 3));
        dc.DrawLine(c, wxPoint(c.x + r / 2, c.y));
    }
    // White outside the face becomes transparent.
    wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha()) {
        image.InitAlpha();
    }
    // One pixel more than the drawn radius, so the outline's outer edge is not cut away.
    const int r2 = (size / 2) * (size / 2);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = x - size / 2;
            const int dy = y - size / 2;
            if (dx * dx + dy * dy > r2) {
                image.SetAlpha(x, y, 0);
            }
        }
    }
    return wxBitmap(image);
}

wxBitmapBundle Icon(const wxColour& face) {
    wxVector<wxBitmap> sizes;
    sizes.push_back(Clock(16, face));
    sizes.push_back(Clock(32, face));
    return wxBitmapBundle::FromBitmaps(sizes);
}

}  // namespace

wxBitmapBundle IdleIcon() {
    return Icon(wxColour(40, 110, 200));
}

wxBitmapBundle BusyIcon() {
    return Icon(wxColour(235, 140, 20));
}

}  // namespace tempora
