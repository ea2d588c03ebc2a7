/*
 * Draws the monitor's small pictures with plain lines and shapes at fixed pixel positions. Each
 * public function hands a drawing routine to Drawn, which gives it a white square canvas and then
 * turns the white into transparency. Nothing is cached, so each call draws a new bitmap. The
 * coordinates suit the one side length passed to Drawn and do not scale with it.
 */
#include "monitor/ui/art.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace vigilo {

namespace {

// A bitmap drawn on white, white made transparent.
template <typename Draw>
wxBitmap Drawn(int side, Draw&& draw) {
    wxBitmap bitmap(side, side, 24);
    {
        // The inner block ends the life of the device context, which lets go of the bitmap before
        // ConvertToImage reads it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        draw(dc);
    }
    wxImage image = bitmap.ConvertToImage();
    // Only pure white becomes the mask, so a light part that must stay visible needs another
    // colour, such as the 250, 250, 250 of the no-capture picture.
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

// A monitor outline: screen, stand and foot.
void Monitor(wxDC& dc, const wxColour& screen) {
    // The pen and the last brush stay set on return, so a caller that draws on top sets its own
    // first.
    dc.SetPen(wxPen(wxColour(70, 70, 70), 2));
    dc.SetBrush(wxBrush(screen));
    dc.DrawRoundedRectangle(6, 8, 52, 36, 3);
    dc.SetBrush(wxBrush(wxColour(110, 110, 110)));
    dc.DrawRectangle(28, 44, 8, 8);
    dc.DrawRectangle(18, 52, 28, 4);
}

}  // namespace

wxBitmap PictureBitmap(Picture picture) {
    return Drawn(64, [picture](wxDC& dc) {
        switch (picture) {
            case Picture::kNeverChecked:
                Monitor(dc, wxColour(225, 225, 225));
                dc.SetTextForeground(wxColour(140, 140, 140));
                dc.SetFont(wxFont(wxFontInfo(16).Bold()));
                // The rectangle is that of the screen in Monitor(), which centres the sign on it;
                // the two must change together.
                dc.DrawLabel("?", wxRect(6, 8, 52, 36), wxALIGN_CENTER);
                break;
            case Picture::kNoReply:
                Monitor(dc, wxColour(60, 60, 60));
                dc.SetPen(wxPen(wxColour(230, 40, 40), 4));
                dc.DrawLine(18, 16, 46, 38);
                dc.DrawLine(46, 16, 18, 38);
                break;
            case Picture::kNoCapture:
                Monitor(dc, wxColour(120, 160, 210));
                dc.SetPen(wxPen(wxColour(250, 250, 250), 2));
                // Without this the frame would be filled with the grey left over from the
                // monitor's foot.
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(22, 18, 20, 16);
                dc.DrawLine(22, 18, 42, 34);
                break;
        }
    });
}

wxBitmap WarningBitmap() {
    return Drawn(24, [](wxDC& dc) {
        const wxPoint triangle[] = {{12, 1}, {23, 22}, {1, 22}};
        dc.SetPen(wxPen(wxColour(120, 80, 0), 1));
        dc.SetBrush(wxBrush(wxColour(255, 200, 0)));
        dc.DrawPolygon(3, triangle);
        dc.SetPen(wxPen(*wxBLACK, 3));
        dc.DrawLine(12, 8, 12, 15);
        dc.DrawLine(12, 18, 12, 19);
    });
}

wxBitmap SmallImage(int index) {
    return Drawn(16, [index](wxDC& dc) {
        dc.SetPen(wxPen(wxColour(90, 90, 90)));
        if (index == 3) {  // a panel
            dc.SetBrush(wxBrush(wxColour(120, 160, 210)));
            dc.DrawRectangle(1, 2, 14, 10);
            dc.DrawLine(8, 12, 8, 14);
            dc.DrawLine(4, 14, 12, 14);
        } else if (index == 2) {  // all panels
            dc.SetBrush(wxBrush(wxColour(120, 160, 210)));
            dc.DrawRectangle(0, 1, 9, 7);
            // Drawn second, so this screen covers the corner of the first from x 6 and y 5 on.
            dc.DrawRectangle(6, 5, 9, 7);
            dc.DrawLine(10, 12, 10, 14);
            dc.DrawLine(7, 14, 14, 14);
        } else {  // a group: a folder
            dc.SetBrush(wxBrush(wxColour(240, 200, 90)));
            dc.DrawRectangle(1, 4, 14, 10);
            dc.DrawRectangle(1, 2, 6, 3);
        }
    });
}

wxBitmap ResultImage(int index) {
    return Drawn(16, [index](wxDC& dc) {
        if (index == 0) {
            dc.SetPen(wxPen(wxColour(30, 150, 30), 3));
            dc.DrawLine(2, 8, 6, 12);
            dc.DrawLine(6, 12, 14, 3);
        } else {
            dc.SetPen(wxPen(wxColour(210, 30, 30), 3));
            dc.DrawLine(3, 3, 13, 13);
            dc.DrawLine(13, 3, 3, 13);
        }
    });
}

wxBitmap ActivityIcon(int phase) {
    return Drawn(16, [phase](wxDC& dc) {
        dc.SetPen(wxPen(wxColour(40, 90, 40)));
        dc.SetBrush(wxBrush(phase == 0 ? wxColour(60, 200, 60) : wxColour(180, 240, 180)));
        dc.DrawEllipse(2, 2, 12, 12);
    });
}

wxBitmap ToolImage(Tool tool) {
    return Drawn(16, [tool](wxDC& dc) {
        switch (tool) {
            case Tool::kPowerOn:
            case Tool::kPowerOff: {
                const wxColour colour =
                    tool == Tool::kPowerOn ? wxColour(30, 150, 30) : wxColour(210, 30, 30);
                dc.SetPen(wxPen(colour, 2));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                // An arc runs counter-clockwise from its first point to its second, here from the
                // upper left round the bottom to the upper right. Swapped points would leave only
                // the short piece at the top.
                dc.DrawArc(5, 4, 11, 4, 8, 9);  // open at the top
                dc.DrawLine(8, 1, 8, 8);
                break;
            }
            case Tool::kSmall:
            case Tool::kMedium:
            case Tool::kLarge: {
                const int side = tool == Tool::kSmall ? 6 : tool == Tool::kMedium ? 10 : 14;
                dc.SetPen(wxPen(wxColour(40, 70, 130)));
                dc.SetBrush(wxBrush(wxColour(120, 160, 210)));
                // Centres the square: side 6 starts at 5, side 10 at 3 and side 14 at 1.
                dc.DrawRectangle((16 - side) / 2, (16 - side) / 2, side, side);
                break;
            }
            case Tool::kStart: {
                const wxPoint triangle[] = {{4, 2}, {13, 8}, {4, 14}};
                dc.SetPen(wxPen(wxColour(20, 110, 20)));
                dc.SetBrush(wxBrush(wxColour(60, 180, 60)));
                dc.DrawPolygon(3, triangle);
                break;
            }
        }
    });
}

}  // namespace vigilo
