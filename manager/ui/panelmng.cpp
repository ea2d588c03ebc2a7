/*
 * Shows the panels and groups of a core model as a tree, lets the user edit and drag them, and
 * wraps the tree in a management dialog. CPanelTreeCtrl passes each edit to m_ops, which changes
 * the model; Rebuild then creates the tree items afresh from it, so item ids kept from before are
 * void. The root item carries no node data, so NodeOf gives null for it, which the code reads as
 * "no editable item". Questions from the core come back through a forwarder to the current
 * dialogs. Selection changes reach CPanelMngDlg as queued events that enable its buttons.
 */
#include "manager/ui/panelmng.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "manager/core/marvikdocmodel.h"
#include "manager/ui/acceptancedlg.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/paneldlgs.h"
#include "manager/ui/plugindialogs.h"
#include "manager/ui/treeimages.h"
#include "oswx/popupmenu.h"
#include "pluginhost/pluginbase.h"
#include "shared/datafolder.h"

namespace {

// The core's strings are taken as UTF-8. FromUTF8 gives an empty string for bytes that are not
// valid UTF-8.
wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

std::string S(const wxString& text) {
    return text.ToStdString(wxConvUTF8);
}

// Ties a tree item to its model node. The tree control deletes this object with its item, but the
// node belongs to the model and is not freed here.
class NodeData : public wxTreeItemData {
public:
    explicit NodeData(marvik::PanelNode* node) : m_node(node) {}
    marvik::PanelNode* Node() const { return m_node; }

private:
    marvik::PanelNode* m_node;
};

// Hands the core's questions to whichever dialogs the tree has now.
class Forwarder : public marvik::CPanelDialogSeam {
public:
    // Takes the tree's pointer by reference, so a later SetDialogs takes effect at once although
    // m_ops got its forwarder in the constructor. The pointer must outlive this object and must
    // not be null when a question is asked.
    explicit Forwarder(marvik::CPanelDialogSeam*& target) : m_target(target) {}
    bool ShowPanelInfo(marvik::PanelInfoValues& v) override { return m_target->ShowPanelInfo(v); }
    bool ShowCreateGroup(marvik::GroupDialogValues& v) override {
        return m_target->ShowCreateGroup(v);
    }
    bool ShowSelectGroup(marvik::SelectGroupValues& v) override {
        return m_target->ShowSelectGroup(v);
    }
    bool ShowPluginPanelInfo(marvik::PluginPanelValues& v) override {
        return m_target->ShowPluginPanelInfo(v);
    }
    int ChooseTerminalType(const std::vector<std::string>& items) override {
        return m_target->ChooseTerminalType(items);
    }

private:
    marvik::CPanelDialogSeam*& m_target;
};

// The picture that follows the cursor during a drag: the dragged item's
// image and text. The cursor's hot spot stands 16 pixels right of its left
// edge, at its top.
class CTreeDragImage : public wxPopupWindow {
public:
    // The width is the hot spot, a gap of 4, the text and 4 more: a text 50 pixels wide gives 16 +
    // 4 + 50 + 4 = 74. The height has room for the taller of image and text, plus a pixel above
    // and below.
    CTreeDragImage(wxWindow* parent, const wxBitmap& image, const wxString& text)
        : wxPopupWindow(parent, wxBORDER_NONE), m_image(image), m_text(text) {
        // wxAutoBufferedPaintDC requires this style; OnPaint therefore has to fill the whole
        // background itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        const wxSize extent = parent->GetTextExtent(text);
        SetClientSize(kHotSpotX + 4 + extent.x + 4,
                      std::max(marvik::TREE_IMAGE_SIZE + 2, extent.y + 2));
        SetFont(parent->GetFont());
        Bind(wxEVT_PAINT, &CTreeDragImage::OnPaint, this);
    }
    // Takes screen coordinates. A cursor at x = 300 puts the left edge at 284, with the top edge
    // level with the cursor.
    void MoveTo(const wxPoint& cursor) { Move(cursor.x - kHotSpotX, cursor.y); }

