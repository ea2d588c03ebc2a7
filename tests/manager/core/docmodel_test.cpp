/*
 * Checks how the document model keeps one record for each panel while the tree's items come and
 * go. The tests fill a Tree, hand its Items() to RebuildPanels and then ask FindPanel or
 * PanelBySerial for the records. A rebuild matches records to items by host key, so state survives
 * a reload of the tree, while items and records refer to each other by serial number, which lets a
 * test destroy one side and check that the other notices. The fixture installs its own plug-in
 * finder and capability reader before a test runs, so no plug-in is loaded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "manager/core/marvikdocmodel.h"

namespace {

// Stand-in plug-in objects: the model only stores and compares the pointers.
CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});
// Must not be dereferenced. The fixture's capability reader ignores its argument and answers
// without looking at the object, and the three addresses differ so that a mix-up of kinds would
// show.
CXmlPlugin* const kXmlNoTelop = reinterpret_cast<CXmlPlugin*>(uintptr_t{32});
CFullPlugin* const kFull = reinterpret_cast<CFullPlugin*>(uintptr_t{48});

// Owns the items through unique_ptr, so the raw pointers that Panel and Group return stay valid
// when the vector grows and end only with Clear or the tree itself.
class Tree {
public:
    CPanelItem* Panel(const std::string& key, const std::string& pluginId = "") {
        auto item = std::make_unique<CPanelItem>();
        item->HostKey = key;
        item->PluginId = pluginId;
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    CPanelItem* Group() {
        auto item = std::make_unique<CPanelItem>();
        item->Kind = PANEL_ITEM_GROUP;
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    // Returns non-owning pointers in the order the items were added. They dangle after Clear, so
    // each rebuild takes a fresh list.
    std::vector<CPanelItem*> Items() const {
        std::vector<CPanelItem*> items;
        for (const auto& i : m_items) {
            items.push_back(i.get());
        }
        return items;
    }
    // The tree reloads: every item is destroyed and made anew.
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<CPanelItem>> m_items;
};

// Keeps the model's record order, which lets a test compare both the set of keys and their order
// at once.
std::vector<std::string> Keys(const CMarvikDocModel& model) {
    std::vector<std::string> keys;
    for (const auto& p : model.Panels()) {
        keys.push_back(p->HostKey);
    }
    return keys;
}

// Derives a different ID for each section from one base, so a lost or swapped section shows up.
// With 10 the schedule gets 10, the interrupt 11, the updater 12, watch 13, control 14 and data
// 15; the TELOP section is marked by its file name instead.
void GiveState(CPanelStatus* p, int requestId) {
    p->Schedule.Name = "S" + std::to_string(requestId);
    p->Schedule.RequestId = requestId;
    p->Interrupt.RequestId = requestId + 1;
    p->Telop.File = "t.tlp";
    p->Updater.RequestId = requestId + 2;
    p->WatchRequestId = requestId + 3;
    p->ControlRequestId = requestId + 4;
    p->DataRequestId = requestId + 5;
}

class DocModel : public ::testing::Test {
protected:
    DocModel() {
        // An ID that matches none of the three returns a result with no pointer set, which is how
        // a plug-in that is not loaded looks to the model.
        model.SetPluginFinder([](const std::string& id) {
            PanelPlugins found;
            if (id == "PC-HTTP-PULL") {
                found.Pull = kPull;
            } else if (id == "XML") {
                found.Xml = kXmlNoTelop;
            } else if (id == "FULL") {
                found.Full = kFull;
            }
            return found;
        });
        model.SetCapabilityReader([](const CXmlPlugin*) {
            XmlPluginCapabilities caps;
            caps.Schedule = caps.Program = caps.Updater = caps.PanelSchedule = true;
            caps.PlayingInfo = caps.PanelStatus = caps.PcStatus = true;
            return caps;  // no TELOP, no log retrieval
        });
    }
    CMarvikDocModel model;
    Tree tree;
};

}  // namespace

// Surviving records keep their old order, whatever order the tree now has, and new ones go to the
// end. From b, a, c and the tree order d, c, b the result is b, c, d. The group item never gets a
// record.
TEST_F(DocModel, RebuildKeepsFirstAddedOrderAndDropsRemovedPanels) {
    tree.Panel("b");
    tree.Group();
    tree.Panel("a");
    tree.Panel("c");
    model.RebuildPanels(tree.Items());
    EXPECT_EQ(Keys(model), (std::vector<std::string>{"b", "a", "c"}));
    // Marks the record, so that the check after the reload can tell a kept record from a new one
    // with the same key.
    GiveState(model.FindPanel("c"), 100);

    // The tree reloads in another order, without "a" and with a new "d".
    tree.Clear();
    tree.Panel("d");
    tree.Panel("c");
    tree.Panel("b");
    model.RebuildPanels(tree.Items());
    EXPECT_EQ(Keys(model), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(model.FindPanel("c")->Schedule.RequestId, 100);
    EXPECT_EQ(model.FindPanel("a"), nullptr);
    // The link must hold in both directions after a rebuild: the record finds its new item, and
    // that item's StatusSerial leads back to the same record. No record may stay marked stale.
    for (const auto& p : model.Panels()) {
        EXPECT_EQ(p->Stale, 0);
        ASSERT_NE(p->Item(), nullptr);
        EXPECT_EQ(model.PanelBySerial(p->Item()->StatusSerial), p.get());
        EXPECT_EQ(p->Item()->HostKey, p->HostKey);
    }
}

TEST_F(DocModel, RenamedHostKeyKeepsEverySection) {
    tree.Panel("old");
    tree.Panel("other");
    model.RebuildPanels(tree.Items());
    GiveState(model.FindPanel("old"), 10);
    GiveState(model.FindPanel("other"), 20);

    // Has to come before the rebuild. The rebuild matches by key, so without the rename the record
    // "old" would be dropped and "new" would start empty.
    ASSERT_TRUE(model.RenamePanel("old", "new"));
    tree.Clear();  // the tree destroys and recreates its items after the edit
    tree.Panel("new");
    tree.Panel("other");
    model.RebuildPanels(tree.Items());

    // The expected IDs follow from GiveState with base 10, so 10 to 15 in turn prove that every
    // section moved along with the key.
    CPanelStatus* p = model.FindPanel("new");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Schedule.Name, "S10");
    EXPECT_EQ(p->Schedule.RequestId, 10);
    EXPECT_EQ(p->Interrupt.RequestId, 11);
    EXPECT_EQ(p->Telop.File, "t.tlp");
    EXPECT_EQ(p->Updater.RequestId, 12);
    EXPECT_EQ(p->WatchRequestId, 13);
    EXPECT_EQ(p->ControlRequestId, 14);
    EXPECT_EQ(p->DataRequestId, 15);
    EXPECT_EQ(model.FindPanel("old"), nullptr);
    EXPECT_EQ(model.GetPanelCount(), 2u);
    // A rename onto a key in use or from an unknown key changes nothing.
    EXPECT_FALSE(model.RenamePanel("new", "other"));
    EXPECT_FALSE(model.RenamePanel("nobody", "x"));
    // Still 20, the base given before the rename, so the refused rename onto "other" did not
    // overwrite its record.
    EXPECT_EQ(model.FindPanel("other")->Schedule.RequestId, 20);
}

// Two items may share a host key, and each gets its own record. The first keeps the record with
// its state, and the second starts with the initial request ID of -1 instead of sharing or taking
// over the first one's.
TEST_F(DocModel, DuplicateHostKeyNeverTakesAnotherPanelsRecord) {
    CPanelItem* first = tree.Panel("dup");
    model.RebuildPanels(tree.Items());
    GiveState(model.FindPanel("dup"), 30);

    CPanelItem* second = tree.Panel("dup");
    model.RebuildPanels(tree.Items());
    ASSERT_EQ(model.GetPanelCount(), 2u);
    EXPECT_EQ(model.PanelBySerial(first->StatusSerial), model.GetPanel(0));
    EXPECT_EQ(model.GetPanel(0)->Item(), first);
    EXPECT_EQ(model.GetPanel(0)->Schedule.RequestId, 30);
    EXPECT_EQ(model.PanelBySerial(second->StatusSerial), model.GetPanel(1));
    EXPECT_EQ(model.GetPanel(1)->Schedule.RequestId, -1);
    // The key alone cannot tell the two apart here; the serial cached in the passed item picks the
    // record.
    EXPECT_EQ(model.FindPanel("dup", first), model.GetPanel(0));
    EXPECT_EQ(model.FindPanel("dup", second), model.GetPanel(1));
}

TEST_F(DocModel, FindPanelUsesTheItemCacheAndExactCase) {
    CPanelItem* a = tree.Panel("Host");
    CPanelItem* b = tree.Panel("other");
    model.RebuildPanels(tree.Items());
    CPanelStatus* host = model.FindPanel("Host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(model.FindPanel("host"), nullptr);
    // "HOST" equals no key, as the line above shows for "host", yet the lookup succeeds because
    // the item still caches a current record.
    EXPECT_EQ(model.FindPanel("HOST", a), host);  // the item's cache decides

    // A stale cached record falls back to the key lookup and re-caches.
    model.MarkAllPanelsStale();
    // Points the item at the wrong record on purpose. The stale mark stops the cached serial from
    // being followed, but a lookup by key still finds stale records, so "Host" leads back to the
    // right one.
    a->StatusSerial = model.FindPanel("other")->Serial();
    EXPECT_EQ(model.FindPanel("Host", a), host);
    EXPECT_EQ(model.PanelBySerial(a->StatusSerial), host);
    EXPECT_EQ(model.FindPanel("none", b), nullptr);
    // A lookup that fails also resets the cached serial to 0, the value for no record, so the item
    // does not keep pointing at "other".
    EXPECT_EQ(b->StatusSerial, 0u);
}

TEST_F(DocModel, ItemThatOutlivesItsRecordIsNotFollowed) {
    // An item of another tree (Panel Management) caches a record that a
    // rebuild then destroys.
    CPanelItem* main = tree.Panel("gone");
    model.RebuildPanels(tree.Items());
    CPanelItem other;
    other.HostKey = "gone";
    // Passing an item to FindPanel stores the record's serial in it, even if the item was never
    // part of a rebuild.
    ASSERT_EQ(model.FindPanel("gone", &other), model.FindPanel("gone", main));
    const uint64_t serial = other.StatusSerial;
    ASSERT_NE(serial, 0u);
    tree.Clear();
    model.RebuildPanels(tree.Items());
    EXPECT_EQ(model.GetPanelCount(), 0u);
    // A serial can be looked up after its record is destroyed and simply finds nothing, where a
    // stored pointer would dangle.
    EXPECT_EQ(model.PanelBySerial(serial), nullptr);
    EXPECT_EQ(model.FindPanel("gone", &other), nullptr);  // no use of the freed record
}

TEST_F(DocModel, RecordThatOutlivesItsItemIsNotFollowed) {
    // The tree destroys its items before the document's next rebuild.
    CPanelItem* item = tree.Panel("kept");
    model.RebuildPanels(tree.Items());
    CPanelStatus* record = model.FindPanel("kept");
    ASSERT_EQ(record->Item(), item);
    tree.Clear();
    // The record outlives its item until the next rebuild, so in between Item() may be null and
    // callers have to check it.
    EXPECT_EQ(record->Item(), nullptr);
    EXPECT_EQ(model.FindPanel("kept"), record);
}

TEST_F(DocModel, PluginIdsDecidePullAndPluginKinds) {
    tree.Panel("push");
    tree.Panel("@pull", "PC-HTTP-PULL");
    tree.Panel("xml", "XML");
    tree.Panel("full", "FULL");
    tree.Panel("unloaded", "NOT-LOADED");
    model.RebuildPanels(tree.Items());
    EXPECT_FALSE(model.FindPanel("push")->IsPull());
    EXPECT_EQ(model.FindPanel("@pull")->PullPlugin, kPull);
    EXPECT_EQ(model.FindPanel("xml")->XmlPlugin, kXmlNoTelop);
    EXPECT_EQ(model.FindPanel("full")->FullPlugin, kFull);
    // An unknown plug-in ID leaves the record in place with all three pointers null, just like a
    // panel without an ID.
    CPanelStatus* unloaded = model.FindPanel("unloaded");
    EXPECT_EQ(unloaded->PullPlugin, nullptr);
    EXPECT_EQ(unloaded->XmlPlugin, nullptr);
    EXPECT_EQ(unloaded->FullPlugin, nullptr);
}

TEST_F(DocModel, UnsupportedSectionsAreClearedForXmlPanels) {
    // Records as the state files leave them before the first rebuild.
    for (const char* key : {"xml", "push"}) {
        // AppendPanel creates a record without an item; the rebuild below attaches the tree's item
        // to it by key.
        CPanelStatus* p = model.AppendPanel(key);
        p->Telop = {"/t/a.tlp", "A", "A", "P", 5, os::DateTime(2024, 1, 1), {}, {}, 1, "m"};
        p->Schedule.Name = "keep";
        p->FilesFolder = "files";
        p->LogsDate = os::DateTime(2024, 1, 2);
        p->OnAirProgram = "prog";
    }
    tree.Panel("xml", "XML");
    tree.Panel("push");
    // The clearing happens here, since only the rebuild tells the record which plug-in it has.
    model.RebuildPanels(tree.Items());

    const CPanelStatus* x = model.FindPanel("xml");
    EXPECT_EQ(x->Telop.File, "");
    EXPECT_EQ(x->Telop.Name, "");
    // The request ID goes from 5 back to -1 and the flags from 1 to 0, so the whole section
    // returns to its initial values, not just its texts.
    EXPECT_EQ(x->Telop.RequestId, -1);
    EXPECT_EQ(x->Telop.Flags, 0);
    EXPECT_EQ(x->FilesFolder, "");
    EXPECT_TRUE(x->LogsDate.IsNoDate());
    EXPECT_EQ(x->Schedule.Name, "keep");
    EXPECT_EQ(x->OnAirProgram, "prog");

    // This panel has no xml plug-in, so no capabilities restrict it and the same input survives.
    const CPanelStatus* p = model.FindPanel("push");
    EXPECT_EQ(p->Telop.File, "/t/a.tlp");
    EXPECT_EQ(p->Telop.RequestId, 5);
    EXPECT_EQ(p->FilesFolder, "files");
}

TEST_F(DocModel, WatchSwitchesStoreZeroOrOne) {
    CPanelStatus* p = model.AppendPanel("h");
    // Any non-zero value, negative ones included, is stored as 1: here 7 and -1. The second switch
    // ends up in CaptureScreen.
    CMarvikDocModel::SetAutoWatch(p, 7);
    CMarvikDocModel::SetWatchOptionFlag(p, -1);
    EXPECT_EQ(p->AutoWatch, 1);
    EXPECT_EQ(p->CaptureScreen, 1);
    CMarvikDocModel::SetAutoWatch(p, 0);
    EXPECT_EQ(p->AutoWatch, 0);
    CMarvikDocModel::SetAutoWatch(nullptr, 1);  // ignored
}

// The fixture sets only the two plug-in hooks, so these are the values the model itself starts
// with before any settings are read.
TEST_F(DocModel, InitialDocumentValues) {
    EXPECT_EQ(model.PackageCounter, 0);
    EXPECT_EQ(model.TabVisible, (std::array<int, 8>{1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(model.PullWarningValue, 60);
    EXPECT_EQ(model.WindowLayout, (std::array<int, 6>{100, 100, 1020, 550, 250, 200}));
    EXPECT_EQ(model.GeneralSettings.WatchInterval, 5);
    EXPECT_EQ(model.GeneralSettings.RetrieveProgram, 1);
    EXPECT_EQ(model.FtpAccount.Port, 21);
    EXPECT_EQ(model.HttpdSettings.Port, 80);
    EXPECT_TRUE(thePullOwner.IsPull());
    EXPECT_FALSE(thePushOwner.IsPull());
}
