/*
 * Keeps panels and groups as a tree of nodes read from two table files, and answers lookups, paths
 * and drag rules on it. m_items owns the items and each parent's children vector owns its nodes;
 * the nodes, the two indexes and the group buckets hold plain pointers. Changes therefore touch
 * several structures together, and index entries have to go while the item's old key can still be
 * read. Load reads groups before panels, because a panel looks up its group's node on insertion.
 * The buckets are rebuilt on demand whenever m_bucketed is false.
 */
#include "manager/core/paneltree.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/fileio.h"
#include "os/text.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"

namespace marvik {

namespace {

// The deepest level of groups a loaded tree holds. The manager nests groups
// at most 10 deep; a table edited by hand may nest them deeper, but one that
// nests thousands would exhaust the stack of every walk over the tree.
constexpr int kMaxLoadedDepth = 64;

// Orders by the collation of the current C locale. PlaceSorted searches by this order, so a change
// of locale calls for a new Sort.
int Collate(const std::string& a, const std::string& b) {
    return std::strcoll(a.c_str(), b.c_str());
}

// The record holds a time without a date, so each value gets the same fixed day and two of them
// differ only in time.
os::DateTime TimeOfDay(uint32_t hour, uint32_t minute, uint32_t second) {
    return os::DateTime(1900, 1, 1, static_cast<int>(hour), static_cast<int>(minute),
                        static_cast<int>(second));
}

// Takes the node out of an index of nodes that holds it under the key.
template <typename Index, typename Key>
void Unindex(Index& index, const Key& key, const PanelNode* node) {
    // Several nodes can share a key, so the entry is picked by its node; erasing by key would drop
    // the duplicates too.
    const auto [first, end] = index.equal_range(key);
    for (auto it = first; it != end; ++it) {
        if (it->second == node) {
            index.erase(it);
            return;
        }
    }
}

}  // namespace

// Fills an item from a table record. A panel's group is in GroupId, so ParentId stays 0. GroupPath
// and StatusSerial are left alone, which is why ReplacePanelItem resets them itself.
void FillPanelItem(const QVXDB_HOST_DATA& record, CPanelItem& item) {
    item.Kind = PANEL_ITEM_PANEL;
    item.GroupId = record.GroupId;
    item.ParentId = 0;
    item.Name = FieldText(record.Name, sizeof record.Name);
    item.HostKey = FieldText(record.HostKey, sizeof record.HostKey);
    item.MacAddress = FieldText(record.MacAddress, sizeof record.MacAddress);
    item.FtpUser = FieldText(record.FtpUser, sizeof record.FtpUser);
    item.FtpPassword = FieldText(record.FtpPassword, sizeof record.FtpPassword);
    item.FtpPort = static_cast<int>(record.FtpPort);
    item.PowerControl = static_cast<int>(record.PowerControl);
    item.PowerOnTime = TimeOfDay(record.PowerOnHour, record.PowerOnMinute, record.PowerOnSecond);
    item.PowerOffTime =
        TimeOfDay(record.PowerOffHour, record.PowerOffMinute, record.PowerOffSecond);
    item.Comment1 = FieldText(record.Comment1, sizeof record.Comment1);
    item.Comment2 = FieldText(record.Comment2, sizeof record.Comment2);
    item.Comment3 = FieldText(record.Comment3, sizeof record.Comment3);
    item.PluginId = FieldText(record.PluginId, sizeof record.PluginId);
    item.Custom1 = FieldText(record.Custom1, sizeof record.Custom1);
    item.Custom2 = FieldText(record.Custom2, sizeof record.Custom2);
    item.ClockSync = static_cast<int>(record.ClockSync);
    item.ClockSyncTime =
        TimeOfDay(record.ClockSyncHour, record.ClockSyncMinute, record.ClockSyncSecond);
}

// Groups sort before panels. Panels of equal name are told apart by HostKey: two named Door with
// keys A1 and B2 compare on the keys. Groups of equal name compare as 0 and keep their order under
// the stable sort.
int CompareItems(const CPanelItem& a, const CPanelItem& b) {
    if (a.IsGroup() != b.IsGroup()) {
        return a.IsGroup() ? -1 : 1;
    }
    const int byName = Collate(a.Name, b.Name);
    if (byName != 0 || a.IsGroup()) {
        return byName;
    }
    return Collate(a.HostKey, b.HostKey);
}

PanelTreeModel::PanelTreeModel() = default;

// Nodes go before the items they point to, and the buckets and indexes are emptied as well because
// their pointers would dangle. m_root itself stays.
void PanelTreeModel::Clear() {
    m_root.children.clear();
    m_items.clear();
    m_panelsByGroup.clear();
    m_bucketed = false;
    m_groupNodes.clear();
    m_panelNodes.clear();
}

// Adds to what the model holds, so a fresh read needs Clear first. A file that does not exist
// leaves the result true; one that cannot be opened gives false, but the other table is still
// read. With panelsInTree false the panels go only into m_items: Panels and CollectGroupPanels see
// them, FindPanelItem does not.
bool PanelTreeModel::Load(const std::string& groupsCsv, const std::string& hostsCsv,
                          bool panelsInTree) {
    bool ok = true;
    if (os::IsRegularFile(groupsCsv)) {
        if (QVXDB_HANDLE table = QVXDB_OpenGroupTable(groupsCsv.c_str())) {
            const int count = QVXDB_GetGroupCount(table);
            // The walk of the table's own parent links; `steps` bounds it
            // should those links ever loop.
            int steps = 0;
            int cut = 0;
            std::function<void(int, PanelNode&, int)> walk = [&](int index, PanelNode& parent,
                                                                 int depth) {
                if (index >= 0 && depth > kMaxLoadedDepth) {
                    // Counted for the log, not loaded: this level's groups
                    // and every group below them, without recursion.
                    std::vector<int> pending{index};
                    // If the first group of the cut level has a sibling B and a child C, it is
                    // popped (cut 1) and pushes both; C and then B follow, giving 3. Starting from
                    // the first sibling alone therefore reaches the whole level.
                    while (!pending.empty() && steps++ <= count) {
                        const int at = pending.back();
                        pending.pop_back();
                        ++cut;
                        if (const int next = QVXDB_GetNextSiblingGroup(table, at); next >= 0) {
                            pending.push_back(next);
                        }
                        if (const int child = QVXDB_GetFirstChildGroup(table, at); child >= 0) {
                            pending.push_back(child);
                        }
                    }
                    return;
                }
                // steps is shared by all levels of the recursion. Sound links reach each of the
                // count groups once, so the limit does not cut them short, while looping links run
                // into it.
                for (; index >= 0 && steps++ <= count;
                     index = QVXDB_GetNextSiblingGroup(table, index)) {
                    QVXDB_GROUP_DATA record{};
                    if (!QVXDB_GetGroup(table, index, &record)) {
                        theLog().Error("[LoadTree] group " + std::to_string(index) +
                                       " cannot be read; skipped");
                        // The groups below an unreadable one are not walked either; panels naming
                        // a group left out this way stand at the top level.
                        continue;
                    }
                    auto item = std::make_unique<CPanelItem>();
                    item->Kind = PANEL_ITEM_GROUP;
                    item->GroupId = record.GroupId;
                    item->ParentId = record.ParentId;
                    item->Name = FieldText(record.Name, sizeof record.Name);
                    PanelNode* node = InsertGroupItem(std::move(item), parent);
                    // The reference stays valid while siblings are added, since children holds
                    // pointers to nodes and not the nodes themselves.
                    walk(QVXDB_GetFirstChildGroup(table, index), *node, depth + 1);
                }
            };
            // -1 asks for the first group of the top level. That level counts as 1, so level 64 is
            // still loaded and level 65 is cut.
            walk(QVXDB_GetFirstChildGroup(table, -1), m_root, 1);
            if (cut > 0) {
                const std::string depth = std::to_string(kMaxLoadedDepth);
                theLog().Error("[LoadTree] " + groupsCsv + " nests groups deeper than " + depth +
                               " levels; the groups below level " + depth +
                               " are left out of the tree (" + std::to_string(cut) +
                               (cut == 1 ? " group was" : " groups were") + " left out)");
            }
            QVXDB_CloseGroupTable(table);
        } else {
            theLog().Error("[LoadTree] cannot read " + groupsCsv);
            ok = false;
        }
    }
    if (os::IsRegularFile(hostsCsv)) {
        if (QVXDB_HANDLE table = QVXDB_OpenHostTable(hostsCsv.c_str())) {
            const int count = QVXDB_GetHostCount(table);
            for (int i = 0; i < count; ++i) {
                QVXDB_HOST_DATA record{};
                if (!QVXDB_GetHost(table, i, &record)) {
                    continue;
                }
                auto item = std::make_unique<CPanelItem>();
                FillPanelItem(record, *item);
                if (panelsInTree) {
                    InsertPanelItem(std::move(item));
                } else {
                    m_items.push_back(std::move(item));
                }
            }
            QVXDB_CloseHostTable(table);
        } else {
            theLog().Error("[LoadTree] cannot read " + hostsCsv);
            ok = false;
        }
    }
    // The push into m_items above bypasses InsertPanelItem, so the buckets are marked stale here.
    m_bucketed = false;
    // Insertion only appends in table order; this single pass orders every level, as PlaceSorted
    // and ReplacePanelItem expect.
    Sort(m_root);
    return ok;
}

std::vector<CPanelItem*> PanelTreeModel::Panels() const {
    std::vector<CPanelItem*> panels;
    for (const auto& item : m_items) {
        if (!item->IsGroup()) {
            panels.push_back(item.get());
        }
    }
    return panels;
}

// Takes panels as well: InsertPanelItem hands them on to here. The node and its index entry are
// made while item is still held, then m_items takes ownership. The node becomes the last child,
// unsorted, so the caller has to sort or place it.
PanelNode* PanelTreeModel::InsertGroupItem(std::unique_ptr<CPanelItem> item, PanelNode& parent) {
    auto node = std::make_unique<PanelNode>();
    node->item = item.get();
    node->parent = &parent;
    if (item->IsGroup()) {
        m_groupNodes.emplace(item->GroupId, node.get());
    } else {
        m_panelNodes.emplace(os::AsciiLower(item->HostKey), node.get());
    }
    m_items.push_back(std::move(item));
    parent.children.push_back(std::move(node));
    return parent.children.back().get();
}

// A panel with GroupId 0, or one naming a group that has no node, goes under the root.
PanelNode* PanelTreeModel::InsertPanelItem(std::unique_ptr<CPanelItem> item) {
    PanelNode* parent = item->GroupId != 0 ? FindGroupItem(item->GroupId) : nullptr;
    m_bucketed = false;
    return InsertGroupItem(std::move(item), parent ? *parent : m_root);
}

// Sorts the children and then every level below them. Only the owning pointers change places, so
// references to nodes stay valid.
void PanelTreeModel::Sort(PanelNode& node) {
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const std::unique_ptr<PanelNode>& a, const std::unique_ptr<PanelNode>& b) {
                         return CompareItems(*a->item, *b->item) < 0;
                     });
    for (auto& child : node.children) {
        Sort(*child);
    }
}

