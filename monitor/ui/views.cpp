/*
 * Shows the panel groups as a tree and the chosen group's panels as a scrolled grid of drawn
 * cells. Selecting a group passes its ID to the list, which rebuilds its items and repaints. A
 * paint draws from copied values and scaled bitmaps, then queues a reload that takes the panel
 * lock, reads changed files, copies the values and repaints the cells that differ. That repaint
 * queues another reload, and the cycle ends once nothing differs. Selection, focus, anchor and tip
 * all refer to positions in the item list, so a new fill resets them together.
 */
#include "monitor/ui/views.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "monitor/core/viewmodel.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "monitor/ui/art.h"
#include "monitor/ui/mainframe.h"
#include "monitor/ui/objects.h"
#include "os/fileio.h"
#include "os/process.h"
#include "oswx/popupmenu.h"
#include "shared/gui/scrollevents.h"
#include "shared/imagekit.h"

namespace {

constexpr double kTileFontPoints = 8;

// Carries the group's ID on its tree item. The tree control owns the object and deletes it with
// the item.
class GroupData : public wxTreeItemData {
public:
    explicit GroupData(uint32_t id) : groupId(id) {}
    uint32_t groupId;
};

// Sorts one level, then recurses into each child. The count is of direct children, so a single
// child is not sorted but its own children still are.
void SortGroups(wxTreeCtrl& tree, const wxTreeItemId& item) {
    if (tree.GetChildrenCount(item, false) > 1) {
        tree.SortChildren(item);
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie)) {
        SortGroups(tree, child);
    }
}

wxColour ToColour(uint32_t colorRef) {
    const monitor::Rgb rgb = monitor::FromColorRef(colorRef);
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

CPanelTreeView::CPanelTreeView(wxWindow* parent, VigiloObjects& objects)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100),
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxBORDER_THEME),
      m_objects(objects),
      m_panels(*objects.panels) {
    auto* images = new wxImageList(16, 16, true);
    for (int i = 0; i < 4; ++i) {
        images->Add(vigilo::SmallImage(i));
    }
    // AssignImageList hands the list over to the control, which deletes it; SetImageList would
    // leave that to us.
    AssignImageList(images);
    // The root gets no GroupData, which is what makes GetSelectedGroupId return 0 for it.
    const wxTreeItemId root = AddRoot(_("(All Panels)"), 2, 2);
    InsertGroups(root);
    SortGroups(*this, root);
    ExpandAllChildren(root);
    SelectItem(root);
    // Bound after SelectItem, so selecting the root during construction does not run the handler.
    Bind(wxEVT_TREE_SEL_CHANGED, &CPanelTreeView::OnSelectionChanged, this);
}

void CPanelTreeView::InsertGroups(const wxTreeItemId& root) {
    // GroupTree visits each reachable group once, parents first.
    std::map<int, wxTreeItemId> items;
    for (const GroupTreeNode& node : m_panels.GroupTree()) {
        const CWatchGroup* group = m_panels.GetGroup(node.index);
        const auto parent = items.find(node.parent);
        // Since parents come first, a parent that is shown already has its item here; a group
        // whose parent is not in the map goes directly below the root.
        const wxTreeItemId parentItem = parent == items.end() ? root : parent->second;
        items[node.index] = AppendItem(parentItem, wxString::FromUTF8(group->Name), 0, 0,
                                       new GroupData(group->GroupId));
    }
}

uint32_t CPanelTreeView::GetSelectedGroupId() const {
    const wxTreeItemId item = GetSelection();
    if (!item.IsOk()) {
        return 0;
    }
    const auto* data = dynamic_cast<GroupData*>(GetItemData(item));
    return data ? data->groupId : 0;
}

void CPanelTreeView::OnSelectionChanged(wxTreeEvent& event) {
    // The pointer is null until the list exists and again after its destructor, while the tree can
    // still report selections.
    if (CPanelListView* list = m_objects.listView) {
        list->FillPanels(GetSelectedGroupId());
    }
    event.Skip();
}