    static constexpr int kHotSpotX = 16;

private:
    void OnPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.Clear();
        if (m_image.IsOk()) {
            dc.DrawBitmap(m_image, 0, 1, true);
        }
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        dc.DrawText(m_text, kHotSpotX + 4, 1);
    }

    wxBitmap m_image;
    wxString m_text;
};

// The management dialog constructed last, or null; set and cleared by the dialog's constructor and
// destructor.
CPanelMngDlg* g_current = nullptr;

std::string HostsCsv() {
    std::string path;
    GetHostsCsvPath(path);
    return path;
}

std::string GroupsCsv() {
    std::string path;
    GetGroupsCsvPath(path);
    return path;
}

}  // namespace

// ------------------------------------------------------------ the dialogs

bool WxPanelDialogs::ShowPanelInfo(marvik::PanelInfoValues& values) {
    // The dialog holds a reference to the values, so nothing has to be copied back here; the
    // result tells the caller whether OK closed it.
    CPanelInfoDlg dlg(m_parent, m_prompt, values);
    return dlg.ShowModal() == wxID_OK;
}

bool WxPanelDialogs::ShowCreateGroup(marvik::GroupDialogValues& values) {
    CCreateGroupDlg dlg(m_parent, m_prompt, values);
    return dlg.ShowModal() == wxID_OK;
}

bool WxPanelDialogs::ShowSelectGroup(marvik::SelectGroupValues& values) {
    CSelectGroupDlg dlg(m_parent, values);
    return dlg.ShowModal() == wxID_OK;
}

// This dialog keeps its own copies in wxString form, so the values are converted on the way in and
// again on the way out. On cancel the function returns before the second copy and `v` stays as it
// was.
bool WxPanelDialogs::ShowPluginPanelInfo(marvik::PluginPanelValues& v) {
    CPluginPanelInfoDlg dlg(m_parent, m_prompt);
    dlg.m_strCaption = U(v.strCaption);
    dlg.m_strOkText = U(v.strOkText);
    dlg.m_pPlugin = v.pPlugin;
    dlg.m_nGroupId = v.nGroupId;
    // Two parallel lists: the id and the name at the same index describe one group, so both must
    // grow together.
    for (const auto& choice : v.groups) {
        dlg.m_aGroupIds.push_back(choice.id);
        dlg.m_aGroupNames.push_back(GroupChoiceText(choice));
    }
    dlg.m_strPanelName = U(v.strPanelName);
    dlg.m_strTerminalId = U(v.strTerminalId);
    for (size_t i = 0; i < 3; ++i) {
        dlg.m_strRemarks[i] = U(v.strRemarks[i]);
    }
    dlg.m_strCustom1 = U(v.strCustom1);
    dlg.m_strCustom2 = U(v.strCustom2);
    if (dlg.ShowModal() != wxID_OK) {
        return false;
    }
    v.nGroupId = dlg.m_nGroupId;
    v.strPanelName = S(dlg.m_strPanelName);
    v.strTerminalId = S(dlg.m_strTerminalId);
    for (size_t i = 0; i < 3; ++i) {
        v.strRemarks[i] = S(dlg.m_strRemarks[i]);
    }
    v.strCustom1 = S(dlg.m_strCustom1);
    v.strCustom2 = S(dlg.m_strCustom2);
    return true;
}

// Asks with a popup menu and returns the index of the chosen entry, or -1 when the menu is closed
// without a choice.
int WxPanelDialogs::ChooseTerminalType(const std::vector<std::string>& items) {
    wxMenu menu;
    for (size_t i = 0; i < items.size(); ++i) {
        // The first entry is ours; the others are the plug-ins' own names.
        menu.Append(static_cast<int>(i) + 1, i == 0 ? wxGetTranslation(U(items[i])) : U(items[i]));
    }
    // The menu ids are the indexes plus one, which keeps 0 out of use as an id. The third entry
    // has index 2 and id 3, and 3 - 1 gives 2 again.
    const int chosen = os::PopupMenuSelection(m_parent, menu);
    return chosen == wxID_NONE ? -1 : chosen - 1;
}

