/*
 * Edits the monitor wall's model, composition and direction in m_settings, with m_table
 * translating between display names, models and bezel widths. The constructor builds the controls
 * and loads the stored settings, so Settings() is filled before the dialog is shown. wx then calls
 * TransferDataToWindow on showing and TransferDataFromWindow on OK; the latter derives the bezel
 * width and saves. Cancel leaves the loaded settings in place.
 */
#include "previewer/ui/monitordlg.h"

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "os/fileio.h"
#include "shared/datafolder.h"
#include "shared/gui/dialogbuttons.h"

CMultiMonitorConfigDlg::CMultiMonitorConfigDlg(wxWindow* parent, bool withDirection)
    : wxDialog(parent, wxID_ANY, _("Monitor Setting")), m_withDirection(withDirection) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, _("&Model name:")), 0, wxALIGN_CENTER_VERTICAL);
    m_models = new wxChoice(this, IDC_MODEL_LIST, wxDefaultPosition, wxSize(220, -1));
    grid->Add(m_models, 1, wxEXPAND);

    grid->Add(new wxStaticText(this, IDC_COMPOSITION_LABEL, _("&Composition:")), 0,
              wxALIGN_CENTER_VERTICAL);
    wxArrayString counts;
    // The item at index i stands for the count i + 1, which is why the transfer methods subtract
    // and add 1: three monitors across is selection 2.
    for (int i = 1; i <= 5; ++i) {
        counts.Add(wxString::Format("%d", i));
    }
    auto* composition = new wxBoxSizer(wxHORIZONTAL);
    m_across = new wxChoice(this, IDC_COMPOSITION_ACROSS, wxDefaultPosition, wxDefaultSize, counts);
    m_down = new wxChoice(this, IDC_COMPOSITION_DOWN, wxDefaultPosition, wxDefaultSize, counts);
    composition->Add(m_across);
    composition->Add(new wxStaticText(this, IDC_COMPOSITION_X, "X"), 0,
                     wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
    composition->Add(m_down);
    grid->Add(composition);

    m_directionLabel = new wxStaticText(this, IDC_DIRECTION_LABEL, _("&Direction:"));
    grid->Add(m_directionLabel, 0, wxALIGN_CENTER_VERTICAL);
    auto* direction = new wxBoxSizer(wxHORIZONTAL);
    m_landscape = new wxRadioButton(this, IDC_LANDSCAPE, _("Landscape"), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_portrait = new wxRadioButton(this, IDC_PORTRAIT, _("Portrait"));
    direction->Add(m_landscape, 0, wxRIGHT, 12);
    direction->Add(m_portrait);
    grid->Add(direction);
    top->Add(grid, 0, wxALL, 12);
    top->Add(OkCancel(this, false), 0, wxEXPAND | wxALL, 10);
    // The controls are hidden rather than left out, because TransferDataToWindow sets a radio
    // button in either case. Hiding them before the fit keeps the sizer from reserving room for
    // them.
    if (!m_withDirection) {
        m_directionLabel->Hide();
        m_landscape->Hide();
        m_portrait->Hide();
    }
    SetSizerAndFit(top);
    LoadSettings();
}

void CMultiMonitorConfigDlg::LoadSettings() {
    std::string iniPath, programFolder;
    GetProgramIniPath(iniPath, os::MAX_PATH_LONG);
    GetModuleFolder(programFolder, os::MAX_PATH_LONG);
    // One call fills both members: the settings are returned and the model table is passed in to
    // be loaded.
    m_settings =
        LoadMultiMonitorSettings(iniPath, os::JoinPath(programFolder, kModelTableFile), m_table);
}

bool CMultiMonitorConfigDlg::SaveSettings() {
    std::string iniPath;
    return GetProgramIniPath(iniPath, os::MAX_PATH_LONG) &&
           SaveMultiMonitorSettings(iniPath, m_settings);
}

bool CMultiMonitorConfigDlg::TransferDataToWindow() {
    m_models->Clear();
    int selected = wxNOT_FOUND;
    for (int i = 0; i < m_table.GetCount(); ++i) {
        const CModelEntry& entry = m_table.GetEntry(i);
        // Models without a bezel width are not offered. List positions therefore differ from table
        // positions, and the index returned by Append is the one to remember.
        if (entry.bezelWidth == 0) {
            continue;
        }
        int item = m_models->Append(wxString::FromUTF8(entry.displayName.c_str()));
        const std::string* model = m_table.FindModelByName(entry.displayName);
        if (model && *model == m_settings.model) {
            selected = item;
        }
    }
    // When the stored model is not in the list, the first item is preselected, and OK would store
    // that one. An empty list keeps wxNOT_FOUND, which selects nothing.
    if (selected == wxNOT_FOUND && m_models->GetCount() > 0) {
        selected = 0;
    }
    m_models->SetSelection(selected);
    m_across->SetSelection(m_settings.horizontal - 1);
    m_down->SetSelection(m_settings.vertical - 1);
    (m_settings.landscape ? m_landscape : m_portrait)->SetValue(true);
    return true;
}

bool CMultiMonitorConfigDlg::TransferDataFromWindow() {
    const std::string* model =
        m_table.FindModelByName(m_models->GetStringSelection().utf8_string());
    m_settings.model = model ? *model : std::string();
    // Without a selection the previous count stays; adding 1 to wxNOT_FOUND, which is -1, would
    // store 0.
    if (m_across->GetSelection() != wxNOT_FOUND) {
        m_settings.horizontal = m_across->GetSelection() + 1;
    }
    if (m_down->GetSelection() != wxNOT_FOUND) {
        m_settings.vertical = m_down->GetSelection() + 1;
    }
    // When the direction is not offered, the loaded value is kept and written back unchanged.
    if (m_withDirection) {
        m_settings.landscape = m_landscape->GetValue();
    }
    // Needs the model set above, since the width is looked up by it.
    m_settings.bezelWidth = m_table.FindBezelWidthByModel(m_settings.model);
    // The result does not hold the dialog open: m_settings already has the new values for the
    // caller.
    SaveSettings();
    return true;
}
