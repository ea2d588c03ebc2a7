/*
 * Builds the two dialogs that pick a time from three drop-down lists. Their members carry the
 * values in and out: Load puts them into the controls, and OnOK writes them back only once the
 * core's check has accepted the input. A refusal shows its message and keeps the dialog open with
 * the members unchanged, and Cancel leaves them unchanged too. The public members must be set
 * before the dialog is shown, because the init-dialog event runs Load.
 */
#include "inputwatch/ui/timedialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "inputwatch/core/dialogrules.h"
#include "inputwatch/ui/uitext.h"
#include "shared/gui/dialogbuttons.h"

namespace {

constexpr int IDC_WAKEUP_KEY = 1007;
constexpr int IDC_EXECUTE = 1033;
constexpr int IDC_REWIND = 1034;
constexpr int IDC_BROWSE = 1022;
constexpr int IDC_OPTION_EDIT = 1024;
constexpr int IDC_PATH_LABEL = 1026;
constexpr int IDC_OPTION_LABEL = 1025;

// A drop-down list of the numbers 0..last, each item showing its number.
wxChoice* NumberBox(wxWindow* parent, int id, int last) {
    // Item i shows the number i, so the selected index is the value itself. SelectTime and the
    // OnOK handlers rely on this and read no text; a list starting at another number would shift
    // the times.
    auto* box = new wxChoice(parent, id);
    for (int i = 0; i <= last; ++i) {
        box->Append(wxString::Format("%d", i));
    }
    return box;
}

// Hours, minutes and seconds in a row, each with its label.
wxSizer* TimeRow(wxWindow* parent, wxChoice*& hour, wxChoice*& minute, wxChoice*& second) {
    // The three pointers are outputs, set here for the calling dialog. The last items 23, 59 and
    // 59 make 23:59:59 the longest time, which is 86399 seconds. Both dialogs use the same ids,
    // which is fine because a control is looked up inside its own dialog.
    hour = NumberBox(parent, tapwell::kHourBox, 23);
    minute = NumberBox(parent, tapwell::kMinuteBox, 59);
    second = NumberBox(parent, tapwell::kSecondBox, 59);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<wxChoice*, wxString> parts[] = {
        {hour, _("Hour")}, {minute, _("Min.")}, {second, _("Sec.")}};
    for (const auto& [box, label] : parts) {
        row->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        row->Add(new wxStaticText(parent, wxID_ANY, label), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    }
    return row;
}

// Sets the lists from a number of seconds: 300, the default of CReturnTimeDlg, is 0 hours, 5
// minutes and 0 seconds.
void SelectTime(unsigned seconds, wxChoice* hour, wxChoice* minute, wxChoice* second) {
    tapwell::TimeParts parts = tapwell::SplitTime(seconds);
    hour->SetSelection(parts.hours);
    minute->SetSelection(parts.minutes);
    second->SetSelection(parts.seconds);
}

}  // namespace

CSetTimeDialog::CSetTimeDialog(wxWindow* parent)
    : wxDialog(parent, 130, _("Configuration for the Screen Saver Mode")) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(
        new wxStaticText(this, wxID_ANY, _("Set time to restart program after last key event.")), 0,
        wxALL, 10);
    top->Add(TimeRow(this, m_hour, m_minute, m_second), 0, wxLEFT | wxRIGHT, 20);
    m_wakeupKey = new wxCheckBox(this, IDC_WAKEUP_KEY,
                                 _("Play Program again, when you push Ctrl + Alt + V Key."));
    top->Add(m_wakeupKey, 0, wxALL, 10);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CSetTimeDialog::OnOK, this, wxID_OK);
    // Opening the dialog loads the time a second time after RunModal; m_seconds already holds it,
    // so the controls get the same values again.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { Load(m_seconds); });
}

void CSetTimeDialog::Load(unsigned seconds) {
    // Kept in the member so that the init-dialog event can repeat the load with the same time.
    m_seconds = seconds;
    SelectTime(seconds, m_hour, m_minute, m_second);
    m_wakeupKey->SetValue(m_useWakeupKey);
}

unsigned CSetTimeDialog::RunModal(unsigned seconds) {
    Load(seconds);
    // 0 stands for Cancel, so a caller cannot tell it from a chosen time of 0; CModeSetDlg takes 0
    // as "no change".
    return ShowModal() == wxID_OK ? m_seconds : 0;
}

// The check writes to a local variable, so a refused time never reaches m_seconds or the caller.
// The check box is read only after the time has been accepted.
void CSetTimeDialog::OnOK(wxCommandEvent&) {
    unsigned seconds = 0;
    tapwell::InputError error = tapwell::CheckSetTime(
        m_hour->GetSelection(), m_minute->GetSelection(), m_second->GetSelection(), &seconds);
    if (!error.Ok()) {
        ShowInputError(this, error);
        return;
    }
    m_seconds = seconds;
    m_useWakeupKey = m_wakeupKey->GetValue();
    EndModal(wxID_OK);
}