// Needs the node as the last child and the siblings before it sorted. With A, C, E and a new C at
// the end, upper_bound stops at E and the rotation gives A, C, C, E, the new one after its equal.
// This spares a full Sort of the parent for one new panel.
void PanelTreeModel::PlaceSorted(PanelNode& node) {
    auto& siblings = node.parent->children;
    const auto last = siblings.end() - 1;
    const auto at = std::upper_bound(siblings.begin(), last, node,
                                     [](const PanelNode& a, const std::unique_ptr<PanelNode>& b) {
                                         return CompareItems(*a.item, *b->item) < 0;
                                     });
    std::rotate(at, last, siblings.end());
}

// Refills a panel's item in place and moves the node only if its position changes. The node object
// survives even a change of parent, so the reference returned is the one passed in.
PanelNode* PanelTreeModel::ReplacePanelItem(PanelNode& node, const QVXDB_HOST_DATA& record) {
    auto& siblings = node.parent->children;
    auto before = [](const CPanelItem& a, const std::unique_ptr<PanelNode>& b) {
        return CompareItems(a, *b->item) < 0;
    };
    auto after = [](const std::unique_ptr<PanelNode>& a, const CPanelItem& b) {
        return CompareItems(*a->item, b) < 0;
    };
    // The node among its sorted siblings: among those that sort as it does.
    auto at = std::lower_bound(siblings.begin(), siblings.end(), *node.item, after);
    while (at != siblings.end() && at->get() != &node && !before(*node.item, *at)) {
        ++at;
    }
    // The binary search can miss when the siblings are out of order; the scan then finds the node
    // by its address.
    if (at == siblings.end() || at->get() != &node) {
        at = std::find_if(siblings.begin(), siblings.end(),
                          [&](const std::unique_ptr<PanelNode>& c) { return c.get() == &node; });
    }
    // Must come while the item still has the old HostKey, under which the index holds the node.
    Unindex(m_panelNodes, os::AsciiLower(node.item->HostKey), &node);
    FillPanelItem(record, *node.item);
    // FillPanelItem does not touch these two, so values belonging to the old record would
    // otherwise stay.
    node.item->GroupPath.clear();
    node.item->StatusSerial = 0;
    m_panelNodes.emplace(os::AsciiLower(node.item->HostKey), &node);
    // GroupId may have changed, and the buckets go by it.
    m_bucketed = false;
    PanelNode* parent = node.item->GroupId != 0 ? FindGroupItem(node.item->GroupId) : nullptr;
    PanelNode& target = parent ? *parent : m_root;
    const size_t index = size_t(at - siblings.begin());
    // Where a new node would go: after the siblings, the node left out, that
    // do not sort after it.
    if (&target == node.parent && (index == 0 || !before(*node.item, siblings[index - 1])) &&
        (index + 1 == siblings.size() || before(*node.item, siblings[index + 1]))) {
        // With A, C, E, turning C into D ends here: D is not before A and is before E. Turning it
        // into F fails the second test, so the node is taken out and placed again.
        return &node;
    }
    std::unique_ptr<PanelNode> owned = std::move(*at);
    // Erased before the push, because with an unchanged parent both act on the same vector and the
    // push could invalidate the iterator.
    siblings.erase(at);
    owned->parent = &target;
    target.children.push_back(std::move(owned));
    PlaceSorted(node);
    return &node;
}

