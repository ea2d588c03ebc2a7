/*
 * Carries out the tree's commands on panels and groups: add, edit, delete, drop, and the
 * registration of accepted viewers. A command fills a values struct, lets the dialog seam change
 * it, turns it into a database record and hands that to the table service, which answers with the
 * node that now stands in the tree. The shared state is m_selected: it supplies the group for new
 * items and the target of an edit or delete, and it moves to the node a command stored. A plug-in
 * that owns a panel is asked after the dialog or prompt and before the write, so its refusal
 * leaves the tables untouched.
 */
#include "manager/core/paneltreeops.h"
#include "manager/core/prompttexts.h"

#include "manager/core/marvikdocmodel.h"
#include "manager/core/paneltree.h"
#include "os/text.h"
#include "pluginhost/xmlplugin.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"

namespace marvik {

namespace {

constexpr const char* kRootText = "(Root)";

// Compares without regard to ASCII case. A panel with a different plug-in ID, or with none, counts
// as push throughout these commands.
bool IsPull(const CPanelItem& item) {
    return os::EqualsNoCaseAscii(item.PluginId, kPullPluginId);
}

// Kind 2 is pull, and every other kind is push. For pull the FTP user, password and port in v are
// left alone, so a new panel keeps the document's account and an edited one keeps its stored
// values. The MAC address is replaced in both cases, even by an empty one.
void ApplyAcceptedValues(PanelInfoValues& v, int kind, const std::string& mac,
                         const std::string& user, const std::string& password, int port) {
    v.strMacAddress = mac;
    if (kind == 2) {
        v.bPush = 0;
    } else {
        v.bPush = 1;
        v.strUser = user;
        v.strPassword = password;
        v.nPort = port;
    }
}

// substr counts bytes, so the length has to come from Utf8CutLength: cutting at the bare limit
// could split a multibyte character.
std::string Cut(const std::string& text, size_t limit) {
    return text.substr(0, os::Utf8CutLength(text, limit));
}

// A stored panel's power and clock-sync times into a record.
void CopyStoredTimes(const CPanelItem& item, QVXDB_HOST_DATA& r) {
    r.PowerOnHour = static_cast<uint32_t>(item.PowerOnTime.Hour());
    r.PowerOnMinute = static_cast<uint32_t>(item.PowerOnTime.Minute());
    r.PowerOffHour = static_cast<uint32_t>(item.PowerOffTime.Hour());
    r.PowerOffMinute = static_cast<uint32_t>(item.PowerOffTime.Minute());
    r.ClockSyncHour = static_cast<uint32_t>(item.ClockSyncTime.Hour());
    r.ClockSyncMinute = static_cast<uint32_t>(item.ClockSyncTime.Minute());
}

// What a plug-in is told of a panel as it is stored.
PluginPanelInfo InfoOf(const CPanelItem& item) {
    // These are pointers into the item's own strings, so callers pass the result to the plug-in
    // before they store or delete the panel.
    return {item.Name.c_str(), item.HostKey.c_str(), item.GroupId, item.Custom1.c_str(),
            item.Custom2.c_str()};
}

// The record the full-kind plug-in panel dialog's values make.
QVXDB_HOST_DATA PluginRecord(const PluginPanelValues& v, const std::string& pluginId) {
    // Value initialisation leaves zero what this dialog has no values for: MAC address, FTP
    // account, power and clock settings.
    QVXDB_HOST_DATA record{};
    record.GroupId = v.nGroupId;
    SetRecordField(record.Name, sizeof record.Name, v.strPanelName);
    SetRecordField(record.HostKey, sizeof record.HostKey, v.strTerminalId);
    SetRecordField(record.Comment1, sizeof record.Comment1, v.strRemarks[0]);
    SetRecordField(record.Comment2, sizeof record.Comment2, v.strRemarks[1]);
    SetRecordField(record.Comment3, sizeof record.Comment3, v.strRemarks[2]);
    SetRecordField(record.Custom1, sizeof record.Custom1, v.strCustom1);
    SetRecordField(record.Custom2, sizeof record.Custom2, v.strCustom2);
    SetRecordField(record.PluginId, sizeof record.PluginId, pluginId);
    return record;
}

}  // namespace

// Prepares values for the dialog, and must run before JoinMac in the calls without a dialog too,
// since it is what splits the address into strMacPart. It also records the starting key and type
// that EditPanel later compares with the result.
void OpenPanelInfo(PanelInfoValues& v) {
    if (!std::string(os::TrimBlanks(v.strMacAddress)).empty()) {
        v.strMacPart = SplitMac(v.strMacAddress);
    }
    if (v.pPlugin) {
        v.bNotifiedAddress = false;
    } else {
        // True just for a push panel whose key begins with '@'; the empty test has to come before
        // the look at the first character.
        v.bNotifiedAddress = v.bPush && !v.strHostKey.empty() && v.strHostKey[0] == '@';
    }
    v.strInitialHostKey = v.strHostKey;
    // In acceptance mode v.bPush already holds the accepted type, so EditPanel sets bInitialPush
    // beforehand. Example: a stored pull panel accepted as push has bInitialPush 0 and bPush 1;
    // copying here would make both 1 and hide the change.
    if (v.nMode != PANEL_DLG_EDIT_ACCEPTANCE) {
        v.bInitialPush = v.bPush;
    }
}

// cancelForceAll may be empty; EditPanel tests it before calling.
CPanelTreeOps::CPanelTreeOps(PanelTreeModel& tree, CPanelTableService& table, CMarvikDocModel& doc,
                             prompt::Prompt& prompt, CPanelDialogSeam& dialogs,
                             std::function<void(const std::string&)> cancelForceAll)
    : m_tree(tree),
      m_table(table),
      m_doc(doc),
      m_prompt(prompt),
      m_dialogs(dialogs),
      m_cancelForceAll(std::move(cancelForceAll)) {}

std::vector<PanelTreeModel::GroupChoice> CPanelTreeOps::GroupChoices() const {
    return m_tree.CollectGroupChoices(kRootText);
}

// GroupId is a group's own ID on a group item and the containing group on a panel item, so one
// field answers for both. With the root selected (its item is null) or nothing selected, the
// result is 0, the root.
uint32_t CPanelTreeOps::DefaultGroup() const {
    return m_selected && m_selected->item ? m_selected->item->GroupId : 0;
}

bool CPanelTreeOps::HasXmlPlugins() const {
    return m_doc.XmlPlugins.GetCount() > 0;
}

// The group comes from the current selection, so a caller that wants another group must set
// m_selected first, as the batch registration does. The FTP account is the document's default and
// may be overwritten by accepted values.
PanelInfoValues CPanelTreeOps::NewPanelValues(std::string caption) const {
    PanelInfoValues v;
    v.strCaption = std::move(caption);
    v.strOkText = "Add";
    v.strName = TranslateText("New Panel 1");
    v.nGroupId = DefaultGroup();
    v.strUser = m_doc.FtpAccount.UserName;
    v.strPassword = m_doc.FtpAccount.Password;
    v.nPort = m_doc.FtpAccount.Port;
    return v;
}

PluginPanelValues CPanelTreeOps::PluginValues(CFullPlugin& plugin, const char* caption,
                                              const char* okText, uint32_t groupId) const {
    PluginPanelValues v;
    v.pPlugin = &plugin;
    // The name goes into the translated caption.
    v.strCaption = prompt::FormatText(TranslateText(caption), {plugin.GetPanelTypeName()});
    v.strOkText = okText;
    v.strPanelName = TranslateText("New Panel 1");
    v.nGroupId = groupId;
    v.groups = GroupChoices();
    return v;
}

bool CPanelTreeOps::ShowPanelInfo(PanelInfoValues& v) {
    // Made for the dialog alone: a walk of the whole tree.
    v.groups = GroupChoices();
    return m_dialogs.ShowPanelInfo(v);
}

// A null node, meaning that nothing was inserted, keeps the old selection. The edit methods
// differ: they assign the result of the store directly, so a refused store clears the selection.
bool CPanelTreeOps::SelectInserted(PanelNode* node) {
    if (node) {
        m_selected = node;
    }
    return node != nullptr;
}

// A hit also moves the selection, which EditPanel relies on. A caller that needs the old selection
// must save it first. A miss changes nothing.
PanelNode* CPanelTreeOps::FindPanel(const std::string& hostKey) {
    PanelNode* found = m_tree.FindPanelItem(hostKey);
    if (found) {
        m_selected = found;
    }
    return found;
}

PanelNode* CPanelTreeOps::FindGroup(uint32_t groupId) {
    PanelNode* found = m_tree.FindGroupItem(groupId);
    if (found) {
        m_selected = found;
    }
    return found;
}

namespace {

// An icon number outside 0 to TREE_IMAGE_PLUGIN_COUNT - 1 falls back to the first plug-in image:
// -1 gives TREE_IMAGE_PLUGIN + 0, while 1, when in range, gives TREE_IMAGE_PLUGIN + 1.
int PluginImage(int panelIcon) {
    const bool pictured = panelIcon >= 0 && panelIcon < TREE_IMAGE_PLUGIN_COUNT;
    return TREE_IMAGE_PLUGIN + (pictured ? panelIcon : 0);
}

}  // namespace

// The first match decides: group, built-in plug-in, XML plug-in, full plug-in. An ID found in none
// of the lists, such as that of a plug-in that is not loaded, gets the push image.
int TreeImageOf(const CPanelItem& item, const CMarvikDocModel& doc) {
    if (item.IsGroup()) {
        return TREE_IMAGE_GROUP;
    }
    if (doc.BuiltInPlugins.FindById(item.PluginId)) {
        return TREE_IMAGE_PULL;
    }
    if (const CXmlPlugin* xml = doc.XmlPlugins.FindById(item.PluginId)) {
        return PluginImage(xml->Info.Type.PanelIcon);
    }
    if (const CFullPlugin* full = doc.FullPlugins.FindById(item.PluginId)) {
        return PluginImage(full->Type.PanelIcon);
    }
    return TREE_IMAGE_PUSH;
}

void FillHostRecord(const CPanelItem& item, QVXDB_HOST_DATA& r) {
    // Cleared first, so that nothing from the caller's uninitialised record remains in fields not
    // set below.
    r = QVXDB_HOST_DATA{};
    r.GroupId = item.GroupId;
    SetRecordField(r.Name, sizeof r.Name, item.Name);
    SetRecordField(r.HostKey, sizeof r.HostKey, item.HostKey);
    SetRecordField(r.MacAddress, sizeof r.MacAddress, item.MacAddress);
    SetRecordField(r.FtpUser, sizeof r.FtpUser, item.FtpUser);
    SetRecordField(r.FtpPassword, sizeof r.FtpPassword, item.FtpPassword);
    r.FtpPort = static_cast<uint32_t>(item.FtpPort);
    r.PowerControl = static_cast<uint32_t>(item.PowerControl);
    r.ClockSync = static_cast<uint32_t>(item.ClockSync);
    CopyStoredTimes(item, r);
    SetRecordField(r.Comment1, sizeof r.Comment1, item.Comment1);
    SetRecordField(r.Comment2, sizeof r.Comment2, item.Comment2);
    SetRecordField(r.Comment3, sizeof r.Comment3, item.Comment3);
    SetRecordField(r.PluginId, sizeof r.PluginId, item.PluginId);
    SetRecordField(r.Custom1, sizeof r.Custom1, item.Custom1);
    SetRecordField(r.Custom2, sizeof r.Custom2, item.Custom2);
}

bool CPanelTreeOps::DropItem(PanelNode& dragged, PanelNode& target) {
    // CanDrag has to pass before dragged.item is dereferenced below, because the root has no item.
    if (!PanelTreeModel::CanDrag(dragged) || !PanelTreeModel::CanDrop(dragged, target)) {
        return false;
    }
    // A panel as target stands for the group that holds it: dropping on a panel in group 5 moves
    // the item into group 5. The result is thus a group or the root, and the root counts as ID 0.
    const PanelNode* drop = PanelTreeModel::GetDropTarget(target);
    const uint32_t groupId = drop->IsRoot() ? 0 : drop->item->GroupId;
    const CPanelItem& item = *dragged.item;
    if (dragged.IsPanel()) {
        // A drop within the same group changes nothing, so no record is written and the selection
        // stays.
        if (groupId == item.GroupId) {
            return false;
        }
        QVXDB_HOST_DATA record;
        // The whole stored record is copied and just the group replaced, because the update takes
        // a full record and would otherwise lose the other fields.
        FillHostRecord(item, record);
        record.GroupId = groupId;
        m_selected = m_table.UpdatePanelRecord(dragged, record);
        return m_selected != nullptr;
    }
    // For a group the current place is ParentId; its GroupId is its own ID.
    if (groupId == item.ParentId) {
        return false;
    }
    // Copied before the update, because the group is looked up again by ID afterwards and neither
    // the dragged node nor its item is relied on past that call.
    const uint32_t movedId = item.GroupId;
    if (!m_table.UpdateGroupRecord(dragged, item.Name, groupId)) {
        return false;
    }
    m_selected = m_tree.FindGroupItem(movedId);
    return true;
}

// Custom2 is not carried over, so the editors that start from these values write it back from the
// item before they store.
PanelInfoValues CPanelTreeOps::ValuesOf(const CPanelItem& item) const {
    PanelInfoValues v;
    v.nMode = PANEL_DLG_EDIT;
    v.nGroupId = item.GroupId;
    v.strName = item.Name;
    v.strHostKey = item.HostKey;
    v.strComment1 = item.Comment1;
    v.strComment2 = item.Comment2;
    v.strComment3 = item.Comment3;
    v.strMacAddress = item.MacAddress;
    v.strUser = item.FtpUser;
    v.strPassword = item.FtpPassword;
    v.nPort = item.FtpPort;
    v.bPowerControl = item.PowerControl ? 1 : 0;
    v.nPowerOnHour = item.PowerOnTime.Hour();
    v.nPowerOnMinute = item.PowerOnTime.Minute();
    v.nPowerOffHour = item.PowerOffTime.Hour();
    v.nPowerOffMinute = item.PowerOffTime.Minute();
    v.bClockSync = item.ClockSync ? 1 : 0;
    v.nSyncHour = item.ClockSyncTime.Hour();
    v.nSyncMinute = item.ClockSyncTime.Minute();
    v.bPush = IsPull(item) ? 0 : 1;
    v.strCustom1 = item.Custom1;
    return v;
}

// Without plug-ins there is nothing to choose, and the plain dialog opens at once. Otherwise the
// list order fixes the meaning of the answer: 0 is the standard terminal, then come the XML
// plug-ins, then the full ones.
void CPanelTreeOps::OnAddPanel() {
    const int xmlCount = m_doc.XmlPlugins.GetCount();
    const int fullCount = m_doc.FullPlugins.GetCount();
    if (xmlCount + fullCount == 0) {
        AddPanel(nullptr, nullptr, 1, "", "", "", 0, false);
        return;
    }
    std::vector<std::string> items{"Standard terminal"};
    for (int i = 0; i < xmlCount; ++i) {
        items.push_back(m_doc.XmlPlugins.GetAt(i)->GetPanelTypeName());
    }
    for (int i = 0; i < fullCount; ++i) {
        items.push_back(m_doc.FullPlugins.GetAt(i)->GetPanelTypeName());
    }
    // Both plug-in methods count from 1. With 2 XML and 3 full plug-ins, choice 2 is XML plug-in 2
    // and choice 4 is full plug-in 4 - 2 = 2. A number outside 0 to 5 adds nothing.
    const int choice = m_dialogs.ChooseTerminalType(items);
    if (choice == 0) {
        AddPanel(nullptr, nullptr, 1, "", "", "", 0, false);
    } else if (choice >= 1 && choice <= xmlCount) {
        AddXmlPluginPanel(choice);
    } else if (choice > xmlCount && choice <= xmlCount + fullCount) {
        AddFullPluginPanel(choice - xmlCount);
    }
}

// Serves the menu (name and hostKey null) and accepted viewers. The kind, MAC address and account
// arguments count only when hostKey is given. False when the dialog is cancelled or the table
// inserts nothing.
bool CPanelTreeOps::AddPanel(const std::string* name, const std::string* hostKey, int kind,
                             const std::string& mac, const std::string& user,
                             const std::string& password, int port, bool noDialog) {
    PanelInfoValues v = NewPanelValues(HasXmlPlugins() ? "Add New Panel (Normal terminal)"
                                                       : "Add New Panel (Viewer PC)");
    if (name) {
        v.strName = *name;
    }
    if (hostKey) {
        v.strHostKey = *hostKey;
        ApplyAcceptedValues(v, kind, mac, user, password, port);
    }
    OpenPanelInfo(v);
    if (noDialog) {
        // No dialog puts the address together here, so it is rebuilt from the parts OpenPanelInfo
        // made; the stored address then has JoinMac's form.
        v.strMacAddress = JoinMac(v.strMacPart);
    } else if (!ShowPanelInfo(v)) {
        return false;
    }
    QVXDB_HOST_DATA record;
    FillHostRecord(v, record);
    return SelectInserted(m_table.InsertPanelRecord(record, nullptr, nullptr));
}

// With a hostKey the panel is searched for and selected; without one the selection must already be
// a panel, and kind, MAC address and account are ignored. The selection ends on the stored node
// or, after a refused store, on null.
bool CPanelTreeOps::EditPanel(const std::string* hostKey, int kind, const std::string& mac,
                              const std::string& user, const std::string& password, int port,
                              bool noDialog) {
    if (hostKey) {
        if (!FindPanel(*hostKey)) {
            return false;
        }
    } else if (!m_selected || !m_selected->IsPanel()) {
        return false;
    }
    PanelNode& node = *m_selected;
    // Refers to the stored panel, which keeps its old values until StoreEdit at the end. The
    // comparisons and the fields carried over below depend on that.
    const CPanelItem& item = *node.item;
    PanelInfoValues v = ValuesOf(item);
    v.strCaption = HasXmlPlugins() ? "Edit Panel (Normal terminal)" : "Edit Panel (Viewer PC)";
    v.strOkText = "Change";
    if (hostKey) {
        v.nMode = PANEL_DLG_EDIT_ACCEPTANCE;
        v.strHostKey = *hostKey;
        // Has to precede ApplyAcceptedValues, which overwrites bPush with the accepted type.
        v.bInitialPush = v.bPush;
        ApplyAcceptedValues(v, kind, mac, user, password, port);
    }
    // Without the dialog too, the initial key and type are the panel's, so
    // that only a real change ends its distributions.
    OpenPanelInfo(v);
    if (noDialog) {
        v.strMacAddress = JoinMac(v.strMacPart);
    } else if (!ShowPanelInfo(v)) {
        return false;
    }
    // A key that differs only in ASCII case counts as the same here: "@ab" changed to "@AB"
    // cancels nothing. The callback gets the old key, still in the item because the store comes
    // later.
    if (v.bPush != v.bInitialPush || !os::EqualsNoCaseAscii(v.strHostKey, v.strInitialHostKey)) {
        if (m_cancelForceAll) {
            m_cancelForceAll(item.HostKey);
        }
    }
    QVXDB_HOST_DATA record;
    FillHostRecord(v, record);
    // A pull panel keeps its stored power and clock settings, whatever the values hold for them; a
    // push panel takes them from the values.
    if (!v.bPush) {
        record.PowerControl = item.PowerControl ? 1 : 0;
        record.ClockSync = item.ClockSync ? 1 : 0;
        CopyStoredTimes(item, record);
    }
    // The custom fields belong to plug-in dialogs, so a plain edit carries the stored ones over
    // unchanged.
    SetRecordField(record.Custom1, sizeof record.Custom1, item.Custom1);
    SetRecordField(record.Custom2, sizeof record.Custom2, item.Custom2);
    // Null after a refusal (the node stays) or 5022 (it left the tree);
    // either way nothing more is selected.
    m_selected = StoreEdit(node, record);
    return m_selected != nullptr;
}

// n counts from 1 in the XML plug-in list; a number without a plug-in adds nothing.
bool CPanelTreeOps::AddXmlPluginPanel(int n) {
    CXmlPlugin* plugin = m_doc.XmlPlugins.GetAtOneBased(n);
    if (!plugin) {
        return false;
    }
    PanelInfoValues v = NewPanelValues(
        prompt::FormatText(TranslateText("Add New Panel (%s)"), {plugin->GetPanelTypeName()}));
    v.pPlugin = plugin;
    OpenPanelInfo(v);
    if (!ShowPanelInfo(v)) {
        return false;
    }
    QVXDB_HOST_DATA record;
    FillHostRecord(v, record);
    return SelectInserted(m_table.InsertPanelRecord(record, nullptr, plugin));
}

bool CPanelTreeOps::AddFullPluginPanel(int n) {
    CFullPlugin* plugin = m_doc.FullPlugins.GetAtOneBased(n);
    if (!plugin) {
        return false;
    }
    PluginPanelValues v = PluginValues(*plugin, "Add New Panel (%s)", "Add", DefaultGroup());
    if (!m_dialogs.ShowPluginPanelInfo(v)) {
        return false;
    }
    // The table takes the full plug-in second and the XML plug-in third; a panel has one of them
    // or neither, so the other argument is null.
    return SelectInserted(
        m_table.InsertPanelRecord(PluginRecord(v, plugin->GetPluginID()), plugin, nullptr));
}

// An unchanged key passes at once, since the panel's own record holds it and would make it look
// taken. The comparison is exact, so a change of case alone still goes to the table. When the key
// is taken, the user is told with the caller's message and the result is false.
bool CPanelTreeOps::HostKeyFree(const std::string& oldKey, const std::string& newKey,
                                int messageId) {
    if (oldKey == newKey || !m_table.HostKeyRegistered(newKey)) {
        return true;
    }
    m_prompt.Ask(PromptRequest(messageId));
    return false;
}

PanelNode* CPanelTreeOps::StoreEdit(PanelNode& node, const QVXDB_HOST_DATA& record) {
    // A copy, not a reference: the update puts the new record's values into the panel's item,
    // after which the old key could no longer be read and no rename would be noticed.
    const std::string oldKey = node.item->HostKey;
    PanelNode* stored = m_table.UpdatePanelRecord(node, record);
    // A panel added in this session has no record in the document yet.
    if (stored && stored->item->HostKey != oldKey && m_doc.FindPanel(oldKey)) {
        m_doc.RenamePanel(oldKey, stored->item->HostKey);
    }
    return stored;
}

// Runs in a fixed order: dialog, key check, plug-in, store. Leaving at one of the first three
// writes nothing and keeps the selection; after a refused store the selection is null.
bool CPanelTreeOps::EditXmlPluginPanel() {
    if (!m_selected || !m_selected->IsPanel()) {
        return false;
    }
    PanelNode& node = *m_selected;
    const CPanelItem& item = *node.item;
    CXmlPlugin* plugin = m_doc.XmlPlugins.FindById(item.PluginId);
    if (!plugin) {
        return false;
    }
    PanelInfoValues v = ValuesOf(item);
    v.pPlugin = plugin;
    v.bPush = 1;
    v.strCaption =
        prompt::FormatText(TranslateText("Edit Panel(%s)"), {plugin->GetPanelTypeName()});
    v.strOkText = "Change";
    const PluginCustomField& custom = plugin->Info.PanelDialog.Custom1;
    // A combo field stores its choice as a number in text, so a Custom1 of "2" preselects entry 2.
    // Other field types use -1, no entry.
    v.nCustomIndex = custom.Type == PLUGIN_CUSTOM_COMBO ? os::ParseLeadingInt(item.Custom1) : -1;
    OpenPanelInfo(v);
    if (!ShowPanelInfo(v)) {
        return false;
    }
    if (!HostKeyFree(item.HostKey, v.strHostKey, 5015)) {
        return false;
    }
    const PluginPanelInfo before = InfoOf(item);
    const PluginPanelInfo after{v.strName.c_str(), v.strHostKey.c_str(), v.nGroupId,
                                v.strCustom1.c_str(), ""};
    // A return of 0 is the plug-in's refusal. It has to be asked before the store, while the item
    // still holds the values that "before" describes.
    if (plugin->CallOnPanelInfoEdited(&before, &after) == 0) {
        return false;
    }
    QVXDB_HOST_DATA record;
    FillHostRecord(v, record);
    // The dialog does not edit Custom2 or the plug-in ID; both come from the stored panel, so that
    // it stays with its plug-in.
    SetRecordField(record.Custom2, sizeof record.Custom2, item.Custom2);
    SetRecordField(record.PluginId, sizeof record.PluginId, item.PluginId);
    // The table refuses a key taken meanwhile or a panel deleted meanwhile.
    m_selected = StoreEdit(node, record);
    return m_selected != nullptr;
}

// The same order as for an XML plug-in panel: dialog, key check, plug-in, store. Here both custom
// fields come from the dialog, and the record is built from its values alone.
bool CPanelTreeOps::EditFullPluginPanel() {
    if (!m_selected || !m_selected->IsPanel()) {
        return false;
    }
    PanelNode& node = *m_selected;
    const CPanelItem& item = *node.item;
    CFullPlugin* plugin = m_doc.FullPlugins.FindById(item.PluginId);
    if (!plugin) {
        return false;
    }
    PluginPanelValues v = PluginValues(*plugin, "Edit Panel(%s)", "Change", item.GroupId);
    v.strPanelName = item.Name;
    v.strTerminalId = item.HostKey;
    v.strRemarks = {item.Comment1, item.Comment2, item.Comment3};
    v.strCustom1 = item.Custom1;
    v.strCustom2 = item.Custom2;
    if (!m_dialogs.ShowPluginPanelInfo(v)) {
        return false;
    }
    if (!HostKeyFree(item.HostKey, v.strTerminalId, 265)) {
        return false;
    }
    const PluginPanelInfo before = InfoOf(item);
    const PluginPanelInfo after{v.strPanelName.c_str(), v.strTerminalId.c_str(), v.nGroupId,
                                v.strCustom1.c_str(), v.strCustom2.c_str()};
    if (plugin->CallOnPanelInfoEdited(&before, &after) == 0) {
        return false;
    }
    m_selected = StoreEdit(node, PluginRecord(v, item.PluginId));
    return m_selected != nullptr;
}

void CPanelTreeOps::OnEditItem() {
    if (!m_selected || m_selected->IsRoot()) {
        return;
    }
    if (m_selected->IsPanel()) {
        const std::string& id = m_selected->item->PluginId;
        // An ID that neither list knows leads to the plain dialog, which covers standard push and
        // pull panels and those whose plug-in is not loaded.
        if (m_doc.FullPlugins.FindById(id)) {
            EditFullPluginPanel();
        } else if (m_doc.XmlPlugins.FindById(id)) {
            EditXmlPluginPanel();
        } else {
            EditPanel(nullptr, 1, "", "", "", 0, false);
        }
        return;
    }
    PanelNode& node = *m_selected;
    GroupDialogValues v;
    v.strCaption = "Edit Group";
    v.strOkText = "Change";
    v.strName = node.item->Name;
    v.nParentId = node.item->ParentId;
    // The levels of groups below this one, which move along with it: for A holding B holding C,
    // the value for A is 2.
    v.nOwnDepth = PanelTreeModel::NestedGroupDepth(node);
    v.groups = GroupChoices();
    v.selected = ChoiceIndexOf(v.groups, v.nParentId);
    if (!m_dialogs.ShowCreateGroup(v)) {
        return;
    }
    m_table.UpdateGroupRecord(node, Cut(v.strName, 255), v.nParentId);
}

// The new group is offered under the selected group, or under the group of the selected panel; the
// dialog may change that. The selection moves only when the table returns a node.
void CPanelTreeOps::OnAddGroup() {
    GroupDialogValues v;
    v.strCaption = "Add New Group";
    v.strOkText = "Add";
    v.nParentId = DefaultGroup();
    v.groups = GroupChoices();
    v.selected = ChoiceIndexOf(v.groups, v.nParentId);
    if (!m_dialogs.ShowCreateGroup(v)) {
        return;
    }
    if (PanelNode* node = m_table.InsertGroupRecord(Cut(v.strName, 255), v.nParentId)) {
        m_selected = node;
    }
}

void CPanelTreeOps::OnDeleteItem() {
    if (!m_selected || m_selected->IsRoot()) {
        return;
    }
    PanelNode& node = *m_selected;
    // Taken before the deletion, because the node is gone afterwards; the parent then becomes the
    // selection.
    PanelNode* parent = node.parent;
    const CPanelItem& item = *node.item;
    if (node.IsPanel()) {
        if (m_prompt.Ask(PromptRequest(5025, {item.Name, item.HostKey})) != prompt::Answer::Ok) {
            return;
        }
        const PluginPanelInfo info = InfoOf(item);
        CPluginBase* plugin = m_doc.XmlPlugins.FindById(item.PluginId);
        if (!plugin) {
            plugin = m_doc.FullPlugins.FindById(item.PluginId);
        }
        // A return of 0 keeps the panel. A panel without a loaded plug-in is deleted on the user's
        // answer alone.
        if (plugin && plugin->CallOnPanelDeleted(&info) == 0) {
            return;
        }
        m_table.DeletePanelRecord(node);
    } else {
        if (m_prompt.Ask(PromptRequest(5026, {item.Name})) != prompt::Answer::Ok) {
            return;
        }
        // The plug-in question above is put for a single panel; for a group, the user's one answer
        // covers all its contents.
        m_table.DeleteGroupWithContents(node);
    }
    m_selected = parent;
}

void CPanelTreeOps::RegisterAcceptedViewers(CAcceptanceSeam& acceptance) {
    // Read once before the loop, because storing viewers moves the selection and later rounds
    // would otherwise offer a different group.
    const uint32_t defaultGroup = DefaultGroup();
    RegisterArrays chosen;
    bool oneByOne = false;
    // Each round shows the acceptance window again, until it is closed, returns no viewers or
    // leaves no request pending. The arrays in chosen run in parallel: index i is the same viewer
    // in each.
    while (acceptance.ShowAcceptance(chosen, oneByOne)) {
        if (chosen.viewerId.empty()) {
            return;
        }
        // The viewer ID serves as both panel name and host key. The result tells whether the panel
        // was stored, and on it depends whether the request flag is reset.
        auto storeOne = [&](size_t i, bool noDialog) {
            const std::string& id = chosen.viewerId[i];
            const int kind = os::EqualsNoCaseAscii(chosen.panelKind[i], kPullPluginId) ? 2 : 1;
            return AddOrUpdateAcceptedPanel(id, id, kind, chosen.macAddress[i], chosen.ftpUser[i],
                                            chosen.ftpPassword[i],
                                            os::ParseLeadingInt(chosen.ftpPort[i]), noDialog);
        };
        if (oneByOne) {
            for (size_t i = 0; i < chosen.viewerId.size(); ++i) {
                // A cancelled dialog leaves this viewer's request flag set, and the loop goes on
                // to the next viewer.
                if (storeOne(i, false)) {
                    acceptance.ResetRequestFlag(chosen.viewerId[i]);
                }
            }
        } else {
            SelectGroupValues group;
            group.nGroupId = defaultGroup;
            group.groups = GroupChoices();
            group.selected = ChoiceIndexOf(group.groups, defaultGroup);
            if (!m_dialogs.ShowSelectGroup(group)) {
                // Cancelling the group choice stores nothing and returns to the acceptance window.
                continue;
            }
            // All in one save of the panel table; the request flags are
            // reset once the panels are stored.
            std::vector<size_t> stored;
            m_table.BeginBatch();
            for (size_t i = 0; i < chosen.viewerId.size(); ++i) {
                // Set anew for each viewer, because AddPanel takes the group from the selection
                // and then selects the panel it added. Group 0 or an unknown group means the root.
                // A viewer already in the tree is edited and keeps its own group.
                PanelNode* target = group.nGroupId ? m_tree.FindGroupItem(group.nGroupId) : nullptr;
                m_selected = target ? target : &m_tree.Root();
                if (storeOne(i, true)) {
                    stored.push_back(i);
                }
            }
            // When the save fails no flag is reset, so these viewers stay waiting. The selection
            // must then leave its old node, which did not survive the reload.
            if (m_table.EndBatch()) {
                for (const size_t i : stored) {
                    acceptance.ResetRequestFlag(chosen.viewerId[i]);
                }
            } else {
                m_selected = &m_tree.Root();  // the tree was read again
            }
        }
        // -1 (the database cannot be read) ends the loop as 0 does.
        if (acceptance.PendingAcceptanceCount() <= 0) {
            return;
        }
    }
}

// Edits the panel that has this key, or adds one when there is none. An edit of another panel
// leaves the caller's selection in place; a successful add selects the new panel.
bool CPanelTreeOps::AddOrUpdateAcceptedPanel(const std::string& name, const std::string& hostKey,
                                             int kind, const std::string& mac,
                                             const std::string& user, const std::string& password,
                                             int port, bool noDialog) {
    if (noDialog) {
        // Without a dialog nobody sees the ID before it is stored, so it is checked here. A
        // nonzero code refuses it, and false keeps the caller from resetting the request flag.
        if (const int refusal = CheckViewerId(hostKey)) {
            theLog().Trace("[Acceptance] viewer ID refused (" + std::to_string(refusal) +
                           "), left waiting: " + hostKey);
            return false;
        }
    }
    PanelNode* remembered = m_selected;
    PanelNode* found = FindPanel(hostKey);
    std::string panelName = name;
    // The '@' is dropped from the name only: "@Lobby" becomes a panel named "Lobby" whose host key
    // stays "@Lobby".
    if (!panelName.empty() && panelName[0] == '@') {
        panelName.erase(0, 1);
    }
    if (found) {
        const bool ok = EditPanel(&hostKey, kind, mac, user, password, port, noDialog);
        // The edit replaces the panel's node: when it was the one selected,
        // the new node stays selected.
        if (remembered != found) {
            m_selected = remembered;
        }
        return ok;
    }
    // AddPanel places the panel by the selection, so the caller's selection has to stand here.
    m_selected = remembered;
    return AddPanel(&panelName, &hostKey, kind, mac, user, password, port, noDialog);
}

}  // namespace marvik
