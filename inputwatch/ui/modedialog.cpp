/*
 * Builds the mode dialog and the about box. The mode dialog edits its own copy of the settings,
 * m_settings: a radio button or an accepted configuration dialog changes that copy, and the Apply
 * callback passes it on straight away. Close therefore only confirms what has already taken
 * effect. The caller fills m_settings between construction and ShowModal, because the init-dialog
 * event runs Load, which selects the radio button from it. Load goes through OnModeRadio as well,
 * so the callback also runs once when the dialog opens.
 */
#include "inputwatch/ui/modedialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "inputwatch/core/dialogrules.h"
#include "inputwatch/ui/assigndialogs.h"
#include "inputwatch/ui/timedialogs.h"
#include "inputwatch/ui/uitext.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "shared/datafolder.h"
#include "shared/runprocess.h"

using namespace tapwell;

namespace {

// The ids connect each control to its Bind call in the constructor, so they must stay different
// from one another.
constexpr int IDC_DISABLE = 1001;
constexpr int IDC_CHANGE_PROGRAM = 1002;
constexpr int IDC_SCREEN_SAVER = 1003;
constexpr int IDC_SCREEN_SAVER_CONFIG = 1028;
constexpr int IDC_CHANGE_PROGRAM_CONFIG = 1029;

}  // namespace

// The callback may be empty; each place that calls it tests it first.
CModeSetDlg::CModeSetDlg(wxWindow* parent, int crashTestSwitch, Apply apply)
    : wxDialog(parent, 142, _("Mode Setting")),
      m_crashTestSwitch(crashTestSwitch),
      m_apply(std::move(apply)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Builds one mode's block: the radio button, then a row with its description and, if wanted, a
    // configuration button. radio and config are outputs, so the member pointers are set here. A
    // null config means no button, and configId is then not used.
    auto mode = [this, top](wxRadioButton*& radio, int id, const wxString& name, long style,
                            const wxString& text, wxButton** config, int configId) {
        radio = new wxRadioButton(this, id, name, wxDefaultPosition, wxDefaultSize, style);
        top->Add(radio, 0, wxLEFT | wxRIGHT | wxTOP, 10);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* description = new wxStaticText(this, wxID_ANY, text);
        description->Wrap(360);
        row->Add(description, 1, wxALIGN_CENTER_VERTICAL);
        if (config) {
            *config = new wxButton(this, configId, _("Configuration..."));
            row->Add(*config, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
        }
        top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
        top->Add(0, 0, 0, wxLEFT | wxRIGHT, 28);
    };
    // wxRB_GROUP starts a new radio group. The two later buttons pass 0 and join it, so picking
    // one clears the others; this call has to stay first.
    mode(m_disable, IDC_DISABLE, _("Disable"), wxRB_GROUP, _("This function is disabled."), nullptr,
         0);
    mode(m_screenSaver, IDC_SCREEN_SAVER, _("Screen Saver Mode"), 0,
         _("If you operate key or mouse, the program will be stopped. After a certain period of "
           "time with no operation, the program will be displayed again."),
         &m_screenSaverConfig, IDC_SCREEN_SAVER_CONFIG);
    mode(m_changeProgram, IDC_CHANGE_PROGRAM, _("Change Program Mode"), 0,
         _("If you press a key, the action assigned to the key will be performed."),
         &m_changeProgramConfig, IDC_CHANGE_PROGRAM_CONFIG);
    auto* close = new wxStdDialogButtonSizer;
    close->AddButton(new wxButton(this, wxID_OK, _("Close")));
    close->Realize();
    top->Add(close, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    // One handler serves the three buttons because it reads the choice from the controls, not from
    // the event.
    for (int id : {IDC_DISABLE, IDC_SCREEN_SAVER, IDC_CHANGE_PROGRAM}) {
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModeRadio(); }, id);
    }
    Bind(wxEVT_BUTTON, &CModeSetDlg::OnScreenSaverConfig, this, IDC_SCREEN_SAVER_CONFIG);
    Bind(wxEVT_BUTTON, &CModeSetDlg::OnChangeProgramConfig, this, IDC_CHANGE_PROGRAM_CONFIG);
    Bind(wxEVT_BUTTON, &CModeSetDlg::OnOK, this, wxID_OK);
    // The settings are read on opening and not here, since m_settings still holds its defaults
    // during construction.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { Load(); });
}

// Asks the other two buttons and takes "disabled" when neither is set, so the result is a valid
// mode even before a button has been selected.
int CModeSetDlg::Choice() const {
    if (m_screenSaver->GetValue()) {
        return kModeScreenSaver;
    }
    if (m_changeProgram->GetValue()) {
        return kModeChangeProgram;
    }
    return kModeDisabled;
}