CReturnTimeDlg::CReturnTimeDlg(wxWindow* parent)
    : wxDialog(parent, 146, _("Configuration for Restart Program")) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, _("Time to restart program after last key event :")),
             0, wxALL, 10);
    top->Add(TimeRow(this, m_hour, m_minute, m_second), 0, wxLEFT | wxRIGHT, 20);
    m_executeBox =
        new wxCheckBox(this, IDC_EXECUTE, _("Execute an application when the program restart."));
    top->Add(m_executeBox, 0, wxALL, 10);

    // Three columns: label, field and browse button. Only the middle one grows, so a wider dialog
    // gives its room to the two text fields.
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->AddGrowableCol(1);
    m_pathLabel = new wxStaticText(this, IDC_PATH_LABEL, _("Path :"));
    m_pathEdit =
        new wxTextCtrl(this, tapwell::kPathEdit, wxString(), wxDefaultPosition, wxSize(320, -1));
    m_browse = new wxButton(this, IDC_BROWSE, "...", wxDefaultPosition, wxSize(36, -1));
    m_optionLabel = new wxStaticText(this, IDC_OPTION_LABEL, _("Option :"));
    m_optionEdit = new wxTextCtrl(this, IDC_OPTION_EDIT);
    grid->Add(m_pathLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pathEdit, 1, wxEXPAND);
    grid->Add(m_browse);
    grid->Add(m_optionLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_optionEdit, 1, wxEXPAND);
    // The option row has no button; the spacer fills its third cell.
    grid->AddSpacer(0);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 30);
    m_rewindBox =
        new wxCheckBox(this, IDC_REWIND, _("Restart program from beginning even if playing. "));
    top->Add(m_rewindBox, 0, wxALL, 10);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    Bind(wxEVT_CHECKBOX, &CReturnTimeDlg::OnExecuteCheck, this, IDC_EXECUTE);
    Bind(wxEVT_BUTTON, &CReturnTimeDlg::OnBrowse, this, IDC_BROWSE);
    Bind(wxEVT_BUTTON, &CReturnTimeDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { Load(); });
}

// ChangeValue sets the text without sending a text event, unlike SetValue. The check box sends no
// event either when it is set from code, so the path controls are updated by hand, and last,
// because that step reads the box.
void CReturnTimeDlg::Load() {
    SelectTime(unsigned(m_time), m_hour, m_minute, m_second);
    m_executeBox->SetValue(m_execute);
    m_rewindBox->SetValue(m_rewind);
    m_pathEdit->ChangeValue(wxString::FromUTF8(m_appPath));
    m_optionEdit->ChangeValue(wxString::FromUTF8(m_appOptions));
    EnablePathControls();
}

// Only greys the controls and their labels. The texts stay in place, so ticking the box again
// brings back what was typed.
void CReturnTimeDlg::EnablePathControls() {
    bool on = m_executeBox->GetValue();
    // The casts give the list one element type; the pointers are of three different classes.
    for (wxWindow* w : {static_cast<wxWindow*>(m_pathLabel), static_cast<wxWindow*>(m_optionLabel),
                        static_cast<wxWindow*>(m_pathEdit), static_cast<wxWindow*>(m_optionEdit),
                        static_cast<wxWindow*>(m_browse)}) {
        w->Enable(on);
    }
}

void CReturnTimeDlg::OnExecuteCheck(wxCommandEvent&) {
    EnablePathControls();
}

void CReturnTimeDlg::OnBrowse(wxCommandEvent&) {
    std::string path = BrowseForApplication(this, m_pathEdit->GetValue().utf8_string());
    // An empty path means that the file dialog was cancelled; the typed path then stays.
    if (!path.empty()) {
        m_pathEdit->SetValue(wxString::FromUTF8(path));
    }
}

void CReturnTimeDlg::OnOK(wxCommandEvent&) {
    // The state of the box goes into the check together with the path, as both belong to the same
    // input. Nothing is stored until the check has passed.
    bool execute = m_executeBox->GetValue();
    std::string path = m_pathEdit->GetValue().utf8_string();
    int seconds = 0;
    tapwell::InputError error =
        tapwell::CheckReturnTime(execute, path, m_hour->GetSelection(), m_minute->GetSelection(),
                                 m_second->GetSelection(), &seconds);
    if (!error.Ok()) {
        ShowInputError(this, error);
        return;
    }
    // The path is noted only when the program is really to be run.
    if (execute) {
        tapwell::PrintProgramPathNote(path);
    }
    // The members are set together after the check, so the caller sees either the whole new
    // configuration or the old one. Path and options are stored even with the box off, so they can
    // be shown again when the dialog is next filled from them.
    m_time = seconds;
    m_execute = execute;
    m_rewind = m_rewindBox->GetValue();
    m_appPath = path;
    m_appOptions = m_optionEdit->GetValue().utf8_string();
    EndModal(wxID_OK);
}