CPanelListView::CPanelListView(wxWindow* parent, VigiloObjects& objects)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100),
                       wxBORDER_THEME | wxVSCROLL | wxWANTS_CHARS),
      m_objects(objects),
      m_panels(*objects.panels),
      m_settings(*objects.settings) {
    // wxAutoBufferedPaintDC requires this style; the paint handler then has to fill the whole
    // background itself, as PaintCells does.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    // The tiles' pixel sizes are made for an 8-point dialog font; a larger
    // desktop font would leave a small tile's status line its first word.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (font.GetFractionalPointSize() > kTileFontPoints) {
        font.SetFractionalPointSize(kTileFontPoints);
    }
    SetFont(font);
    ShowClassicScrollBars(this);
    Bind(wxEVT_PAINT, &CPanelListView::OnPaint, this);
    Bind(wxEVT_SIZE, &CPanelListView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CPanelListView::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CPanelListView::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CPanelListView::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &CPanelListView::OnMotion, this);
    // SetOwner gives the timer its ID, so it has to come before the Bind that asks for that ID.
    m_reloadRetry.SetOwner(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { QueueReload(); }, m_reloadRetry.GetId());
    // The size comes before the fill because the layout divides by the cell size, which depends on
    // m_size.
    SetThumbnailSize(m_settings.ThumbnailSize);
    FillPanels(0);
}

CPanelListView::~CPanelListView() {
    // Clears the shared pointer only if it still names this list, so that another list registered
    // there is left alone.
    if (m_objects.listView == this) {
        m_objects.listView = nullptr;
    }
}

namespace {

constexpr int kReloadRetryMs = 200;

}  // namespace

// Rebuilds the list for a group, with 0 for the root. Selection is lost, and the scaled captures
// go too, but m_values stays: it is keyed by panel, so a panel shown before is drawn at once with
// its last known state.
void CPanelListView::FillPanels(uint32_t groupId) {
    DropScaledCaptures();
    m_items = monitor::PanelsToShow(m_panels, groupId, m_settings.Setup().ViewOutOfControl != 0);
    // Kept the same length as m_items; the code indexes both with one cell index.
    m_selected.assign(m_items.size(), 0);
    m_focus = m_anchor = m_tipItem = -1;
    UnsetToolTip();  // the tip of a panel shown before
    UpdateVirtualSize();
    Scroll(0, 0);
    Refresh(false);
}

// Scaled captures need no clearing here: ScaledCapture compares the wanted size and scales again
// when it differs.
void CPanelListView::SetThumbnailSize(int size) {
    if (size == m_size) {
        return;
    }
    m_size = monitor::ThumbnailSide(size);
    UpdateVirtualSize();
    Refresh(false);
}

int CPanelListView::Columns() const {
    // At least one column, even when the window is narrower than a cell, because CellRect and
    // UpdateVirtualSize divide by this.
    return std::max(1, GetClientSize().GetWidth() / CellSize().GetWidth());
}

// Cells fill row by row. With m_size 100 a cell is 104 by 144; in a client width of 350 there are
// 3 columns, so index 7 lies in column 1, row 2, at (104, 288).
wxRect CPanelListView::CellRect(int index) const {
    const wxSize cell = CellSize();
    const int columns = Columns();
    return wxRect((index % columns) * cell.GetWidth(), (index / columns) * cell.GetHeight(),
                  cell.GetWidth(), cell.GetHeight());
}

// The inverse of CellRect, for a position in window coordinates; -1 when no cell is there. In the
// same example the unscrolled point (110, 300) gives column 1, row 2 and index 7.
int CPanelListView::HitTest(const wxPoint& position) const {
    const wxPoint p = CalcUnscrolledPosition(position);
    const wxSize cell = CellSize();
    const int column = p.x / cell.GetWidth();
    // The strip right of the last column must be refused: with 3 columns, column 3 would otherwise
    // count as the first cell of the next row.
    if (p.x < 0 || p.y < 0 || column >= Columns()) {
        return -1;
    }
    const int index = (p.y / cell.GetHeight()) * Columns() + column;
    return index < GetItemCount() ? index : -1;
}

void CPanelListView::UpdateVirtualSize() {
    // Rounds up so that a partly filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
    // rows. An empty list gives 0.
    const int rows = (GetItemCount() + Columns() - 1) / Columns();
    SetScrollRate(0, 16);
    SetVirtualSize(Columns() * CellSize().GetWidth(), rows * CellSize().GetHeight());
}

