/*
 * Builds the monitor's dialogs: the settings, the choice of panels to acquire, a panel's
 * properties, the results of a distribution and the version sheet. The settings dialog works on a
 * copy that its caller fetches with Setup(). The panel choice keeps its moves in two row vectors
 * and changes the panels only when the dialog is accepted. Lists that can be sorted are emptied
 * and refilled by Fill() after each change, so row numbers hold only until then. BindRowTips
 * serves these lists with tips worked out from the row under the pointer.
 */
#include "monitor/ui/dialogs.h"

#include <algorithm>
#include <functional>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "monitor/core/texts.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/ui/art.h"
#include "monitor/ui/mainframe.h"
#include "monitor/ui/objects.h"
#include "os/fileio.h"
#include "os/process.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "pluginhost/xmlplugin.h"
#include "qvxcom/qvxcom.h"
#include "shared/datafolder.h"
#include "shared/gui/aboutbox.h"
#include "shared/gui/dialogbuttons.h"
#include "shared/gui/textroom.h"
#include "shared/prompt.h"
#include "shared/runprocess.h"

namespace {

wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

// Offers 1 to last, so an item's index is its number less one, and ReadChoice adds the one back. A
// value of 5 selects index 4 and is read as 5; a stored 90 with last 60 shows 1, and 1 is what is
// read back.
wxChoice* NumberChoice(wxWindow* parent, int last, int value) {
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (int i = 1; i <= last; ++i) {
        choice->Append(wxString::Format("%d", i));
    }
    // The item equal to the value, else the first one.
    choice->SetSelection(value >= 1 && value <= last ? value - 1 : 0);
    return choice;
}

// With nothing selected the value is left as it was, so the caller must have filled it before.
void ReadChoice(const wxChoice* choice, int& value) {
    if (choice->GetSelection() != wxNOT_FOUND) {
        value = choice->GetSelection() + 1;
    }
}

// The window of a list that draws its rows (below its header) and that the
// list scrolls: the pointer and a row's tip belong there.
wxWindow* RowsWindow(wxListCtrl* list) {
    return list->GetTargetWindow();
}

// The row under the pointer shows tipOf(row) as its tip; no tip elsewhere or
// for an empty text. A tip is set anew only when its text changes, so one
// that shows stays while the pointer moves on its row.
void BindRowTips(wxListCtrl* list, std::function<wxString(long row)> tipOf) {
    // The handlers keep tipOf as long as the rows window lives. Callers pass lambdas that use
    // their dialog, which works because the list is a child of that dialog.
    wxWindow* rows = RowsWindow(list);
    rows->Bind(wxEVT_MOTION, [list, rows, tipOf = std::move(tipOf)](wxMouseEvent& event) {
        // Skipped before any return, so that the list's own handling of the pointer still runs.
        event.Skip();
        int flags = 0;
        const long row = list->HitTest(event.GetPosition(), flags);
        const wxString tip = row >= 0 && row < list->GetItemCount() ? tipOf(row) : wxString();
        // A window without a tip gives an empty text, so moving over empty space also ends here.
        if (tip == rows->GetToolTipText()) {
            return;
        }
        if (tip.empty()) {
            rows->UnsetToolTip();
        } else {
            rows->SetToolTip(tip);
        }
    });
    rows->Bind(wxEVT_LEAVE_WINDOW, [rows](wxMouseEvent& event) {
        rows->UnsetToolTip();
        event.Skip();
    });
}

}  // namespace

