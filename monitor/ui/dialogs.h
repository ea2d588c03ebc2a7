// The status monitor's dialogs. They only move data: what the values mean
// is decided by the core (monitor/core/viewmodel.h).
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "monitor/core/viewmodel.h"
#include "monitor/core/watchsettings.h"
#include "qvxcom/qvxcom.h"

class CWatchPanel;
class CWatchPanelList;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
struct VigiloObjects;

// Dialog 135, "Setting of operation environment".
class CDialogSetup : public wxDialog {
public:
    CDialogSetup(wxWindow* parent, VigiloObjects& objects, const WatchSetup& setup);
    // The values as the dialog holds them (after OK: the user's).
    WatchSetup Setup() const;
    // Check 1000 (echo), check 1004 (auto acquisition) and combo 1005.
    wxCheckBox* EchoCheck() const { return m_echo; }
    wxCheckBox* AutoCheck() const { return m_auto; }
    wxChoice* IntervalChoice() const { return m_interval; }

private:
    void UpdatePollingControls();

    WatchSetup m_setup;
    wxCheckBox* m_echo = nullptr;
    wxChoice* m_timeout = nullptr;
    wxChoice* m_retry = nullptr;
    wxCheckBox* m_program = nullptr;
    wxCheckBox* m_capture = nullptr;
    wxCheckBox* m_status = nullptr;
    wxCheckBox* m_auto = nullptr;
    wxChoice* m_interval = nullptr;
    wxWindow* m_intervalLabel = nullptr;
    wxWindow* m_minutesLabel = nullptr;
};

// Dialog 140, "Panels setting without getting status". OK sets the
// acquiring flags of the panels from the two lists, whose rows show an
// info tip (name, host and group) while the pointer rests on them.
class CDialogOutOfControl : public wxDialog {
public:
    CDialogOutOfControl(wxWindow* parent, CWatchPanelList& panels, int showExcluded);
    int ShowExcluded() const { return m_showExcluded; }
    // The rows of the lists (0 with status, 1 without), in their order.
    const std::vector<CWatchPanel*>& Rows(int list) const { return m_rows[list]; }
    wxListCtrl* List(int list) const { return m_lists[list]; }
    // "&Add ->" (0) and "<- &Remove" (1).
    wxButton* MoveButton(int list) const { return m_move[list]; }
    // The window of a list that holds its rows (below its header), where the
    // pointer rests and the tip shows.
    wxWindow* RowsWindow(int list) const;
    void MoveSelected(int from);

private:
    void Fill(int list);
    void OnColumnClick(wxListEvent& event, int list);
    bool TransferDataFromWindow() override;

    CWatchPanelList& m_panels;
    int m_showExcluded;
    std::vector<CWatchPanel*> m_rows[2];
    wxListCtrl* m_lists[2] = {nullptr, nullptr};
    wxButton* m_move[2] = {nullptr, nullptr};
    int m_sortColumn[2] = {1, 1};
    bool m_ascending[2] = {true, true};
};

// Dialog 137, "Panel property".
class CDialogPanelProperty : public wxDialog {
public:
    CDialogPanelProperty(wxWindow* parent, const monitor::PanelProperty& property);
};

// Dialog 138, "Result of distribution". A row's panel and detail are read
// whole: each column is as wide as its longest text, and a row whose panel
// or detail the list cannot show whole shows it as the tip while the
// pointer rests on it.
class CDialogResult : public wxDialog {
public:
    CDialogResult(wxWindow* parent, const wxString& message, int completed, int notCompleted,
                  const std::vector<QVXCOM_POWER_CONTROL_DATA>& records);
    wxListCtrl* List() const { return m_list; }
    // The window of the list that holds its rows, where the tip shows.
    wxWindow* RowsWindow() const;

private:
    void Fill();
    // The room a row's image takes before the text of the first column.
    int ImageRoom() const;

    const std::vector<QVXCOM_POWER_CONTROL_DATA>& m_records;
    wxListCtrl* m_list = nullptr;
    int m_column = 0;
    bool m_ascending = true;
};

// Help > About: the "Version" sheet; the plug-in page only on a Japanese
// system.
void ShowAboutSheet(wxWindow* parent, const VigiloObjects& objects);
