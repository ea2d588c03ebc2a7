// CTimeSpanDialog: the hours of the day that the hourly scale shows. The
// caller sets m_startHour and m_endHour, shows the dialog and on OK copies
// them back; OK with a start not below the end is refused with a message
// and the dialog stays open.
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>

#include "shared/prompt.h"

class CTimeSpanDialog : public wxDialog {
public:
    static constexpr int IDC_START_HOUR = 1004;
    static constexpr int IDC_END_HOUR = 1005;

    CTimeSpanDialog(wxWindow* parent, prompt::Prompt& prompt);

    int m_startHour = 0;
    int m_endHour = 24;

    // Selects the two hours in the lists (what showing the dialog does).
    bool TransferDataToWindow() override;
    wxChoice* StartChoice() const { return m_start; }
    wxChoice* EndChoice() const { return m_end; }

private:
    void OnOK(wxCommandEvent& event);

    prompt::Prompt& m_prompt;
    wxChoice* m_start = nullptr;
    wxChoice* m_end = nullptr;
};
