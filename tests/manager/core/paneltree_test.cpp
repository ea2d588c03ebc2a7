// The panel tree model over real group and panel tables: order, group
// paths, the panels a selection collects, group choices and depths, where
// a drag may drop, the drag-scroll interval, moves and deletions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "manager/core/paneltree.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/testsupport.h"

namespace {

using marvik::PanelNode;
using marvik::PanelTreeModel;

class PanelTree : public ::testing::Test {
protected:
    // Groups: Shop (Floor 2, Floor 1 (Corner)), Annex; panels in several,
    // one of a group that does not exist.
    void SetUp() override {
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        shop = Group(g, "Shop", 0);
        floor2 = Group(g, "Floor 2", shop);
        floor1 = Group(g, "Floor 1", shop);
        corner = Group(g, "Corner", floor1);
        annex = Group(g, "Annex", 0);
        QVXDB_SaveGroupTable(g, (dir / "Groups.csv").c_str());
        QVXDB_CloseGroupTable(g);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        Host(h, "Till", "P2", floor1);
        Host(h, "Till", "P1", floor1);
        Host(h, "Door", "P3", corner);
        Host(h, "Lobby", "P4", 0);
        Host(h, "Lost", "P5", 999);
        Host(h, "Gate", "P6", shop);
        QVXDB_SaveHostTable(h, (dir / "Hosts.csv").c_str());
        QVXDB_CloseHostTable(h);
    }
    static uint32_t Group(QVXDB_HANDLE table, const char* name, uint32_t parent) {
        QVXDB_GROUP_DATA record{};
        std::strcpy(record.Name, name);
        record.ParentId = parent;
        QVXDB_InsertGroup(table, -1, &record);
        return record.GroupId;
    }
    static void Host(QVXDB_HANDLE table, const char* name, const char* key, uint32_t group) {
        QVXDB_HOST_DATA record{};
        std::strcpy(record.Name, name);
        std::strcpy(record.HostKey, key);
        record.GroupId = group;
        QVXDB_InsertHost(table, -1, &record);
    }
    static std::string Names(const PanelNode& node) {
        std::string text;
        for (const auto& child : node.children) {
            text += (text.empty() ? "" : ",") + child->item->Name +
                    (child->IsPanel() ? "[" + child->item->HostKey + "]" : "");
            if (!child->children.empty()) {
                text += "(" + Names(*child) + ")";
            }
        }
        return text;
    }
    std::string Keys(const std::vector<CPanelItem*>& items) {
        std::string text;
        for (const CPanelItem* item : items) {
            text += item->HostKey + " ";
        }
        return text;
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    uint32_t shop = 0, floor2 = 0, floor1 = 0, corner = 0, annex = 0;
};

TEST_F(PanelTree, LoadsSortedGroupsFirstAndPanelsOfMissingGroupsAtTheTop) {
    PanelTreeModel full;
    ASSERT_TRUE(full.Load(dir / "Groups.csv", dir / "Hosts.csv", true));
    EXPECT_EQ(Names(full.Root()),
              "Annex,Shop(Floor 1(Corner(Door[P3]),Till[P1],Till[P2]),Floor 2,Gate[P6]),"
              "Lobby[P4],Lost[P5]");

    // The main window's tree holds groups only; the panels are items still.
    PanelTreeModel groups;
    ASSERT_TRUE(groups.Load(dir / "Groups.csv", dir / "Hosts.csv", false));
    EXPECT_EQ(Names(groups.Root()), "Annex,Shop(Floor 1(Corner),Floor 2)");
    EXPECT_EQ(Keys(groups.Panels()), "P2 P1 P3 P4 P5 P6 ");

    // A table that cannot be read leaves the root alone.
    testsupport::WriteFile(dir / "Bad.csv", std::string("\xff\x00garbage", 9));
    PanelTreeModel bad;
    EXPECT_FALSE(bad.Load(dir / "Bad.csv", dir / "Missing.csv", true));
    EXPECT_TRUE(bad.Root().children.empty());
}

// A table edited by hand may chain groups thousands deep; the tree keeps
// the first 64 levels (far beyond the 10 the manager makes), so no walk over
// it runs out of stack, and a panel of a group left out shows at the top.
TEST_F(PanelTree, AGroupChainThousandsDeepLoadsItsFirst64Levels) {
    QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
    uint32_t parent = 0;
    for (int i = 0; i < 100000; ++i) {
        parent = Group(g, "Deep", parent);
    }
    QVXDB_SaveGroupTable(g, (dir / "Deep.csv").c_str());
    QVXDB_CloseGroupTable(g);
    QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
    Host(h, "Bottom", "P9", parent);
    QVXDB_SaveHostTable(h, (dir / "Bottom.csv").c_str());
    QVXDB_CloseHostTable(h);

    const size_t logged = testsupport::DayLogLinesFrom("[LoadTree] ").size();
    PanelTreeModel tree;
    ASSERT_TRUE(tree.Load(dir / "Deep.csv", dir / "Bottom.csv", true));
    int depth = 0;
    const PanelNode* node = &tree.Root();
    while (!node->children.empty() && node->children.front()->IsGroup()) {
        node = node->children.front().get();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(PanelTreeModel::GroupDepth(*node), 64);
    ASSERT_EQ(tree.Root().children.size(), 2u);
    EXPECT_EQ(tree.Root().children.back()->item->HostKey, "P9");
    const std::vector<std::string> lines = testsupport::DayLogLinesFrom("[LoadTree] ");
    ASSERT_EQ(lines.size(), logged + 1);
    EXPECT_EQ(lines.back(),
              "[LoadTree] " + (dir / "Deep.csv") +
                  " nests groups deeper than 64 levels; the groups below level 64 are left out "
                  "of the tree (99936 groups were left out)");
}

// The log counts every group left out, below the cut chain and beside it,
// and reads right for one.
TEST_F(PanelTree, TheLogOfAChainCutAtItsLimitSaysHowManyGroupsWereLeftOut) {
    struct Case {
        int chain;            // groups chained from the top level
        int besideLevel65;    // more groups under the 64th, each with one child
        const char* counted;  // "" when nothing is left out
    };
    const Case cases[] = {
        {64, 0, ""},
        {65, 0, "(1 group was left out)"},
        {66, 0, "(2 groups were left out)"},
        {65, 2, "(5 groups were left out)"},
    };
    for (const Case& c : cases) {
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        uint32_t parent = 0, level64 = 0;
        for (int i = 1; i <= c.chain; ++i) {
            parent = Group(g, "Deep", parent);
            level64 = i == 64 ? parent : level64;
        }
        for (int i = 0; i < c.besideLevel65; ++i) {
            Group(g, "Below", Group(g, "Beside", level64));
        }
        const std::string table = dir / ("Chain" + std::to_string(c.chain) + "-" +
                                         std::to_string(c.besideLevel65) + ".csv");
        QVXDB_SaveGroupTable(g, table.c_str());
        QVXDB_CloseGroupTable(g);

        const size_t before = testsupport::DayLogLinesFrom("[LoadTree] ").size();
        PanelTreeModel tree;
        ASSERT_TRUE(tree.Load(table, dir / "Missing.csv", true)) << table;
        const std::vector<std::string> lines = testsupport::DayLogLinesFrom("[LoadTree] ");
        if (!*c.counted) {
            EXPECT_EQ(lines.size(), before) << table;
            continue;
        }
        ASSERT_EQ(lines.size(), before + 1) << table;
        EXPECT_EQ(lines.back(), "[LoadTree] " + table +
                                    " nests groups deeper than 64 levels; the groups below "
                                    "level 64 are left out of the tree " +
                                    c.counted)
            << table;
    }
}

TEST_F(PanelTree, PathsCollectedPanelsChoicesAndDepths) {
    PanelTreeModel tree;
    ASSERT_TRUE(tree.Load(dir / "Groups.csv", dir / "Hosts.csv", false));
    std::string path;
    EXPECT_TRUE(tree.GetGroupPath(corner, path));
    EXPECT_EQ(path, "/Shop/Floor 1/Corner");
    EXPECT_TRUE(tree.GetGroupPath(0, path));
    EXPECT_EQ(path, "");
    EXPECT_FALSE(tree.GetGroupPath(999, path));

    // The root collects its own panels in table order, then each group's
    // in tree order, and gives each group's panels their path.
    std::vector<CPanelItem*> all;
    EXPECT_EQ(tree.CollectGroupPanels("", &tree.Root(), true, all), 6);
    EXPECT_EQ(Keys(all), "P4 P5 P6 P2 P1 P3 ");
    EXPECT_EQ(all[3]->GroupPath, "/Shop/Floor 1");
    EXPECT_EQ(all[5]->GroupPath, "/Shop/Floor 1/Corner");
    PanelNode* floor = tree.FindGroupItem(floor1);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(PanelTreeModel::PathOf(*floor), "/Shop/Floor 1");
    std::vector<CPanelItem*> one;
    EXPECT_EQ(tree.CollectGroupPanels("/Shop/Floor 1", floor, false, one), 2);

    const auto choices = tree.CollectGroupChoices("(Root)");
    ASSERT_EQ(choices.size(), 6u);
    EXPECT_EQ(choices[0].text, "(Root)");
    EXPECT_EQ(choices[1].text, "Annex");
    EXPECT_EQ(choices[4].text, "Shop > Floor 1 > Corner");
    EXPECT_EQ(choices[4].depth, 3);
    EXPECT_EQ(choices[4].id, corner);
    EXPECT_EQ(PanelTreeModel::GroupDepth(*floor), 2);
    EXPECT_EQ(PanelTreeModel::NestedGroupDepth(*tree.FindGroupItem(shop)), 2);
    EXPECT_EQ(PanelTreeModel::NestedGroupDepth(*tree.FindGroupItem(corner)), 0);
}

TEST_F(PanelTree, WhereADraggedItemMayDropAndTheScrollInterval) {
    PanelTreeModel tree;
    ASSERT_TRUE(tree.Load(dir / "Groups.csv", dir / "Hosts.csv", true));
    PanelNode& root = tree.Root();
    PanelNode* shopNode = tree.FindGroupItem(shop);
    PanelNode* floor1Node = tree.FindGroupItem(floor1);
    PanelNode* cornerNode = tree.FindGroupItem(corner);
    PanelNode* annexNode = tree.FindGroupItem(annex);
    PanelNode* door = cornerNode->children[0].get();
    PanelNode* till = floor1Node->children[1].get();
    struct Case {
        const char* what;
        const PanelNode* dragged;
        const PanelNode* target;
        bool drop;
    };
    const Case cases[] = {
        {"panel onto a panel of another group", door, till, true},
        {"panel onto its own group", door, cornerNode, false},
        {"panel onto a panel of its own group", till, floor1Node->children[2].get(), false},
        {"panel onto the root", door, &root, true},
        {"group onto its own child", shopNode, floor1Node, false},
        {"group onto itself", floor1Node, floor1Node, false},
        {"group onto its present parent", floor1Node, shopNode, false},
        {"group onto another group", floor1Node, annexNode, true},
        {"nothing dragged from the root", &root, annexNode, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            PanelTreeModel::CanDrag(*c.dragged) && PanelTreeModel::CanDrop(*c.dragged, *c.target),
            c.drop)
            << c.what;
    }
    // No group ends deeper than 10 levels: a chain of 8 below Annex.
    PanelNode* deep = annexNode;
    for (int i = 0; i < 8; ++i) {
        auto item = std::make_unique<CPanelItem>();
        item->Kind = PANEL_ITEM_GROUP;
        item->Name = "L" + std::to_string(i);
        deep = tree.InsertGroupItem(std::move(item), *deep);
    }
    EXPECT_EQ(PanelTreeModel::GroupDepth(*deep), 9);
    EXPECT_TRUE(PanelTreeModel::CanDrop(*cornerNode, *deep));   // 9 + 0
    EXPECT_FALSE(PanelTreeModel::CanDrop(*floor1Node, *deep));  // 9 + 1

    const int intervals[][2] = {{1, 6},  {19, 6}, {20, 5},  {30, 5}, {40, 4},
                                {70, 3}, {90, 2}, {100, 1}, {400, 1}};
    for (const auto& [d, ticks] : intervals) {
        EXPECT_EQ(PanelTreeModel::DragScrollInterval(d), ticks) << d;
    }

    // The ticks that scroll, over 12 ticks of a tree from y 100 to 300.
    struct Scroll {
        int y;
        int direction;
        std::vector<int> ticks;
    };
    const Scroll scrolls[] = {
        {70, -1, {4, 8, 12}},                               // 30 pixels above the tree
        {109, -1, {6, 12}},                                 // just inside the edge zone
        {110, 0, {}},                                       // out of it
        {200, 0, {}},                                       //
        {290, 0, {}},                                       //
        {291, 1, {6, 12}},                                  // the bottom's edge zone
        {400, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},  // far below
    };
    for (const Scroll& s : scrolls) {
        std::vector<int> scrolled;
        for (int tick = 1; tick <= 12; ++tick) {
            const int step = PanelTreeModel::DragScrollStep(s.y, 100, 300, tick);
            if (step != 0) {
                EXPECT_EQ(step, s.direction) << s.y;
                scrolled.push_back(tick);
            }
        }
        EXPECT_EQ(scrolled, s.ticks) << s.y;
    }
}

// Lookups by group ID and host key answer at once, and still with the first
// node depth first when a key or ID is there twice (a table edited by hand),
// through insertions, edits and deletions.
TEST_F(PanelTree, LookupsFindTheFirstNodeDepthFirstThroughEveryChange) {
    PanelTreeModel tree;
    ASSERT_TRUE(tree.Load(dir / "Groups.csv", dir / "Hosts.csv", true));
    ASSERT_NE(tree.FindPanelItem("p3"), nullptr);
    EXPECT_EQ(tree.FindPanelItem("p3")->item->Name, "Door") << "letter case ignored";
    EXPECT_EQ(tree.FindPanelItem("P9"), nullptr);
    EXPECT_EQ(tree.FindGroupItem(corner)->item->Name, "Corner");
    EXPECT_EQ(tree.FindGroupItem(12345), nullptr);

    auto panel = [](const char* name, const char* key, uint32_t group) {
        auto item = std::make_unique<CPanelItem>();
        item->Name = name;
        item->HostKey = key;
        item->GroupId = group;
        return item;
    };
    // Annex comes before Shop: its copy of the key is the first.
    PanelNode* copy = tree.InsertPanelItem(panel("Copy", "p1", annex));
    PanelTreeModel::PlaceSorted(*copy);
    EXPECT_EQ(tree.FindPanelItem("P1"), copy);
    auto group = std::make_unique<CPanelItem>();
    group->Kind = PANEL_ITEM_GROUP;
    group->Name = "Again";
    group->GroupId = corner;
    PanelNode* again = tree.InsertGroupItem(std::move(group), tree.Root());
    PanelTreeModel::Sort(tree.Root());
    EXPECT_EQ(tree.FindGroupItem(corner), again) << "Again comes before Shop";

    // An edit to another key, in other letters, moves the lookup with it.
    QVXDB_HOST_DATA record{};
    std::strcpy(record.Name, "Copy");
    std::strcpy(record.HostKey, "Q7");
    record.GroupId = annex;
    EXPECT_EQ(tree.ReplacePanelItem(*copy, record), copy);
    EXPECT_EQ(tree.FindPanelItem("q7"), copy);
    EXPECT_EQ(tree.FindPanelItem("p1")->item->Name, "Till");
    tree.DeleteNode(*tree.FindGroupItem(corner));
    EXPECT_EQ(tree.FindGroupItem(corner)->item->Name, "Corner");
    tree.DeleteNode(*tree.FindGroupItem(shop));
    EXPECT_EQ(tree.FindGroupItem(corner), nullptr);
    EXPECT_EQ(tree.FindPanelItem("p1"), nullptr);
    EXPECT_EQ(tree.FindPanelItem("P3"), nullptr);
    EXPECT_EQ(tree.FindPanelItem("q7"), copy);
    tree.Clear();
    EXPECT_EQ(tree.FindPanelItem("q7"), nullptr);
    EXPECT_EQ(tree.FindGroupItem(annex), nullptr);
}

TEST_F(PanelTree, MovesKeepTheItemsAndDeletionsDestroyTheSubtree) {
    PanelTreeModel tree;
    ASSERT_TRUE(tree.Load(dir / "Groups.csv", dir / "Hosts.csv", true));
    PanelNode* floor1Node = tree.FindGroupItem(floor1);
    const CPanelItem* item = floor1Node->item;
    PanelNode* moved = PanelTreeModel::MoveItem(*floor1Node, *tree.FindGroupItem(annex));
    EXPECT_EQ(moved->item, item);
    EXPECT_EQ(PanelTreeModel::PathOf(*moved->children[0]), "/Annex/Floor 1/Corner");
    const size_t before = tree.Items().size();
    tree.DeleteNode(*moved);
    EXPECT_EQ(tree.Items().size(), before - 5);  // Floor 1, Corner, Door, two Tills
    EXPECT_EQ(tree.FindGroupItem(corner), nullptr);
    std::vector<CPanelItem*> all;
    tree.CollectGroupPanels("", &tree.Root(), true, all);
    EXPECT_EQ(Keys(all), "P4 P5 P6 ");
}

}  // namespace