// Depth first in child order: a child is tested, then what lies below it, then its next sibling.
// The root itself is not passed to match.
PanelNode* PanelTreeModel::FindFirst(const std::function<bool(const PanelNode&)>& match) {
    std::function<PanelNode*(PanelNode&)> find = [&](PanelNode& node) -> PanelNode* {
        for (auto& child : node.children) {
            if (match(*child)) {
                return child.get();
            }
            if (child->IsGroup()) {
                if (PanelNode* found = find(*child)) {
                    return found;
                }
            }
        }
        return nullptr;
    };
    return find(m_root);
}

// The index answers directly when one node holds the id. When several share it, the tree is
// searched, so that the first in tree order wins whatever the order of the index.
PanelNode* PanelTreeModel::FindGroupItem(uint32_t groupId) {
    const auto [first, end] = m_groupNodes.equal_range(groupId);
    if (first == end || std::next(first) == end) {
        return first == end ? nullptr : first->second;
    }
    return FindFirst(
        [&](const PanelNode& node) { return node.IsGroup() && node.item->GroupId == groupId; });
}

// Keys are lowered on insertion and again here, so ASCII case does not matter. Duplicates are
// settled by tree order, as in FindGroupItem.
PanelNode* PanelTreeModel::FindPanelItem(const std::string& hostKey) {
    const auto [first, end] = m_panelNodes.equal_range(os::AsciiLower(hostKey));
    if (first == end || std::next(first) == end) {
        return first == end ? nullptr : first->second;
    }
    return FindFirst([&](const PanelNode& node) {
        return node.IsPanel() && os::EqualsNoCaseAscii(node.item->HostKey, hostKey);
    });
}

