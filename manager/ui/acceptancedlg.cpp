/*
 * Lets the user pick viewers waiting in a database and hands the choice back in m_result.
 * ShowModal reads and judges the rows afresh, SortBy orders them and sets the selection, and a
 * register button fills m_result and ends the modal loop, after which CAcceptanceWindows copies it
 * out. The virtual list holds no text: list row i is element i of m_rows, so a change to the
 * vector needs a new item count and a repaint. The dialog object outlives a showing, which is how
 * the last choice reaches the next Load.
 */
#include "manager/ui/acceptancedlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "manager/core/prompttexts.h"
#include "os/fileio.h"
#include "shared/gui/textroom.h"

namespace {

wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

CPanelAcceptanceDlg* g_lastShown = nullptr;

}  // namespace

class CAcceptanceList : public wxListCtrl {
public:
    CAcceptanceList(CPanelAcceptanceDlg* owner)
        : wxListCtrl(owner, marvik::IDC_ACCEPT_LIST, wxDefaultPosition, wxSize(760, 260),
                     wxLC_REPORT | wxLC_VIRTUAL),
          m_owner(owner) {
        m_red.SetTextColour(wxColour(255, 0, 0));
    }

protected:
    wxString OnGetItemText(long item, long column) const override {
        const auto& rows = m_owner->m_rows;
        // The item count and m_rows differ for a moment, as in DeleteSelected between the erase
        // and SetItemCount, so a row past the end gives empty text.
        return item >= 0 && item < static_cast<long>(rows.size())
                   ? m_owner->CellText(rows[static_cast<size_t>(item)], column)
                   : wxString();
    }
    wxItemAttr* OnGetItemAttr(long item) const override {
        const auto& rows = m_owner->m_rows;
        if (item >= 0 && item < static_cast<long>(rows.size()) &&
            rows[static_cast<size_t>(item)].IsRed()) {
            // The base signature wants a non-const pointer from a const method. The control does
            // not take ownership, so one attribute serves all red rows.
            return const_cast<wxItemAttr*>(&m_red);
        }
        return nullptr;
    }

private:
    CPanelAcceptanceDlg* m_owner;
    wxItemAttr m_red;
};

int PendingAcceptanceCountIn(const std::string& dataFolder) {
    const marvik::CViewerInfoDbDll dll;
    return marvik::GetPendingAcceptanceCount(dll,
                                             os::JoinPath(dataFolder, marvik::kViewerInfoDbName));
}

CPanelAcceptanceDlg::CPanelAcceptanceDlg(wxWindow* parent, prompt::Prompt& prompt,
                                         std::string dataFolder, std::string hostsCsv,
                                         CInstallSettings install)
    : wxDialog(parent, wxID_ANY, _("List of panels requesting data"), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_strDbPath(os::JoinPath(dataFolder, marvik::kViewerInfoDbName)),
      m_prompt(prompt),
      m_hostsCsv(std::move(hostsCsv)),
      m_install(std::move(install)) {
    // Tested once, here. Without the file m_pDll stays null, and then the list is empty, flags are
    // not reset and PendingAcceptanceCount gives -1.
    if (os::IsRegularFile(m_strDbPath)) {
        m_pDll = std::make_unique<marvik::CViewerInfoDbDll>();
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("The following panels requested data from this server.\nPlease "
                                "select the panels to accept and register these panels.")),
             0, wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_list = new CAcceptanceList(this);
    // The order is the column number CellText switches on: 0 is the viewer ID, 7 the FTP port. The
    // headings are translated in the loop below.
    const struct {
        const char* heading;
        int width;
    } columns[] = {
        {"Viewer ID", 110},        {"Approval type", 80},  {"Notification date & time", 90},
        {"Distribution Type", 90}, {"MAC address", 90},    {"FTP user name", 90},
        {"FTP password", 90},      {"FTP port number", 90}};
    for (int i = 0; i < 8; ++i) {
        m_list->AppendColumn(wxGetTranslation(columns[i].heading), wxLIST_FORMAT_LEFT,
                             columns[i].width);
    }
    // Longer headers (the Japanese ones among them) widen their columns.
    FitColumnHeaders(m_list);
    row->Add(m_list, 1, wxEXPAND | wxLEFT | wxBOTTOM, 8);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Close")), 0, wxEXPAND | wxBOTTOM, 12);
    buttons->Add(
        new wxButton(this, marvik::IDC_REGISTER_ONE_BY_ONE, _("Register Panels &One By One...")), 0,
        wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, marvik::IDC_REGISTER_ALL, _("Register &All Panels...")), 0,
                 wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, marvik::IDC_DELETE_REQUEST, _("&Delete")), 0, wxEXPAND);
    row->Add(buttons, 0, wxALL, 8);
    top->Add(row, 1, wxEXPAND);
    SetSizerAndFit(top);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Register(true); }, marvik::IDC_REGISTER_ONE_BY_ONE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Register(false); }, marvik::IDC_REGISTER_ALL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); }, marvik::IDC_DELETE_REQUEST);
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortBy(e.GetColumn()); });
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED}) {
        m_list->Bind(type, [this](wxListEvent& e) {
            UpdateButtons();
            e.Skip();
        });
    }
    // A range selection of a virtual list does not tell each row.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) { UpdateButtons(); });
}