// ------------------------------------------------------------ the tree

CPanelTreeCtrl::CPanelTreeCtrl(wxWindow* parent, wxWindowID id, CMarvikDocModel& doc,
                               prompt::Prompt& prompt, std::string hostsCsv, std::string groupsCsv,
                               std::function<void(const std::string&)> cancelForceAll)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(360, 320),
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN),
      m_doc(doc),
      m_prompt(prompt),
      m_windows(parent, prompt),
      m_dialogs(&m_windows),
      m_hostsCsv(std::move(hostsCsv)),
      m_groupsCsv(std::move(groupsCsv)),
      m_hDropCursor(CreateDragCursor(true)),
      m_hNoDropCursor(CreateDragCursor(false)),
      m_nScrollTimer(this, marvik::IDT_DRAG_SCROLL) {
    // AssignImageList hands the list over to the control, which deletes it; SetImageList would
    // leave that to us.
    AssignImageList(CreateTreeImageList());
    m_table =
        std::make_unique<marvik::CPanelTableService>(m_model, prompt, m_hostsCsv, m_groupsCsv);
    // The order matters: m_ops is given references to the table service and the forwarder, so both
    // have to exist before it is made.
    m_forwarder = std::make_unique<Forwarder>(m_dialogs);
    m_ops = std::make_unique<marvik::CPanelTreeOps>(m_model, *m_table, doc, prompt, *m_forwarder,
                                                    std::move(cancelForceAll));
    Bind(wxEVT_TREE_SEL_CHANGED, &CPanelTreeCtrl::OnSelChanged, this);
    Bind(wxEVT_TREE_KEY_DOWN, &CPanelTreeCtrl::OnKeyDown, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSING, &CPanelTreeCtrl::OnCollapsing, this);
    Bind(wxEVT_RIGHT_DOWN, &CPanelTreeCtrl::OnRightDown, this);
    // One binding for a range of ids. A new menu command needs an id between these two as well as
    // a case in OnMenu.
    Bind(wxEVT_MENU, &CPanelTreeCtrl::OnMenu, this, marvik::ID_TREE_ADD_PANEL,
         marvik::ID_TREE_ADD_GROUP);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CPanelTreeCtrl::OnBeginDrag, this);
    Bind(wxEVT_MOTION, &CPanelTreeCtrl::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CPanelTreeCtrl::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPanelTreeCtrl::OnCaptureLost, this);
    Bind(wxEVT_TIMER, &CPanelTreeCtrl::OnDragScroll, this, marvik::IDT_DRAG_SCROLL);
}

CPanelTreeCtrl::~CPanelTreeCtrl() {
    // The window may go away in the middle of a drag. wxWidgets does not allow a window to be
    // destroyed while it holds the mouse capture, so it is given back first.
    m_nScrollTimer.Stop();
    if (HasCapture()) {
        ReleaseMouse();
    }
}

// Null brings back the tree's own windows. Just the pointer is kept, so the object passed in must
// live as long as it is in use here.
void CPanelTreeCtrl::SetDialogs(marvik::CPanelDialogSeam* dialogs) {
    m_dialogs = dialogs ? dialogs : &m_windows;
}

// Reads both CSV files into the emptied model and drops the old selection, so that Rebuild selects
// the root rather than looking for a node from before the reload.
void CPanelTreeCtrl::LoadTree() {
    m_model.Clear();
    m_model.Load(m_groupsCsv, m_hostsCsv, true);
    m_ops->Select(nullptr);
    Rebuild();
}

// Null for an invalid id and also for the root item, which has no data. Callers that must tell
// these two apart use DropNodeOf.
marvik::PanelNode* CPanelTreeCtrl::NodeOf(const wxTreeItemId& id) const {
    if (!id.IsOk()) {
        return nullptr;
    }
    auto* data = static_cast<NodeData*>(GetItemData(id));
    return data ? data->Node() : nullptr;
}

