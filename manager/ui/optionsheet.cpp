/*
 * Runs the options dialog, from filling its four pages to storing the result in the document model
 * and acting on it. Fill copies the model into the pages' members and then into their controls,
 * leaving a page or pressing OK checks the fields, and ApplyOptions writes the members back, saves
 * them and triggers repaints, tab rebuilds or a server restart. The model itself is not changed
 * while the dialog is open. The HTTP page is the exception in its effects, since its buttons stop
 * or start the server and rewrite the server's ini file at once, which is why a cancelled dialog
 * still has work to do.
 */
#include "manager/ui/optionsheet.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

#include "manager/core/distfolder.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/prompttexts.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/panes.h"
#include "shared/dailylog.h"

namespace {

// The model keeps its text as UTF-8 std::string and the controls use wxString, so values pass
// through this pair of helpers in both directions.
std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

// Bytes that are not valid UTF-8 give an empty string here, as wxString::FromUTF8 does not convert
// them in part.
wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text);
}

// Controls placed in the group take GetStaticBox() as their parent, not the page, so they belong
// to the box that surrounds them.
wxStaticBoxSizer* Group(wxWindow* parent, const wxString& caption) {
    return new wxStaticBoxSizer(wxVERTICAL, parent, caption);
}

// Rows of a label and its field in a group box; the fields start at one
// line, past the longest label.
wxFlexGridSizer* FieldGrid(wxStaticBoxSizer* group, int columns = 2) {
    // Column 1, the one after the labels, takes the spare width. With three columns, as for the
    // thumbnail application, the last one holds the button beside the field.
    auto* grid = new wxFlexGridSizer(columns, wxSize(6, 6));
    grid->AddGrowableCol(1);
    group->Add(grid, 0, wxEXPAND | wxALL, 4);
    return grid;
}

wxTextCtrl* LabelledEdit(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, long style,
                         const wxValidator& validator, unsigned long maxLength = 0) {
    // Adds exactly two cells, label then field, so in a grid of two columns one call fills one
    // row.
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                                style, validator);
    // Zero means no limit. The port fields rely on that and are bounded by their validator's range
    // instead.
    if (maxLength > 0) {
        edit->SetMaxLength(maxLength);
    }
    grid->Add(edit, 1, wxEXPAND);
    return edit;
}

// The validator keeps the pointer and copies between the control and that string on each transfer,
// so the string has to be a member that lives as long as the control.
wxTextValidator Text(wxString* value) {
    return wxTextValidator(wxFILTER_NONE, value);
}

// A port field: digits only while typing, and on leaving the page or on OK
// a number from 1 to `max`, else the message and the field to correct (the
// toolkit's own number check would let any text through).
class PortValidator : public wxIntegerValidator<int> {
public:
    // The lower bound is fixed at 1, so 0 is refused as a port; the upper one differs by page,
    // 32000 for FTP and 65535 for HTTP. The prompt is kept by pointer and has to outlive the
    // field.
    PortValidator(int* value, int max, prompt::Prompt& prompt)
        : wxIntegerValidator<int>(value), m_prompt(&prompt) {
        SetRange(1, max);
    }
    // The control stores a clone of the validator it is given, so a temporary can be passed to it.
    // The copy carries the value pointer, the range and the prompt with it.
    wxObject* Clone() const override { return new PortValidator(*this); }
    bool Validate(wxWindow*) override {
        auto* edit = wxDynamicCast(GetWindow(), wxTextCtrl);
        // A disabled field passes unchecked, because the user could not correct it.
        if (!edit || !edit->IsEnabled()) {
            return true;
        }
        long value = 0;
        // ToLong fails on empty text, so an empty field is refused too. With a maximum of 65535,
        // "8080" passes while "0" and "70000" bring up the message with the two limits.
        if (edit->GetValue().ToLong(&value) && value >= GetMin() && value <= GetMax()) {
            return true;
        }
        m_prompt->Ask(marvik::PromptRequestOf(
            marvik::kIntegerRangeText, {std::to_string(GetMin()), std::to_string(GetMax())}));
        edit->SetFocus();
        edit->SelectAll();
        return false;
    }

private:
    prompt::Prompt* m_prompt;
};

}  // namespace

// ---------------------------------------------------------------- General