// Values without a control here, such as ViewOutOfControl, pass through m_setup unchanged. The
// check box handler keeps a reference to objects, which must therefore outlive the dialog.
CDialogSetup::CDialogSetup(wxWindow* parent, VigiloObjects& objects, const WatchSetup& setup)
    : wxDialog(parent, wxID_ANY, _("Setting of operation environment")), m_setup(setup) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_echo = new wxCheckBox(this, wxID_ANY,
                            _("Response confirmation of viewer PC through ICMP ECHO &packet   "
                              "<- must"));
    m_echo->SetValue(true);
    m_echo->Bind(wxEVT_CHECKBOX, [this, &objects](wxCommandEvent&) {
        // The box has already changed when the event arrives, so it is checked again before the
        // message is shown. SetValue sends no event, so the handler does not call itself.
        m_echo->SetValue(true);
        prompt::Request request;
        request.stringId = 33003;
        request.text = "You cannot remove the check mark.";
        objects.Prompt().Ask(request);
    });
    top->Add(m_echo, 0, wxALL, 8);
    // The check box names ICMP: what the echo does on this PC.
    const int tcpPort = QVXCOM_EchoTcpPort();
    top->Add(new wxStaticText(this, wxID_ANY,
                              tcpPort == 0
                                  ? _("* This PC sends ICMP echo requests.")
                                  : wxString::Format(_("* This PC has no ICMP socket: the echo is "
                                                       "a TCP connection to port %d of the "
                                                       "viewer PC."),
                                                     tcpPort)),
             0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* echoRow = new wxBoxSizer(wxHORIZONTAL);
    echoRow->Add(new wxStaticText(this, wxID_ANY, _("Time-out (seconds):")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_timeout = NumberChoice(this, 10, setup.EchoTimeout);
    echoRow->Add(m_timeout, 0, wxRIGHT, 12);
    echoRow->Add(new wxStaticText(this, wxID_ANY, _("Retries:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_retry = NumberChoice(this, 10, setup.EchoRetry);
    echoRow->Add(m_retry);
    top->Add(echoRow, 0, wxLEFT | wxRIGHT, 28);
    m_program = new wxCheckBox(this, wxID_ANY, _("Acquisition of displaying pr&ogram information"));
    m_program->SetValue(setup.GetProgramInfo != 0);
    top->Add(m_program, 0, wxALL, 8);
    m_capture =
        new wxCheckBox(this, wxID_ANY, _("Acquisition of screen capture displaying by &viewer PC"));
    m_capture->SetValue(setup.GetCaptureImage != 0);
    top->Add(m_capture, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(new wxStaticText(this, wxID_ANY, _("* You may be not able to capture the movie.")), 0,
             wxLEFT, 28);
    m_status = new wxCheckBox(this, wxID_ANY, _("&Status acquisition of panel (PN series)"));
    m_status->SetValue(setup.GetPanelStatus != 0);
    top->Add(m_status, 0, wxALL, 8);
    m_auto = new wxCheckBox(this, wxID_ANY, _("&Auto acquisition under the following interval"));
    m_auto->SetValue(setup.AutoPolling != 0);
    m_auto->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdatePollingControls(); });
    top->Add(m_auto, 0, wxALL, 8);
    auto* pollRow = new wxBoxSizer(wxHORIZONTAL);
    m_intervalLabel = new wxStaticText(this, wxID_ANY, _("Acquisition &interval:"));
    pollRow->Add(m_intervalLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // The same range of 1 to 60 that ArmedPollingMinutes keeps to, so a choice made here is armed
    // as it stands.
    m_interval = NumberChoice(this, 60, setup.PollingTime);
    pollRow->Add(m_interval, 0, wxRIGHT, 4);
    m_minutesLabel = new wxStaticText(this, wxID_ANY, _("minute(s)"));
    pollRow->Add(m_minutesLabel, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(pollRow, 0, wxLEFT | wxRIGHT, 28);
    top->Add(OkCancel(this, false), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // SetValue above sent no event to the handler of m_auto, so the first state of the interval
    // controls must be set by hand.
    UpdatePollingControls();
}

// Disabling a choice keeps its selection, so Setup() still returns the interval while auto
// acquisition is off and it is there again when switched on.
void CDialogSetup::UpdatePollingControls() {
    const bool on = m_auto->GetValue();
    m_interval->Enable(on);
    m_intervalLabel->Enable(on);
    m_minutesLabel->Enable(on);
}

// Starts from the values the dialog was opened with and overwrites those that have a control. The
// echo box starts checked and its handler checks it again, so CheckByEcho comes out as 1 even
// where 0 was stored.
WatchSetup CDialogSetup::Setup() const {
    WatchSetup s = m_setup;
    ReadChoice(m_timeout, s.EchoTimeout);
    ReadChoice(m_retry, s.EchoRetry);
    ReadChoice(m_interval, s.PollingTime);
    s.CheckByEcho = m_echo->GetValue() ? 1 : 0;
    s.GetProgramInfo = m_program->GetValue() ? 1 : 0;
    s.GetCaptureImage = m_capture->GetValue() ? 1 : 0;
    s.GetPanelStatus = m_status->GetValue() ? 1 : 0;
    s.AutoPolling = m_auto->GetValue() ? 1 : 0;
    return s;
}

// List 0 holds the panels that are acquired and list 1 those left out; m_rows, m_lists,
// m_sortColumn and m_ascending all use this index. The rows are pointers into the panel list, so
// no panel may be deleted while the dialog is open.
CDialogOutOfControl::CDialogOutOfControl(wxWindow* parent, CWatchPanelList& panels,
                                         int showExcluded)
    : wxDialog(parent, wxID_ANY, _("Panels setting without getting status"), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_panels(panels),
      m_showExcluded(showExcluded) {
    for (int i = 0; i < panels.GetPanelCount(); ++i) {
        CWatchPanel* panel = panels.GetPanel(i);
        // Only the value 1 counts as acquiring. A panel with another value goes to list 1, and
        // accepting the dialog stores 0 for it.
        m_rows[panel->Acquiring == 1 ? 0 : 1].push_back(panel);
    }
    auto* images = new wxImageList(16, 16, true);
    // Added in the order of their numbers, so that an index in the image list is also the number
    // given to SmallImage; Fill() relies on this for its 3, the panel.
    for (int i = 0; i < 4; ++i) {
        images->Add(vigilo::SmallImage(i));
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxString labels[] = {_("Panel l&ist with getting status:"),
                               _("Panel list with&out getting status:")};
    for (int list = 0; list < 2; ++list) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, labels[list]), 0, wxBOTTOM, 4);
        m_lists[list] = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(300, 260),
                                       wxLC_REPORT | wxBORDER_THEME);
        // Both lists share one image list, but only the first takes ownership of it. If both were
        // assigned it, it would be deleted twice.
        if (list == 0) {
            m_lists[list]->AssignImageList(images, wxIMAGE_LIST_SMALL);
        } else {
            m_lists[list]->SetImageList(images, wxIMAGE_LIST_SMALL);
        }
        m_lists[list]->AppendColumn(_("  Name [IP Address]"), wxLIST_FORMAT_LEFT, 200);
        m_lists[list]->AppendColumn(_("Group"), wxLIST_FORMAT_LEFT, 90);
        m_lists[list]->Bind(wxEVT_LIST_COL_CLICK,
                            [this, list](wxListEvent& event) { OnColumnClick(event, list); });
        BindRowTips(m_lists[list], [this, list](long row) {
            // MoveSelected shortens the vector before Fill() renews the control, so the control's
            // row count alone does not prove that the row exists here.
            if (row >= long(m_rows[list].size())) {
                return wxString();
            }
            const CWatchPanel* panel = m_rows[list][size_t(row)];
            return U(monitor::OutOfControlTip(*panel, m_panels.GetGroupName(panel->GroupId)));
        });
        column->Add(m_lists[list], 1, wxEXPAND);
        row->Add(column, 1, wxEXPAND | wxALL, 8);
        if (list == 0) {
            auto* buttons = new wxBoxSizer(wxVERTICAL);
            m_move[0] = new wxButton(this, wxID_ANY, _("&Add ->"));
            m_move[1] = new wxButton(this, wxID_ANY, _("<- &Remove"));
            buttons->AddStretchSpacer();
            buttons->Add(m_move[0], 0, wxBOTTOM, 8);
            buttons->Add(m_move[1]);
            buttons->AddStretchSpacer();
            row->Add(buttons, 0, wxEXPAND);
        }
    }
    // Button n moves rows out of list n, so one index names the button, the list whose selection
    // enables it and the from of MoveSelected.
    for (int list = 0; list < 2; ++list) {
        m_move[list]->Bind(wxEVT_BUTTON, [this, list](wxCommandEvent&) { MoveSelected(list); });
        // The state is asked for again by the regular update events, so neither a selection change
        // nor Fill() has to touch the buttons.
        m_move[list]->Bind(wxEVT_UPDATE_UI, [this, list](wxUpdateUIEvent& event) {
            event.Enable(m_lists[list]->GetSelectedItemCount() > 0);
        });
    }
    top->Add(row, 1, wxEXPAND);
    top->Add(new wxStaticText(this, wxID_ANY, _("* Panels without getting status are not showed.")),
             0, wxLEFT | wxRIGHT, 8);
    top->Add(OkCancel(this, false), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // Done after SetSizerAndFit, because only then do the lists have their laid-out width. With a
    // client width of 300 and a scroll bar of 16, the columns get 200 and 84.
    for (int list = 0; list < 2; ++list) {
        // Two thirds of the client width for the name, a third less a
        // vertical scroll bar for the group, so no horizontal bar shows.
        const int width = m_lists[list]->GetClientSize().x;
        m_lists[list]->SetColumnWidth(0, width * 2 / 3);
        m_lists[list]->SetColumnWidth(1, width / 3 - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X));
        monitor::SortOutOfControlRows(m_rows[list], m_sortColumn[list], m_ascending[list]);
        Fill(list);
    }
}

wxWindow* CDialogOutOfControl::RowsWindow(int list) const {
    // The leading :: reaches the helper at the top; without it the name would find this member,
    // which takes a list number.
    return ::RowsWindow(m_lists[list]);
}

// Writes the rows in the order of m_rows, so that a row number is also an index into the vector;
// the tips and MoveSelected depend on it. Emptying the control drops the selection too, so the
// move button of this list goes grey.
void CDialogOutOfControl::Fill(int list) {
    wxListCtrl* ctrl = m_lists[list];
    ctrl->DeleteAllItems();
    // The rows moved: a tip shown stays only once the pointer moves again.
    RowsWindow(list)->UnsetToolTip();
    for (size_t i = 0; i < m_rows[list].size(); ++i) {
        const CWatchPanel* panel = m_rows[list][i];
        const long item = ctrl->InsertItem(long(i), U(monitor::PanelLabel(*panel)), 3);
        ctrl->SetItem(item, 1, U(m_panels.GetGroupName(panel->GroupId)));
    }
}

// A second click on the same column turns the order round, while another column starts ascending.
// The vector itself is sorted, not just the view, which keeps rows and indexes equal.
void CDialogOutOfControl::OnColumnClick(wxListEvent& event, int list) {
    const int column = event.GetColumn();
    if (column == m_sortColumn[list]) {
        m_ascending[list] = !m_ascending[list];
    } else {
        m_sortColumn[list] = column;
        m_ascending[list] = true;
    }
    monitor::SortOutOfControlRows(m_rows[list], m_sortColumn[list], m_ascending[list]);
    Fill(list);
}

// Going backwards matters, since erasing a row shifts only later ones, which are already done.
// With A, B, C, D and B and D selected, D goes first, then B: this list keeps A, C and the other
// gains D, B at its end, unsorted until a header is clicked. The control is not touched inside the
// loop, so its item numbers stay in step with the rows still to visit.
void CDialogOutOfControl::MoveSelected(int from) {
    const int to = 1 - from;
    wxListCtrl* ctrl = m_lists[from];
    // From the last selected row to the first, each appended to the other list.
    for (long item = ctrl->GetItemCount() - 1; item >= 0; --item) {
        if (ctrl->GetItemState(item, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) {
            m_rows[to].push_back(m_rows[from][size_t(item)]);
            m_rows[from].erase(m_rows[from].begin() + item);
        }
    }
    Fill(from);
    Fill(to);
}

// wxDialog calls this when the dialog is accepted, so leaving by Cancel keeps every panel as it
// was. It sets only the flags in memory and writes no settings file. Returning true lets the
// dialog close.
bool CDialogOutOfControl::TransferDataFromWindow() {
    for (CWatchPanel* panel : m_rows[0]) {
        panel->Acquiring = 1;
    }
    for (CWatchPanel* panel : m_rows[1]) {
        panel->Acquiring = 0;
    }
    return true;
}

CDialogPanelProperty::CDialogPanelProperty(wxWindow* parent, const monitor::PanelProperty& property)
    : wxDialog(parent, wxID_ANY, _("Panel property"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    auto field = [&](const wxString& label, const std::string& value, bool multiLine) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_TOP);
        const long style = wxTE_READONLY | (multiLine ? wxTE_MULTILINE | wxVSCROLL : 0);
        grid->Add(new wxTextCtrl(this, wxID_ANY, U(value), wxDefaultPosition,
                                 wxSize(320, multiLine ? 100 : -1), style),
                  1, wxEXPAND);
    };
    field(_("Panel name:"), property.name, false);
    field(_("Group:"), property.group, false);
    field(_("Host name or IP address:"), property.host, false);
    field(_("Update date and time:"), property.updated, false);
    field(_("Response of viewer PC:"), property.response, false);
    field(_("Displaying program name:"), property.program, false);
    field(_("Panel status:"), property.status, true);
    field(_("The newest error information:"), property.lastError, true);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* show = new wxButton(this, wxID_ANY, _("&Show image..."));
    // Copied because the button's handler runs after the constructor has returned, when the
    // caller's property need not exist any more.
    const std::string capture = property.capturePath;
    show->Enable(!capture.empty() && os::IsRegularFile(capture));
    show->Bind(wxEVT_BUTTON, [capture](wxCommandEvent&) {
        // Asked again at the click, because the file can disappear while the dialog is open.
        if (!capture.empty() && os::IsRegularFile(capture)) {
            vigilo::OpenCaptureImage(capture);
        }
    });
    buttons->Add(show);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Close")));
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetEscapeId(wxID_CANCEL);
    SetSizerAndFit(top);
}

// The order of the steps counts: the image list is assigned before Fill(), which measures with it,
// and Fill() sets the column widths from which the size of the list is worked out before the
// dialog is fitted.
CDialogResult::CDialogResult(wxWindow* parent, const wxString& message, int completed,
                             int notCompleted,
                             const std::vector<QVXCOM_POWER_CONTROL_DATA>& records)
    : wxDialog(parent, wxID_ANY, _("Result of distribution"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_records(records) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, message), 0, wxALL, 8);
    auto* counts = new wxBoxSizer(wxHORIZONTAL);
    auto count = [&](const wxString& label, int value) {
        counts->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                    4);
        counts->Add(new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", value), wxDefaultPosition,
                                   wxSize(60, -1), wxTE_READONLY),
                    0, wxRIGHT, 16);
    };
    count(_("Completed:"), completed);
    count(_("Not completed:"), notCompleted);
    top->Add(counts, 0, wxLEFT | wxRIGHT, 8);
    top->Add(new wxStaticText(this, wxID_ANY, _("Result of distribution:")), 0, wxLEFT | wxTOP, 8);
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(560, 220),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME);
    auto* images = new wxImageList(16, 16, true);
    // Image 0 stands for sent and 1 for failed, the numbers Fill() gives to its rows.
    images->Add(vigilo::ResultImage(0));
    images->Add(vigilo::ResultImage(1));
    m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    m_list->AppendColumn(_("     Distribution target"), wxLIST_FORMAT_LEFT, 200);
    m_list->AppendColumn(_("Result"), wxLIST_FORMAT_CENTRE, 60);
    m_list->AppendColumn(_("Detail Information"), wxLIST_FORMAT_LEFT, 300);
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
        if (event.GetColumn() == m_column) {
            m_ascending = !m_ascending;
        } else {
            m_column = event.GetColumn();
            m_ascending = true;
        }
        Fill();
    });
    // Where the list cannot show a row's panel or detail whole (a line wider
    // than the screen, or scrolled aside), the row's tip has it.
    BindRowTips(m_list, [this](long row) {
        wxString tip;
        // The result column is left out, as it holds only one of two short words. If both other
        // texts are cut, the tip shows them on two lines.
        for (int column : {0, 2}) {
            const wxString text = m_list->GetItemText(row, column);
            wxRect cell;
            if (!m_list->GetSubItemRect(row, column, cell)) {
                continue;
            }
            const int textLeft = cell.x + (column == 0 ? ImageRoom() : 0);
            const int textRight = textLeft + m_list->GetTextExtent(text).x + 8;
            // A text is whole when its cell is not scrolled out at the left and its end lies
            // inside both the cell and the visible window. With the cell at 0, 24 for the image
            // and a text 180 wide, the end is 0 + 24 + 180 + 8 = 212, too far for a column of 200,
            // so the tip appears. GetRight() is the last pixel inside the cell, hence the + 1.
            const bool whole = cell.x >= 0 && textRight <= cell.GetRight() + 1 &&
                               textRight <= RowsWindow()->GetClientSize().x;
            if (!whole) {
                tip += (tip.empty() ? wxString() : wxString("\n")) + text;
            }
        }
        return tip;
    });
    top->Add(m_list, 1, wxEXPAND | wxALL, 8);
    auto* close = new wxButton(this, wxID_CANCEL, _("&Close"));
    top->Add(close, 0, wxALIGN_RIGHT | wxALL, 8);
    SetEscapeId(wxID_CANCEL);
    Fill();
    FitColumnHeaders(m_list);
    // The list shows its columns whole, as far as the screen allows.
    int columns = 0;
    for (int i = 0; i < m_list->GetColumnCount(); ++i) {
        columns += m_list->GetColumnWidth(i);
    }
    // The parent's screen is used because the new dialog has not been shown yet; a parent that
    // lies on no screen falls back to the first display.
    const int screen = wxDisplay(wxDisplay::GetFromWindow(parent) == wxNOT_FOUND
                                     ? 0u
                                     : unsigned(wxDisplay::GetFromWindow(parent)))
                           .GetClientArea()
                           .width;
    const int border = m_list->GetSize().x - m_list->GetClientSize().x + 4;
    // At least 560 wide, more if the columns need it, but 80 less than the screen at most. Columns
    // of 700 and a border of 8 give 708 on a screen of 1920, and 560 on one of 640.
    m_list->SetMinSize(wxSize(std::min(std::max(560, columns + border), screen - 80), 220));
    SetSizerAndFit(top);
}

