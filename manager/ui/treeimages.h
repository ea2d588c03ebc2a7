// The pictures of the panel trees, drawn at run time: the item image strip
// both trees share (16 x 16 images; see marvik::TreeImage for what stands
// where) and the drop and no-drop cursors of a drag in Panel Management.
#pragma once

#include <wx/cursor.h>
#include <wx/imaglist.h>

namespace marvik {
enum TreeImageStrip {
    TREE_IMAGE_SIZE = 16,
    TREE_IMAGE_COUNT = 14,
};
}  // namespace marvik

// A new image list holding the strip; the caller owns it.
wxImageList* CreateTreeImageList();
// An index the strip holds: indexes past its end (a plug-in's icon number
// the strip has no picture for) show as a push viewer.
int TreeImageIndex(int index);
// The cursor over an item that takes the dragged one (drop) or not.
wxCursor CreateDragCursor(bool drop);