// Built from the node upward, each group put in front. A panel in Lobby under North gives
// /North/Lobby, since the panel itself adds nothing; the root gives an empty path.
std::string PanelTreeModel::PathOf(const PanelNode& node) {
    std::string path;
    for (const PanelNode* n = &node; n && !n->IsRoot(); n = n->parent) {
        if (n->IsGroup()) {
            path = "/" + n->item->Name + path;
        }
    }
    return path;
}

// False means that no node has the id; path is then empty. Id 0 stands for the top level and gives
// true, also with an empty path.
bool PanelTreeModel::GetGroupPath(uint32_t groupId, std::string& path) {
    path.clear();
    if (groupId == 0) {
        return true;
    }
    const PanelNode* node = FindGroupItem(groupId);
    if (!node) {
        return false;
    }
    for (; node && !node->IsRoot(); node = node->parent) {
        // A nameless group is left out unless it is the innermost: North, a nameless group and
        // Lobby give /North/Lobby, where PathOf gives /North//Lobby.
        if (node->item->Name.empty() && !path.empty()) {
            continue;
        }
        path = "/" + node->item->Name + path;
    }
    return true;
}

// Sorts panels into buckets by GroupId from m_items, not from the nodes, so it also serves panels
// loaded without a node. Further calls return at once until m_bucketed is reset.
void PanelTreeModel::Bucket() {
    if (m_bucketed) {
        return;
    }
    m_panelsByGroup.clear();
    std::unordered_set<uint32_t, os::KeyHash> groups;
    for (const auto& item : m_items) {
        if (item->IsGroup()) {
            groups.insert(item->GroupId);
        }
    }
    // A panel of a group that does not exist stands at the top level.
    for (const auto& item : m_items) {
        // Key 0 is the root's bucket: if there is no group 9, a panel with GroupId 9 lands under
        // 0.
        if (!item->IsGroup()) {
            m_panelsByGroup[groups.count(item->GroupId) ? item->GroupId : 0].push_back(item.get());
        }
    }
    m_bucketed = true;
}

