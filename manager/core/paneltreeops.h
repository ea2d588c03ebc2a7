// What the Panel Management tree does with its commands, without windows:
// add, edit and delete panels and groups through the panel, group and
// plug-in panel dialogs, store them through CPanelTableService, and keep
// the tree's selection. The dialogs are reached through CPanelDialogSeam,
// which the windows implement and tests script.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "manager/core/acceptance.h"
#include "manager/core/paneldialogs.h"
#include "manager/core/paneltable.h"
#include "manager/core/paneltree.h"
#include "shared/prompt.h"

class CMarvikDocModel;
class CFullPlugin;

namespace marvik {

// CPluginPanelInfoDlg's members: the panel dialog of full-kind plug-ins.
struct PluginPanelValues {
    std::string strCaption;
    std::string strOkText;
    CFullPlugin* pPlugin = nullptr;
    uint32_t nGroupId = 0;
    std::vector<PanelTreeModel::GroupChoice> groups;
    std::string strPanelName = "New Panel 1";
    std::string strTerminalId;
    std::array<std::string, 3> strRemarks;
    std::string strCustom1;
    std::string strCustom2;
};

class CPanelDialogSeam {
public:
    virtual ~CPanelDialogSeam() = default;
    // Each shows its dialog over the values; true when it closed with OK.
    // The panel dialog's OK runs CheckPanelInfo, the group dialog's
    // CheckGroupDialog.
    virtual bool ShowPanelInfo(PanelInfoValues& values) = 0;
    virtual bool ShowCreateGroup(GroupDialogValues& values) = 0;
    virtual bool ShowSelectGroup(SelectGroupValues& values) = 0;
    virtual bool ShowPluginPanelInfo(PluginPanelValues& values) = 0;
    // The terminal-type menu of Add Panel: the index chosen, -1 for none.
    virtual int ChooseTerminalType(const std::vector<std::string>& items) = 0;
};

// The acceptance list as the registration loop uses it: one object for the
// whole loop, shown again while viewers wait.
class CAcceptanceSeam {
public:
    virtual ~CAcceptanceSeam() = default;
    // True when a register button closed the list; `chosen` holds the
    // viewers and `oneByOne` the button.
    virtual bool ShowAcceptance(RegisterArrays& chosen, bool& oneByOne) = 0;
    virtual void ResetRequestFlag(const std::string& viewerId) = 0;
    virtual int PendingAcceptanceCount() = 0;
};

// What the panel dialog does as it opens, beyond filling its controls: the
// six MAC fields, check box 1071 for a push viewer ID, and the initial host
// key and distribution type that the edit questions compare with.
void OpenPanelInfo(PanelInfoValues& v);

// Where the trees' item images stand in their image strip; a plug-in
// terminal shows its plug-in's panel icon number past TREE_IMAGE_PLUGIN.
enum TreeImage {
    TREE_IMAGE_GROUP = 0,
    TREE_IMAGE_ROOT = 2,
    TREE_IMAGE_PLUGIN = 4,
    TREE_IMAGE_PLUGIN_COUNT = 8,  // plug-in pictures 4 to 11
    TREE_IMAGE_PUSH = 12,
    TREE_IMAGE_PULL = 13,
};
// The image of a group or panel item. A panel's plug-in ID is looked up in
// the built-in pull, xml-kind and full-kind lists in that order; one in
// none of them shows as a push viewer. A plug-in's icon number that names
// no plug-in picture (negative, or 8 and up, which would land on the group,
// root or viewer pictures) shows the picture of the default number 0.
int TreeImageOf(const CPanelItem& item, const CMarvikDocModel& doc);

// A panel item as a table record (seconds and the reserved field 0).
void FillHostRecord(const CPanelItem& item, QVXDB_HOST_DATA& record);

class CPanelTreeOps {
public:
    // `cancelForceAll` ends every distribution of a panel (by host key)
    // whose type or host key the edit changes.
    CPanelTreeOps(PanelTreeModel& tree, CPanelTableService& table, CMarvikDocModel& doc,
                  prompt::Prompt& prompt, CPanelDialogSeam& dialogs,
                  std::function<void(const std::string&)> cancelForceAll);