wxWindow* CDialogResult::RowsWindow() const {
    return ::RowsWindow(m_list);
}

void CDialogResult::Fill() {
    // The selection is remembered by record, not by row, because sorting gives the record another
    // row. Without a selection the -1 matches no record, so none is selected afterwards.
    long selected = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const long selectedRecord = selected >= 0 ? long(m_list->GetItemData(selected)) : -1;
    m_list->DeleteAllItems();
    RowsWindow()->UnsetToolTip();  // the rows moved: a tip comes again as the pointer moves
    // Gives indexes into m_records, which itself stays in its own order. If the first entry is 3,
    // row 0 shows record 3.
    const std::vector<int> order = monitor::SortResults(m_records, m_column, m_ascending);
    for (size_t row = 0; row < order.size(); ++row) {
        const QVXCOM_POWER_CONTROL_DATA& r = m_records[size_t(order[row])];
        const bool sent = r.Result != 0;
        const long item = m_list->InsertItem(long(row), U(monitor::PanelLabel(r)), sent ? 0 : 1);
        m_list->SetItem(item, 1, sent ? _("Sent") : _("Failed"));
        m_list->SetItem(
            item, 2,
            U(monitor::FlattenResultText(monitor::CommunicationText(r.ResultText).c_str())));
        // Ties the row to its record for the next Fill(), which reads the selection back through
        // it.
        m_list->SetItemData(item, order[row]);
        if (order[row] == selectedRecord) {
            m_list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            m_list->EnsureVisible(item);
        }
    }
    // A panel and a reason are read whole: the target column grows to its
    // longest name beside the result's image, the detail column to its
    // longest text.
    int target = m_list->GetColumnWidth(0);
    int detail = m_list->GetColumnWidth(2);
    // Both widths start from the present ones, so a column only grows and one the user has widened
    // keeps its width after a sort. A name 190 wide needs 24 + 190 + 16 = 230 and widens a column
    // of 200.
    for (long item = 0; item < m_list->GetItemCount(); ++item) {
        target = std::max(target,
                          ImageRoom() + m_list->GetTextExtent(m_list->GetItemText(item, 0)).x + 16);
        detail = std::max(detail, m_list->GetTextExtent(m_list->GetItemText(item, 2)).x + 16);
    }
    m_list->SetColumnWidth(0, target);
    m_list->SetColumnWidth(2, detail);
}

