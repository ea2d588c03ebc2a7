// Changes to the panel and group tables from the panel tree: each runs in
// the database lock bracket (lock, open, read, change, save, close,
// unlock), then tells Tempora and Ferrow the tables changed and brings the
// tree model up to date. Messages to the operator come after the lock is
// released, so other programs never wait on a box.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/paneltree.h"
#include "qvxdb/qvxdb.h"
#include "shared/prompt.h"

class CPluginBase;

namespace marvik {

// Posts 0x52C to Tempora and 0x538 to Ferrow (found by class and caption of
// the locale); a missing window is skipped.
void PostTableChangeNotices();

class CPanelTableService {
public:
    CPanelTableService(PanelTreeModel& tree, prompt::Prompt& prompt, std::string hostsCsv,
                       std::string groupsCsv,
                       std::function<void()> notices = PostTableChangeNotices);
    ~CPanelTableService();  // ends a batch still open
    CPanelTableService(const CPanelTableService&) = delete;
    CPanelTableService& operator=(const CPanelTableService&) = delete;

    // Panels added and stored between BeginBatch and EndBatch go into one
    // panel table kept open in one lock bracket, which EndBatch saves once,
    // followed by one pair of notices; the messages of the batch are shown
    // after the lock is released. EndBatch returns false when that save
    // failed: nothing of the batch is stored then, the plug-ins that agreed
    // to an addition are told of its deletion and the tree is read again
    // (its nodes are new). Without a readable table, BeginBatch starts no
    // batch and each change goes alone.
    void BeginBatch();
    bool EndBatch();

    // Adds a panel; with a plug-in (at most one kind) the plug-in is told
    // first and may refuse; when the insertion or the save fails after it
    // agreed, it is told of the deletion. The new node, or null.
    PanelNode* InsertPanelRecord(const QVXDB_HOST_DATA& record, CPluginBase* fullPlugin,
                                 CPluginBase* xmlPlugin);
    // Stores a panel's new record. A panel no longer in the table (5022)
    // sends no notices and leaves the tree. The node of the stored panel,
    // or null.
    PanelNode* UpdatePanelRecord(PanelNode& node, const QVXDB_HOST_DATA& record);
    void DeletePanelRecord(PanelNode& node);
    void DeleteGroupRecord(PanelNode& node);
    // A group and everything below it: each child subtree before the item,
    // later siblings before earlier ones (the plug-ins are not told). All
    // its panels go in one bracket of the panel table, then all its groups
    // in one of the group table, each followed by the notices.
    void DeleteGroupWithContents(PanelNode& node);
    PanelNode* InsertGroupRecord(const std::string& name, uint32_t parentId);
    // Refuses a parent that is the group itself (5023) or below it (5027),
    // and a group no longer in the table (5024).
    bool UpdateGroupRecord(PanelNode& node, const std::string& name, uint32_t parentId);
    // Whether the table holds the key (ASCII case ignored), read in the
    // lock bracket.
    bool HostKeyRegistered(const std::string& key);

private:
    struct Batch;
    void Notify();
    QVXDB_HANDLE BatchTable() const;
    bool* BatchChanged();
    void Say(int id, std::vector<std::string> args = {});
    // The records of these items gone from their table in one bracket, with
    // the notices when the table exists.
    void DeleteHostRecords(const std::vector<const CPanelItem*>& panels);
    void DeleteGroupRecords(const std::vector<const CPanelItem*>& groups);

    PanelTreeModel& m_tree;
    prompt::Prompt& m_prompt;
    std::string m_hostsCsv;
    std::string m_groupsCsv;
    std::function<void()> m_notices;
    std::unique_ptr<Batch> m_batch;
};

}  // namespace marvik
