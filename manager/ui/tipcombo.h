// CTipComboBox: a drop-down list whose rows show their own tip (group paths
// are often wider than the box) and whose selection's full text is the
// box's tip. The box keeps its items; its drop-down part is a virtual list
// view, CTipComboListCtrl, that only displays them.
#pragma once

#include <vector>

#include <wx/combo.h>
#include <wx/listctrl.h>

class CTipComboBox;

class CTipComboListCtrl : public wxListView, public wxComboPopup {
public:
    void Init() override;
    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override { return this; }
    wxString GetStringValue() const override;
    void SetStringValue(const wxString&) override {}
    void OnPopup() override;
    void OnDismiss() override;
    wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;

    // The tip of a row (kept with the box's items, so that a sorted box
    // moves it with its row); empty when it has none.
    wxString GetItemTip(int row) const;
    // The row that becomes the box's selection when the list closes.
    int m_nCurSel = -1;
    CTipComboBox* m_pCombo = nullptr;

    // What the list's keys and clicks do; tests call them too.
    void HotTrack(int row);
    void Choose(int row);
    bool HandleKey(int keyCode);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    int RowHeight();

    bool m_scrollBar = false;
};

class CTipComboBox : public wxComboCtrl {
public:
    CTipComboBox(wxWindow* parent, wxWindowID id, bool sorted = false,
                 const wxSize& size = wxDefaultSize);

    // The rows; a sorted box keeps them in alphabetical order.
    int Append(const wxString& text, long data);
    void Clear();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    wxString GetString(int row) const;
    long GetItemData(int row) const;
    int GetSelection() const { return m_selection; }
    // Selects a row (-1 none) without telling the dialog.
    void SetSelection(int row);
    // Stores the tip of a row below the item count; -1 for any other row.
    int SetItemTip(int row, const wxString& text);
    CTipComboListCtrl& List() { return *m_List; }

    int m_nListHeight = 200;
    int m_nListWidth = 0;

private:
    struct Item {
        wxString text;
        long data;
        wxString tip;
    };
    std::vector<Item> m_items;
    int m_selection = -1;
    bool m_sorted;
    CTipComboListCtrl* m_List;

    friend class CTipComboListCtrl;
};
