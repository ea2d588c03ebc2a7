// The two panes of the status monitor's main window: the group tree and the
// thumbnail list. The list is drawn wholly by the program, one cell per
// panel: picture (capture or one of our pictures), warning sign, coloured
// status line and label.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "monitor/core/viewmodel.h"

class CWatchPanel;
class CWatchPanelList;
class CWatchSettings;
struct VigiloObjects;

class CPanelTreeView : public wxTreeCtrl {
public:
    CPanelTreeView(wxWindow* parent, VigiloObjects& objects);
    // The group ID of the selected item; 0 for the root or no selection.
    uint32_t GetSelectedGroupId() const;

private:
    // Every group below the root, each under its parent.
    void InsertGroups(const wxTreeItemId& root);
    void OnSelectionChanged(wxTreeEvent& event);

    VigiloObjects& m_objects;
    CWatchPanelList& m_panels;
};

class CPanelListView : public wxScrolledCanvas {
public:
    explicit CPanelListView(wxWindow* parent, VigiloObjects& objects);
    ~CPanelListView() override;

    void FillPanels(uint32_t groupId);
    void SetThumbnailSize(int size);
    int ThumbnailSize() const { return m_size; }
    // Repaints the cells of the panel (UI thread; the worker's changes come
    // here through CallAfter).
    void RefreshPanel(const CWatchPanel* panel);

    int GetItemCount() const { return int(m_items.size()); }
    std::vector<CWatchPanel*> GetSelectedPanels() const;
    int GetSelectedCount() const;
    void SelectAll();
    // Selects the panels whose responding flag equals `responding`.
    // False, with the selection as it was, when the panel list stayed busy.
    bool SelectByResponding(int responding);
    // The panels shown, in order (tests look at it).
    const std::vector<CWatchPanel*>& Items() const { return m_items; }
    // Draws the cells that meet `visible` (unscrolled coordinates) on a
    // white ground, as a paint of that part of the list does: from the
    // values ReloadCells copied, reading no file and taking no lock.
    void PaintCells(wxDC& dc, const wxRect& visible);
    // Re-reads the cache files of the panels whose cells meet `visible` and
    // whose files changed, and copies what those cells show; cells whose
    // values changed are repainted. False when the panel lock was not had
    // in time (tried again shortly). Each paint is followed by one.
    bool ReloadCells(const wxRect& visible);
    // Forgets the captures scaled to their cells: the next paint scales
    // every capture it shows again.
    void DropScaledCaptures() { m_scaled.clear(); }

private:
    wxSize CellSize() const { return wxSize(m_size + 4, m_size + 44); }
    int Columns() const;
    wxRect CellRect(int index) const;  // unscrolled
    int HitTest(const wxPoint& position) const;
    void UpdateVirtualSize();
    void DrawCell(wxDC& dc, int index);
    // The panel's decoded capture scaled to `size`, made once per capture
    // and size.
    const wxBitmap& ScaledCapture(const CWatchPanel* panel, uintptr_t image, const wxSize& size);
    void Select(int index, bool only);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    VigiloObjects& m_objects;
    CWatchPanelList& m_panels;
    const CWatchSettings& m_settings;
    int m_size = 0;
    std::vector<CWatchPanel*> m_items;
    std::vector<char> m_selected;
    int m_focus = -1;
    int m_anchor = -1;
    int m_tipItem = -1;
    // The captures of the cells last painted, scaled to their cells.
    struct ScaledPicture {
        uintptr_t image = 0;
        wxSize size;
        wxBitmap bitmap;
    };
    std::unordered_map<const CWatchPanel*, ScaledPicture> m_scaled;
    // What each cell shows of its panel's status, copied under the panel
    // lock (the capture is freed only by ReloadCells, on this thread).
    struct CellValues {
        monitor::ThumbnailState state;
        uintptr_t image = 0;

        bool operator==(const CellValues&) const = default;
    };
    std::unordered_map<const CWatchPanel*, CellValues> m_values;
    bool m_reloadQueued = false;
    wxTimer m_reloadRetry;
    wxRect VisibleArea() const;
    void QueueReload();
};
