// The previewer's only window, dialog 102 "Preview Program": shows which
// program of which tenant and panel is previewed, holds the preview options
// (collapsed by default), and offers the two preview buttons. It owns the
// core (previewer/core/peeker.h) and forwards to it; the window's own work is
// showing values, taking the controls' values, and hiding itself while the
// player runs.
//
// Other programs find it by the class "Lumelle_Peeker_ClassName"; a second
// start of the previewer hands it a new download-information file by
// copy-data, and a posted WM_CLOSE closes it; both wait while a setting
// dialog, a message or a preview's downloads run.
#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>

#include "oswx/window_endpoint.h"
#include "previewer/core/peeker.h"

class wxButton;
class wxCheckBox;
class wxProgressDialog;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;
class wxTimePickerCtrl;

constexpr char kPeekerWindowClass[] = "Lumelle_Peeker_ClassName";

// Control numbers of dialog 102.
enum PeekerControl {
    IDC_TENANT_NAME = 1000,
    IDC_PANEL_NAME = 1001,
    IDC_PLAY_DATE = 1002,
    IDC_PLAY_START = 1003,
    IDC_PLAY_END = 1005,
    IDC_PROGRAM_NAME = 1006,
    IDC_SETTING_GROUP = 1007,
    IDC_AFTER_NOTE = 1004,
    IDC_AFTER_SWITCH = 1129,
    IDC_CONDITION_SWITCH = 1130,
    IDC_BEZEL_SWITCH = 1131,
    IDC_MONITOR_SETTING = 1132,
    IDC_CONDITION_SETTING = 1133,
    IDC_AFTER_TIME = 1134,
    IDC_AFTER_LATER = 1135,
    IDC_PREVIEW_SETTING = 6,
    IDC_PREVIEW_ORIGINAL = 4,
    IDC_PREVIEW_FIT = 5,
    IDC_CLOSE = 2,
};

class CPeekerDlg : public wxDialog {
public:
    // The cache folder and lock belong to the application; prompt answers
    // the dialog's questions (a message box in the program).
    CPeekerDlg(const std::string& path, const std::string& dataFolder,
               const std::string& cacheFolder, os::NamedMutex* cacheLock, prompt::Prompt& prompt);
    ~CPeekerDlg() override;

    // Reads the file and the multi-monitor settings and shows the values;
    // false (after message 102) when the file is incomplete.
    bool OnInitDialog();
    // Registers the window's endpoint; false when another window has it.
    bool AttachEndpoint();

    // A second start's file; returns the copy-data result.
    long OnCopyData(const std::string& path);
    void ShowPreviewSettings(bool expanded);
    bool IsExpanded() const { return m_expanded; }

    void OnPreviewSetting();
    void OnSwitchChanged();
    bool OnPreviewOriginalSize();
    bool OnPreviewFitScreen();
    void OnPlayConditionSetting();
    void OnMonitorSetting();

    CPeekerCore& Core() { return m_core; }

private:
    class MessagePrompt;

    void BuildLayout();
    bool RunPreview(bool useStoredPosition);
    void EndProgress();
    void ShowValues();
    void EnableSettingControls();
    void TakeControlValues();
    void HideForPreview();
    void ShowAfterPreview();
    bool DownloadProgress(uint64_t received, uint64_t total);
    void CloseDialog();
    // A second start's file, once no dialog or download runs.
    void TakeDownloadInfo(const std::string& path);

    prompt::Prompt& m_prompt;
    std::unique_ptr<MessagePrompt> m_messages;  // the core's prompt
    CPeekerCore m_core;
    std::string m_path;
    os::WindowEndpoint m_endpoint;
    bool m_expanded = false;
    int m_expandedWidth = 0;
    wxPoint m_mouseBeforePreview;
    std::unique_ptr<wxProgressDialog> m_progress;
    long long m_progressStartMs = 0;
    long long m_progressShownMs = 0;

    wxTextCtrl* m_tenantName = nullptr;
    wxTextCtrl* m_panelName = nullptr;
    wxTextCtrl* m_playDate = nullptr;
    wxTextCtrl* m_playStart = nullptr;
    wxTextCtrl* m_playEnd = nullptr;
    wxTextCtrl* m_programName = nullptr;
    wxStaticBoxSizer* m_settingGroup = nullptr;
    wxCheckBox* m_afterSwitch = nullptr;
    wxCheckBox* m_conditionSwitch = nullptr;
    wxCheckBox* m_bezelSwitch = nullptr;
    wxTimePickerCtrl* m_afterTime = nullptr;
    wxStaticText* m_afterLater = nullptr;
    wxButton* m_conditionSetting = nullptr;
    wxButton* m_monitorSetting = nullptr;
    wxButton* m_previewSetting = nullptr;
};