// The reverse of NodeOf, through the map that Rebuild fills. Unlike NodeOf it knows the root too;
// a node without an item gives an invalid id.
wxTreeItemId CPanelTreeCtrl::ItemOf(const marvik::PanelNode* node) const {
    auto it = m_items.find(node);
    return it == m_items.end() ? wxTreeItemId() : it->second;
}

// Replaces all items with the model's present state. Groups the user had collapsed come back
// expanded, and the selection is taken from m_ops, not from the old items.
void CPanelTreeCtrl::Rebuild() {
    // Deleting and selecting items can raise selection events. Without this flag OnSelChanged
    // would pass them to m_ops and could overwrite the selection that is read further down.
    m_rebuilding = true;
    Freeze();
    DeleteAllItems();
    m_items.clear();
    // Added without NodeData on purpose: Edit and Delete are switched off for an item that has no
    // node. It is entered in m_items all the same, so ItemOf finds it.
    const wxTreeItemId root = AddRoot(m_bAllPanelsRoot ? _("(All Panels)") : _("(Root)"),
                                      marvik::TREE_IMAGE_ROOT, marvik::TREE_IMAGE_ROOT);
    m_items[&m_model.Root()] = root;
    // A std::function because the lambda calls itself for the children. Groups show their name; a
    // panel named "Hall" with the host key "K1" shows as "Hall [K1]".
    std::function<void(marvik::PanelNode&, wxTreeItemId)> add = [&](marvik::PanelNode& node,
                                                                    wxTreeItemId parent) {
        for (auto& child : node.children) {
            const CPanelItem& item = *child->item;
            const wxString text = item.IsGroup()
                                      ? U(item.Name)
                                      : wxString::Format("%s [%s]", U(item.Name), U(item.HostKey));
            const int image = ImageOf(item);
            const wxTreeItemId id =
                AppendItem(parent, text, image, image, new NodeData(child.get()));
            m_items[child.get()] = id;
            add(*child, id);
        }
        // Expanding comes after the children are appended, since an item without children cannot
        // be expanded.
        if (!node.children.empty()) {
            Expand(parent);
        }
    };
    add(m_model.Root(), root);
    marvik::PanelNode* selected = m_ops->Selected();
    // No selection means the root. A selected node that has no item, such as one that is gone from
    // the model, also ends at the root.
    wxTreeItemId select = ItemOf(selected ? selected : &m_model.Root());
    if (!select.IsOk()) {
        select = root;
    }
    SelectItem(select);
    EnsureVisible(select);
    Thaw();
    m_rebuilding = false;
    // One notice for the whole rebuild, in place of those held back by m_rebuilding.
    PostSelectionChanged();
}

// Brings m_ops in line with the tree's selection and tells the parent. For the root item m_ops
// gets the model's root node, while the event carries 0 so that the dialog can tell it from a real
// entry.
void CPanelTreeCtrl::PostSelectionChanged() {
    marvik::PanelNode* node = NodeOf(GetSelection());
    m_ops->Select(node ? node : &m_model.Root());
    auto* event = new wxCommandEvent(EVT_PANEL_SELECTION_CHANGED);
    event->SetInt(node ? 1 : 0);
    // wxQueueEvent takes ownership of the event, and the parent handles it later from the event
    // loop, not inside this call.
    wxQueueEvent(GetParent(), event);
}

void CPanelTreeCtrl::OnSelChanged(wxTreeEvent&) {
    if (!m_rebuilding) {
        PostSelectionChanged();
    }
}

// The edit works on the node last given to m_ops->Select. The tree is rebuilt whatever the
// outcome, so a cancelled dialog costs a redraw but changes nothing; the other three edit methods
// do the same.
void CPanelTreeCtrl::OnAddPanel() {
    m_ops->OnAddPanel();
    Rebuild();
}

void CPanelTreeCtrl::OnAddGroup() {
    m_ops->OnAddGroup();
    Rebuild();
}

