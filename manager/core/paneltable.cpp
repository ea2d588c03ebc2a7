/*
 * Adds, changes and deletes panels and groups in two table files and mirrors each change in the
 * tree model. HostTable and GroupTable hold the database lock from constructor to Close, so a
 * method ends its table work before it sends notices, updates the tree or shows a message. Between
 * BeginBatch and EndBatch, panel changes share one open table, while notices and messages wait in
 * m_batch until EndBatch has saved and unlocked. Group changes stay outside the shared table and
 * are saved at once. Nodes passed by reference can be destroyed by a deletion, or by the reload
 * after a failed batch save.
 */
#include "manager/core/paneltable.h"
#include "manager/core/prompttexts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "manager/core/messagequeue.h"
#include "manager/core/paneltree.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "os/text.h"
#include "os/wm_messages.h"
#include "pluginhost/pluginbase.h"
#include "shared/dailylog.h"

namespace marvik {

namespace {

// A cap in bytes on a stored group name; the copies below also leave the last byte of the field
// for the terminator.
constexpr size_t kGroupNameMax = 255;

// The host table in the lock bracket: open (null for a file not there
// yet), the caller's work, close and unlock. Within a batch it is the
// batch's table, already open in the batch's bracket, and a save only marks
// the batch changed.
class HostTable {
public:
    // A batch handle makes the object a borrower: it takes no lock, and Close leaves the table
    // open for the batch. batchChanged must be non-null in that case, since Save writes through
    // it.
    HostTable(const std::string& path, QVXDB_HANDLE batchTable = 0, bool* batchChanged = nullptr)
        : m_path(path), m_batchChanged(batchChanged) {
        if (batchTable) {
            m_table = batchTable;
            m_borrowed = true;
            m_locked = false;
            return;
        }
        QVXDB_Lock();
        m_table = QVXDB_OpenHostTable(os::IsRegularFile(path) ? path.c_str() : nullptr);
    }
    ~HostTable() { Close(); }
    // Can run twice, once by the caller ahead of a message and again from the destructor; the
    // zeroed handle and m_locked make the second call do nothing.
    void Close() {
        if (m_borrowed) {
            m_table = 0;
            return;
        }
        if (m_table) {
            QVXDB_CloseHostTable(m_table);
            m_table = 0;
        }
        if (m_locked) {
            QVXDB_Unlock();
            m_locked = false;
        }
    }
    QVXDB_HANDLE get() const { return m_table; }
    bool Save() {
        if (m_borrowed) {
            *m_batchChanged = true;
            // True here means accepted, not written: the write happens in EndBatch, which handles
            // its failure.
            return true;
        }
        return QVXDB_SaveHostTable(m_table, m_path.c_str()) != 0;
    }
    bool HasKey(const std::string& key) const {
        return QVXDB_FindHost(m_table, key.c_str(), nullptr) >= 0;
    }

private:
    std::string m_path;
    bool* m_batchChanged;
    QVXDB_HANDLE m_table = 0;
    bool m_locked = true;
    bool m_borrowed = false;
};

// The same bracket for the group table, without a borrowed mode: a group change opens, saves and
// closes the table by itself even while a batch is open.
class GroupTable {
public:
    explicit GroupTable(const std::string& path) : m_path(path) {
        QVXDB_Lock();
        m_table = QVXDB_OpenGroupTable(os::IsRegularFile(path) ? path.c_str() : nullptr);
    }
    ~GroupTable() { Close(); }
    void Close() {
        if (m_table) {
            QVXDB_CloseGroupTable(m_table);
            m_table = 0;
        }
        if (m_locked) {
            QVXDB_Unlock();
            m_locked = false;
        }
    }
    QVXDB_HANDLE get() const { return m_table; }
    bool Save() { return QVXDB_SaveGroupTable(m_table, m_path.c_str()) != 0; }

private:
    std::string m_path;
    QVXDB_HANDLE m_table = 0;
    bool m_locked = true;
};

// What a plug-in is told about a panel; Custom2 is withheld from an xml plug-in.
PluginPanelInfo InfoOf(const QVXDB_HOST_DATA& r, bool xml) {
    return PluginPanelInfo{r.Name, r.HostKey, r.GroupId, r.Custom1, xml ? "" : r.Custom2};
}

}  // namespace

void PostTableChangeNotices() {
    struct Target {
        const char* cls;
        std::string caption;
        uint32_t message;
    };
    const Target targets[] = {
        {os::kTemporaWindow.className, os::LocaleCaption(os::kTemporaWindow),
         os::WM_HOST_DATA_CHANGED},
        {CMessageQueue::kFerrowClassName, CMessageQueue::FerrowCaption(),
         os::WM_DIST_HOSTS_CHANGED},
    };
    for (const Target& t : targets) {
        std::string caption;
        if (os::FindWindowCaption(t.cls, &caption) && caption == t.caption) {
            os::PostMessageToClass(t.cls, t.message, 0, 0);
        }
    }
}

CPanelTableService::CPanelTableService(PanelTreeModel& tree, prompt::Prompt& prompt,
                                       std::string hostsCsv, std::string groupsCsv,
                                       std::function<void()> notices)
    : m_tree(tree),
      m_prompt(prompt),
      m_hostsCsv(std::move(hostsCsv)),
      m_groupsCsv(std::move(groupsCsv)),
      m_notices(std::move(notices)) {}

// A batch's open panel table and what waits for its end.
struct CPanelTableService::Batch {
    QVXDB_HANDLE table = 0;
    bool changed = false;
    // Set by Notify, so that many changes lead to one round of notices.
    bool notify = false;
    std::vector<prompt::Request> messages;
    // Panels a plug-in agreed to: told of the deletion should the save fail.
    struct Added {
        CPluginBase* plugin;
        QVXDB_HOST_DATA record;
        bool xml;
    };
    // Holds each panel the batch inserted, with a null plugin where none was involved: EndBatch
    // counts them all for its log entry but calls only the plug-ins that are there.
    std::vector<Added> added;
};

// EndBatch may reload the tree and show messages, so the tree and the prompt have to outlive this
// service.
CPanelTableService::~CPanelTableService() {
    EndBatch();
}

void CPanelTableService::BeginBatch() {
    // Batches do not nest: a second call changes nothing, and the first EndBatch ends the batch.
    if (m_batch) {
        return;
    }
    auto batch = std::make_unique<Batch>();
    QVXDB_Lock();
    batch->table =
        QVXDB_OpenHostTable(os::IsRegularFile(m_hostsCsv) ? m_hostsCsv.c_str() : nullptr);
    if (!batch->table) {
        QVXDB_Unlock();
        return;  // each change then opens the table itself, as without a batch
    }
    // Set only once the table is open, so elsewhere a non-null m_batch means an open table and a
    // held lock.
    m_batch = std::move(batch);
}

bool CPanelTableService::EndBatch() {
    if (!m_batch) {
        return true;
    }
    // m_batch is emptied first, so that Notify below sends the notices instead of setting the flag
    // again.
    const std::unique_ptr<Batch> batch = std::move(m_batch);
    // A batch without changes counts as saved and leaves the file alone.
    const bool saved =
        !batch->changed || QVXDB_SaveHostTable(batch->table, m_hostsCsv.c_str()) != 0;
    QVXDB_CloseHostTable(batch->table);
    QVXDB_Unlock();
    if (!saved) {
        // The panels the batch added or changed are not stored: the tree is
        // read again so that it shows what the table holds.
        theLog().Error(
            "[PanelTable] the panel table was not saved: " + std::to_string(batch->added.size()) +
            " panels of the batch not added, its changes lost");
        for (const Batch::Added& a : batch->added) {
            if (a.plugin) {
                const PluginPanelInfo info = InfoOf(a.record, a.xml);
                a.plugin->CallOnPanelDeleted(&info);
            }
        }
        // Load adds to what the tree holds, so the tree is emptied first. Node pointers kept from
        // before are invalid afterwards.
        m_tree.Clear();
        m_tree.Load(m_groupsCsv, m_hostsCsv, true);
    }
    if (batch->notify) {
        Notify();
    }
    for (prompt::Request& request : batch->messages) {
        m_prompt.Ask(request);
    }
    return saved;
}

void CPanelTableService::Notify() {
    if (m_batch) {
        m_batch->notify = true;
        return;
    }
    m_notices();
}

// Null outside a batch, which makes HostTable lock and open for itself.
QVXDB_HANDLE CPanelTableService::BatchTable() const {
    return m_batch ? m_batch->table : 0;
}

bool* CPanelTableService::BatchChanged() {
    return m_batch ? &m_batch->changed : nullptr;
}

void CPanelTableService::Say(int id, std::vector<std::string> args) {
    prompt::Request request = PromptRequest(id, std::move(args));
    if (m_batch) {
        // Nobody waits on a box for the lock the batch holds.
        m_batch->messages.push_back(std::move(request));
        return;
    }
    m_prompt.Ask(request);
}

PanelNode* CPanelTableService::InsertPanelRecord(const QVXDB_HOST_DATA& record,
                                                 CPluginBase* fullPlugin, CPluginBase* xmlPlugin) {
    if (fullPlugin && xmlPlugin) {
        return nullptr;
    }
    CPluginBase* plugin = fullPlugin ? fullPlugin : xmlPlugin;
    const std::string key = FieldText(record.HostKey, sizeof record.HostKey);
    HostTable table(m_hostsCsv, BatchTable(), BatchChanged());
    if (!table.get()) {
        return nullptr;
    }
    // Close comes before Say so that, outside a batch, the box opens with the lock released.
    // Within a batch it only drops the borrowed handle, and Say queues the request.
    if (table.HasKey(key)) {
        table.Close();
        if (fullPlugin) {
            Say(265);
        } else if (!key.empty() && key[0] == '@') {
            Say(268);
        } else {
            Say(5015);
        }
        return nullptr;
    }
    // Without a plug-in both pointers are null and the xml flag comes out true; that has no
    // effect, as info is then not used.
    const PluginPanelInfo info = InfoOf(record, plugin == xmlPlugin);
    // A result of 0 is a refusal. The plug-in is asked with the table still open and locked, so
    // the duplicate check above still holds when the record goes in.
    if (plugin && plugin->CallOnPanelAdded(&info) == 0) {
        return nullptr;
    }
    // Within a batch Save only marks the change, so stored can be true for a panel whose write
    // fails later; its entry in the batch's added list covers that case.
    const bool stored = QVXDB_InsertHost(table.get(), -1, &record) != 0 && table.Save();
    table.Close();
    if (!stored) {
        // The plug-in was told of a panel that is not there: take it back.
        theLog().Error("[InsertPanelRecord] the panel table was not changed: " + key);
        if (plugin) {
            plugin->CallOnPanelDeleted(&info);
        }
        return nullptr;
    }
    Notify();
    if (m_batch) {
        m_batch->added.push_back({plugin, record, plugin == xmlPlugin});
    }
    auto item = std::make_unique<CPanelItem>();
    FillPanelItem(record, *item);
    // The node is appended as the last child, which PlaceSorted relies on.
    PanelNode* node = m_tree.InsertPanelItem(std::move(item));
    PanelTreeModel::PlaceSorted(*node);
    return node;
}

PanelNode* CPanelTableService::UpdatePanelRecord(PanelNode& node, const QVXDB_HOST_DATA& record) {
    const std::string oldKey = node.item->HostKey;
    const std::string newKey = FieldText(record.HostKey, sizeof record.HostKey);
    HostTable table(m_hostsCsv, BatchTable(), BatchChanged());
    if (!table.get()) {
        return nullptr;
    }
    // A new key that differs only in case is no conflict: going from ab12 to AB12 skips HasKey,
    // which would find the very record being changed.
    if (!os::EqualsNoCaseAscii(oldKey, newKey) && table.HasKey(newKey)) {
        table.Close();
        if (!newKey.empty() && newKey[0] == '@') {
            Say(268);
        } else {
            Say(5015);
        }
        return nullptr;
    }
    // The table still holds the record under its old key, so that key finds it even when the key
    // is changing.
    const int index = QVXDB_FindHost(table.get(), oldKey.c_str(), nullptr);
    const bool found = index >= 0;
    if (found) {
        QVXDB_SetHost(table.get(), index, &record);
        table.Save();
    }
    table.Close();
    if (!found) {
        // Deleted meanwhile (by another manager): nothing to announce, and
        // the panel leaves the tree.
        Say(5022);
        // node is destroyed here, unlike on the other null returns, so a caller must look the
        // panel up again before touching it.
        m_tree.DeleteNode(node);
        return nullptr;
    }
    Notify();
    return m_tree.ReplacePanelItem(node, record);
}

// Within a batch this reads the batch's table, so panels added but not yet saved count as
// registered. A table that cannot be opened gives false.
bool CPanelTableService::HostKeyRegistered(const std::string& key) {
    HostTable table(m_hostsCsv, BatchTable(), BatchChanged());
    return table.get() && table.HasKey(key);
}

void CPanelTableService::DeleteHostRecords(const std::vector<const CPanelItem*>& panels) {
    if (panels.empty() || !os::IsRegularFile(m_hostsCsv)) {
        return;
    }
    {
        // The enclosing block makes HostTable close and unlock before Notify prompts other
        // programs to read the table.
        HostTable table(m_hostsCsv, BatchTable(), BatchChanged());
        if (table.get()) {
            bool changed = false;
            for (const CPanelItem* panel : panels) {
                // Looked up anew for each panel, because an index found earlier need not hold
                // after a deletion.
                const int index = QVXDB_FindHost(table.get(), panel->HostKey.c_str(), nullptr);
                // The |= evaluates its right side even when changed is already true, so no
                // deletion is skipped. A record already gone leaves changed as it was.
                changed |= index >= 0 && QVXDB_DeleteHost(table.get(), index);
            }
            if (changed) {
                table.Save();
            }
        }
    }
    Notify();
}

// Works like DeleteHostRecords but finds records by GroupId in a table of its own; the notices
// still wait for the end of an open batch.
void CPanelTableService::DeleteGroupRecords(const std::vector<const CPanelItem*>& groups) {
    if (groups.empty() || !os::IsRegularFile(m_groupsCsv)) {
        return;
    }
    {
        GroupTable table(m_groupsCsv);
        if (table.get()) {
            bool changed = false;
            for (const CPanelItem* group : groups) {
                const int index = QVXDB_FindGroup(table.get(), group->GroupId, nullptr);
                changed |= index >= 0 && QVXDB_DeleteGroup(table.get(), index);
            }
            if (changed) {
                table.Save();
            }
        }
    }
    Notify();
}

// The record goes first: DeleteNode frees node.item, whose HostKey finds the record.
void CPanelTableService::DeletePanelRecord(PanelNode& node) {
    DeleteHostRecords({node.item});
    m_tree.DeleteNode(node);
}

// Only this group's own record leaves the table, while DeleteNode drops the whole subtree from the
// model; DeleteGroupWithContents also removes the records below it.
void CPanelTableService::DeleteGroupRecord(PanelNode& node) {
    DeleteGroupRecords({node.item});
    m_tree.DeleteNode(node);
}

void CPanelTableService::DeleteGroupWithContents(PanelNode& node) {
    // The subtree's items in the order they go: each child subtree before
    // its item, later siblings first.
    std::vector<const CPanelItem*> panels, groups;
    // For a group G with children A, H (a group holding B) and C, the panels come out as C, B, A
    // and the groups as H, G.
    std::function<void(const PanelNode&)> collect = [&](const PanelNode& n) {
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
            if ((*it)->IsGroup()) {
                collect(**it);
            } else {
                panels.push_back((*it)->item);
            }
        }
        groups.push_back(n.item);
    };
    collect(node);
    // One bracket per table: a group of a thousand panels must not read
    // and write the table, nor make the other programs read it, a thousand
    // times.
    DeleteHostRecords(panels);
    DeleteGroupRecords(groups);
    // Last, since both lists point to items this call frees.
    m_tree.DeleteNode(node);
}