// Appends to out without clearing it and returns how many panels were added, recursion included. A
// group's own panels come first, in the order of m_items, then those of its child groups in tree
// order. Null or a panel node gives 0.
int PanelTreeModel::CollectGroupPanels(const std::string& path, const PanelNode* node,
                                       bool recursive, std::vector<CPanelItem*>& out) {
    if (!node || node->IsPanel()) {
        return 0;
    }
    Bucket();
    const uint32_t id = node->IsRoot() ? 0 : node->item->GroupId;
    int count = 0;
    auto it = m_panelsByGroup.find(id);
    if (it != m_panelsByGroup.end()) {
        for (CPanelItem* panel : it->second) {
            // Panels collected at the root keep the GroupPath they had; the others get the
            // caller's path, extended by one name per level.
            if (node->IsGroup()) {
                panel->GroupPath = path;
            }
            out.push_back(panel);
            ++count;
        }
    }
    if (recursive) {
        for (const auto& child : node->children) {
            if (child->IsGroup()) {
                count += CollectGroupPanels(path + "/" + child->item->Name, child.get(), true, out);
            }
        }
    }
    return count;
}

// rootText heads the list with id 0 and depth 0 but is not part of the texts after it: a group
// Lobby in North reads North > Lobby at depth 2.
std::vector<PanelTreeModel::GroupChoice> PanelTreeModel::CollectGroupChoices(
    const std::string& rootText) const {
    std::vector<GroupChoice> choices{{0, rootText, 0}};
    std::function<void(const PanelNode&, const std::string&, int)> walk =
        [&](const PanelNode& node, const std::string& prefix, int depth) {
            for (const auto& child : node.children) {
                if (child->IsGroup()) {
                    const std::string text =
                        prefix.empty() ? child->item->Name : prefix + " > " + child->item->Name;
                    choices.push_back({child->item->GroupId, text, depth});
                    walk(*child, text, depth + 1);
                }
            }
        };
    walk(m_root, "", 1);
    return choices;
}

// The root has depth 0 and a top-level group 1. A panel counts its own level too.
int PanelTreeModel::GroupDepth(const PanelNode& node) {
    int depth = 0;
    for (const PanelNode* n = &node; n && !n->IsRoot(); n = n->parent) {
        ++depth;
    }
    return depth;
}