void CPanelTreeCtrl::OnEditItem() {
    m_ops->OnEditItem();
    Rebuild();
}

void CPanelTreeCtrl::OnDeleteItem() {
    m_ops->OnDeleteItem();
    Rebuild();
}

// Null makes RegisterAcceptedViewers use the built-in window. The object is not owned here.
void CPanelTreeCtrl::SetAcceptance(marvik::CAcceptanceSeam* acceptance) {
    m_acceptance = acceptance;
}

void CPanelTreeCtrl::RegisterAcceptedViewers() {
    if (m_acceptance) {
        m_ops->RegisterAcceptedViewers(*m_acceptance);
    } else {
        CAcceptanceWindows list(GetParent(), m_prompt, m_doc.DataFolder(), m_hostsCsv,
                                m_doc.InstallSettings());
        m_ops->RegisterAcceptedViewers(list);
    }
    Rebuild();
}

void CPanelTreeCtrl::OnKeyDown(wxTreeEvent& event) {
    if (event.GetKeyCode() == WXK_DELETE) {
        OnDeleteItem();
        return;
    }
    // Other keys go on to the control, which needs them for moving through the tree.
    event.Skip();
}

void CPanelTreeCtrl::OnCollapsing(wxTreeEvent& event) {
    if (event.GetItem() == GetRootItem()) {
        // The root stays open, as everything else in the tree hangs below it.
        event.Veto();
    }
}

void CPanelTreeCtrl::OnRightDown(wxMouseEvent& event) {
    if (m_bDragging) {
        return;
    }
    int flags = 0;
    const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    if (hit.IsOk()) {
        // Selects the item under the cursor first, since the menu commands act on the selection. A
        // click on empty space leaves the selection alone.
        SelectItem(hit);
    }
    if (!m_bContextMenu) {
        return;
    }
    // False for the root, which has no node: Add stays possible there, Edit and Delete do not.
    const bool item = NodeOf(GetSelection()) != nullptr;
    wxMenu menu;
    menu.Append(marvik::ID_TREE_ADD_PANEL, _("Add New &Panel ..."));
    menu.Append(marvik::ID_TREE_ADD_GROUP, _("Add New &Group ..."));
    menu.Append(marvik::ID_TREE_EDIT, _("&Edit ..."))->Enable(item);
    menu.Append(marvik::ID_TREE_DELETE, _("&Delete\tDel"))->Enable(item);
    os::PopupMenu(this, menu, event.GetPosition());
}

int CPanelTreeCtrl::ImageOf(const CPanelItem& item) const {
    return TreeImageIndex(marvik::TreeImageOf(item, m_doc));
}

// ------------------------------------------------------------ drag and drop

void CPanelTreeCtrl::OnBeginDrag(wxTreeEvent& event) {
    // Left vetoed, so the tree's own drag mode stays off: this one is ours.
    if (m_bDragging) {
        return;
    }
    const wxTreeItemId item = event.GetItem();
    marvik::PanelNode* node = NodeOf(item);
    // The root item falls out here as well, because NodeOf gives null for it.
    if (!node || !marvik::PanelTreeModel::CanDrag(*node)) {
        return;
    }
    // With the capture, moves and the release of the button reach the tree even when the cursor is
    // outside it. EndDrag gives it back.
    CaptureMouse();
    m_bDragging = true;
    m_hDragItem = item;
    SelectItem(item);
    wxBitmap image;
    if (wxImageList* images = GetImageList()) {
        image = images->GetBitmap(GetItemImage(item));
    }
    auto* drag = new CTreeDragImage(this, image, GetItemText(item));
    m_pDragImage = drag;
    // Placed before it is shown, so it does not flash up somewhere else. The popup is positioned
    // on the screen, hence the conversion from client coordinates.
    MoveDragImage(ClientToScreen(event.GetPoint()));
    drag->Show();
    if (!m_nScrollTimer.IsRunning()) {
        m_nScrollTimer.Start(marvik::kDragScrollMs);
    }
    m_nScrollTicks = 0;
}

