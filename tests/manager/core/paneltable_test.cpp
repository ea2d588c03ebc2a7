// Changes to the panel and group tables from the tree on a temporary data
// folder: what reaches the tables, the tree model, the operator and the
// other programs' notices.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "endpoint/table_listeners.h"
#include "manager/core/paneltable.h"
#include "manager/core/paneltree.h"
#include "qvxdb/qvxdb.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using marvik::CPanelTableService;
using marvik::PanelNode;
using marvik::PanelTreeModel;

QVXDB_HOST_DATA Host(const char* name, const char* key, uint32_t group) {
    QVXDB_HOST_DATA record{};
    std::strcpy(record.Name, name);
    std::strcpy(record.HostKey, key);
    record.GroupId = group;
    return record;
}

class PanelTable : public ::testing::Test {
protected:
    std::vector<std::string> TableKeys() {
        std::vector<std::string> keys;
        QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
        for (int i = 0; h && i < QVXDB_GetHostCount(h); ++i) {
            QVXDB_HOST_DATA r{};
            QVXDB_GetHost(h, i, &r);
            keys.push_back(r.HostKey);
        }
        if (h) {
            QVXDB_CloseHostTable(h);
        }
        return keys;
    }
    int GroupCount() {
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(groups.c_str());
        const int count = g ? QVXDB_GetGroupCount(g) : 0;
        if (g) {
            QVXDB_CloseGroupTable(g);
        }
        return count;
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    std::string hosts = dir / "Hosts.csv";
    std::string groups = dir / "Groups.csv";
    testsupport::ScriptedPrompt prompt;
    PanelTreeModel tree;
    int notices = 0;
    CPanelTableService service{tree, prompt, hosts, groups, [this] { ++notices; }};
};

TEST_F(PanelTable, AddsEditsAndDeletesPanelsWithTheirMessagesAndNotices) {
    PanelNode* a = service.InsertPanelRecord(Host("Alpha", "10.0.0.1", 0), nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(TableKeys(), std::vector<std::string>{"10.0.0.1"});

    // Duplicates, case ignored: the message by kind of key; nothing stored.
    EXPECT_EQ(service.InsertPanelRecord(Host("Again", "10.0.0.1", 0), nullptr, nullptr), nullptr);
    ASSERT_NE(service.InsertPanelRecord(Host("Viewer", "@ViewerA", 0), nullptr, nullptr), nullptr);
    EXPECT_EQ(service.InsertPanelRecord(Host("Twice", "@viewera", 0), nullptr, nullptr), nullptr);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{5015, 268}));
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(TableKeys().size(), 2u);

    // An edit that keeps the key (in another case) is no duplicate; the
    // tree holds the new record.
    PanelNode* edited = service.UpdatePanelRecord(*a, Host("Alpha 2", "10.0.0.1", 0));
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->item->Name, "Alpha 2");
    EXPECT_EQ(notices, 3);

    // Deleted meanwhile by another program: 5022, no notice, and the panel
    // leaves the tree.
    QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
    QVXDB_DeleteHost(h, QVXDB_FindHost(h, "10.0.0.1", nullptr));
    QVXDB_SaveHostTable(h, hosts.c_str());
    QVXDB_CloseHostTable(h);
    EXPECT_EQ(service.UpdatePanelRecord(*edited, Host("Alpha 3", "10.0.0.1", 0)), nullptr);
    EXPECT_EQ(prompt.AskedIds().back(), 5022);
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(tree.Root().children.size(), 1u);

    service.DeletePanelRecord(*tree.Root().children[0]);
    EXPECT_TRUE(TableKeys().empty());
    EXPECT_TRUE(tree.Root().children.empty());
    EXPECT_EQ(notices, 4);
}

// Panels added and edited one after the other: each group's panels stand
// in the order a fresh load of the tables sorts them, and each is found by
// its key.
TEST_F(PanelTable, AddedAndEditedPanelsStandWhereAFreshLoadPutsThem) {
    PanelNode* outer = service.InsertGroupRecord("Outer", 0);
    ASSERT_NE(outer, nullptr);
    const uint32_t outerId = outer->item->GroupId;
    const uint32_t innerId = service.InsertGroupRecord("Inner", outerId)->item->GroupId;
    for (const char* name : {"b", "d", "f", "h"}) {
        ASSERT_NE(service.InsertPanelRecord(Host(name, (std::string("@") + name).c_str(), outerId),
                                            nullptr, nullptr),
                  nullptr);
    }
    struct Step {
        const char* what;
        const char* key;  // the panel edited; null: a new one
        QVXDB_HOST_DATA record;
    };
    const Step steps[] = {
        {"a new panel among others", nullptr, Host("e", "@e", outerId)},
        {"a new panel first", nullptr, Host("a", "@a", outerId)},
        {"a new panel at the top level", nullptr, Host("m", "@m", 0)},
        {"renamed to the end", "@d", Host("z", "@d", outerId)},
        {"renamed where it stands", "@f", Host("f2", "@f", outerId)},
        {"renamed to the front", "@h", Host("0", "@h", outerId)},
        {"the same name: ordered by the key", "@e", Host("b", "@e", outerId)},
        {"the key in other letters", "@b", Host("b", "@B", outerId)},
        {"into a group below", "@a", Host("a", "@a", innerId)},
        {"into a group that is not there", "@m", Host("m", "@m", 777)},
        {"out to the top level", "@e", Host("b", "@e", 0)},
    };
    auto shape = [](const PanelNode& root) {
        std::string text;
        std::function<void(const PanelNode&)> walk = [&](const PanelNode& node) {
            for (const auto& child : node.children) {
                text += child->item->Name + "[" + child->item->HostKey + "] ";
                walk(*child);
            }
        };
        walk(root);
        return text;
    };
    for (const Step& step : steps) {
        PanelNode* stored = nullptr;
        if (step.key) {
            PanelNode* node = tree.FindPanelItem(step.key);
            ASSERT_NE(node, nullptr) << step.what;
            stored = service.UpdatePanelRecord(*node, step.record);
        } else {
            stored = service.InsertPanelRecord(step.record, nullptr, nullptr);
        }
        ASSERT_NE(stored, nullptr) << step.what;
        EXPECT_EQ(tree.FindPanelItem(step.record.HostKey), stored) << step.what;
        PanelTreeModel fresh;
        ASSERT_TRUE(fresh.Load(groups, hosts, true));
        EXPECT_EQ(shape(tree.Root()), shape(fresh.Root())) << step.what;
    }
    EXPECT_EQ(tree.Items().size(), 9u) << "two groups and seven panels, each once";
}

