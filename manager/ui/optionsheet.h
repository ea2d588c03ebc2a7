// The Options sheet ("Marvik Options") and its four pages: General, Status
// monitoring, FTP and HTTP Server. A page's checks run when the user leaves
// it for another page and when OK is pressed while it is the active page; a
// failed check keeps the page. The HTTP Server page's two buttons act at
// once: they write strata.ini and stop and start the HTTP server through the
// main frame's one server control; a distribution folder chosen there takes
// effect (with the reset of the pull panels) only when the sheet closes with
// OK. RunOptionsCommand is the frame's Options command.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/weakref.h>

#include "manager/core/docsettings.h"
#include "manager/core/httpserver.h"
#include "manager/core/optionpages.h"

class CMarvikDocModel;
class CMainFrame;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;
class wxWindowDisabler;

// A page of the sheet: its leave check (false keeps the page).
class COptionPage : public wxPanel {
public:
    // The fields sit in group boxes: their validators are reached through
    // them.
    COptionPage(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
        SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    }
    virtual bool LeaveCheck() { return true; }
    // After a successful check on OK.
    virtual void OnOK() {}
};

class CSetupGeneralPropertyPage : public COptionPage {
public:
    CSetupGeneralPropertyPage(wxWindow* parent, CMarvikDocModel& doc);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    bool LeaveCheck() override;
    void OnOK() override;

    std::array<int, options::kTabCount> m_tabs{};
    int m_pullWarningMinutes = 60;
    wxComboBox* m_pullWarning = nullptr;
    std::array<wxCheckBox*, options::kTabCount> m_tabBoxes{};

private:
    CMarvikDocModel& m_doc;
    int m_checkedMinutes = 0;
};

class CSetupWatchPropertyPage : public COptionPage {
public:
    CSetupWatchPropertyPage(wxWindow* parent, CMarvikDocModel& doc);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    bool LeaveCheck() override;
    void OnOK() override;
    void EnableApplicationControls();

    // The reserved flag passes through; the others have their boxes.
    int m_retrieveReserved = 1;
    int m_retrieveProgram = 1;
    int m_retrievePanelStatus = 0;
    int m_retrievePcInfo = 0;
    int m_watchInterval = 5;
    std::string m_thumbnailApp;
    std::string m_thumbnailArgs;

    wxCheckBox* m_panelStatusBox = nullptr;
    wxCheckBox* m_programBox = nullptr;
    wxCheckBox* m_pcInfoBox = nullptr;
    wxChoice* m_interval = nullptr;
    wxRadioButton* m_associated = nullptr;
    wxRadioButton* m_application = nullptr;
    wxTextCtrl* m_appPath = nullptr;
    wxTextCtrl* m_appArgs = nullptr;
    wxWindow* m_browse = nullptr;

private:
    void OnBrowse(wxCommandEvent& event);
    CMarvikDocModel& m_doc;
};

class CSetupFtpPropertyPage : public COptionPage {
public:
    CSetupFtpPropertyPage(wxWindow* parent, prompt::Prompt& prompt);

    wxString m_userName;
    wxString m_password;
    int m_port = 21;
    wxTextCtrl* m_userCtrl = nullptr;
    wxTextCtrl* m_passwordCtrl = nullptr;
    wxTextCtrl* m_portCtrl = nullptr;
};

class CSetupHttpPropertyPage : public COptionPage {
public:
    static constexpr int kStartNowId = 1071;
    CSetupHttpPropertyPage(wxWindow* parent, CMarvikDocModel& doc,
                           marvik::CHttpServerControl& server, std::function<bool()> serverRunning);
    ~CSetupHttpPropertyPage() override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    bool LeaveCheck() override;
    void OnOK() override;

    // Writes the edited account, port and folder into strata.ini.
    void WriteServerIni();
    // Starts the server with what the page holds (after 624/625).
    void StartServer();
    void OnStartServerNow(wxCommandEvent& event);
    void OnBrowseFolder(wxCommandEvent& event);
    // Whether the edited values differ from the ones the page received.
    bool Changed(const CHttpdSettings& received) const;

    // Tests replace the folder browser: true with the chosen folder.
    std::function<bool(wxString& folder)> m_chooseFolder;
    // While the server is stopped or started (the sheet must not close).
    bool WindowsHeld() const { return m_disabler != nullptr; }

    int m_autoStart = 0;
    wxString m_appliedUserName, m_userName;
    wxString m_appliedPassword, m_password;
    int m_appliedPort = 80, m_port = 80;
    wxString m_appliedFolder, m_folder;
    // A folder was chosen through Browse; OK resets the pull panels.
    bool m_folderChosen = false;

    wxCheckBox* m_autoStartBox = nullptr;
    wxTextCtrl* m_userCtrl = nullptr;
    wxTextCtrl* m_passwordCtrl = nullptr;
    wxTextCtrl* m_portCtrl = nullptr;
    wxTextCtrl* m_folderCtrl = nullptr;

private:
    // The fields' checks (with their message) and the fields read.
    bool ReadControls();
    bool CheckPair();
    // While the server is stopped or started every other window and the
    // sheet's controls are disabled; the focus comes back where it was.
    void HoldWindows();
    void ReleaseWindows();
    void BusyElsewhere();
    void Ask(int id);
    bool AskYes(int id);
    void AfterStop(marvik::CHttpServerControl::Outcome outcome, bool wasRunning);
    void SetApplied();

    CMarvikDocModel& m_doc;
    marvik::CHttpServerControl& m_server;
    std::function<bool()> m_serverRunning;
    std::unique_ptr<wxWindowDisabler> m_disabler;
    std::vector<wxWeakRef<wxWindow>> m_heldControls;
    wxWeakRef<wxWindow> m_focusBefore;
};

class COptionsSheet : public wxPropertySheetDialog {
public:
    COptionsSheet(wxWindow* parent, CMarvikDocModel& doc, marvik::CHttpServerControl& server,
                  std::function<bool()> serverRunning);
    // Fills the pages from the document.
    void Fill();
    // OK: the active page's check, then every page's data; false keeps the
    // sheet open.
    bool Confirm();

    CSetupGeneralPropertyPage* m_general;
    CSetupWatchPropertyPage* m_watch;
    CSetupFtpPropertyPage* m_ftp;
    CSetupHttpPropertyPage* m_http;

private:
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    CMarvikDocModel& m_doc;
};

namespace marvik {

// What the Options command does after the sheet closes: stores the pages'
// values, saves the files and acts on changes (OK), or rewrites strata.ini
// from the stored settings and offers a restart (Cancel).
struct OptionsEffects {
    std::function<void()> rebuildTabs;
    std::function<void()> repaintChart;  // also restarts its refresh timer
    std::function<void()> postWatchStart;
    std::function<bool()> serverRunning;
    std::function<void()> restartServer;
};
void ApplyOptions(COptionsSheet& sheet, bool ok, CMarvikDocModel& doc, const OptionsEffects& fx);

// The frame's Options command (32855).
void RunOptionsCommand(CMainFrame& frame);

}  // namespace marvik