void CPanelTreeCtrl::MoveDragImage(const wxPoint& screen) {
    if (auto* drag = static_cast<CTreeDragImage*>(m_pDragImage)) {
        drag->MoveTo(screen);
    }
}

// Keeps at most one item highlighted by clearing the former one first. An invalid id just clears.
void CPanelTreeCtrl::SetDropHighlight(const wxTreeItemId& item) {
    if (m_hDropHighlight.IsOk() && m_hDropHighlight != item) {
        SetItemDropHighlight(m_hDropHighlight, false);
    }
    m_hDropHighlight = item;
    if (item.IsOk()) {
        SetItemDropHighlight(item, true);
    }
}

// Null means the cursor is over no item. An item without a node is the root, and it stands for the
// model's root so that entries can be dropped on it.
marvik::PanelNode* CPanelTreeCtrl::DropNodeOf(const wxTreeItemId& item) {
    if (!item.IsOk()) {
        return nullptr;
    }
    marvik::PanelNode* node = NodeOf(item);
    return node ? node : &m_model.Root();
}

// Shows whether a drop is possible here. The highlighted item is the one GetDropTarget names for
// the node under the cursor, which need not be that node itself.
void CPanelTreeCtrl::TrackDropTarget(const wxTreeItemId& item) {
    marvik::PanelNode* dragged = NodeOf(m_hDragItem);
    marvik::PanelNode* target = DropNodeOf(item);
    const bool drop = dragged && target && marvik::PanelTreeModel::CanDrop(*dragged, *target);
    SetDropHighlight(drop ? ItemOf(marvik::PanelTreeModel::GetDropTarget(*target))
                          : wxTreeItemId());
    SetCursor(drop ? m_hDropCursor : m_hNoDropCursor);
    m_bDropCursorShown = drop;
}

void CPanelTreeCtrl::OnMouseMove(wxMouseEvent& event) {
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    MoveDragImage(ClientToScreen(event.GetPosition()));
    int flags = 0;
    TrackDropTarget(HitTest(event.GetPosition(), flags));
}

// The row below `item`: its first child if it is expanded, else the next sibling of the item or of
// its nearest ancestor that has one. With A holding a1 and a2 and followed by B, a2 has no next
// sibling, A has B, so B is returned. Past the last row the climb runs out of parents and the id
// is invalid.
wxTreeItemId CPanelTreeCtrl::NextShown(const wxTreeItemId& item) const {
    wxTreeItemIdValue cookie;
    wxTreeItemId next = IsExpanded(item) ? GetFirstChild(item, cookie) : wxTreeItemId();
    for (wxTreeItemId up = item; !next.IsOk() && up.IsOk(); up = GetItemParent(up)) {
        next = GetNextSibling(up);
    }
    return next;
}

// The row above `item`: the parent if there is no earlier sibling, else the last row inside that
// sibling. For B after an expanded A with a1 and a2 this goes down from A to a2. For the root the
// result is invalid.
wxTreeItemId CPanelTreeCtrl::PrevShown(const wxTreeItemId& item) const {
    wxTreeItemId prev = GetPrevSibling(item);
    if (!prev.IsOk()) {
        return GetItemParent(item);
    }
    while (IsExpanded(prev) && GetChildrenCount(prev, false) > 0) {
        prev = GetLastChild(prev);
    }
    return prev;
}

// Walks down row by row from the first visible item until one is out of view; invalid if nothing
// is visible.
wxTreeItemId CPanelTreeCtrl::LastVisibleItem() const {
    wxTreeItemId last;
    for (wxTreeItemId item = GetFirstVisibleItem(); item.IsOk() && IsVisible(item);
         item = NextShown(item)) {
        last = item;
    }
    return last;
}