void CPanelListView::OnSize(wxSizeEvent& event) {
    UpdateVirtualSize();
    Refresh(false);
    event.Skip();
}

// The part of the grid now on screen, in the unscrolled coordinates CellRect uses: scrolled down
// by 48 pixels, it starts at y = 48.
wxRect CPanelListView::VisibleArea() const {
    return wxRect(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize());
}

void CPanelListView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // Shifts the DC's origin by the scroll position, so the cells can be drawn at their unscrolled
    // places.
    DoPrepareDC(dc);
    PaintCells(dc, VisibleArea());
    // The files are read after the paint, never inside it.
    QueueReload();
}

// Joins several requests into one reload, run later from the event loop. If the lock is not had,
// the timer asks again after kReloadRetryMs, so a busy list delays the update without blocking the
// window.
void CPanelListView::QueueReload() {
    if (m_reloadQueued) {
        return;
    }
    m_reloadQueued = true;
    CallAfter([this] {
        // Cleared before the reload, so that a request made from then on queues a new one.
        m_reloadQueued = false;
        if (!ReloadCells(VisibleArea())) {
            m_reloadRetry.StartOnce(kReloadRetryMs);
        }
    });
}

bool CPanelListView::ReloadCells(const wxRect& visible) {
    if (!m_panels.TryLock(CWatchPanelList::kUiLockWaitMs)) {
        return false;
    }
    std::vector<int> changed;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (!CellRect(i).Intersects(visible)) {
            continue;
        }
        CWatchPanel* panel = m_items[size_t(i)];
        const bool reread = panel->Reload != 0;
        if (reread) {
            m_panels.ReadProgramName(*panel);
            m_panels.LoadCaptureImage(*panel);
            m_panels.ReadPanelStatus(*panel);
            panel->Reload = 0;
            // ScaledCapture recognises a capture by its image value alone, so a new one with the
            // same value would keep the old picture.
            m_scaled.erase(panel);  // a new capture, perhaps at the old address
        }
        CellValues values;
        values.state.checked = panel->LastCheck.IsValid();
        values.state.responding = panel->Responding != 0;
        values.state.programName = panel->ProgramName;
        values.state.abnormal = panel->Abnormal != 0;
        values.image = panel->CaptureImage;
        values.state.hasCapture = values.image != 0;
        // A panel seen for the first time gets a default entry here, which is also what its first
        // paint drew; it is repainted only if the values read differ.
        CellValues& shown = m_values[panel];
        // A reread cell is repainted even with equal values, since the picture behind the same
        // image value may be new. Cells that are unchanged stay out, which stops paint and reload
        // from triggering each other endlessly.
        if (reread || shown != values) {
            changed.push_back(i);
        }
        shown = std::move(values);
    }
    m_panels.Unlock();
    for (int i : changed) {
        wxRect r = CellRect(i);
        // RefreshRect expects window coordinates, while CellRect gives unscrolled ones.
        r.SetPosition(CalcScrolledPosition(r.GetPosition()));
        RefreshRect(r, false);
    }
    return true;
}

void CPanelListView::PaintCells(wxDC& dc, const wxRect& visible) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    std::unordered_map<const CWatchPanel*, ScaledPicture> shown;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (CellRect(i).Intersects(visible)) {
            DrawCell(dc, i);
            const CWatchPanel* panel = m_items[size_t(i)];
            if (auto it = m_scaled.find(panel); it != m_scaled.end()) {
                // Extracting moves the map node, so the bitmap changes maps without a copy. It
                // comes after DrawCell, which may have just created the entry.
                shown.insert(m_scaled.extract(it));
            }
        }
    }
    // Only what is on screen stays scaled: one screen of bitmaps, however
    // many panels the list scrolls through.
    m_scaled = std::move(shown);
}

// The returned reference points into m_scaled and holds until the panel's entry is erased or
// replaced, so use it at once.
const wxBitmap& CPanelListView::ScaledCapture(const CWatchPanel* panel, uintptr_t image,
                                              const wxSize& size) {
    ScaledPicture& scaled = m_scaled[panel];
    if (scaled.image != image || scaled.size != size || !scaled.bitmap.IsOk()) {
        wxBitmap bitmap(size);
        {
            wxMemoryDC memory(bitmap);
            const IKRect r{0, 0, size.GetWidth(), size.GetHeight()};
            ImageKitImageOut(&memory, image, &r, 1, 0, 0);
        }
        scaled = ScaledPicture{image, size, bitmap};
    }
    return scaled.bitmap;
}

