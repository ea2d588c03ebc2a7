// The mode dialog (CModeSetDlg, "Mode Setting"), opened by "Configuration..."
// of the tray menu on a copy of the watcher's settings, and the about box.
//
//   CModeSetDlg dialog(parent, crashTestSwitch, [frame](const CLaunchConf& c) {
//       frame->ApplySettings(c);   // a change takes effect at once
//   });
//   dialog.m_settings.CopyFrom(current);
//   if (dialog.ShowModal() == wxID_OK) { ... take dialog.m_settings and save ... }
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "inputwatch/core/launchconf.h"

class wxButton;
class wxRadioButton;

class CModeSetDlg : public wxDialog {
public:
    using Apply = std::function<void(const tapwell::CLaunchConf&)>;

    CModeSetDlg(wxWindow* parent, int crashTestSwitch, Apply apply);

    tapwell::CLaunchConf m_settings;  // the copy the dialog works on

    // Selects the copy's mode (what opening the dialog does).
    void Load();
    // The radio buttons' handler: the copy takes the chosen mode at once.
    void OnModeRadio();
    int Choice() const;

private:
    void OnScreenSaverConfig(wxCommandEvent& event);
    void OnChangeProgramConfig(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    int m_crashTestSwitch;
    Apply m_apply;
    wxRadioButton* m_disable;
    wxRadioButton* m_screenSaver;
    wxRadioButton* m_changeProgram;
    wxButton* m_screenSaverConfig;
    wxButton* m_changeProgramConfig;
};

// The about box (dialog 100): the product line (the customisation's string
// 205 when "QVXOem.ini" beside the program has one), the version line and
// the copyright line.
class CAboutDlg : public wxDialog {
public:
    CAboutDlg(wxWindow* parent, const std::string& productLine);
};

// String 205 of [Strings] in "QVXOem.ini" beside the program; "" without it.
std::string OemProductLine();
