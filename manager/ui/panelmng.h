// Panel Management: CPanelMngDlg hosts CPanelTreeCtrl, the tree of groups
// and panels where the operator adds, edits and deletes them. The tree's
// commands run in the core (manager/core/paneltreeops.h); the dialogs they
// open are reached through a seam (WxPanelDialogs here; tests replace it).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <wx/cursor.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "manager/core/paneltable.h"
#include "manager/core/paneltree.h"
#include "manager/core/paneltreeops.h"
#include "shared/prompt.h"

class CMarvikDocModel;
class wxButton;

namespace marvik {
enum PanelMngControl {
    IDC_PANEL_TREE = 8022,
    IDC_ADD_PANEL = 8023,
    IDC_ADD_GROUP = 8024,
    IDC_EDIT_ITEM = 8025,
    IDC_DELETE_ITEM = 8026,
    IDC_PANEL_STATUS = 8027,
    IDC_ACCEPTANCE_LIST = 8028,
    ID_TREE_ADD_PANEL = 8000,
    ID_TREE_EDIT = 8001,
    ID_TREE_DELETE = 8002,
    ID_TREE_ADD_GROUP = 8003,
    IDT_ACCEPTANCE_CHECK = 1001,
    IDT_DRAG_SCROLL = 1,
};
// The drag-scroll timer's period.
constexpr int kDragScrollMs = 75;
}  // namespace marvik

// The dialogs of the tree's commands as windows over `parent`.
class WxPanelDialogs : public marvik::CPanelDialogSeam {
public:
    WxPanelDialogs(wxWindow* parent, prompt::Prompt& prompt) : m_parent(parent), m_prompt(prompt) {}
    bool ShowPanelInfo(marvik::PanelInfoValues& values) override;
    bool ShowCreateGroup(marvik::GroupDialogValues& values) override;
    bool ShowSelectGroup(marvik::SelectGroupValues& values) override;
    bool ShowPluginPanelInfo(marvik::PluginPanelValues& values) override;
    int ChooseTerminalType(const std::vector<std::string>& items) override;

private:
    wxWindow* m_parent;
    prompt::Prompt& m_prompt;
};

class CPanelTreeCtrl : public wxTreeCtrl {
public:
    CPanelTreeCtrl(wxWindow* parent, wxWindowID id, CMarvikDocModel& doc, prompt::Prompt& prompt,
                   std::string hostsCsv, std::string groupsCsv,
                   std::function<void(const std::string&)> cancelForceAll);
    ~CPanelTreeCtrl() override;

    // Reads the tables and shows them; tells the parent the selection.
    void LoadTree();
    // Replaces the dialogs (tests); null restores the windows.
    void SetDialogs(marvik::CPanelDialogSeam* dialogs);
    // Replaces the acceptance list (tests); null restores the window.
    void SetAcceptance(marvik::CAcceptanceSeam* acceptance);

    void OnAddPanel();
    void OnAddGroup();
    void OnEditItem();
    void OnDeleteItem();
    void RegisterAcceptedViewers();

    marvik::PanelTreeModel& Model() { return m_model; }
    marvik::CPanelTreeOps& Ops() { return *m_ops; }
    // The node of a tree item (null for the root).
    marvik::PanelNode* NodeOf(const wxTreeItemId& id) const;
    wxTreeItemId ItemOf(const marvik::PanelNode* node) const;

    int m_bContextMenu = 1;
    int m_bAllPanelsRoot = 1;

    // Drag and drop as the operator sees it.
    bool IsDragging() const { return m_bDragging; }
    wxTreeItemId DropHighlight() const { return m_hDropHighlight; }
    bool DropCursorShown() const { return m_bDropCursorShown; }
    bool ScrollTimerRunning() const { return m_nScrollTimer.IsRunning(); }

private:
    void OnBeginDrag(wxTreeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnDragScroll(wxTimerEvent& event);
    // Ends a drag without dropping: capture, image, highlight, timer and
    // the dragged item.
    void EndDrag();
    // The node an item under the cursor stands for as a drop target: the
    // root item's is the model's root; none off the items.
    marvik::PanelNode* DropNodeOf(const wxTreeItemId& item);
    // Highlights the drop target of `item` when the dragged item may drop
    // there, with the matching cursor; otherwise clears both.
    void TrackDropTarget(const wxTreeItemId& item);
    void SetDropHighlight(const wxTreeItemId& item);
    void MoveDragImage(const wxPoint& screen);
    // The last item shown whole in the client area (scrolling down).
    wxTreeItemId LastVisibleItem() const;
    // The items shown after and before `item`, on the screen or not.
    wxTreeItemId NextShown(const wxTreeItemId& item) const;
    wxTreeItemId PrevShown(const wxTreeItemId& item) const;
    int ImageOf(const CPanelItem& item) const;
    // Shows the model again and selects the core's selection.
    void Rebuild();
    void PostSelectionChanged();
    void OnSelChanged(wxTreeEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnCollapsing(wxTreeEvent& event);
    void OnMenu(wxCommandEvent& event);

    CMarvikDocModel& m_doc;
    prompt::Prompt& m_prompt;
    marvik::PanelTreeModel m_model;
    WxPanelDialogs m_windows;
    marvik::CPanelDialogSeam* m_dialogs;
    std::unique_ptr<marvik::CPanelTableService> m_table;
    std::unique_ptr<marvik::CPanelDialogSeam> m_forwarder;
    std::unique_ptr<marvik::CPanelTreeOps> m_ops;
    std::string m_hostsCsv;
    std::string m_groupsCsv;
    marvik::CAcceptanceSeam* m_acceptance = nullptr;
    std::unordered_map<const marvik::PanelNode*, wxTreeItemId> m_items;
    bool m_rebuilding = false;

    wxTreeItemId m_hDragItem;
    bool m_bDragging = false;
    wxWindow* m_pDragImage = nullptr;
    wxCursor m_hDropCursor;
    wxCursor m_hNoDropCursor;
    bool m_bDropCursorShown = false;
    wxTimer m_nScrollTimer;
    int m_nScrollTicks = 0;
    wxTreeItemId m_hDropHighlight;
};

class CPanelMngDlg : public wxDialog {
public:
    CPanelMngDlg(wxWindow* parent, CMarvikDocModel& doc, prompt::Prompt& prompt,
                 std::function<void(const std::string&)> cancelForceAll,
                 std::function<int()> pendingAcceptanceCount);
    ~CPanelMngDlg() override;

    CPanelTreeCtrl* m_tree = nullptr;
    wxButton* Button(int id) const;
    bool AcceptanceTimerRunning() const { return m_timer.IsRunning(); }

    // The dialog open at the moment (tests drive it from inside its loop).
    static CPanelMngDlg* Current();

private:
    void OnSelectionChanged(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxTimer m_timer;
};