// Splits the cell into a picture area and a 36-pixel label. With m_size 100 and the cell at the
// origin, the icon area is 104 by 108, the picture runs from y = 2 to 84, the status line from 86
// to 106, and the label starts at 108.
void CPanelListView::DrawCell(wxDC& dc, int index) {
    CWatchPanel* panel = m_items[size_t(index)];
    const wxRect cell = CellRect(index);
    const wxRect icon(cell.x, cell.y, cell.width, cell.height - 36);
    const wxRect labelRect(cell.x, icon.GetBottom() + 1, cell.width, 36);

    const CellValues& values = m_values[panel];
    const monitor::ThumbnailPlan plan = monitor::PlanThumbnail(values.state);
    const wxRect picture(icon.x + 2, icon.y + 2, icon.width - 4, icon.height - 26);
    if (plan.picture == monitor::ThumbnailPlan::Picture::kCapture) {
        // Scaling a capture costs far more than drawing it: done once per
        // capture and cell size, not at every paint.
        dc.DrawBitmap(ScaledCapture(panel, values.image, picture.GetSize()), picture.GetPosition(),
                      false);
    }

    if (plan.picture != monitor::ThumbnailPlan::Picture::kCapture) {
        // Indexed by the plan's picture value, so the order must match that enum. Being static,
        // the bitmaps are made once, at the first cell that needs one.
        static const wxBitmap pictures[] = {vigilo::PictureBitmap(vigilo::Picture::kNeverChecked),
                                            vigilo::PictureBitmap(vigilo::Picture::kNoReply),
                                            vigilo::PictureBitmap(vigilo::Picture::kNoCapture)};
        const wxBitmap& bitmap = pictures[int(plan.picture)];
        dc.DrawBitmap(bitmap, picture.x + (picture.width - bitmap.GetWidth()) / 2,
                      picture.y + (picture.height - bitmap.GetHeight()) / 2, true);
    }
    if (plan.warning) {
        static const wxBitmap warning = vigilo::WarningBitmap();
        dc.DrawBitmap(warning, icon.GetRight() + 1 - 40, icon.GetBottom() + 1 - 58, true);
    }
    // Has to precede the texts: Ellipsize measures with the font the DC holds at that moment.
    dc.SetFont(GetFont());
    const wxRect status(icon.x + 2, icon.GetBottom() + 1 - 22, icon.width - 4, 20);
    dc.SetTextForeground(ToColour(plan.statusColour));
    dc.DrawLabel(wxControl::Ellipsize(wxString::FromUTF8(plan.statusText), dc, wxELLIPSIZE_END,
                                      status.width),
                 status, wxALIGN_CENTER);

    const bool selected = m_selected[size_t(index)] != 0;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(
        wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(labelRect);
    dc.SetTextForeground(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                              : wxSYS_COLOUR_WINDOWTEXT));
    // The name on the first line, the host on the second.
    const wxString lines[] = {wxString::FromUTF8(panel->Name),
                              "[" + wxString::FromUTF8(panel->Host) + "]"};
    for (int line = 0; line < 2; ++line) {
        const wxRect r(labelRect.x + 2, labelRect.y + 2 + line * 16, labelRect.width - 4, 16);
        dc.DrawLabel(wxControl::Ellipsize(lines[line], dc, wxELLIPSIZE_END, r.width), r,
                     wxALIGN_CENTER);
    }
    // The dotted frame marks the last clicked cell, and only while the list has the keyboard
    // focus.
    if (index == m_focus && HasFocus()) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(labelRect);
    }
}

// The repaint asked for here still draws the old copied values; the reload that follows the paint
// fetches the panel's new ones and repaints once more.
void CPanelListView::RefreshPanel(const CWatchPanel* panel) {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[size_t(i)] == panel) {
            wxRect r = CellRect(i);
            r.SetPosition(CalcScrolledPosition(r.GetPosition()));
            RefreshRect(r, false);
        }
    }
}