CSetupGeneralPropertyPage::CSetupGeneralPropertyPage(wxWindow* parent, CMarvikDocModel& doc)
    : COptionPage(parent, wxID_ANY), m_doc(doc) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* tabs = Group(this, _("Show / Hide Function buttons"));
    const char* captions[options::kTabCount] = {
        "Distribution Schedule(&P)",    "Distribution Status(Delivery)(&R)",
        "Distribution &Status(Panel)",  "Status Monitoring / Control(&W)",
        "Panel &Information",           "Break-in Program(&B)",
        "Emergency Scroll Message(&T)", "Viewer &Update"};
    for (int i = 0; i < options::kTabCount; ++i) {
        // The identifiers run on from 1030, so the box at i = 3 has 1033, which the status
        // monitoring page also uses for its path field. Look such a control up from its own page,
        // not from the whole sheet.
        m_tabBoxes[size_t(i)] = new wxCheckBox(tabs->GetStaticBox(), 1030 + i, _(captions[i]));
        tabs->Add(m_tabBoxes[size_t(i)], 0, wxALL, 3);
    }
    top->Add(tabs, 0, wxEXPAND | wxALL, 6);
    auto* pull = Group(this, _("Warning message for PULL type distribution"));
    pull->Add(new wxStaticText(pull->GetStaticBox(), wxID_ANY,
                               _("Show warning message if there is no access from viewers within "
                                 "following minutes after scheduled date-time.")),
              0, wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The combo box can be typed into, so its text may be something other than one of the choices
    // and has to be checked on leaving.
    m_pullWarning = new wxComboBox(pull->GetStaticBox(), 1076, wxEmptyString, wxDefaultPosition,
                                   wxSize(100, -1));
    for (int minutes : options::kPullWarningChoices) {
        m_pullWarning->Append(wxString::Format("%d", minutes));
    }
    row->Add(m_pullWarning, 0, wxRIGHT, 6);
    row->Add(new wxStaticText(pull->GetStaticBox(), wxID_ANY, _("&minutes")), 0,
             wxALIGN_CENTER_VERTICAL);
    pull->Add(row, 0, wxALL, 4);
    top->Add(pull, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

bool CSetupGeneralPropertyPage::TransferDataToWindow() {
    for (int i = 0; i < options::kTabCount; ++i) {
        m_tabBoxes[size_t(i)]->SetValue(m_tabs[size_t(i)] != 0);
    }
    m_pullWarning->SetValue(wxString::Format("%d", m_pullWarningMinutes));
    return true;
}

// Only the tab boxes are read here. The minutes stay as text in the combo box until LeaveCheck has
// tested them.
bool CSetupGeneralPropertyPage::TransferDataFromWindow() {
    for (int i = 0; i < options::kTabCount; ++i) {
        m_tabs[size_t(i)] = m_tabBoxes[size_t(i)]->GetValue() ? 1 : 0;
    }
    return true;
}

bool CSetupGeneralPropertyPage::LeaveCheck() {
    TransferDataFromWindow();
    // A nonzero result is the identifier of the message to show, and zero means the page is in
    // order. The parsed minutes go to m_checkedMinutes and not yet to m_pullWarningMinutes, which
    // OnOK sets.
    if (const int id =
            options::CheckGeneralPage(m_tabs, Utf8(m_pullWarning->GetValue()), m_checkedMinutes)) {
        m_doc.Prompt().Ask(options::MessageRequest(id));
        return false;
    }
    return true;
}

void CSetupGeneralPropertyPage::OnOK() {
    // Without a successful check there is no positive number here, and the value that Fill loaded
    // stays.
    if (m_checkedMinutes > 0) {
        m_pullWarningMinutes = m_checkedMinutes;
    }
}

// ------------------------------------------------------ Status monitoring

CSetupWatchPropertyPage::CSetupWatchPropertyPage(wxWindow* parent, CMarvikDocModel& doc)
    : COptionPage(parent, wxID_ANY), m_doc(doc) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* retrieve = Group(this, _("Retrieve Information"));
    wxWindow* rb = retrieve->GetStaticBox();
    m_panelStatusBox = new wxCheckBox(rb, 8070, _("&Status of LCD monitor (VX series)"));
    m_programBox = new wxCheckBox(rb, 8068, _("Current pr&ogram"));
    m_pcInfoBox = new wxCheckBox(rb, 8076, _("&PC system information"));
    for (wxCheckBox* box : {m_panelStatusBox, m_programBox, m_pcInfoBox}) {
        retrieve->Add(box, 0, wxALL, 3);
    }
    top->Add(retrieve, 0, wxEXPAND | wxALL, 6);

    auto* interval = Group(this, _("Automatic Retrieve Interval"));
    wxWindow* ib = interval->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(ib, 8075, _("Retrieving &interval :")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_interval = new wxChoice(ib, 8072);
    // The entries go up by one minute from the minimum, so an entry's index plus kMinWatchInterval
    // is its number of minutes. OnOK relies on this, and a gap or another order in the list would
    // store wrong intervals.
    for (int m = CGeneralSettings::kMinWatchInterval; m <= CGeneralSettings::kMaxWatchInterval;
         ++m) {
        m_interval->Append(wxString::Format("%d", m));
    }
    row->Add(m_interval, 0, wxRIGHT, 6);
    row->Add(new wxStaticText(ib, 8073, _("minutes")), 0, wxALIGN_CENTER_VERTICAL);
    interval->Add(row, 0, wxALL, 4);
    top->Add(interval, 0, wxEXPAND | wxALL, 6);

    auto* dbl = Group(this, _("Double Click on Thumbnail"));
    wxWindow* db = dbl->GetStaticBox();
    // wxRB_GROUP starts a new group, which the next radio button joins, so choosing one of the two
    // clears the other.
    m_associated = new wxRadioButton(
        db, 1031, _("Open the image with the application associated with &JPEG file"),
        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_application =
        new wxRadioButton(db, 1032, _("Open the image with the following application(&X)"));
    dbl->Add(m_associated, 0, wxALL, 3);
    dbl->Add(m_application, 0, wxALL, 3);
    wxFlexGridSizer* grid = FieldGrid(dbl, 3);
    grid->Add(new wxStaticText(db, 1035, _("Executable file &path :")), 0, wxALIGN_CENTER_VERTICAL);
    m_appPath = new wxTextCtrl(db, 1033, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    grid->Add(m_appPath, 1, wxEXPAND);
    auto* browse = new wxButton(db, 8005, _("&Browse..."));
    m_browse = browse;
    grid->Add(browse, 0);
    grid->Add(new wxStaticText(db, 1036, _("Command line ar&guments :")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_appArgs = new wxTextCtrl(db, 1034, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    grid->Add(m_appArgs, 1, wxEXPAND);
    // Fills the third cell of the second row, where the first row has its browse button.
    grid->AddSpacer(0);
    top->Add(dbl, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);

    // Both buttons need the handler, since the event comes from the button that becomes selected
    // and not from the one that loses its mark.
    auto enable = [this](wxCommandEvent&) { EnableApplicationControls(); };
    m_associated->Bind(wxEVT_RADIOBUTTON, enable);
    m_application->Bind(wxEVT_RADIOBUTTON, enable);
    browse->Bind(wxEVT_BUTTON, &CSetupWatchPropertyPage::OnBrowse, this);
}

void CSetupWatchPropertyPage::EnableApplicationControls() {
    const bool on = m_application->GetValue();
    // The two labels have no members and are found by identifier. FindWindow searches below this
    // page only, so controls with the same numbers on the General page are not touched.
    for (int id : {1035, 1036}) {
        if (wxWindow* w = FindWindow(id)) {
            w->Enable(on);
        }
    }
    m_appPath->Enable(on);
    m_appArgs->Enable(on);
    m_browse->Enable(on);
}

bool CSetupWatchPropertyPage::TransferDataToWindow() {
    // Whether an application is used is not stored separately: a path that is empty selects the
    // associated application, any other path selects the second button. OnOK keeps to this by
    // clearing the path when the first button is chosen.
    m_panelStatusBox->SetValue(m_retrievePanelStatus != 0);
    m_programBox->SetValue(m_retrieveProgram != 0);
    m_pcInfoBox->SetValue(m_retrievePcInfo != 0);
    m_interval->SetSelection(options::WatchIntervalIndex(m_watchInterval));
    m_appPath->SetValue(FromUtf8(m_thumbnailApp));
    m_appArgs->SetValue(FromUtf8(m_thumbnailArgs));
    (m_thumbnailApp.empty() ? m_associated : m_application)->SetValue(true);
    // Setting a radio button from code sends no event, so the fields have to be enabled or
    // disabled explicitly.
    EnableApplicationControls();
    return true;
}

bool CSetupWatchPropertyPage::TransferDataFromWindow() {
    m_retrievePanelStatus = m_panelStatusBox->GetValue() ? 1 : 0;
    m_retrieveProgram = m_programBox->GetValue() ? 1 : 0;
    m_retrievePcInfo = m_pcInfoBox->GetValue() ? 1 : 0;
    // The path and arguments are taken over even while the associated application is selected, and
    // the interval is not read here; OnOK settles both.
    m_thumbnailApp = Utf8(m_appPath->GetValue());
    m_thumbnailArgs = Utf8(m_appArgs->GetValue());  // stored as typed
    return true;
}

bool CSetupWatchPropertyPage::LeaveCheck() {
    TransferDataFromWindow();
    // The transfer above has to come first, as the check reads the path from the member and only
    // the choice of button from its control.
    if (const int id = options::CheckWatchPage(m_application->GetValue(), m_thumbnailApp)) {
        m_doc.Prompt().Ask(options::MessageRequest(id));
        return false;
    }
    return true;
}

void CSetupWatchPropertyPage::OnOK() {
    // The names are dropped only at OK, and only in the members. Until then the text boxes keep
    // what was typed, so a user who switches to the other button and back loses nothing.
    if (m_associated->GetValue()) {
        m_thumbnailApp.clear();
        m_thumbnailArgs.clear();
    }
    // Turns the list index back into minutes: index 0 is kMinWatchInterval, index 4 is that plus
    // 4. Without a selection the loaded interval stays.
    const int selected = m_interval->GetSelection();
    if (selected != wxNOT_FOUND) {
        m_watchInterval = selected + CGeneralSettings::kMinWatchInterval;
    }
}

void CSetupWatchPropertyPage::OnBrowse(wxCommandEvent&) {
    // Any file may be chosen; the check on leaving wants it executable.
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                        _("All files(*.*)|*"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        m_appPath->SetValue(dialog.GetPath());
        TransferDataFromWindow();
        EnableApplicationControls();
    }
}

// ------------------------------------------------------------------- FTP

CSetupFtpPropertyPage::CSetupFtpPropertyPage(wxWindow* parent, prompt::Prompt& prompt)
    : COptionPage(parent, wxID_ANY) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = Group(this, _("Default settings for adding new panel"));
    wxWindow* box = group->GetStaticBox();
    wxFlexGridSizer* grid = FieldGrid(group);
    // The three fields have validators bound to this page's members, so the transfers of the base
    // class move the values and the page needs no transfer code for them here.
    m_userCtrl = LabelledEdit(box, grid, _("&User Name :"), 0, Text(&m_userName), 30);
    m_passwordCtrl =
        LabelledEdit(box, grid, _("&Password :"), wxTE_PASSWORD, Text(&m_password), 30);
    m_portCtrl =
        LabelledEdit(box, grid, _("Port &Number :"), 0, PortValidator(&m_port, 32000, prompt));
    top->Add(group, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

// ----------------------------------------------------------- HTTP Server

CSetupHttpPropertyPage::CSetupHttpPropertyPage(wxWindow* parent, CMarvikDocModel& doc,
                                               marvik::CHttpServerControl& server,
                                               std::function<bool()> serverRunning)
    : COptionPage(parent, wxID_ANY),
      m_doc(doc),
      m_server(server),
      m_serverRunning(std::move(serverRunning)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_autoStartBox = new wxCheckBox(this, 1069, _("&Start HTTP server when this PC boots up."));
    top->Add(m_autoStartBox, 0, wxALL, 6);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("HTTP server must be running for receiving IP address "
                                "notification from Viewer PCs or to use PULL type distribution.")),
             0, wxALL, 6);
    auto* setting = Group(this, _("HTTP setting"));
    wxWindow* sb = setting->GetStaticBox();
    wxFlexGridSizer* grid = FieldGrid(setting);
    m_userCtrl = LabelledEdit(sb, grid, _("&User Name :"), 0, Text(&m_userName), 30);
    m_passwordCtrl = LabelledEdit(sb, grid, _("&Password :"), wxTE_PASSWORD, Text(&m_password), 30);
    m_portCtrl =
        LabelledEdit(sb, grid, _("Port &Number :"), 0, PortValidator(&m_port, 65535, doc.Prompt()));
    top->Add(setting, 0, wxEXPAND | wxALL, 6);

    auto* folder = Group(this, _("Distribution folder setting"));
    wxWindow* fb = folder->GetStaticBox();
    folder->Add(new wxStaticText(fb, 1072, _("Data will be downloaded from this folder")), 0, wxALL,
                4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The field is read-only because the folder can change only through the browse button, which
    // stops the server first.
    m_folderCtrl = new wxTextCtrl(fb, 8041, wxEmptyString, wxDefaultPosition, wxSize(300, -1),
                                  wxTE_READONLY, Text(&m_folder));
    m_folderCtrl->SetMaxLength(256);
    row->Add(m_folderCtrl, 1, wxRIGHT, 6);
    auto* browse = new wxButton(fb, 1070, _("&Browse..."));
    row->Add(browse, 0);
    folder->Add(row, 0, wxEXPAND | wxALL, 4);
    top->Add(folder, 0, wxEXPAND | wxALL, 6);
    auto* start = new wxButton(this, kStartNowId, _("Start HTTP &server now..."));
    top->Add(start, 0, wxALL, 6);
    SetSizer(top);

    m_autoStartBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { TransferDataFromWindow(); });
    browse->Bind(wxEVT_BUTTON, &CSetupHttpPropertyPage::OnBrowseFolder, this);
    start->Bind(wxEVT_BUTTON, &CSetupHttpPropertyPage::OnStartServerNow, this);
}

CSetupHttpPropertyPage::~CSetupHttpPropertyPage() = default;

// The check box has no validator and is copied by hand. The call to wxPanel then lets the
// validators fill the name, password, port and folder fields.
bool CSetupHttpPropertyPage::TransferDataToWindow() {
    m_autoStartBox->SetValue(m_autoStart != 0);
    return wxPanel::TransferDataToWindow();
}

bool CSetupHttpPropertyPage::TransferDataFromWindow() {
    m_autoStart = m_autoStartBox->GetValue() ? 1 : 0;
    return wxPanel::TransferDataFromWindow();
}

void CSetupHttpPropertyPage::Ask(int id) {
    m_doc.Prompt().Ask(options::MessageRequest(id));
}

bool CSetupHttpPropertyPage::AskYes(int id) {
    // Anything but an explicit Yes counts as a refusal, so closing or cancelling a question does
    // not go ahead with the step.
    return m_doc.Prompt().Ask(options::MessageRequest(id)) == prompt::Answer::Yes;
}

// Tests the members and not the controls, so a transfer must have run before; LeaveCheck and
// ReadControls both see to that. On failure the focus goes to the field of the pair that
// CheckAccountPair picked.
bool CSetupHttpPropertyPage::CheckPair() {
    bool focusPassword = false;
    if (const int id =
            options::CheckAccountPair(Utf8(m_userName), Utf8(m_password), focusPassword)) {
        Ask(id);
        (focusPassword ? m_passwordCtrl : m_userCtrl)->SetFocus();
        return false;
    }
    return true;
}

bool CSetupHttpPropertyPage::LeaveCheck() {
    // The order matters: the pair is checked on the text just read, and if a field cannot be
    // transferred the check is skipped.
    return TransferDataFromWindow() && CheckPair();
}

void CSetupHttpPropertyPage::OnOK() {
    m_autoStart = m_autoStartBox->GetValue() ? 1 : 0;
}

void CSetupHttpPropertyPage::SetApplied() {
    m_appliedUserName = m_userName;
    m_appliedPassword = m_password;
    m_appliedPort = m_port;
    m_appliedFolder = m_folder;
}

// AutoStart is left out on purpose of the comparison's use: ticking or clearing that box alone
// raises no question about restarting a running server.
bool CSetupHttpPropertyPage::Changed(const CHttpdSettings& received) const {
    return Utf8(m_userName) != received.UserName || Utf8(m_password) != received.Password ||
           m_port != received.Port || Utf8(m_folder) != received.DistributionFolder;
}

void CSetupHttpPropertyPage::WriteServerIni() {
    // Works on a copy, so the model keeps its stored values while the server's ini gets those of
    // the page. If the dialog is cancelled, ApplyOptions can therefore write the old settings back
    // from the model.
    CHttpdSettings settings = m_doc.HttpdSettings;  // AutoStart and the status folder stay
    settings.UserName = Utf8(m_userName);
    settings.Password = Utf8(m_password);
    settings.Port = m_port;
    settings.DistributionFolder = Utf8(m_folder);
    const std::string ini = m_doc.StrataIniPath();
    // An empty path means there is no ini to write, and the step is skipped.
    if (!ini.empty()) {
        options::WriteStrataIniKeys(ini, settings);
    }
}

void CSetupHttpPropertyPage::StartServer() {
    // The server is not running here: the control starts it at once.
    HoldWindows();
    // The hold comes before this call, so a callback that ran inside Start would already find
    // windows to release. The second callback writes the page's settings to the ini. If Start
    // returns false it did not take the request, and the hold has to be undone here.
    if (!m_server.Start(
            marvik::CHttpServerControl::Mode::StartNow, Utf8(m_userName), Utf8(m_password),
            [this](marvik::CHttpServerControl::Outcome) { ReleaseWindows(); },
            [this] {
                WriteServerIni();
                SetApplied();
            })) {
        BusyElsewhere();
    }
}

void CSetupHttpPropertyPage::HoldWindows() {
    if (m_disabler) {
        return;  // held already; the first hold's release ends it
    }
    // Has to be read before anything is disabled, because a disabled control loses the focus and
    // the place to return to would be gone.
    m_focusBefore = wxWindow::FindFocus();
    // The sheet itself stays enabled: under GTK a modal dialog is modal
    // through the toolkit's grab, which a disabled window loses for good, and
    // the main window would take clicks again while the sheet runs. Its
    // controls are disabled instead.
    wxWindow* sheet = wxGetTopLevelParent(this);
    m_disabler = std::make_unique<wxWindowDisabler>(sheet);
    if (sheet) {
        for (wxWindow* control : sheet->GetChildren()) {
            // IsThisEnabled looks at the control's own state. A control that was already disabled
            // is not recorded, so ReleaseWindows will not enable it by mistake. Top-level children
            // such as dialogs are left to the window disabler.
            if (!control->IsTopLevel() && control->IsThisEnabled()) {
                control->Disable();
                // Held as weak references, so a control destroyed during the wait turns to null
                // instead of leaving a dangling pointer.
                m_heldControls.emplace_back(control);
            }
        }
    }
}

void CSetupHttpPropertyPage::ReleaseWindows() {
    // Only the controls the hold disabled: one disabled before stays so.
    for (const wxWeakRef<wxWindow>& control : m_heldControls) {
        if (control) {
            control->Enable();
        }
    }
    m_heldControls.clear();
    // Ends the block on the other top-level windows. It also makes WindowsHeld-style checks and a
    // later HoldWindows start from an empty state, as m_disabler marks a hold in progress.
    m_disabler.reset();
    // A disabled control loses the keyboard focus, and a message box shown
    // meanwhile gives it back to nothing: without it the sheet's keys
    // (Escape, Return) would reach no window.
    wxWindow* top = wxGetTopLevelParent(this);
    if (top) {
        top->Raise();  // the box may have handed the activation to the main window
    }
    wxWindow* focus = m_focusBefore ? m_focusBefore.get() : nullptr;
    // The remembered control may have been destroyed, or may lie in another top-level window. In
    // both cases the start button stands in for it, so the focus stays within the sheet.
    if (!focus || wxGetTopLevelParent(focus) != top) {
        focus = FindWindow(kStartNowId);
    }
    // A hidden or disabled control cannot take the focus, so the page itself takes it instead.
    if (focus && focus->IsShownOnScreen() && focus->IsEnabled()) {
        focus->SetFocus();
    } else {
        SetFocus();
    }
    m_focusBefore = nullptr;
}

void CSetupHttpPropertyPage::BusyElsewhere() {
    // Another stop of the server is running (the main frame's restart): its
    // end would never enable the windows again.
    ReleaseWindows();
    theLog().Error("[Options] the HTTP server is being stopped already; nothing done");
}

bool CSetupHttpPropertyPage::ReadControls() {
    // A field that fails its check says so, as on leaving the page.
    return Validate() && TransferDataFromWindow();
}

void CSetupHttpPropertyPage::OnStartServerNow(wxCommandEvent&) {
    // ReadControls comes first because CheckPair and the steps after it use the members, which
    // still hold older text until the transfer.
    if (!ReadControls() || !CheckPair()) {
        return;
    }
    // Starting asks more of the account than leaving the page does, so it has a check of its own
    // after CheckPair.
    if (const int id = options::CheckAccountForStart(Utf8(m_userName), Utf8(m_password))) {
        Ask(id);
        return;
    }
    if (!AskYes(m_serverRunning() ? options::kRestartNowMessage : options::kStartNowMessage)) {
        return;
    }
    StartServer();
}

void CSetupHttpPropertyPage::OnBrowseFolder(wxCommandEvent&) {
    if (!ReadControls() || !CheckPair()) {
        return;
    }
    if (!AskYes(options::kChangeFolderMessage)) {
        return;
    }
    // Noted before the stop, because afterwards the server is down and the question about starting
    // it again could not be decided.
    const bool wasRunning = m_serverRunning();
    if (wasRunning && !AskYes(options::kStopForFolderMessage)) {
        return;
    }
    // The questions and the browser come after the stop, which runs on the
    // frame's timer while the sheet is disabled.
    HoldWindows();
    // The stop is requested even if the server was not running, so both cases go on through the
    // same callback into AfterStop.
    if (!m_server.Start(marvik::CHttpServerControl::Mode::StopOnly, std::string(), std::string(),
                        [this, wasRunning](marvik::CHttpServerControl::Outcome outcome) {
                            ReleaseWindows();
                            // AfterStop opens modal questions and the folder browser. CallAfter
                            // puts it back on the event loop, so that they do not run inside the
                            // server control's callback.
                            CallAfter(
                                [this, outcome, wasRunning] { AfterStop(outcome, wasRunning); });
                        })) {
        BusyElsewhere();
    }
}

void CSetupHttpPropertyPage::AfterStop(marvik::CHttpServerControl::Outcome outcome,
                                       bool wasRunning) {
    if (outcome != marvik::CHttpServerControl::Outcome::Stopped) {
        return;  // 628 was shown
    }
    wxString folder = m_folder;
    bool chosen = false;
    // A function set in m_chooseFolder replaces the directory dialog; it changes the folder in
    // place and returns whether one was chosen.
    if (m_chooseFolder) {
        chosen = m_chooseFolder(folder);
    } else {
        wxDirDialog dialog(this, _(options::MessageText(options::kFolderBrowserTitle)), m_folder,
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        chosen = dialog.ShowModal() == wxID_OK;
        folder = dialog.GetPath();
    }
    // An empty path counts as cancelled. The folder is unchanged then, and Yes starts the server
    // with the settings on the page.
    if (!chosen || folder.empty()) {
        if (AskYes(options::kBrowseCancelledMessage)) {
            StartServer();
        }
        return;
    }
    m_folder = folder;
    m_folderCtrl->SetValue(m_folder);
    // Tells ApplyOptions to carry out the folder change in the document. The model's own folder is
    // not touched until the dialog is confirmed.
    m_folderChosen = true;
    theLog().Trace("[Options] distribution folder chosen: " + Utf8(m_folder));
    if (wasRunning && AskYes(options::kStartAfterChangeMessage)) {
        StartServer();
    }
}

// ------------------------------------------------------------------ Sheet

COptionsSheet::COptionsSheet(wxWindow* parent, CMarvikDocModel& doc,
                             marvik::CHttpServerControl& server,
                             std::function<bool()> serverRunning)
    : m_doc(doc) {
    Create(parent, wxID_ANY, _("Marvik Options"));
    CreateButtons(wxOK | wxCANCEL);
    wxBookCtrlBase* book = GetBookCtrl();
    m_general = new CSetupGeneralPropertyPage(book, doc);
    m_watch = new CSetupWatchPropertyPage(book, doc);
    m_ftp = new CSetupFtpPropertyPage(book, doc.Prompt());
    m_http = new CSetupHttpPropertyPage(book, doc, server, std::move(serverRunning));
    book->AddPage(m_general, _("General"));
    book->AddPage(m_watch, _("Status monitoring"));
    book->AddPage(m_ftp, _("FTP"));
    book->AddPage(m_http, _("HTTP Server"));
    LayoutDialog();
    // Bound after the pages were added, so an event raised while adding them runs no check on
    // pages that Fill has not loaded yet.
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &COptionsSheet::OnPageChanging, this);
    Bind(wxEVT_BUTTON, &COptionsSheet::OnOK, this, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, &COptionsSheet::OnClose, this);
}

// Has to run before the dialog is shown. The members are set first and the loop at the end then
// pushes them into the controls; the other way round the controls would show the pages' initial
// values.
void COptionsSheet::Fill() {
    const CMarvikDocModel& d = m_doc;
    m_general->m_tabs = d.TabVisible;
    m_general->m_pullWarningMinutes = d.PullWarningValue;
    const CGeneralSettings& g = d.GeneralSettings;
    // This setting has no control on the page. It is carried through the member so that
    // ApplyOptions writes back the same value.
    m_watch->m_retrieveReserved = g.RetrieveFileVersion;
    m_watch->m_retrieveProgram = g.RetrieveProgram;
    m_watch->m_retrievePanelStatus = g.RetrievePanelStatus;
    m_watch->m_retrievePcInfo = g.RetrievePcInfo;
    m_watch->m_watchInterval = g.WatchInterval;
    m_watch->m_thumbnailApp = g.ThumbnailApp;
    m_watch->m_thumbnailArgs = g.ThumbnailArgs;
    m_ftp->m_userName = FromUtf8(d.FtpAccount.UserName);
    m_ftp->m_password = FromUtf8(d.FtpAccount.Password);
    m_ftp->m_port = d.FtpAccount.Port;
    const CHttpdSettings& h = d.HttpdSettings;
    m_http->m_autoStart = h.AutoStart;
    m_http->m_appliedUserName = m_http->m_userName = FromUtf8(h.UserName);
    m_http->m_appliedPassword = m_http->m_password = FromUtf8(h.Password);
    m_http->m_appliedPort = m_http->m_port = h.Port;
    m_http->m_appliedFolder = m_http->m_folder = FromUtf8(h.DistributionFolder);
    for (size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i) {
        GetBookCtrl()->GetPage(i)->TransferDataToWindow();
    }
}

void COptionsSheet::OnPageChanging(wxBookCtrlEvent& event) {
    const int from = event.GetOldSelection();
    // No page is being left, so there is nothing to check.
    if (from == wxNOT_FOUND) {
        return;
    }
    auto* page = dynamic_cast<COptionPage*>(GetBookCtrl()->GetPage(size_t(from)));
    // Validate tests the text in the controls before LeaveCheck copies it to the members. A
    // failure in either has already shown its message.
    if (page && (!page->Validate() || !page->LeaveCheck())) {
        event.Veto();
        // A change that the toolkit made regardless is taken back.
        wxBookCtrlBase* book = GetBookCtrl();
        CallAfter([book, from] {
            if (book->GetSelection() != from) {
                // ChangeSelection sends no page events, so going back does not run the checks
                // again, as SetSelection would.
                book->ChangeSelection(size_t(from));
            }
        });
    }
}

// Works in stages: the visible page is checked first, then the fields of the others are validated
// and the controls read, and last come the page checks and OK steps. Only page members change, so
// a failure at a late stage leaves the model as it was and the user can correct the entry and
// press OK again.
bool COptionsSheet::Confirm() {
    auto* active = dynamic_cast<COptionPage*>(GetBookCtrl()->GetCurrentPage());
    if (active && (!active->Validate() || !active->LeaveCheck())) {
        return false;
    }
    for (size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i) {
        auto* page = dynamic_cast<COptionPage*>(GetBookCtrl()->GetPage(i));
        // The active page was validated above and is only transferred here, which spares a second
        // validation of the same fields.
        if ((page != active && !page->Validate()) || !page->TransferDataFromWindow()) {
            return false;
        }
    }
    if (active) {
        active->OnOK();
    }
    // Pages that were never left keep their checked values; their OK steps
    // run too.
    for (size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i) {
        auto* page = dynamic_cast<COptionPage*>(GetBookCtrl()->GetPage(i));
        if (page != active) {
            if (!page->LeaveCheck()) {
                // Brings the failing page to the front, since its message concerns a field the
                // user may not be looking at.
                GetBookCtrl()->ChangeSelection(i);
                return false;
            }
            page->OnOK();
        }
    }
    return true;
}

// The event is not skipped, so the dialog's default OK handling does not run and a failed check
// keeps the sheet open.
void COptionsSheet::OnOK(wxCommandEvent&) {
    if (Confirm()) {
        EndModal(wxID_OK);
    }
}

void COptionsSheet::OnClose(wxCloseEvent& event) {
    // The sheet stays enabled while the server is stopped or started, so its
    // title bar's close still works; the wait's end needs the page.
    if (event.CanVeto() && m_http->WindowsHeld()) {
        event.Veto();
        return;
    }
    event.Skip();
}

namespace marvik {

// Needs the sheet still alive, as it reads the pages' members after the dialog has ended.
// serverRunning and restartServer are called without a test and must be set; the other three
// effects may be empty.
void ApplyOptions(COptionsSheet& sheet, bool ok, CMarvikDocModel& doc, const OptionsEffects& fx) {
    CSetupHttpPropertyPage& http = *sheet.m_http;
    const CHttpdSettings stored = doc.HttpdSettings;
    if (!ok) {
        // The page's buttons may have put unconfirmed values into the server's ini. Saving from
        // the unchanged model restores it, and if the page's values differ and the server runs, a
        // restart is offered so that it picks up the stored ones.
        doc.SaveHttpdCsv();  // strata.ini as it was
        if (http.Changed(stored) && fx.serverRunning() &&
            doc.Prompt().Ask(options::MessageRequest(options::kRestartAfterCancelMessage)) ==
                prompt::Answer::Yes) {
            fx.restartServer();
        }
        return;
    }
    // Tabs and the PULL warning.
    CSetupGeneralPropertyPage& general = *sheet.m_general;
    const bool tabsChanged = doc.TabVisible != general.m_tabs;
    if (std::none_of(general.m_tabs.begin(), general.m_tabs.end(),
                     [](int on) { return on != 0; })) {
        // At least one function tab has to stay visible, so with none selected the first is turned
        // on.
        general.m_tabs[0] = 1;
    }
    doc.TabVisible = general.m_tabs;
    bool repaint = false;
    if (doc.PullWarningValue != general.m_pullWarningMinutes) {
        repaint = true;
        doc.PullWarningValue = general.m_pullWarningMinutes;
    }
    doc.SaveTabCsv();
    if (tabsChanged && fx.rebuildTabs) {
        fx.rebuildTabs();
    }
    // Status monitoring.
    CSetupWatchPropertyPage& watch = *sheet.m_watch;
    CGeneralSettings& g = doc.GeneralSettings;
    // The comparisons come before the assignments below, because g refers to the model itself and
    // would afterwards equal the page in every value.
    const bool intervalChanged = g.WatchInterval != watch.m_watchInterval;
    const bool watchChanged = intervalChanged ||
                              g.RetrieveFileVersion != watch.m_retrieveReserved ||
                              g.RetrieveProgram != watch.m_retrieveProgram ||
                              g.RetrievePanelStatus != watch.m_retrievePanelStatus ||
                              g.RetrievePcInfo != watch.m_retrievePcInfo;
    g.RetrieveFileVersion = watch.m_retrieveReserved;
    g.RetrieveProgram = watch.m_retrieveProgram;
    g.RetrievePanelStatus = watch.m_retrievePanelStatus;
    g.RetrievePcInfo = watch.m_retrievePcInfo;
    g.WatchInterval = watch.m_watchInterval;
    g.ThumbnailApp = watch.m_thumbnailApp;
    g.ThumbnailArgs = watch.m_thumbnailArgs;
    doc.SaveWatchCsv();
    // Monitoring is started anew only for a changed interval. The other retrieval settings only
    // ask for a repaint, and the thumbnail application for neither.
    if (intervalChanged && fx.postWatchStart) {
        fx.postWatchStart();
    }
    repaint = repaint || watchChanged;
    // FTP.
    doc.FtpAccount.UserName = Utf8(sheet.m_ftp->m_userName);
    doc.FtpAccount.Password = Utf8(sheet.m_ftp->m_password);
    doc.FtpAccount.Port = sheet.m_ftp->m_port;
    doc.SaveFtpCsv();
    // HTTP Server.
    const bool httpChanged = http.Changed(stored);
    CHttpdSettings& h = doc.HttpdSettings;
    h.AutoStart = http.m_autoStart;
    h.UserName = Utf8(http.m_userName);
    h.Password = Utf8(http.m_password);
    h.Port = http.m_port;
    h.DistributionFolder = Utf8(http.m_folder);
    doc.SaveHttpdCsv();
    if (http.m_folderChosen) {
        // Receives the repaint function itself, so the flag is cleared to avoid asking for a
        // second repaint below.
        ApplyDistributionFolderChange(doc, fx.repaintChart);
        repaint = false;
    }
    if (repaint && fx.repaintChart) {
        fx.repaintChart();
    }
    // A stopped server is started without a question if AutoStart is set, and otherwise stays
    // down. A running one is restarted only if its name, password, port or folder changed and the
    // user agrees.
    if (!fx.serverRunning()) {
        if (h.AutoStart) {
            fx.restartServer();
        }
    } else if (httpChanged && doc.Prompt().Ask(options::MessageRequest(
                                  options::kRestartAfterChangeMessage)) == prompt::Answer::Yes) {
        fx.restartServer();
    }
}

void RunOptionsCommand(CMainFrame& frame) {
    CMarvikDocModel& doc = frame.Doc()->Model();
    // The sheet is a local object, so its pages outlive ShowModal and can still be read by
    // ApplyOptions.
    COptionsSheet sheet(&frame, doc, frame.HttpServer(),
                        [&frame] { return frame.HttpServerRunning(); });
    sheet.Fill();
    const bool ok = sheet.ShowModal() == wxID_OK;
    OptionsEffects fx;
    fx.rebuildTabs = [&frame] {
        if (frame.MainView()) {
            frame.MainView()->RebuildTabs();
        }
    };
    fx.repaintChart = [&frame] {
        if (frame.Chart()) {
            frame.Chart()->RepaintChart();
            frame.Chart()->RestartRefreshTimer();
        }
    };
    // wxQueueEvent takes ownership of the event, so it is not deleted here. It is handled later by
    // the event loop and not inside ApplyOptions.
    fx.postWatchStart = [&frame] { wxQueueEvent(&frame, new wxCommandEvent(EVT_WATCH_START)); };
    fx.serverRunning = [&frame] { return frame.HttpServerRunning(); };
    fx.restartServer = [&frame] { frame.RestartHttpServer(); };
    ApplyOptions(sheet, ok, doc, fx);
}

}  // namespace marvik
