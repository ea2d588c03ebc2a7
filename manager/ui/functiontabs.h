// The function tab strip of the main view: CMVTabCtrl paints the tabs and
// takes clicks over the strip's model (manager/core/tabstrip.h);
// CFunctionTabCtrl tells its listener which mode was chosen.
#pragma once

#include <wx/window.h>

#include "manager/core/tabstrip.h"

class CTabSelectListener {
public:
    virtual ~CTabSelectListener() = default;
    virtual void OnTabSelected(int ctrlId, int mode) {
        (void)ctrlId;
        (void)mode;
    }
};

class CMVTabCtrl : public wxWindow {
public:
    CMVTabCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    int InsertItem(int index, const char* text, int mode);
    void DeleteAllItems();
    void SelectItem(int index, bool force);
    int HitTest(int x, int y) const;
    const marvik::TabStrip& Strip() const { return m_strip; }
    // Where a tab's text is drawn, relative to its cell.
    static wxRect TextBox(bool selected);

protected:
    virtual void OnTabChanged(int mode) { (void)mode; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void RefreshCell(int index);

    marvik::TabStrip m_strip;
};

class CFunctionTabCtrl : public CMVTabCtrl {
public:
    using CMVTabCtrl::CMVTabCtrl;
    void SetCtrlId(int id) { m_nCtrlId = id; }

    CTabSelectListener* m_pListener = nullptr;

protected:
    void OnTabChanged(int mode) override;

private:
    int m_nCtrlId = -1;
};
