// CPanelAcceptanceDlg: "List of panels requesting data", the viewers that
// ask to be registered with the verdict of each (red when it conflicts),
// sortable by column; the register buttons hand the chosen viewers to the
// panel tree's registration loop, Delete drops requests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "manager/core/acceptance.h"
#include "manager/core/paneltreeops.h"
#include "shared/prompt.h"

class wxButton;

namespace marvik {
enum AcceptanceControl {
    IDC_ACCEPT_LIST = 1041,
    IDC_REGISTER_ALL = 1065,
    IDC_DELETE_REQUEST = 1066,
    IDC_REGISTER_ONE_BY_ONE = 1067,
};
}  // namespace marvik

class CAcceptanceList;

class CPanelAcceptanceDlg : public wxDialog {
public:
    CPanelAcceptanceDlg(wxWindow* parent, prompt::Prompt& prompt, std::string dataFolder,
                        std::string hostsCsv, CInstallSettings install);
    ~CPanelAcceptanceDlg() override;

    // Reads the database afresh (each showing); the viewers chosen last
    // time are selected again.
    void Load();
    int ShowModal() override;
    void ResetRequestFlag(const std::string& viewerId);
    // The register buttons and Delete, as their clicks run them.
    void Register(bool oneByOne);
    void DeleteSelected();
    void SortBy(int column);
    void UpdateButtons();

    // The dialog shown last and still there (tests drive it).
    static CPanelAcceptanceDlg* Current();
    std::vector<int> SelectedRows() const;
    const std::vector<marvik::AcceptanceRow>& Rows() const { return m_rows; }
    wxListCtrl* List() const;
    wxButton* Button(int id) const;

    std::unique_ptr<marvik::CViewerInfoDbDll> m_pDll;
    std::string m_strDbPath;
    int m_nSortDir = 1;
    int m_nSortColumn = -1;
    marvik::RegisterArrays m_result;
    int m_bOneByOne = 0;

private:
    friend class CAcceptanceList;
    wxString CellText(const marvik::AcceptanceRow& row, long column) const;

    prompt::Prompt& m_prompt;
    std::string m_hostsCsv;
    CInstallSettings m_install;
    CAcceptanceList* m_list = nullptr;
    std::vector<marvik::AcceptanceRow> m_rows;
};

// The registration loop's view of the list: one dialog for the loop.
class CAcceptanceWindows : public marvik::CAcceptanceSeam {
public:
    CAcceptanceWindows(wxWindow* parent, prompt::Prompt& prompt, const std::string& dataFolder,
                       const std::string& hostsCsv, const CInstallSettings& install);
    bool ShowAcceptance(marvik::RegisterArrays& chosen, bool& oneByOne) override;
    void ResetRequestFlag(const std::string& viewerId) override;
    int PendingAcceptanceCount() override;
    CPanelAcceptanceDlg& Dialog() { return m_dlg; }

private:
    CPanelAcceptanceDlg m_dlg;
};

// The viewers waiting in the data folder's database (-1 without it).
int PendingAcceptanceCountIn(const std::string& dataFolder);