PanelNode* CPanelTableService::InsertGroupRecord(const std::string& name, uint32_t parentId) {
    QVXDB_GROUP_DATA record{};
    // record starts zeroed and the copy stops short of the last byte, so a name cut at the limit
    // still ends in a terminator.
    std::strncpy(record.Name, name.c_str(), std::min(kGroupNameMax, sizeof record.Name - 1));
    record.ParentId = parentId;
    bool stored = false;
    {
        GroupTable table(m_groupsCsv);
        if (!table.get()) {
            return nullptr;
        }
        // Nothing here sets GroupId, so the id the tree item takes below is the one
        // QVXDB_InsertGroup leaves in the record.
        stored = QVXDB_InsertGroup(table.get(), -1, &record) != 0 && table.Save();
    }
    Notify();
    if (!stored) {
        return nullptr;
    }
    auto item = std::make_unique<CPanelItem>();
    item->Kind = PANEL_ITEM_GROUP;
    item->GroupId = record.GroupId;
    item->ParentId = record.ParentId;
    item->Name = FieldText(record.Name, sizeof record.Name);
    // Parent id 0 means the top level; an id without a node in the tree ends up there too.
    PanelNode* parent = parentId ? m_tree.FindGroupItem(parentId) : nullptr;
    PanelNode* node = m_tree.InsertGroupItem(std::move(item), parent ? *parent : m_tree.Root());
    PanelTreeModel::Sort(*node->parent);
    return node;
}