// Counts levels of groups below the node, not the node itself: 0 without child groups, 2 for a
// group holding a group that holds another.
int PanelTreeModel::NestedGroupDepth(const PanelNode& node) {
    int deepest = 0;
    for (const auto& child : node.children) {
        if (child->IsGroup()) {
            deepest = std::max(deepest, 1 + NestedGroupDepth(*child));
        }
    }
    return deepest;
}

bool PanelTreeModel::CanDrop(const PanelNode& dragged, const PanelNode& target) {
    const PanelNode* drop = GetDropTarget(target);
    // A drop that resolves to the present parent would move nothing, so it is refused like one
    // onto the node itself.
    if (!drop || drop == dragged.parent || drop == &dragged) {
        return false;
    }
    // Climbs from the target to the root; meeting dragged on the way means it would end up inside
    // its own subtree.
    for (const PanelNode* n = &target; n; n = n->parent) {
        if (n == &dragged) {
            return false;
        }
    }
    if (dragged.IsPanel()) {
        return true;
    }
    // The dragged group lands one level below drop. With drop at depth 7 and two levels of groups
    // below dragged, 7 + 2 = 9 passes and the deepest group stands at level 10; a third level
    // makes 10 and is refused.
    return GroupDepth(*drop) + NestedGroupDepth(dragged) < 10;
}

// Ticks per scroll step, by integer division: 6 for d up to 19, 5 from 20, 1 from 100 on. The
// lower bound of 1 also keeps the modulo in DragScrollStep from dividing by zero.
int PanelTreeModel::DragScrollInterval(int d) {
    return std::max(1, 6 - d / 20);
}

// Returns -1 for up, 1 for down or 0 for no step on this tick. With top 0 and y at -35, d is 45
// and the interval 4, so only ticks divisible by 4 scroll up. The farther the pointer is past the
// edge zone's border, the more ticks scroll.
int PanelTreeModel::DragScrollStep(int y, int top, int bottom, int tick) {
    constexpr int kEdge = 10;
    int direction = 0;
    int d = 0;
    if (y < top + kEdge) {
        direction = -1;
        d = top + kEdge - y;
    } else if (y > bottom - kEdge) {
        direction = 1;
        d = y - (bottom - kEdge);
    }
    if (direction == 0 || tick % DragScrollInterval(d) != 0) {
        return 0;
    }
    return direction;
}

// Appends the node to newParent, leaving the sorting to the caller. newParent must not lie below
// node, or the branch would lose its link to the root. Indexes and buckets need no update, as the
// node's address and the item's ids stay the same.
PanelNode* PanelTreeModel::MoveItem(PanelNode& node, PanelNode& newParent) {
    PanelNode* oldParent = node.parent;
    auto it = std::find_if(oldParent->children.begin(), oldParent->children.end(),
                           [&](const std::unique_ptr<PanelNode>& c) { return c.get() == &node; });
    std::unique_ptr<PanelNode> owned = std::move(*it);
    oldParent->children.erase(it);
    owned->parent = &newParent;
    newParent.children.push_back(std::move(owned));
    return newParent.children.back().get();
}

// Removes the node and all below it together with their items. The node must have a parent, so the
// root cannot be passed.
void PanelTreeModel::DeleteNode(PanelNode& node) {
    std::unordered_set<const CPanelItem*> doomed;
    std::function<void(const PanelNode&)> collect = [&](const PanelNode& n) {
        doomed.insert(n.item);
        // Each index entry is found by the item's id or key, so this happens before any node or
        // item is freed.
        if (n.IsGroup()) {
            Unindex(m_groupNodes, n.item->GroupId, &n);
        } else if (n.IsPanel()) {
            Unindex(m_panelNodes, os::AsciiLower(n.item->HostKey), &n);
        }
        for (const auto& child : n.children) {
            collect(*child);
        }
    };
    collect(node);
    PanelNode* parent = node.parent;
    // From here on node is a dangling reference, which is why its parent was read beforehand.
    std::erase_if(parent->children,
                  [&](const std::unique_ptr<PanelNode>& c) { return c.get() == &node; });
    // One pass over m_items however many items go; the set holds addresses only.
    std::erase_if(
        m_items, [&](const std::unique_ptr<CPanelItem>& item) { return doomed.count(item.get()); });
    // The buckets may still point to items just freed.
    m_bucketed = false;
}

}  // namespace marvik
