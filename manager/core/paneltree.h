// The panel tree without its window: nodes holding CPanelItem records under
// a root, read from the group and panel tables, and the tree's rules (item
// order, group lookup, group paths, the panels of a group and the groups
// below it, group choices and depths, where a dragged item may be dropped,
// the drag-scroll interval). Both trees, the main window's groups-only pane
// and the Panel Management tree, stand on it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "manager/core/panelitem.h"
#include "os/keyhash.h"

struct QVXDB_HOST_DATA;

namespace marvik {

// One database panel record as a tree item.
void FillPanelItem(const QVXDB_HOST_DATA& record, CPanelItem& item);
// The text of a fixed-width record field: up to its terminator, or its
// whole width when it has none.
inline std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

struct PanelNode {
    CPanelItem* item = nullptr;  // null for the root
    PanelNode* parent = nullptr;
    std::vector<std::unique_ptr<PanelNode>> children;

    bool IsRoot() const { return item == nullptr; }
    bool IsGroup() const { return item && item->IsGroup(); }
    bool IsPanel() const { return item && !item->IsGroup(); }
};

// Order of siblings: groups before panels; by name with the locale's
// case-sensitive comparison, equal panel names by host key. Negative,
// zero or positive.
int CompareItems(const CPanelItem& a, const CPanelItem& b);

class PanelTreeModel {
public:
    PanelTreeModel();

    // Reads the tables (either may be missing) and sorts the tree. Panels
    // stand in the tree only with `panelsInTree`; they are items in every
    // case. A group whose record cannot be read is skipped with its
    // subtree, its later siblings are still read. False when a table that
    // exists cannot be opened (a log line; what was read stays).
    bool Load(const std::string& groupsCsv, const std::string& hostsCsv, bool panelsInTree);
    // Deletes every node and item; the root stays.
    void Clear();

    PanelNode& Root() { return m_root; }
    const PanelNode& Root() const { return m_root; }
    // Every item, groups as read and then panels in table order.
    const std::vector<std::unique_ptr<CPanelItem>>& Items() const { return m_items; }
    std::vector<CPanelItem*> Panels() const;

    // Inserts a group or panel node for an item the model takes; a panel
    // under the group of its GroupId (the root when 0 or unknown).
    PanelNode* InsertGroupItem(std::unique_ptr<CPanelItem> item, PanelNode& parent);
    PanelNode* InsertPanelItem(std::unique_ptr<CPanelItem> item);
    // Sorts the children of a node, and depth first those below it.
    static void Sort(PanelNode& node);
    // Sort of the parent's subtree after a node without children was
    // inserted as its last child, when the rest of the tree is sorted (as
    // every change keeps it): the node moves to where the sort puts it,
    // after the siblings it does not come before, and nothing else moves.
    static void PlaceSorted(PanelNode& node);

    // The first group node with the ID, depth first; null when none.
    PanelNode* FindGroupItem(uint32_t groupId);
    // The first panel node whose host key equals the key without regard to
    // ASCII case, depth first; null when none.
    PanelNode* FindPanelItem(const std::string& hostKey);
    // The path of a node: "" for the root, "/A/B" for group B in group A.
    static std::string PathOf(const PanelNode& node);
    // GetGroupPath: "" and true for 0, false for an unknown group.
    bool GetGroupPath(uint32_t groupId, std::string& path);
    // Appends the panels of the node's group (0 for the root) in item
    // order, setting their GroupPath for a group, then those of the groups
    // below it when recursive. The count appended.
    int CollectGroupPanels(const std::string& path, const PanelNode* node, bool recursive,
                           std::vector<CPanelItem*>& out);

    struct GroupChoice {
        uint32_t id;
        std::string text;  // "A > B"
        int depth;         // 0 for "(Root)"
    };
    std::vector<GroupChoice> CollectGroupChoices(const std::string& rootText) const;

    // Steps up to the root (1 for a top-level group).
    static int GroupDepth(const PanelNode& node);
    // Levels of child groups below the node (0 without any).
    static int NestedGroupDepth(const PanelNode& node);
    static bool CanDrag(const PanelNode& node) { return !node.IsRoot(); }
    static const PanelNode* GetDropTarget(const PanelNode& node) {
        return node.IsPanel() ? node.parent : &node;
    }
    static bool CanDrop(const PanelNode& dragged, const PanelNode& target);
    // Ticks of 75 ms between scroll steps with the cursor `d` pixels past
    // the edge zone (d >= 1); 6 at the edge, down to 1.
    static int DragScrollInterval(int d);
    // One tick of the drag-scroll timer, `tick` counted from 1 since the
    // drag began, with the cursor at `y` and the tree's client area from
    // `top` to `bottom` (one coordinate system): -1 to scroll a line up, 1
    // a line down, 0 to stay.
    static int DragScrollStep(int y, int top, int bottom, int tick);
    // Moves a node with its subtree under a new parent (no record changes).
    static PanelNode* MoveItem(PanelNode& node, PanelNode& newParent);
    // Removes a node with its subtree and destroys their items.
    void DeleteNode(PanelNode& node);
    // A panel's new record, in a sorted tree: the tree is as after
    // DeleteNode of the panel's node, InsertPanelItem of an item of the
    // record and PlaceSorted, but the node and its item stay (the item takes
    // the record's values, in its place among the items), so an edit in a
    // large tree walks none of it. The panel's node.
    PanelNode* ReplacePanelItem(PanelNode& node, const QVXDB_HOST_DATA& record);

private:
    void Bucket();
    // The first node, depth first, that matches.
    PanelNode* FindFirst(const std::function<bool(const PanelNode&)>& match);

    PanelNode m_root;
    std::vector<std::unique_ptr<CPanelItem>> m_items;
    // Panels by group ID, in item order; rebuilt when panels change.
    std::unordered_map<uint32_t, std::vector<CPanelItem*>, os::KeyHash> m_panelsByGroup;
    bool m_bucketed = false;
    // The nodes of each group ID and of each panel host key in lower case,
    // kept with the tree, so that a lookup in a large tree is no walk: the
    // tables hold each once, and a walk finds the first of several.
    std::unordered_multimap<uint32_t, PanelNode*, os::KeyHash> m_groupNodes;
    os::TextMultimap<PanelNode*> m_panelNodes;
};

}  // namespace marvik
