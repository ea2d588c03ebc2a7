// The filter pane below the panel tree (CFilterView) and the dialog that
// creates and edits a filter (CFilterDialog). The pane holds the filters of
// Filter.csv and the current one; when the current filter changes it tells
// the main window, which rebuilds the chart's rows through Matches.
#pragma once

#include <array>
#include <functional>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "manager/core/filterrules.h"
#include "shared/prompt.h"

class CMarvikDoc;
class CPanelItem;
class CPanelStatus;

class CFilterView : public wxWindow {
public:
    // `frame` gets EVT_FILTER_CHANGED; the filters are read from Filter.csv.
    CFilterView(wxWindow* parent, CMarvikDoc* doc, wxWindow* frame);

    // True while no filter is current, else the current filter's verdict on
    // the record of the tree item `item`.
    bool Matches(const CPanelStatus* panel, const CPanelItem* item) const;
    // An index of the list or -1: repaints and tells the frame.
    void SetCurrentFilter(int index);
    // The header menu's commands (ID_FILTER_* of filterrules.h).
    void RunMenuCommand(int command);
    void OnNewFilter();
    void OnEditFilter();
    void OnDeleteFilter();
    // The terminal type's name for a plug-in ID, translated.
    wxString GetTerminalTypeName(const std::string& pluginId) const;

    const marvik::CFilterList& Filters() const { return m_filters; }

    // The header menu's answer: the chosen item's identifier, or wxID_NONE
    // when none was chosen. Tests answer it in place of the operator; an
    // empty function shows the menu.
    static void SetChoosePopupItem(std::function<int(wxMenu& menu)> choose);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void ShowHeaderMenu();
    int PopupSelection(wxMenu& menu);
    // The dialog over `start`; false on Cancel.
    bool AskFilter(const CPanelFilter& start, CPanelFilter& result);
    void DrawHeader(wxDC& dc, const wxSize& size);
    // After a change of the list: Filter.csv, the pane and the frame.
    void Changed(bool save);

    CMarvikDoc* m_doc;
    wxWindow* m_frame;
    wxFont m_font;
    marvik::CFilterList m_filters;
};

class CFilterDialog : public wxDialog {
public:
    // `filter`: the filter to edit, or one without a name for a new one.
    CFilterDialog(wxWindow* parent, const CPanelFilter& filter,
                  std::vector<marvik::TerminalTypeChoice> terminalTypes, prompt::Prompt& prompt);
    ~CFilterDialog() override;

    // The filter after OK.
    const CPanelFilter& Filter() const { return m_filter; }

    // The dialog on the screen, if any (tests fill it in).
    static CFilterDialog* Active();
    wxTextCtrl* NameEdit() const { return m_name; }
    wxChoice* PropertyList(int row) const { return m_rowControls[size_t(row)].property; }
    wxTextCtrl* ValueEdit(int row) const { return m_rowControls[size_t(row)].value; }
    wxChoice* OperatorList(int row) const { return m_rowControls[size_t(row)].op; }
    wxButton* DeleteButton(int row) const { return m_rowControls[size_t(row)].remove; }
    wxButton* AddButton() const { return m_add; }
    wxButton* SaveButton() const { return m_save; }

private:
    struct RowControls {
        wxChoice* property = nullptr;
        wxTextCtrl* value = nullptr;
        wxChoice* op = nullptr;
        wxButton* remove = nullptr;
        wxSizer* sizer = nullptr;
    };
    // Controls from the rows' model: shown rows, lists, values, buttons.
    void ShowRows();
    void ShowRow(int k);
    void OnSave(wxCommandEvent& event);

    CPanelFilter m_filter;
    marvik::CFilterDialogRows m_rows;
    prompt::Prompt& m_prompt;
    wxTextCtrl* m_name = nullptr;
    std::array<RowControls, kFilterConditions> m_rowControls;
    wxButton* m_add = nullptr;
    wxButton* m_save = nullptr;
    static CFilterDialog* s_active;
};
