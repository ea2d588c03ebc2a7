/*
 * Draws the panel tree's icons and the drag cursors in code, so no picture files are needed.
 * CreateTreeImageList calls DrawImage once per index, which picks a drawing routine and then makes
 * the background colour transparent. CreateDragCursor uses the same mask colour but goes through a
 * wxImage, which carries the hot spot. Nothing drawn may use kMask's exact colour, or those pixels
 * would turn transparent.
 */
#include "manager/ui/treeimages.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "manager/core/paneltreeops.h"

namespace {

// The strip's transparent colour.
const wxColour kMask(128, 0, 0);

void DrawFolder(wxDC& dc) {
    dc.SetPen(wxPen(wxColour(128, 96, 0)));
    dc.SetBrush(wxBrush(wxColour(240, 200, 80)));
    // The tab comes first; the body drawn next covers its lower edge, so the two read as one
    // shape.
    dc.DrawRectangle(1, 3, 6, 3);
    dc.DrawRectangle(1, 5, 14, 9);
}

// A monitor whose screen shows `screen`; an arrow down for a pull viewer.
void DrawMonitor(wxDC& dc, const wxColour& screen, bool pullArrow) {
    dc.SetPen(wxPen(wxColour(64, 64, 64)));
    dc.SetBrush(wxBrush(wxColour(200, 200, 200)));
    dc.DrawRectangle(1, 2, 14, 10);
    dc.SetBrush(wxBrush(screen));
    dc.DrawRectangle(3, 4, 10, 6);
    dc.SetBrush(wxBrush(wxColour(128, 128, 128)));
    dc.DrawRectangle(6, 12, 4, 1);
    dc.DrawRectangle(4, 13, 8, 2);
    if (pullArrow) {
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(8, 4, 8, 9);
        dc.DrawLine(6, 7, 8, 9);
        dc.DrawLine(10, 7, 8, 9);
    }
}

void DrawRoot(wxDC& dc) {
    // Three small screens standing for every panel.
    dc.SetPen(wxPen(wxColour(32, 32, 96)));
    dc.SetBrush(wxBrush(wxColour(64, 128, 224)));
    dc.DrawRectangle(0, 1, 8, 6);
    dc.DrawRectangle(8, 5, 8, 6);
    dc.DrawRectangle(2, 9, 8, 6);
}

wxBitmap DrawImage(int index) {
    wxBitmap bitmap(marvik::TREE_IMAGE_SIZE, marvik::TREE_IMAGE_SIZE, 24);
    {
        // The inner block ends the DC's hold on the bitmap before the mask is made from it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kMask));
        dc.Clear();
        // Plug-in terminals get monitors of their own colours.
        static const wxColour kPluginScreens[] = {wxColour(0, 160, 160), wxColour(160, 0, 160),
                                                  wxColour(224, 128, 0), wxColour(0, 128, 0),
                                                  wxColour(96, 96, 224), wxColour(224, 64, 64),
                                                  wxColour(160, 160, 0), wxColour(96, 96, 96)};
        if (index == marvik::TREE_IMAGE_ROOT) {
            DrawRoot(dc);
        } else if (index == marvik::TREE_IMAGE_PUSH) {
            DrawMonitor(dc, wxColour(0, 64, 192), false);
        } else if (index == marvik::TREE_IMAGE_PULL) {
            // This test and the one for push come before the plug-in range, and any index left
            // over gets the folder.
            DrawMonitor(dc, wxColour(0, 144, 64), true);
        } else if (index >= marvik::TREE_IMAGE_PLUGIN && index < marvik::TREE_IMAGE_PUSH) {
            // The range check bounds the table lookup only while TREE_IMAGE_PUSH -
            // TREE_IMAGE_PLUGIN is at most 8, the number of colours; more plug-in images need more
            // entries.
            DrawMonitor(dc, kPluginScreens[index - marvik::TREE_IMAGE_PLUGIN], false);
        } else {
            DrawFolder(dc);
        }
    }
    // The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, kMask));
    return bitmap;
}

}  // namespace

// The caller receives a newly allocated list and has to delete it or pass it to a control that
// takes ownership.
wxImageList* CreateTreeImageList() {
    auto* list = new wxImageList(marvik::TREE_IMAGE_SIZE, marvik::TREE_IMAGE_SIZE, true,
                                 marvik::TREE_IMAGE_COUNT);
    for (int i = 0; i < marvik::TREE_IMAGE_COUNT; ++i) {
        // Images are added in index order, so a position in the list equals its TREE_IMAGE
        // constant.
        list->Add(DrawImage(i));
    }
    return list;
}

// An index outside the list becomes the push viewer's image.
int TreeImageIndex(int index) {
    return index >= 0 && index < marvik::TREE_IMAGE_COUNT ? index : marvik::TREE_IMAGE_PUSH;
}

wxCursor CreateDragCursor(bool drop) {
    constexpr int kSide = 32;
    wxBitmap bitmap(kSide, kSide, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kMask));
        dc.Clear();
        // The arrow, its point at the hot spot.
        const wxPoint arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawPolygon(WXSIZEOF(arrow), arrow);
        if (drop) {
            // A small page being dropped.
            dc.DrawRectangle(12, 14, 10, 12);
            dc.DrawLine(14, 18, 20, 18);
            dc.DrawLine(14, 21, 20, 21);
        } else {
            // No entry: a red ring with a bar.
            dc.SetPen(wxPen(wxColour(208, 0, 0), 3));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawCircle(20, 21, 7);
            // The bar runs through the ring's centre: the midpoint of (15, 26) and (25, 16) is
            // (20, 21).
            dc.DrawLine(15, 26, 25, 16);
        }
    }
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(kMask.Red(), kMask.Green(), kMask.Blue());
    // The hot spot (0, 0) has to match the first point of the arrow polygon; move both together.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return wxCursor(image);
}