std::vector<CWatchPanel*> CPanelListView::GetSelectedPanels() const {
    std::vector<CWatchPanel*> panels;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_selected[i]) {
            panels.push_back(m_items[i]);
        }
    }
    return panels;
}

int CPanelListView::GetSelectedCount() const {
    // Counts flags equal to 1, so code that selects must store exactly 0 or 1, not just a non-zero
    // value.
    return int(std::count(m_selected.begin(), m_selected.end(), 1));
}

void CPanelListView::SelectAll() {
    std::fill(m_selected.begin(), m_selected.end(), 1);
    Refresh(false);
}

// Replaces the whole selection rather than adding to it. The lock is taken before the first flag
// changes, so a failure leaves nothing half done.
bool CPanelListView::SelectByResponding(int responding) {
    if (!m_panels.TryLock(CWatchPanelList::kUiLockWaitMs)) {
        return false;
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_selected[i] = m_items[i]->Responding == responding ? 1 : 0;
    }
    m_panels.Unlock();
    Refresh(false);
    return true;
}

// With `only` set and index -1 this clears the selection and the focus, which is how a click on
// empty space deselects.
void CPanelListView::Select(int index, bool only) {
    if (only) {
        std::fill(m_selected.begin(), m_selected.end(), 0);
    }
    if (index >= 0) {
        m_selected[size_t(index)] = 1;
    }
    m_focus = index;
    Refresh(false);
}

// Ctrl toggles one cell and moves the anchor. Shift selects from the anchor to the clicked cell
// and leaves the anchor: with anchor 5, clicking 2 selects 2 to 5, and then clicking 7 selects 5
// to 7. Without an anchor, Shift acts as a plain click.
void CPanelListView::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    const int index = HitTest(event.GetPosition());
    if (index >= 0 && event.ControlDown()) {
        m_selected[size_t(index)] = !m_selected[size_t(index)];
        m_focus = m_anchor = index;
        Refresh(false);
    } else if (index >= 0 && event.ShiftDown() && m_anchor >= 0) {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        for (int i = std::min(index, m_anchor); i <= std::max(index, m_anchor); ++i) {
            m_selected[size_t(i)] = 1;
        }
        m_focus = index;
        Refresh(false);
    } else {
        Select(index, true);
        m_anchor = index;
    }
}

void CPanelListView::OnRightDown(wxMouseEvent& event) {
    const int index = HitTest(event.GetPosition());
    // A right click on a selected cell keeps a multiple selection, so the menu can act on all of
    // it; one on empty space keeps it too.
    if (index >= 0 && !m_selected[size_t(index)]) {
        Select(index, true);
        m_anchor = index;
    }
    if (wxMenu* menu = CMainFrame::MakePanelMenu()) {
        os::PopupMenu(this, *menu);
        // MakePanelMenu's caller owns the menu, which is no longer needed once the popup call
        // returns.
        delete menu;
    }
}

void CPanelListView::OnDoubleClick(wxMouseEvent&) {
    // Goes by the selection, not the mouse position: the first click of the pair has already
    // selected the cell, or cleared the selection on empty space.
    const std::vector<CWatchPanel*> selected = GetSelectedPanels();
    if (selected.size() != 1) {
        return;
    }
    const std::string capture =
        os::JoinPath(selected[0]->CacheFolder, CWatchPanelList::kCaptureFile);
    if (os::IsRegularFile(capture)) {
        vigilo::OpenCaptureImage(capture);
    }
}

void CPanelListView::OnMotion(wxMouseEvent& event) {
    const int index = HitTest(event.GetPosition());
    // Ends early while the pointer stays in one cell, so the lock and the tip text are needed only
    // on entering another.
    if (index == m_tipItem) {
        return;
    }
    m_tipItem = index;
    if (index < 0) {
        UnsetToolTip();
        return;
    }
    if (!m_panels.TryLock(CWatchPanelList::kUiLockWaitMs)) {
        m_tipItem = -1;  // asked again at the next move
        return;
    }
    // The text is built under the lock as a copy of its own, so the tip can be set after
    // unlocking.
    const std::string tip = monitor::ThumbnailTip(*m_items[size_t(index)]);
    m_panels.Unlock();
    SetToolTip(wxString::FromUTF8(tip));
}
