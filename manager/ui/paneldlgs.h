// The panel dialog (CPanelInfoDlg), the group dialog (CCreateGroupDlg), the
// group-selection dialog (CSelectGroupDlg) and the two distribution option
// dialogs the panel dialog's Options button opens (CPushSettingsDlg,
// CPullSettingsDlg). The dialogs fill their controls from the values they
// are given and, on OK, read them back and run the core's checks
// (manager/core/paneldialogs.h).
#pragma once

#include <array>

#include <wx/dialog.h>

#include "manager/core/paneldialogs.h"
#include "shared/prompt.h"

class CTipComboBox;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

namespace marvik {
// Control numbers of the panel dialog.
enum PanelDlgControl {
    IDC_OPTIONS = 8005,
    IDC_PANEL_NAME = 8028,
    IDC_PARENT_GROUP = 8029,
    IDC_GROUP = 8030,
    IDC_HOST_KEY = 8031,
    IDC_MAC1 = 8032,  // to 8037
    IDC_FTP_USER = 8038,
    IDC_FTP_PASSWORD = 8039,
    IDC_FTP_PORT = 8040,
    IDC_POWER_ON_HOUR = 8043,
    IDC_POWER_ON_MINUTE = 8044,
    IDC_POWER_OFF_HOUR = 8045,
    IDC_POWER_OFF_MINUTE = 8046,
    IDC_POWER_ON_LABEL = 8047,  // to 8050
    IDC_COMMENT1 = 8051,        // to 8053
    IDC_CUSTOM1 = 8054,
    IDC_SYNC_LABEL = 8055,
    IDC_SYNC_HOUR = 8056,
    IDC_SYNC_COLON = 8057,
    IDC_SYNC_MINUTE = 8058,
    IDC_CUSTOM_LABEL = 1047,
    IDC_MAC_LABEL = 1048,
    IDC_MAC_NOTE = 1049,
    IDC_USER_LABEL = 1051,
    IDC_PASSWORD_LABEL = 1052,
    IDC_PORT_LABEL = 1053,
    IDC_COMMENT1_LABEL = 1054,  // to 1056
    IDC_MAC_SEPARATOR1 = 1058,  // to 1062
    IDC_POWER_CONTROL = 1063,
    IDC_CLOCK_SYNC = 1065,
    IDC_DIST_TYPE_BOX = 1066,
    IDC_HOST_KEY_LABEL = 1067,
    IDC_PUSH = 1068,
    IDC_PULL = 1069,
    IDC_NOTIFIED_ADDRESS = 1071,
};
}  // namespace marvik

class CPanelInfoDlg : public wxDialog {
public:
    CPanelInfoDlg(wxWindow* parent, prompt::Prompt& prompt, marvik::PanelInfoValues& values);

    // Fills the controls from the values (the dialog's opening).
    void InitDialog();
    // OK: reads the controls and checks; true when the dialog may close.
    bool Confirm();
    int ShowModal() override;

    void OnPowerControl();
    void OnClockSync();
    void OnPush();
    void OnPull();
    void OnNotifiedAddress();

    marvik::PanelInfoValues& m_values;
    wxTextCtrl* m_name = nullptr;
    CTipComboBox* m_cbGroup = nullptr;
    wxStaticText* m_hostKeyLabel = nullptr;
    wxTextCtrl* m_hostKey = nullptr;
    std::array<wxTextCtrl*, 6> m_mac{};
    wxRadioButton* m_push = nullptr;
    wxRadioButton* m_pull = nullptr;
    wxCheckBox* m_notified = nullptr;
    wxButton* m_options = nullptr;
    wxStaticBox* m_distBox = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxCheckBox* m_power = nullptr;
    wxCheckBox* m_sync = nullptr;
    // Power on hour and minute, power off hour and minute, sync hour and minute.
    std::array<wxChoice*, 6> m_times{};
    std::array<wxTextCtrl*, 3> m_comment{};
    wxStaticText* m_customLabel = nullptr;
    wxChoice* m_cbCustom1 = nullptr;

private:
    void Build();
    void ShowFtpFields(bool show);
    void ReadControls();
    void FocusField(marvik::PanelField field);
    // The PUSH or PULL options; `field` (the FTP user name or password)
    // gets the focus there.
    void OnOptions(marvik::PanelField field = marvik::PanelField::None);

    prompt::Prompt& m_prompt;
    bool m_initialised = false;
};

class CCreateGroupDlg : public wxDialog {
public:
    CCreateGroupDlg(wxWindow* parent, prompt::Prompt& prompt, marvik::GroupDialogValues& values);
    void InitDialog();
    bool Confirm();
    int ShowModal() override;

    marvik::GroupDialogValues& m_values;
    wxTextCtrl* m_name = nullptr;
    CTipComboBox* m_cbParent = nullptr;

private:
    prompt::Prompt& m_prompt;
    bool m_initialised = false;
};

class CSelectGroupDlg : public wxDialog {
public:
    CSelectGroupDlg(wxWindow* parent, marvik::SelectGroupValues& values);
    void InitDialog();
    void Confirm();
    int ShowModal() override;

    marvik::SelectGroupValues& m_values;
    CTipComboBox* m_cbGroup = nullptr;

private:
    bool m_initialised = false;
};

class CPushSettingsDlg : public wxDialog {
public:
    CPushSettingsDlg(wxWindow* parent, prompt::Prompt& prompt);
    void InitDialog();
    bool Confirm();
    int ShowModal() override;

    wxString m_strUser;
    wxString m_strPassword;
    int m_nPort = 21;
    int m_bNotifiedAddress = 1;
    // The field that has the focus when the dialog opens (user name or
    // password); the first one without.
    marvik::PanelField m_focus = marvik::PanelField::None;

    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxStaticBox* m_notifiedBox = nullptr;

private:
    prompt::Prompt& m_prompt;
    bool m_initialised = false;
};

class CPullSettingsDlg : public wxDialog {
public:
    explicit CPullSettingsDlg(wxWindow* parent);
};

// Fills a group list from the choices: text, ID as data, the text as the
// row's tip; selects the entry of `id`, else the first.
void FillGroupList(CTipComboBox& list,
                   const std::vector<marvik::PanelTreeModel::GroupChoice>& groups, uint32_t id);
// A group choice as the lists show it: the root's "(Root)" translated, a
// group's path as it is.
wxString GroupChoiceText(const marvik::PanelTreeModel::GroupChoice& choice);
