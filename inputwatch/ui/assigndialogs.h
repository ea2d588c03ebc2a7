// The assignment dialogs of change program mode: the list of the 20 key
// assignments with the mouse assignment and the return by time
// (CLaunchConfDlg, "Setting for Program Change Mode"), and the editor of one
// assignment (CLaunchConfSetDlg), which also imports preset programs.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "inputwatch/core/launchconf.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

class CLaunchConfSetDlg : public wxDialog {
public:
    // mouseMode: the mouse assignment (no key, no "Play program again").
    // crashTestSwitch: 1 offers "Crash Test". number: the assignment's, for
    // the title.
    CLaunchConfSetDlg(wxWindow* parent, bool mouseMode, int crashTestSwitch, int number);

    // The assignment being edited: set before Load/ShowModal, read after wxID_OK.
    tapwell::CLaunchEntry m_entry;
    bool Changed() const { return m_changed; }

    // Fills the controls from m_entry (what opening the dialog does).
    void Load();

private:
    void EnableForOperation(int operation);
    int SelectedOperation() const;
    void ReadTexts();
    void OnOperationChanged(wxCommandEvent& event);
    void OnPresetText(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    bool m_mouseMode;
    int m_crashTestSwitch;
    bool m_changed = false;
    bool m_loading = false;
    std::vector<int> m_keys;
    std::vector<int> m_operations;
    wxChoice* m_keyBox;
    wxCheckBox* m_ctrl;
    wxCheckBox* m_shift;
    wxCheckBox* m_alt;
    wxChoice* m_operationBox;
    wxStaticText* m_presetLabel;
    wxTextCtrl* m_presetEdit;
    wxButton* m_import;
    wxStaticText* m_pathLabel;
    wxTextCtrl* m_pathEdit;
    wxButton* m_browse;
    wxStaticText* m_optionLabel;
    wxTextCtrl* m_optionEdit;
    wxChoice* m_targetBox;
};

class CLaunchConfDlg : public wxDialog {
public:
    CLaunchConfDlg(wxWindow* parent, int crashTestSwitch);

    // Set before Load/ShowModal, read after wxID_OK when Changed().
    tapwell::CLaunchEntry m_entries[tapwell::kAssignmentCount];
    tapwell::CMouseAssignment m_mouse;
    tapwell::CReturnByTime m_returnByTime;
    bool Changed() const { return m_changed; }

    // Fills the list and the check boxes (what opening the dialog does).
    void Load();
    void UpdateRow(int index);
    void UpdateButtons();
    // The row selected, -1 for none.
    int Selected() const;
    void OnEdit();
    void OnClear();

private:
    void OnReturnCheck(wxCommandEvent& event);
    void OnMouseCheck(wxCommandEvent& event);
    void OnReturnDetail(wxCommandEvent& event);
    void OnMouseDetail(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    int m_crashTestSwitch;
    bool m_changed = false;
    wxListCtrl* m_list;
    wxButton* m_edit;
    wxButton* m_clear;
    wxCheckBox* m_returnCheck;
    wxButton* m_returnDetail;
    wxCheckBox* m_mouseCheck;
    wxButton* m_mouseDetail;
};
