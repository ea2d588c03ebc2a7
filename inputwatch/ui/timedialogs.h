// The two time dialogs of the watcher: the screen saver mode's wake-up time
// (CSetTimeDialog, "Configuration for the Screen Saver Mode") and the return
// by time of change program mode (CReturnTimeDlg, "Configuration for Restart
// Program"). Each time is picked as hours, minutes and seconds.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class wxButton;
class wxStaticText;

class CSetTimeDialog : public wxDialog {
public:
    explicit CSetTimeDialog(wxWindow* parent);

    // Shows the dialog at `seconds`; the chosen seconds after OK, 0 after Cancel.
    unsigned RunModal(unsigned seconds);
    // Fills the boxes from the time (what opening the dialog does).
    void Load(unsigned seconds);

    bool m_useWakeupKey = false;  // check box 1007, in and out

private:
    void OnOK(wxCommandEvent& event);

    unsigned m_seconds = 0;
    wxCheckBox* m_wakeupKey;
    wxChoice* m_hour;
    wxChoice* m_minute;
    wxChoice* m_second;
};

class CReturnTimeDlg : public wxDialog {
public:
    explicit CReturnTimeDlg(wxWindow* parent);

    // The caller fills these before ShowModal and reads them after wxID_OK.
    int m_time = 300;
    bool m_execute = false;
    bool m_rewind = false;
    std::string m_appPath;
    std::string m_appOptions;

    // Fills the controls from the members (what opening the dialog does).
    void Load();

private:
    void OnExecuteCheck(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void EnablePathControls();

    wxChoice* m_hour;
    wxChoice* m_minute;
    wxChoice* m_second;
    wxCheckBox* m_executeBox;
    wxCheckBox* m_rewindBox;
    wxTextCtrl* m_pathEdit;
    wxTextCtrl* m_optionEdit;
    wxButton* m_browse;
    wxStaticText* m_pathLabel;
    wxStaticText* m_optionLabel;
};