CPanelAcceptanceDlg* CPanelAcceptanceDlg::Current() {
    return g_lastShown;
}

CPanelAcceptanceDlg::~CPanelAcceptanceDlg() {
    if (g_lastShown == this) {
        g_lastShown = nullptr;
    }
}

wxListCtrl* CPanelAcceptanceDlg::List() const {
    return m_list;
}

// Null when the id names no button; UpdateButtons dereferences the result untested, so its three
// ids must stay buttons of this dialog.
wxButton* CPanelAcceptanceDlg::Button(int id) const {
    return wxDynamicCast(FindWindow(id), wxButton);
}

// Gives the text of a cell both for display and as the sort key of SortBy, so sorting follows the
// translated text: port "100" comes before "21".
wxString CPanelAcceptanceDlg::CellText(const marvik::AcceptanceRow& row, long column) const {
    switch (column) {
        case 0:
            return U(row.viewerId);
        case 1:
            // Translated first as a pattern, then filled with the arguments; the filled text would
            // match no catalogue entry.
            return U(prompt::FormatText(wxGetTranslation(U(row.verdict)).ToStdString(wxConvUTF8),
                                        row.verdictArgs));
        case 2:
            return U(row.time);
        case 3:
            return row.distTypeId == 248 ? _("PULL type distribution")
                                         : _("PUSH type distribution");
        case 4:
            return U(row.mac);
        case 5:
            return row.user == "N/A" ? _("N/A") : U(row.user);
        case 6:
            return row.password == "N/A" ? _("N/A") : U(row.password);
        case 7:
            return row.port == "N/A" ? _("N/A") : U(row.port);
        default:
            return wxString();
    }
}

// Must read m_result before a button clears it: the viewer ids of the last Register go into the
// new verdicts as the earlier choice.
void CPanelAcceptanceDlg::Load() {
    m_bOneByOne = 0;
    m_rows.clear();
    if (m_pDll) {
        m_rows = marvik::JudgeWaitingViewers(*m_pDll, m_strDbPath, m_hostsCsv, m_result.viewerId);
    }
    // No column is -1, so SortBy(0) starts ascending; with 0 left here it would flip to
    // descending.
    m_nSortColumn = -1;
    m_nSortDir = 1;
    // The rows selected at the last showing are other rows now: this
    // showing selects from its own verdicts and the viewers chosen last.
    m_list->SetItemCount(0);
    // The count of 0 leaves SelectedRows empty, so this call selects by preselected, and it sets
    // the real count.
    SortBy(0);
    UpdateButtons();
}

void CPanelAcceptanceDlg::SortBy(int column) {
    if (column == m_nSortColumn) {
        m_nSortDir = -m_nSortDir;
    } else {
        m_nSortColumn = column;
        m_nSortDir = 1;
    }
    // Keep the selection with its rows.
    std::vector<std::string> selected;
    for (int row : SelectedRows()) {
        selected.push_back(m_rows[static_cast<size_t>(row)].viewerId);
    }
    const bool first = selected.empty();
    std::stable_sort(
        m_rows.begin(), m_rows.end(),
        [this, column](const marvik::AcceptanceRow& a, const marvik::AcceptanceRow& b) {
            const int c = CellText(a, column).CmpNoCase(CellText(b, column));
            // The sign turns the order but leaves equal rows at 0, so ties keep their former
            // order. With c = -1 and direction -1 the product is 1, and a goes after b.
            return c * m_nSortDir < 0;
        });
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].index = static_cast<int>(i);
    }
    m_list->SetItemCount(static_cast<long>(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const bool on = first ? m_rows[i].preselected
                              : std::find(selected.begin(), selected.end(), m_rows[i].viewerId) !=
                                    selected.end();
        // The control keeps the selection by row number, so it is switched off as well as on;
        // otherwise an old number would stay selected over another viewer.
        m_list->SetItemState(static_cast<long>(i), on ? wxLIST_STATE_SELECTED : 0,
                             wxLIST_STATE_SELECTED);
    }
    m_list->Refresh();
}