bool CPanelTableService::UpdateGroupRecord(PanelNode& node, const std::string& name,
                                           uint32_t parentId) {
    // The walk below compares only the ParentId of each ancestor, so a group named as its own
    // parent has to be caught here.
    if (parentId == node.item->GroupId) {
        Say(5023);
        return false;
    }
    // Climbs from the new parent by ParentId. Moving group 3 under 7, where 7 lies in 5 and 5 in
    // 3, passes 7 (parent 5) and stops at 5 (parent 3) with message 5027.
    for (const PanelNode* up = m_tree.FindGroupItem(parentId); up && up->IsGroup();
         up = up->item->ParentId ? m_tree.FindGroupItem(up->item->ParentId) : nullptr) {
        if (up->item->ParentId == node.item->GroupId) {
            Say(5027);
            return false;
        }
    }
    QVXDB_GROUP_DATA record{};
    bool stored = false;
    {
        GroupTable table(m_groupsCsv);
        if (!table.get()) {
            return false;
        }
        // The stored record is read first, so that fields not changed below are written back as
        // they were.
        const int index = QVXDB_FindGroup(table.get(), node.item->GroupId, &record);
        if (index < 0) {
            table.Close();
            Say(5024);
            return false;
        }
        // strncpy writes no terminator when the name fills the limit; without the clearing, bytes
        // of the old name could follow the new one.
        std::memset(record.Name, 0, sizeof record.Name);
        std::strncpy(record.Name, name.c_str(), std::min(kGroupNameMax, sizeof record.Name - 1));
        record.ParentId = parentId;
        stored = QVXDB_SetGroup(table.get(), index, &record) != 0 && table.Save();
    }
    Notify();
    if (!stored) {
        return false;
    }
    // The tree follows only after the write succeeded, and takes the name from the record so that
    // a shortened one matches the table.
    node.item->Name = FieldText(record.Name, sizeof record.Name);
    node.item->ParentId = parentId;
    PanelNode* parent = parentId ? m_tree.FindGroupItem(parentId) : nullptr;
    PanelNode& target = parent ? *parent : m_tree.Root();
    // A plain rename leaves the node under its parent; in both cases the sort below restores the
    // order.
    PanelNode* moved = node.parent == &target ? &node : PanelTreeModel::MoveItem(node, target);
    PanelTreeModel::Sort(*moved->parent);
    return true;
}

}  // namespace marvik
