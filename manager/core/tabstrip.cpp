/*
 * Keeps the tabs and one selected index that insertion does not shift, and answers selection
 * changes and clicks with a mode for the caller to act on.
 */
#include "manager/core/tabstrip.h"

#include <algorithm>

namespace marvik {

int TabStrip::InsertItem(int index, const char* text, int mode) {
    if (!text) {
        return -1;
    }
    index = std::clamp(index, 0, int(m_items.size()));
    m_items.insert(m_items.begin() + index, Item{text, mode});
    return index;
}

std::optional<int> TabStrip::SelectItem(int index, bool force) {
    if (!force && index == m_selected) {
        return std::nullopt;
    }
    // Stored before the range check, so an index outside the items, such as -1, leaves no tab
    // selected and a later click on any tab counts as new.
    m_selected = index;
    if (index >= 0 && index < int(m_items.size())) {
        return m_items[size_t(index)].mode;
    }
    return std::nullopt;
}

std::optional<int> TabStrip::Click(int x, int y, int clientWidth, int clientHeight) {
    const int index = HitTest(x, y, clientWidth, clientHeight);
    if (index < 0 || index == m_selected) {
        return std::nullopt;
    }
    m_selected = index;
    // HitTest answers -1 or an index below the item count, so no further range check is needed.
    return m_items[size_t(index)].mode;
}

int TabStrip::HitTest(int x, int y, int clientWidth, int clientHeight) const {
    // The client rectangle with its bottom edge one pixel higher.
    if (x < 0 || y < 0 || x >= clientWidth || y >= clientHeight - 1) {
        return -1;
    }
    // With two tabs, x = 156 gives 0, 157 gives 1 and 314 gives -1; an empty strip rejects every
    // x.
    if (x >= kTabWidth * int(m_items.size())) {
        return -1;
    }
    return x / kTabWidth;
}

int TabStrip::ImageIndex(int mode, bool selected) {
    int family = 0;
    switch (mode) {
        case 1:
        case 2:
        case 9:
            family = 0;
            break;
        case 3:
        case 4:
            family = 1;
            break;
        case 6:
        case 7:
        case 8:
            family = 2;
            break;
        default:
            // Returns ahead of the offset for normal tabs, so selected makes no difference here.
            return 0;
    }
    return selected ? family : family + 3;
}

}  // namespace marvik
