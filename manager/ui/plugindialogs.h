// The windows that show plug-in data and the two small dialogs of plug-in
// distributions:
//   CPluginInfoPropertyPage   - the About sheet's list of loaded plug-ins
//                               (Japanese systems only); Ctrl+A / Ctrl+D
//                               open a plug-in's folder / work folder;
//   CPluginPanelInfoDlg       - the panel dialog of full-kind plug-in panels,
//                               with the plug-in's two custom fields;
//   CPluginDistributionDialog - when a schedule goes to plug-in terminals,
//                               and whether it is merged;
//   CSelectTerminalTypeDialog - one terminal type out of a mixed selection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/panel.h>

#include "manager/ui/distdialogs.h"
#include "shared/prompt.h"

class CMarvikDocModel;
class CFullPlugin;
class CPluginBase;
class wxChoice;
class wxListBox;
class wxListCtrl;
class wxKeyEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxCheckBox;
class wxPropertySheetDialog;

class CPluginInfoPropertyPage : public wxPanel {
public:
    CPluginInfoPropertyPage(wxWindow* parent, const CMarvikDocModel& doc,
                            std::function<void(const std::string&)> openFolder);
    wxListCtrl* List() const { return m_list; }
    // What a key press in the list does (Ctrl+A, Ctrl+D).
    void HandleKey(int keyCode, bool control);

private:
    void OnKeyDown(wxKeyEvent& event);

    wxListCtrl* m_list;
    std::vector<const CPluginBase*> m_plugins;
    std::vector<std::string> m_workFolders;
    std::function<void(const std::string&)> m_openFolder;
};

// Adds the plug-in page to an About sheet when the system's language is
// Japanese; false when it was not added.
bool AddPluginInfoPage(wxPropertySheetDialog& sheet, const CMarvikDocModel& doc,
                       std::function<void(const std::string&)> openFolder);

class CPluginPanelInfoDlg : public wxDialog {
public:
    CPluginPanelInfoDlg(wxWindow* parent, prompt::Prompt& prompt);

    // Set before ShowModal.
    wxString m_strCaption;
    wxString m_strOkText;
    CFullPlugin* m_pPlugin = nullptr;
    uint32_t m_nGroupId = 0;
    std::vector<uint32_t> m_aGroupIds;
    std::vector<wxString> m_aGroupNames;
    // In and out.
    wxString m_strPanelName;
    wxString m_strTerminalId;
    wxString m_strRemarks[3];
    wxString m_strCustom1;
    wxString m_strCustom2;

    // Builds the controls from the members; ShowModal calls it.
    void Init();
    // OK's checks; false keeps the dialog.
    bool Confirm();
    int ShowModal() override;

    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_terminalId = nullptr;
    wxChoice* m_group = nullptr;
    wxStaticText* m_customLabel[2] = {nullptr, nullptr};
    wxTextCtrl* m_customEdit[2] = {nullptr, nullptr};
    wxChoice* m_customList[2] = {nullptr, nullptr};

private:
    void OnOK(wxCommandEvent& event);
    prompt::Prompt& m_prompt;
    bool m_initialised = false;
};

class CPluginDistributionDialog : public wxDialog {
public:
    // `now` is the local time the hour and minute lists start from;
    // `prompt` tells why a typed date is refused.
    CPluginDistributionDialog(wxWindow* parent, prompt::Prompt& prompt,
                              const wxDateTime& now = wxDateTime::Now());

    int m_bPowerOffAfter = 0;
    int m_bPowerOnBefore = 0;
    int m_nTiming = 0;  // 0 at the terminal's next request, 1 after the date
    wxDateTime m_dtDate;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_bMerge = 0;

    void ApplyTiming();
    // Reads the controls into the members, as OK does.
    void ReadControls();

    TimeControls m_time;
    wxRadioButton* m_atRequest = nullptr;
    wxRadioButton* m_atDate = nullptr;
    wxCheckBox* m_merge = nullptr;

private:
    prompt::Prompt& m_prompt;
};

class CSelectTerminalTypeDialog : public wxDialog {
public:
    CSelectTerminalTypeDialog(wxWindow* parent, const CMarvikDocModel& doc);

    // Set before ShowModal: one count per terminal type; the dialog changes
    // them (OK keeps the chosen type's, Cancel none).
    std::vector<int>* m_pCounts = nullptr;
    wxString m_strPrompt;

    void Init();
    int ShowModal() override;
    // OK (or a double click) with the selected entry, or Cancel.
    void Finish(bool ok);

    wxListBox* m_list = nullptr;

private:
    const CMarvikDocModel& m_doc;
    wxStaticText* m_text = nullptr;
};