    PanelNode* Selected() const { return m_selected; }
    void Select(PanelNode* node) { m_selected = node; }
    // Selects the panel with the host key (ASCII case ignored), or the group
    // with the ID; null and the selection unchanged when there is none.
    PanelNode* FindPanel(const std::string& hostKey);
    PanelNode* FindGroup(uint32_t groupId);

    // Commands 8000-8003 of the tree.
    void OnAddPanel();
    void OnAddGroup();
    void OnEditItem();
    void OnDeleteItem();
    // Drops a dragged item on the item under the cursor: a panel moves into
    // the target's group (the target itself, or a panel's group), a group
    // under it; stored and announced as an edit, the moved item selected.
    // False when the drop is refused or nothing changes.
    bool DropItem(PanelNode& dragged, PanelNode& target);

    // kind 2: a pull viewer (MAC address only); otherwise push. A null name
    // or host key leaves the dialog's default.
    bool AddPanel(const std::string* name, const std::string* hostKey, int kind,
                  const std::string& mac, const std::string& user, const std::string& password,
                  int port, bool noDialog);
    bool EditPanel(const std::string* hostKey, int kind, const std::string& mac,
                   const std::string& user, const std::string& password, int port, bool noDialog);
    bool AddXmlPluginPanel(int n);
    bool AddFullPluginPanel(int n);
    bool EditXmlPluginPanel();
    bool EditFullPluginPanel();

    // Registers one viewer that asked for acceptance: edits the panel with
    // its host key, or adds one under the selected group. Without the
    // dialog the viewer ID must pass the dialog's host key checks (a
    // refusal is logged and answers false).
    bool AddOrUpdateAcceptedPanel(const std::string& name, const std::string& hostKey, int kind,
                                  const std::string& mac, const std::string& user,
                                  const std::string& password, int port, bool noDialog);

    // The acceptance loop: registers the viewers chosen in the list, one
    // by one through the panel dialog or all at once into a chosen group,
    // resets the request flag of each one registered, and shows the list
    // again while viewers wait.
    void RegisterAcceptedViewers(CAcceptanceSeam& acceptance);

    std::vector<PanelTreeModel::GroupChoice> GroupChoices() const;

private:
    uint32_t DefaultGroup() const;
    bool HasXmlPlugins() const;
    PanelInfoValues ValuesOf(const CPanelItem& item) const;
    // The opening values of an added panel's dialog: OK "Add", the
    // selected group, the default FTP account.
    PanelInfoValues NewPanelValues(std::string caption) const;
    // The full-kind plug-in panel dialog's opening values; `caption` takes
    // the terminal type's name.
    PluginPanelValues PluginValues(CFullPlugin& plugin, const char* caption, const char* okText,
                                   uint32_t groupId) const;
    // The panel dialog, given the group choices.
    bool ShowPanelInfo(PanelInfoValues& v);
    // Selects an inserted panel; false (the selection kept) for none.
    bool SelectInserted(PanelNode* node);
    // The duplicate test of a plug-in terminal's changed ID (exact change,
    // ASCII case ignored against the table): false after `messageId`.
    bool HostKeyFree(const std::string& oldKey, const std::string& newKey, int messageId);
    // Stores an edited panel's record; a stored new host key re-keys the
    // document's record, so the panel keeps its state through the reload.
    // The stored node, or null.
    PanelNode* StoreEdit(PanelNode& node, const QVXDB_HOST_DATA& record);

    PanelTreeModel& m_tree;
    CPanelTableService& m_table;
    CMarvikDocModel& m_doc;
    prompt::Prompt& m_prompt;
    CPanelDialogSeam& m_dialogs;
    std::function<void(const std::string&)> m_cancelForceAll;
    PanelNode* m_selected = nullptr;
};

}  // namespace marvik
