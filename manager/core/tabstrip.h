// The function tab strip without its window: the tabs (text and view mode),
// the selected one, hit tests and the image of a tab.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace marvik {

class TabStrip {
public:
    static constexpr int kTabWidth = 157;
    static constexpr int kTabHeight = 34;

    struct Item {
        std::string text;
        int mode;
    };

    // Inserts at the index clamped to 0..count; a null text inserts
    // nothing and answers -1. Answers the index used.
    int InsertItem(int index, const char* text, int mode);
    // Empties the strip; the selected index stays.
    void DeleteAllItems() { m_items.clear(); }
    // Selects a tab; answers the mode to notify, none when nothing changes
    // (the same index without force) or no item has the index.
    std::optional<int> SelectItem(int index, bool force);
    // A click: the mode of a newly selected tab, none otherwise.
    std::optional<int> Click(int x, int y, int clientWidth, int clientHeight);
    // The tab under a point of a client area of the given size, or -1. The
    // cells are drawn from x = 1 but hit from x = 0, as the strip always
    // has been: the column x = 157 * i belongs to tab i.
    int HitTest(int x, int y, int clientWidth, int clientHeight) const;

    int Selected() const { return m_selected; }
    const std::vector<Item>& Items() const { return m_items; }
    // Left edge of the cell of a tab.
    static int CellLeft(int index) { return 1 + kTabWidth * index; }
    // The tab image: three families (modes 1, 2, 9; 3, 4; 6, 7, 8), selected
    // 0-2, normal 3-5; any other mode the first image.
    static int ImageIndex(int mode, bool selected);

private:
    std::vector<Item> m_items;
    int m_selected = 0;
};

}  // namespace marvik