// Scrolls while the cursor rests, when no motion events arrive. That is why the position is asked
// for here and the drag picture and drop target are updated as in OnMouseMove.
void CPanelTreeCtrl::OnDragScroll(wxTimerEvent&) {
    if (!m_bDragging) {
        m_nScrollTimer.Stop();
        return;
    }
    ++m_nScrollTicks;
    const wxPoint cursor = wxGetMousePosition();
    MoveDragImage(cursor);
    // In screen coordinates, to match the cursor position that DragScrollStep compares with its
    // top and bottom.
    const wxRect client(ClientToScreen(wxPoint(0, 0)), GetClientSize());
    const int step = marvik::PanelTreeModel::DragScrollStep(cursor.y, client.GetTop(),
                                                            client.GetBottom(), m_nScrollTicks);
    if (step == 0) {
        return;
    }
    // A negative step scrolls up, a positive one down. Bringing the row just beyond the edge into
    // view moves the tree; at either end there is no such row and it stays put.
    const wxTreeItemId edge = step < 0 ? GetFirstVisibleItem() : LastVisibleItem();
    if (!edge.IsOk()) {
        return;
    }
    const wxTreeItemId next = step < 0 ? PrevShown(edge) : NextShown(edge);
    if (next.IsOk()) {
        EnsureVisible(next);
    }
    TrackDropTarget(edge);
}

// The common end of a drag, whether by release or by lost capture. It clears m_hDragItem and the
// highlight, so whatever is needed from them must be read before the call.
void CPanelTreeCtrl::EndDrag() {
    // After a lost capture there is nothing to release, and ReleaseMouse without the capture is an
    // error in wxWidgets.
    if (HasCapture()) {
        ReleaseMouse();
    }
    if (m_pDragImage) {
        m_pDragImage->Destroy();
        m_pDragImage = nullptr;
    }
    SetDropHighlight(wxTreeItemId());
    SetCursor(wxNullCursor);
    m_bDropCursorShown = false;
    m_nScrollTimer.Stop();
    m_bDragging = false;
    m_hDragItem = wxTreeItemId();
}

// wxWidgets expects a window that captures the mouse to handle this event. The drag is dropped
// without changing the model.
void CPanelTreeCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) {
    EndDrag();
}

void CPanelTreeCtrl::OnLeftUp(wxMouseEvent& event) {
    int flags = 0;
    const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    if (!m_bDragging) {
        if (hit.IsOk()) {
            SelectItem(hit);
        }
        event.Skip();
        return;
    }
    // Both nodes are looked up before EndDrag, which forgets the dragged item. They belong to the
    // model, so the pointers still hold afterwards.
    marvik::PanelNode* dragged = NodeOf(m_hDragItem);
    marvik::PanelNode* target = DropNodeOf(hit);
    EndDrag();
    // Stored and announced as an edit; the tree then shows the model.
    if (dragged && target && m_ops->DropItem(*dragged, *target)) {
        Rebuild();
    }
}

