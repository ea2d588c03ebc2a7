// Dialog 131 "Play Condition Setting": the date and time and the panel,
// group and comment texts that conditional contents of a program look at
// during a preview. A data-only dialog: the caller sets the fields, runs it
// modally and takes them back after OK.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "os/datetime.h"

class wxDatePickerCtrl;
class wxTextCtrl;
class wxTimePickerCtrl;

enum ConditionControl {
    IDC_CONDITION_DATE = 1137,
    IDC_CONDITION_TIME = 1037,
    IDC_CONDITION_PANEL = 1001,
    IDC_CONDITION_GROUP = 1036,
    IDC_CONDITION_COMMENT1 = 1040,
    IDC_CONDITION_COMMENT2 = 1044,
    IDC_CONDITION_COMMENT3 = 1048,
};

constexpr int kConditionTextLimit = 100;

class CDynamicConditionDlg : public wxDialog {
public:
    // Both date-time values start at the current time.
    explicit CDynamicConditionDlg(wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // The date of one value with the time of the other; invalid when either is.
    static os::DateTime Combine(const os::DateTime& date, const os::DateTime& time);

    os::DateTime m_date;
    os::DateTime m_time;
    std::string m_panelName, m_groupName, m_comment1, m_comment2, m_comment3;

private:
    wxDatePickerCtrl* m_datePicker = nullptr;
    wxTimePickerCtrl* m_timePicker = nullptr;
    wxTextCtrl* m_texts[5] = {};
};