// A stored mode that ModeChoice turns into neither of the two active modes selects Disable. The
// call at the end then writes that choice back into m_settings.m_mode.
void CModeSetDlg::Load() {
    switch (ModeChoice(m_settings.m_mode)) {
        case kModeScreenSaver:
            m_screenSaver->SetValue(true);
            break;
        case kModeChangeProgram:
            m_changeProgram->SetValue(true);
            break;
        default:
            m_disable->SetValue(true);
            break;
    }
    // SetValue sends no radio button event, so the handler is called by hand; without it the
    // configuration buttons would not match the mode.
    OnModeRadio();
}

void CModeSetDlg::OnModeRadio() {
    int choice = Choice();
    m_settings.m_mode = choice;
    // Only the chosen mode's configuration can be opened; with Disable chosen both buttons are
    // grey.
    m_screenSaverConfig->Enable(choice == kModeScreenSaver);
    m_changeProgramConfig->Enable(choice == kModeChangeProgram);
    if (m_apply) {
        m_apply(m_settings);
    }
}

void CModeSetDlg::OnScreenSaverConfig(wxCommandEvent&) {
    CSetTimeDialog dialog(this);
    // The key setting is a number in the settings and a bool in the dialog: any value but 0 ticks
    // the box, and it comes back as 1 or 0.
    dialog.m_useWakeupKey = m_settings.m_useWakeupKey != 0;
    unsigned seconds = dialog.RunModal(m_settings.m_wakeupTime);
    // RunModal returns 0 after Cancel; the time and the key setting then both stay as they were.
    if (seconds == 0) {
        return;
    }
    m_settings.m_wakeupTime = seconds;
    m_settings.m_useWakeupKey = dialog.m_useWakeupKey ? 1 : 0;
    if (Choice() == kModeScreenSaver && m_apply) {
        m_apply(m_settings);
    }
}

// The dialog works on copies of the entries, the mouse setting and the return by time. They come
// back together, and only after OK with a real change, so Cancel leaves m_settings alone and an
// unchanged OK does not call the callback.
void CModeSetDlg::OnChangeProgramConfig(wxCommandEvent&) {
    CLaunchConfDlg dialog(this, m_crashTestSwitch);
    std::copy(std::begin(m_settings.m_entries), std::end(m_settings.m_entries),
              std::begin(dialog.m_entries));
    dialog.m_mouse = m_settings.m_mouse;
    dialog.m_returnByTime = m_settings.m_returnByTime;
    if (dialog.ShowModal() != wxID_OK || !dialog.Changed()) {
        return;
    }
    std::copy(std::begin(dialog.m_entries), std::end(dialog.m_entries),
              std::begin(m_settings.m_entries));
    m_settings.m_mouse = dialog.m_mouse;
    m_settings.m_returnByTime = dialog.m_returnByTime;
    if (Choice() == kModeChangeProgram && m_apply) {
        m_apply(m_settings);
    }
}

// Does not call the callback, as earlier changes were passed on when they were made. The handler
// does not skip the event, so it must end the dialog itself.
void CModeSetDlg::OnOK(wxCommandEvent&) {
    m_settings.m_mode = Choice();
    EndModal(wxID_OK);
}

std::string OemProductLine() {
    return GetOemString(205);
}

CAboutDlg::CAboutDlg(wxWindow* parent, const std::string& productLine)
    : wxDialog(parent, 100, _("About")) {
    std::string version, copyright;
    GetModuleFileVersion(nullptr, version);
    // The version may come with commas between its parts: 1,2,0,5 is shown as 1.2.0.5.
    std::replace(version.begin(), version.end(), ',', '.');
    GetModuleLegalCopyright(nullptr, copyright);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Without a product line of the customisation the program's translated title is shown; a given
    // line is shown untranslated.
    wxString product = productLine.empty() ? Tr(kTitle) : wxString::FromUTF8(productLine);
    top->Add(new wxStaticText(this, 1039, product), 0, wxLEFT | wxRIGHT | wxTOP, 16);
    top->Add(
        new wxStaticText(this, 1037, _("Key/Mouse Watcher Version ") + wxString::FromUTF8(version)),
        0, wxLEFT | wxRIGHT | wxTOP, 16);
    top->Add(new wxStaticText(this, 1038, wxString::FromUTF8(copyright)), 0,
             wxLEFT | wxRIGHT | wxTOP, 16);
    top->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
}