std::vector<int> CPanelAcceptanceDlg::SelectedRows() const {
    std::vector<int> rows;
    for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (i < static_cast<long>(m_rows.size())) {
            rows.push_back(static_cast<int>(i));
        }
    }
    return rows;
}

void CPanelAcceptanceDlg::UpdateButtons() {
    const size_t selected = SelectedRows().size();
    Button(marvik::IDC_REGISTER_ONE_BY_ONE)->Enable(selected >= 1);
    Button(marvik::IDC_DELETE_REQUEST)->Enable(selected >= 1);
    Button(marvik::IDC_REGISTER_ALL)->Enable(selected >= 2);
}

void CPanelAcceptanceDlg::Register(bool oneByOne) {
    m_bOneByOne = oneByOne ? 1 : 0;
    m_result.Clear();
    for (int row : SelectedRows()) {
        const std::string& id = m_rows[static_cast<size_t>(row)].viewerId;
        if (m_pDll) {
            marvik::AddRegisterRow(*m_pDll, m_strDbPath, id, m_install, m_result);
        }
    }
    m_nSortDir = 1;
    m_nSortColumn = -1;
    // Register is public and may run outside a modal showing, where EndModal must not be called.
    if (IsModal()) {
        EndModal(wxID_OK);
    }
}

// Any answer but Yes leaves list and database as they are. A Yes also empties m_result, so a later
// Load has no earlier choice to select.
void CPanelAcceptanceDlg::DeleteSelected() {
    if (m_prompt.Ask(marvik::PromptRequest(251)) != prompt::Answer::Yes) {
        return;
    }
    m_result.Clear();
    std::vector<int> selected = SelectedRows();
    // Goes from the last row up, since an erase moves the later rows: with 1 and 3 selected,
    // erasing 1 first would leave the old row 3 at 2. The id is read before its row goes.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        ResetRequestFlag(m_rows[static_cast<size_t>(*it)].viewerId);
        m_rows.erase(m_rows.begin() + *it);
    }
    marvik::RejudgeAfterDelete(m_rows);
    // Runs over the old item count, before the new one is set: selected numbers would otherwise
    // fall on the viewers that moved up.
    for (long i = 0; i < m_list->GetItemCount(); ++i) {
        m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    }
    m_list->SetItemCount(static_cast<long>(m_rows.size()));
    m_list->Refresh();
    UpdateButtons();
}

void CPanelAcceptanceDlg::ResetRequestFlag(const std::string& viewerId) {
    if (m_pDll && m_pDll->ResetRequestFlag) {
        m_pDll->ResetRequestFlag(m_strDbPath.c_str(), viewerId.c_str());
    }
}

int CPanelAcceptanceDlg::ShowModal() {
    Load();
    // Set before the base call, which returns only when the dialog has closed, so Current()
    // answers during the showing.
    g_lastShown = this;
    return wxDialog::ShowModal();
}

CAcceptanceWindows::CAcceptanceWindows(wxWindow* parent, prompt::Prompt& prompt,
                                       const std::string& dataFolder, const std::string& hostsCsv,
                                       const CInstallSettings& install)
    : m_dlg(parent, prompt, dataFolder, hostsCsv, install) {}

bool CAcceptanceWindows::ShowAcceptance(marvik::RegisterArrays& chosen, bool& oneByOne) {
    if (m_dlg.ShowModal() != wxID_OK) {
        return false;
    }
    // Copied, so m_result stays in the dialog for the next Load.
    chosen = m_dlg.m_result;
    oneByOne = m_dlg.m_bOneByOne != 0;
    return true;
}

void CAcceptanceWindows::ResetRequestFlag(const std::string& viewerId) {
    m_dlg.ResetRequestFlag(viewerId);
}

int CAcceptanceWindows::PendingAcceptanceCount() {
    return m_dlg.m_pDll ? marvik::GetPendingAcceptanceCount(*m_dlg.m_pDll, m_dlg.m_strDbPath) : -1;
}