int CDialogResult::ImageRoom() const {
    // The list draws a row's image at the cell's left and its text a few
    // pixels after it.
    int width = 0;
    int height = 0;
    // Needs the small image list to be assigned already. Its images are 16 wide, so the result is
    // 24.
    m_list->GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, width, height);
    return width + 8;
}

namespace {

// Dialog 100: the product line, the version and the legal notice.
class CVersionPage : public wxPanel {
public:
    explicit CVersionPage(wxWindow* parent) : wxPanel(parent) {
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(new wxStaticText(this, wxID_ANY,
                                  AboutProductLine(_("Kolta Orvanta Status Monitoring Tool"))),
                 0, wxALL, 12);
        top->Add(new wxStaticText(this, wxID_ANY, _("Version ") + AboutVersionNumber()), 0,
                 wxLEFT | wxRIGHT, 12);
        std::string legal;
        GetModuleLegalCopyright(nullptr, legal);
        top->Add(new wxStaticText(this, wxID_ANY, U(legal)), 0, wxALL, 12);
        SetSizer(top);
    }
};

// Dialog 103: the loaded plug-ins.
class CPluginInfoPage : public wxPanel {
public:
    // Reads the plug-ins only while the page is built and keeps no reference to the list.
    CPluginInfoPage(wxWindow* parent, const CPluginList& plugins) : wxPanel(parent) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Plugins"));
        auto* list = new wxListCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                    wxSize(600, 200), wxLC_REPORT | wxLC_SINGLE_SEL);
        list->AppendColumn(_("PluginID"), wxLIST_FORMAT_LEFT, 120);
        list->AppendColumn(_("Version"), wxLIST_FORMAT_LEFT, 80);
        list->AppendColumn(_("Terminal name"), wxLIST_FORMAT_LEFT, 100);
        list->AppendColumn(_("Plugin Spec."), wxLIST_FORMAT_LEFT, 90);
        list->AppendColumn(_("Path"), wxLIST_FORMAT_LEFT, 450);
        for (int i = 0; i < plugins.GetCount(); ++i) {
            // The index stays below GetCount() and the pointer is used without a test, so the list
            // must have a plug-in at each place.
            const CXmlPlugin* p = plugins.GetAt(i);
            const PluginTypeInfo& type = p->Info.Type;
            const long item = list->InsertItem(i, U(p->PluginId()));
            list->SetItem(
                item, 1,
                wxString::Format("%d.%d", type.PluginVersionMajor, type.PluginVersionMinor));
            list->SetItem(item, 2, U(type.PanelTypeName));
            list->SetItem(item, 3,
                          wxString::Format("%d.%d", type.SpecVersionMajor, type.SpecVersionMinor));
            list->SetItem(item, 4, U(p->Folder()));
        }
        box->Add(list, 1, wxEXPAND | wxALL, 4);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(box, 1, wxEXPAND | wxALL, 8);
        SetSizer(top);
    }
};

}  // namespace

// The sheet lives on the stack and ShowModal returns once it is closed, so the pages, its
// children, are gone when this function ends.
void ShowAboutSheet(wxWindow* parent, const VigiloObjects& objects) {
    wxPropertySheetDialog sheet(parent, wxID_ANY, _("Version"));
    sheet.CreateButtons(wxCLOSE);
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    book->AddPage(new CVersionPage(book), _("Version"));
    if (IsJapaneseSystem()) {
        // Only here is objects.plugins used, so it must be set on a Japanese system; elsewhere the
        // sheet has just the version page.
        book->AddPage(new CPluginInfoPage(book, *objects.plugins), _("Plugins"));
    }
    // Comes after the pages are added, since the sheet takes its size from what the book holds.
    sheet.LayoutDialog();
    sheet.ShowModal();
}