TEST_F(PanelTable, GroupsAreAddedMovedAndDeletedWithEverythingBelow) {
    PanelNode* shop = service.InsertGroupRecord("Shop", 0);
    ASSERT_NE(shop, nullptr);
    const uint32_t shopId = shop->item->GroupId;
    PanelNode* floor = service.InsertGroupRecord(std::string(300, 'F'), shopId);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->item->Name.size(), 255u);  // cut to 255 characters
    const uint32_t floorId = floor->item->GroupId;
    ASSERT_NE(service.InsertPanelRecord(Host("Till", "P1", floorId), nullptr, nullptr), nullptr);
    ASSERT_NE(service.InsertPanelRecord(Host("Gate", "P2", shopId), nullptr, nullptr), nullptr);
    PanelNode* annex = service.InsertGroupRecord("Annex", 0);
    ASSERT_NE(annex, nullptr);
    EXPECT_EQ(GroupCount(), 3);

    // Floor moves under Annex with its panel.
    ASSERT_TRUE(
        service.UpdateGroupRecord(*tree.FindGroupItem(floorId), "Floor", annex->item->GroupId));
    EXPECT_EQ(PanelTreeModel::PathOf(*tree.FindGroupItem(floorId)), "/Annex/Floor");
    PanelTreeModel reread;
    reread.Load(groups, hosts, true);
    std::string path;
    EXPECT_TRUE(reread.GetGroupPath(floorId, path));
    EXPECT_EQ(path, "/Annex/Floor");

    const int before = notices;
    service.DeleteGroupWithContents(*tree.FindGroupItem(shopId));
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(TableKeys(), std::vector<std::string>{"P1"});
    EXPECT_EQ(notices, before + 2);  // one bracket of each table
    EXPECT_EQ(tree.FindGroupItem(shopId), nullptr);

    // Annex with Floor below it and a panel in each: both panels go in
    // one bracket of the panel table, both groups in one of the group
    // table.
    ASSERT_NE(service.InsertPanelRecord(Host("Desk", "P3", annex->item->GroupId), nullptr, nullptr),
              nullptr);
    const int beforeAnnex = notices;
    service.DeleteGroupWithContents(*tree.FindGroupItem(annex->item->GroupId));
    EXPECT_EQ(GroupCount(), 0);
    EXPECT_TRUE(TableKeys().empty());
    EXPECT_EQ(notices, beforeAnnex + 2);
    EXPECT_TRUE(tree.Root().children.empty());
    EXPECT_TRUE(tree.Panels().empty());
}

TEST_F(PanelTable, AnUnreadableTableIsLeftAloneWithoutNotices) {
    testsupport::WriteFile(hosts, std::string("\xff\x00garbage", 9));
    const std::string before = testsupport::ReadFile(hosts);
    EXPECT_EQ(service.InsertPanelRecord(Host("Alpha", "P1", 0), nullptr, nullptr), nullptr);
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_EQ(testsupport::ReadFile(hosts), before);
    EXPECT_TRUE(tree.Root().children.empty());
}

// The notices as the other programs get them: Tempora and Ferrow run as
// processes of their own, each window with its locale's caption; every
// bracket that changed a table sends one pair, a refused change none.
TEST(PanelTableNotices, TemporaAndFerrowInOtherProcessesGetOnePairPerChange) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    const fakes::TableListeners listeners(testsupport::HelperPath("fake_endpoint_program"),
                                          dir.Path());
    ASSERT_TRUE(listeners.Ready());

    PanelTreeModel tree;
    testsupport::ScriptedPrompt prompt;
    CPanelTableService service(tree, prompt, dir / "Hosts.csv", dir / "Groups.csv");
    PanelNode* group = service.InsertGroupRecord("Shop", 0);
    ASSERT_NE(group, nullptr);
    const uint32_t shop = group->item->GroupId;
    ASSERT_NE(service.InsertPanelRecord(Host("Till", "P1", shop), nullptr, nullptr), nullptr);
    ASSERT_NE(service.InsertPanelRecord(Host("Gate", "P2", shop), nullptr, nullptr), nullptr);
    EXPECT_EQ(service.InsertPanelRecord(Host("Again", "p1", shop), nullptr, nullptr), nullptr);
    service.DeleteGroupWithContents(*tree.FindGroupItem(shop));  // two brackets

    EXPECT_TRUE(listeners.WaitForNotices(5));
    EXPECT_EQ(listeners.TemporaNotices(), 5u);
    EXPECT_EQ(listeners.FerrowNotices(), 5u);
    EXPECT_EQ(listeners.TemporaLines().size(), 6u);  // "ready" and the notices
    EXPECT_EQ(listeners.FerrowLines().size(), 6u);
}

}  // namespace