void CPanelTreeCtrl::OnMenu(wxCommandEvent& event) {
    switch (event.GetId()) {
        case marvik::ID_TREE_ADD_PANEL:
            OnAddPanel();
            break;
        case marvik::ID_TREE_ADD_GROUP:
            OnAddGroup();
            break;
        case marvik::ID_TREE_EDIT:
            OnEditItem();
            break;
        case marvik::ID_TREE_DELETE:
            OnDeleteItem();
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------ the dialog

CPanelMngDlg::CPanelMngDlg(wxWindow* parent, CMarvikDocModel& doc, prompt::Prompt& prompt,
                           std::function<void(const std::string&)> cancelForceAll,
                           std::function<int()> pendingAcceptanceCount)
    : wxDialog(parent, wxID_ANY, _("Panel Management"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_timer(this, marvik::IDT_ACCEPTANCE_CHECK) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, _("The &list of registered panels :")), 0,
             wxLEFT | wxRIGHT | wxTOP, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_tree = new CPanelTreeCtrl(this, marvik::IDC_PANEL_TREE, doc, prompt, HostsCsv(), GroupsCsv(),
                                std::move(cancelForceAll));
    // Has to be set before LoadTree, because Rebuild picks the root's text by it: 0 gives
    // "(Root)".
    m_tree->m_bAllPanelsRoot = 0;
    row->Add(m_tree, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const struct {
        int id;
        const char* text;
    } specs[] = {{marvik::IDC_ADD_PANEL, "Add New &Panel..."},
                 {marvik::IDC_ADD_GROUP, "Add New &Group..."},
                 {marvik::IDC_EDIT_ITEM, "&Edit..."},
                 {marvik::IDC_DELETE_ITEM, "&Delete"},
                 {marvik::IDC_ACCEPTANCE_LIST, "List of panels &requesting data..."},
                 {marvik::IDC_PANEL_STATUS, "Control the &status of panel..."}};
    // The texts in the table are plain literals and are translated here, when the buttons are
    // made.
    for (const auto& spec : specs) {
        auto* button = new wxButton(this, spec.id, wxGetTranslation(spec.text));
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 6);
    }
    // OnSelectionChanged does not touch this button, so it stays hidden and disabled. Hidden
    // windows take no room in the sizer.
    Button(marvik::IDC_PANEL_STATUS)->Hide();
    Button(marvik::IDC_PANEL_STATUS)->Disable();
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, _("&Close")), 0, wxEXPAND);
    row->Add(buttons, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 8);
    top->Add(row, 1, wxEXPAND);
    SetSizerAndFit(top);
    // There is no Cancel button, so Escape is made to act as Close.
    SetEscapeId(wxID_OK);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_tree->OnAddPanel(); }, marvik::IDC_ADD_PANEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_tree->OnAddGroup(); }, marvik::IDC_ADD_GROUP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_tree->OnEditItem(); }, marvik::IDC_EDIT_ITEM);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_tree->OnDeleteItem(); }, marvik::IDC_DELETE_ITEM);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_tree->RegisterAcceptedViewers(); },
        marvik::IDC_ACCEPTANCE_LIST);
    Bind(EVT_PANEL_SELECTION_CHANGED, &CPanelMngDlg::OnSelectionChanged, this);
    Bind(EVT_SHOW_ACCEPTANCE_LIST, [this](wxCommandEvent&) { m_tree->RegisterAcceptedViewers(); });
    Bind(wxEVT_TIMER, &CPanelMngDlg::OnTimer, this, marvik::IDT_ACCEPTANCE_CHECK);

    // Comes after the buttons and bindings are in place. It queues a selection event, which sets
    // Edit and Delete for the selected root.
    m_tree->LoadTree();
    // The callback may be empty. With at least one request waiting the timer runs every 100 ms
    // until the dialog is on the screen; the list cannot open over a dialog still under
    // construction.
    if (pendingAcceptanceCount && pendingAcceptanceCount() >= 1) {
        m_timer.Start(100);
    }
    g_current = this;
}

CPanelMngDlg::~CPanelMngDlg() {
    // A dialog constructed later may have taken the place already; then its entry is left alone.
    if (g_current == this) {
        g_current = nullptr;
    }
}

CPanelMngDlg* CPanelMngDlg::Current() {
    return g_current;
}

// Null if the id is missing or is not a button. The callers here use the result unchecked, so
// their ids must belong to buttons made in the constructor.
wxButton* CPanelMngDlg::Button(int id) const {
    return wxDynamicCast(FindWindow(id), wxButton);
}

// The event's number is 1 for a panel or group and 0 for the root, as PostSelectionChanged sets
// it.
void CPanelMngDlg::OnSelectionChanged(wxCommandEvent& event) {
    const bool item = event.GetInt() != 0;
    Button(marvik::IDC_EDIT_ITEM)->Enable(item);
    Button(marvik::IDC_DELETE_ITEM)->Enable(item);
}

void CPanelMngDlg::OnTimer(wxTimerEvent&) {
    if (m_tree && m_tree->IsShownOnScreen()) {
        // Stopped before the list is asked for, so that it is requested once and not again at each
        // tick while it is open.
        m_timer.Stop();
        wxQueueEvent(this, new wxCommandEvent(EVT_SHOW_ACCEPTANCE_LIST));
    }
}
