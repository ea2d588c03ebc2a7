/*
 * Lists the key assignments with the mouse assignment and the return by time, and edits a single
 * assignment in a nested modal dialog. The list dialog holds working copies in its public members;
 * its detail handlers copy values into a nested dialog and take them back only after OK. The
 * editor turns an entry into control states in Load and turns the controls back into the entry in
 * OnOK, where a core rule can refuse the input. Callers fill the members between construction and
 * ShowModal, because Load runs on the init event.
 */
#include "inputwatch/ui/assigndialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "inputwatch/core/crashtest.h"
#include "inputwatch/core/dialogrules.h"
#include "inputwatch/core/presetimport.h"
#include "inputwatch/ui/timedialogs.h"
#include "inputwatch/ui/uitext.h"
#include "shared/datafolder.h"
#include "shared/gui/dialogbuttons.h"
#include "shared/gui/wxprompt.h"

using namespace tapwell;

namespace {

// Control numbers of the editor (dialog 144).
constexpr int IDC_ALT = 1016;
constexpr int IDC_SHIFT = 1017;
constexpr int IDC_CTRL = 1018;
constexpr int IDC_KEY = 1015;
constexpr int IDC_OPERATION = 1019;
constexpr int IDC_PRESET_LABEL = 1023;
constexpr int IDC_IMPORT = 1030;
constexpr int IDC_BROWSE = 1022;
constexpr int IDC_OPTION_EDIT = 1024;
constexpr int IDC_OPTION_LABEL = 1025;
constexpr int IDC_PATH_LABEL = 1026;
constexpr int IDC_TARGET = 1039;

// Control numbers of the list (dialog 143).
constexpr int IDC_CLEAR = 1009;
constexpr int IDC_EDIT = 1010;
constexpr int IDC_LIST = 1011;
constexpr int IDC_RETURN_CHECK = 1031;
constexpr int IDC_RETURN_DETAIL = 1032;
constexpr int IDC_MOUSE_CHECK = 1033;
constexpr int IDC_MOUSE_DETAIL = 1034;

// Gives the position of the first match, or -1. Load passes the result through std::max(0, ...),
// so a value that is not offered selects the first row: in {5, 7}, 7 gives 1, while 9 gives -1 and
// so row 0.
int IndexOf(const std::vector<int>& values, int value) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == value) {
            return int(i);
        }
    }
    return -1;
}

}  // namespace

// Creates the controls empty and binds the handlers; the values come later from Load. In mouse
// mode the title has no number, so the number argument is ignored.
CLaunchConfSetDlg::CLaunchConfSetDlg(wxWindow* parent, bool mouseMode, int crashTestSwitch,
                                     int number)
    : wxDialog(parent, 144,
               mouseMode ? Tr(kAssignForMouse) : wxString::Format(Tr(kAssignForId), number)),
      m_mouseMode(mouseMode),
      m_crashTestSwitch(crashTestSwitch) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* keyGroup = new wxStaticBoxSizer(wxVERTICAL, this, _("Key Setting:"));
    wxWindow* keyPane = keyGroup->GetStaticBox();
    auto* keyRow = new wxBoxSizer(wxHORIZONTAL);
    keyRow->Add(new wxStaticText(keyPane, 1035, _("Key:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                6);
    m_keyBox = new wxChoice(keyPane, IDC_KEY);
    keyRow->Add(m_keyBox, 0, wxRIGHT, 16);
    keyRow->Add(new wxStaticText(keyPane, 1036, _("Combination:")), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_ctrl = new wxCheckBox(keyPane, IDC_CTRL, "Ctrl");
    m_shift = new wxCheckBox(keyPane, IDC_SHIFT, "Shift");
    m_alt = new wxCheckBox(keyPane, IDC_ALT, "Alt");
    for (wxCheckBox* box : {m_ctrl, m_shift, m_alt}) {
        keyRow->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    }
    keyGroup->Add(keyRow, 0, wxALL, 6);
    top->Add(keyGroup, 0, wxEXPAND | wxALL, 8);

    auto* opGroup = new wxStaticBoxSizer(wxVERTICAL, this, _("Operation:"));
    wxWindow* opPane = opGroup->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(opPane, wxID_ANY, _("Select mode:")), 0, wxALIGN_CENTER_VERTICAL);
    m_operationBox = new wxChoice(opPane, IDC_OPERATION);
    grid->Add(m_operationBox, 1, wxEXPAND);
    // The grid fills row by row with three cells each, so an empty cell needs a spacer. Without it
    // the next label would slide up into the third column of this row.
    grid->AddSpacer(0);

    m_presetLabel = new wxStaticText(opPane, IDC_PRESET_LABEL, _("ID of preset prg.:"));
    wxTextValidator digits(wxFILTER_DIGITS);
    m_presetEdit = new wxTextCtrl(opPane, kPresetEdit, wxString(), wxDefaultPosition, wxDefaultSize,
                                  0, digits);
    // Eight digits limit typed input to 99999999, which fits the int that OnImport casts the
    // number to.
    m_presetEdit->SetMaxLength(8);
    m_import = new wxButton(opPane, IDC_IMPORT, _("Import ..."));
    grid->Add(m_presetLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_presetEdit, 1, wxEXPAND);
    grid->Add(m_import);

    m_pathLabel = new wxStaticText(opPane, IDC_PATH_LABEL, _("Path:"));
    m_pathEdit = new wxTextCtrl(opPane, kPathEdit, wxString(), wxDefaultPosition, wxSize(300, -1));
    m_browse = new wxButton(opPane, IDC_BROWSE, "...", wxDefaultPosition, wxSize(36, -1));
    grid->Add(m_pathLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pathEdit, 1, wxEXPAND);
    grid->Add(m_browse);

    m_optionLabel = new wxStaticText(opPane, IDC_OPTION_LABEL, _("Option:"));
    m_optionEdit = new wxTextCtrl(opPane, IDC_OPTION_EDIT);
    grid->Add(m_optionLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_optionEdit, 1, wxEXPAND);
    grid->AddSpacer(0);

    // The box sorts its rows, so a position in it does not match the order of CrashTargets(). Load
    // and ReadTexts therefore go by the text and not by the index.
    m_targetBox =
        new wxChoice(opPane, IDC_TARGET, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    grid->AddSpacer(0);
    grid->Add(m_targetBox, 1, wxEXPAND);
    grid->AddSpacer(0);
    opGroup->Add(grid, 1, wxEXPAND | wxALL, 6);
    top->Add(opGroup, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 8);
    // The size is fitted while the target box is still visible, so there is room for it when
    // EnableForOperation hides it and shows it again.
    SetSizerAndFit(top);

    // Shared by the plain inputs. It raises the flag without comparing values, so ticking a box
    // and unticking it again still counts as a change.
    auto changed = [this](wxCommandEvent&) { m_changed = true; };
    Bind(wxEVT_CHOICE, changed, IDC_KEY);
    Bind(wxEVT_CHECKBOX, changed, IDC_CTRL);
    Bind(wxEVT_CHECKBOX, changed, IDC_SHIFT);
    Bind(wxEVT_CHECKBOX, changed, IDC_ALT);
    Bind(wxEVT_TEXT, changed, kPathEdit);
    Bind(wxEVT_TEXT, changed, IDC_OPTION_EDIT);
    Bind(wxEVT_CHOICE, changed, IDC_TARGET);
    Bind(wxEVT_CHOICE, &CLaunchConfSetDlg::OnOperationChanged, this, IDC_OPERATION);
    Bind(wxEVT_TEXT, &CLaunchConfSetDlg::OnPresetText, this, kPresetEdit);
    Bind(wxEVT_BUTTON, &CLaunchConfSetDlg::OnBrowse, this, IDC_BROWSE);
    Bind(wxEVT_BUTTON, &CLaunchConfSetDlg::OnImport, this, IDC_IMPORT);
    Bind(wxEVT_BUTTON, &CLaunchConfSetDlg::OnOK, this, wxID_OK);
    // ShowModal triggers this event, by which time the caller has set m_entry. Loading in the
    // constructor would show a default entry instead.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { Load(); });
}

// Fills the controls from m_entry; it can run again because the boxes are emptied first. m_keys
// and m_operations are built in step with their choice boxes, so a selected position is also the
// index of its code. Sorting either box would break that.
void CLaunchConfSetDlg::Load() {
    m_keys = KeyChoices();
    m_keyBox->Clear();
    for (int code : m_keys) {
        m_keyBox->Append(wxString::FromUTF8(KeyName(code)));
    }
    m_keyBox->SetSelection(std::max(0, IndexOf(m_keys, m_entry.m_keyCode)));
    m_ctrl->SetValue(m_entry.m_ctrl != 0);
    m_shift->SetValue(m_entry.m_shift != 0);
    m_alt->SetValue(m_entry.m_alt != 0);
    // An unset entry counts as changed from the start, so confirming the preselected values
    // without touching anything still reports a change to the caller. A set entry starts as
    // unchanged and waits for an edit.
    m_changed = m_entry.m_operation == kOpNone;

    m_operations.clear();
    m_operationBox->Clear();
    // The choices depend on the mode and the crash test switch, so a row position is not an
    // operation code and has to be looked up in m_operations.
    for (const OperationChoice& choice : OperationChoices(m_mouseMode, m_crashTestSwitch)) {
        m_operations.push_back(choice.operation);
        m_operationBox->Append(Tr(*choice.text));
    }
    m_operationBox->SetSelection(std::max(0, IndexOf(m_operations, m_entry.m_operation)));

    m_presetEdit->ChangeValue(wxString::Format("%d", m_entry.m_presetNumber));
    // ChangeValue sends no text event, unlike SetValue. Filling the path and option fields with
    // SetValue would mark the entry as changed merely by opening the dialog.
    m_pathEdit->ChangeValue(wxString::FromUTF8(m_entry.m_appPath));
    m_optionEdit->ChangeValue(wxString::FromUTF8(m_entry.m_appOptions));
    // Works from the selected operation and the text of the preset field, so both have to be
    // filled in before this call.
    EnableForOperation(SelectedOperation());

    if (m_mouseMode) {
        for (int id : {1034, 1035, IDC_KEY, 1036, IDC_CTRL, IDC_ALT, IDC_SHIFT}) {
            // FindWindow gives null for a number that this dialog has no control for, so the
            // result is tested before use.
            if (wxWindow* w = FindWindow(id)) {
                w->Disable();
            }
        }
        // The parent is the static box around the key row; disabling it covers the frame as well
        // as its contents.
        m_keyBox->GetParent()->Disable();
    }

    m_targetBox->Clear();
    for (const CrashTarget& target : CrashTargets()) {
        m_targetBox->Append(target.text);
    }
    // The search is case-sensitive. If the stored target is not among the rows, the first row is
    // selected, and ReadTexts then picks up that row's text.
    int target = m_targetBox->FindString(wxString::FromUTF8(m_entry.m_crashTarget), true);
    m_targetBox->SetSelection(target == wxNOT_FOUND ? 0 : target);
}

// Translates the selected row into its operation code. With no selection the position is -1 and
// the result is 0.
int CLaunchConfSetDlg::SelectedOperation() const {
    int index = m_operationBox->GetSelection();
    return index >= 0 && size_t(index) < m_operations.size() ? m_operations[size_t(index)] : 0;
}

// Applies the control states that the core function of the same name derives from the operation
// and the preset text. An empty result leaves the controls as they are. The tapwell:: qualifier is
// required, since inside the class the member hides the free function.
void CLaunchConfSetDlg::EnableForOperation(int operation) {
    auto controls = tapwell::EnableForOperation(operation, m_presetEdit->GetValue().utf8_string());
    if (!controls) {
        return;
    }
    m_presetLabel->Enable(controls->presetEdit);
    m_presetEdit->Enable(controls->presetEdit);
    m_import->Enable(controls->importButton);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pathLabel), static_cast<wxWindow*>(m_pathEdit),
                        static_cast<wxWindow*>(m_browse), static_cast<wxWindow*>(m_optionLabel),
                        static_cast<wxWindow*>(m_optionEdit)}) {
        w->Enable(controls->pathControls);
    }
    m_targetBox->Show(controls->targetShown);
    // The sizers have to run again after the target box is shown or hidden, or its row would keep
    // the old arrangement.
    Layout();
}

void CLaunchConfSetDlg::OnOperationChanged(wxCommandEvent&) {
    EnableForOperation(SelectedOperation());
    m_changed = true;
}

// Keeps the import button in step with the number while it is being typed; EnableForOperation sets
// the same button when the operation changes.
void CLaunchConfSetDlg::OnPresetText(wxCommandEvent&) {
    m_import->Enable(ImportEnabled(m_presetEdit->GetValue().utf8_string()));
}

// An empty path leaves the field and the changed flag untouched.
void CLaunchConfSetDlg::OnBrowse(wxCommandEvent&) {
    std::string path = BrowseForApplication(this, m_pathEdit->GetValue().utf8_string());
    if (!path.empty()) {
        m_pathEdit->SetValue(wxString::FromUTF8(path));
        m_changed = true;
    }
}

// Checks the number before asking for a file: empty text fails ToLong, and 0 is refused as well.
// Neither m_entry nor m_changed is touched, so an import is not part of what OK hands back.
void CLaunchConfSetDlg::OnImport(wxCommandEvent&) {
    long number = 0;
    if (!m_presetEdit->GetValue().ToLong(&number) || number <= 0) {
        return;
    }
    wxFileDialog dialog(
        this, Tr(kSelectImport), wxString(), wxString(),
        _("Exported Program (*.prg;*.prgx)") + "|*.prg;*.prgx|" + _("All Files (*.*)") + "|*",
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    std::string data;
    if (!GetDataFolder(data, os::MAX_PATH_LONG, true)) {
        return;
    }
    WxPrompt prompt([this] { return this; }, Tr(kImportTitle));
    ImportPresetProgram(data, dialog.GetPath().utf8_string(), int(number), prompt);
}

// Stores the modifiers as 0 or 1 and the texts as UTF-8 in m_entry. The key, the operation and the
// preset number are left out because OnOK passes them to ApplyAssignmentOk separately.
void CLaunchConfSetDlg::ReadTexts() {
    m_entry.m_ctrl = m_ctrl->GetValue() ? 1 : 0;
    m_entry.m_shift = m_shift->GetValue() ? 1 : 0;
    m_entry.m_alt = m_alt->GetValue() ? 1 : 0;
    m_entry.m_appPath = m_pathEdit->GetValue().utf8_string();
    m_entry.m_appOptions = m_optionEdit->GetValue().utf8_string();
    m_entry.m_crashTarget = m_targetBox->GetStringSelection().utf8_string();
}

// ReadTexts comes first, so that ApplyAssignmentOk works on an entry with the current texts. After
// an error the dialog stays open although m_entry already holds new input; this does not reach the
// list, whose handlers copy m_entry back only after wxID_OK.
void CLaunchConfSetDlg::OnOK(wxCommandEvent&) {
    ReadTexts();
    int key = m_keyBox->GetSelection();
    int code = key >= 0 && size_t(key) < m_keys.size() ? m_keys[size_t(key)] : 0;
    InputError error = ApplyAssignmentOk(m_entry, SelectedOperation(), code,
                                         m_presetEdit->GetValue().utf8_string(), m_changed);
    if (!error.Ok()) {
        ShowInputError(this, error);
        return;
    }
    if (m_entry.m_operation == kOpRunApplication) {
        PrintProgramPathNote(m_entry.m_appPath);
    }
    EndModal(wxID_OK);
}

CLaunchConfDlg::CLaunchConfDlg(wxWindow* parent, int crashTestSwitch)
    : wxDialog(parent, 143, _("Setting for Program Change Mode")),
      m_crashTestSwitch(crashTestSwitch) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* listGroup = new wxStaticBoxSizer(wxVERTICAL, this, _("Setting List"));
    wxWindow* pane = listGroup->GetStaticBox();
    m_list = new wxListCtrl(pane, IDC_LIST, wxDefaultPosition, wxSize(560, 300),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    listGroup->Add(m_list, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_edit = new wxButton(pane, IDC_EDIT, _("Edit..."));
    m_clear = new wxButton(pane, IDC_CLEAR, _("Clear"));
    buttons->AddStretchSpacer();
    buttons->Add(m_edit, 0, wxRIGHT, 6);
    buttons->Add(m_clear);
    listGroup->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(listGroup, 1, wxEXPAND | wxALL, 8);

    // Builds one line with a check box and its detail button. The last two parameters are
    // references to pointers, so the new controls end up directly in the dialog's members.
    auto checkRow = [this, top](int checkId, const wxString& text, int detailId, wxCheckBox*& check,
                                wxButton*& detail) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        check = new wxCheckBox(this, checkId, text);
        detail = new wxButton(this, detailId, _("Detail..."));
        row->Add(check, 1, wxALIGN_CENTER_VERTICAL);
        row->Add(detail, 0, wxLEFT, 8);
        top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    };
    checkRow(IDC_RETURN_CHECK, _("Play program again, if no input is received after set time."),
             IDC_RETURN_DETAIL, m_returnCheck, m_returnDetail);
    checkRow(IDC_MOUSE_CHECK,
             _("Change program, if a mouse event comes when it shows scheduled program."),
             IDC_MOUSE_DETAIL, m_mouseCheck, m_mouseDetail);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    m_list->InsertColumn(0, Tr(kColumnId), wxLIST_FORMAT_LEFT, 30);
    m_list->InsertColumn(1, Tr(kColumnKey), wxLIST_FORMAT_LEFT, 140);
    m_list->InsertColumn(2, Tr(kColumnOperation), wxLIST_FORMAT_LEFT, 140);
    // The comment column takes what the other three (30 + 140 + 140 = 310) leave, less 10 to
    // spare, but at least 60. A client width of 560 gives 240; a width of 350 would give 30 and is
    // raised to 60.
    m_list->InsertColumn(3, Tr(kColumnComment), wxLIST_FORMAT_LEFT,
                         std::max(60, m_list->GetClientSize().GetWidth() - 320));

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, IDC_EDIT);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnEdit(); }, IDC_LIST);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, IDC_CLEAR);
    // Selection and deselection are both watched, so that Edit and Clear are also disabled when no
    // row is selected any more.
    Bind(
        wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); }, IDC_LIST);
    Bind(
        wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); }, IDC_LIST);
    Bind(wxEVT_CHECKBOX, &CLaunchConfDlg::OnReturnCheck, this, IDC_RETURN_CHECK);
    Bind(wxEVT_CHECKBOX, &CLaunchConfDlg::OnMouseCheck, this, IDC_MOUSE_CHECK);
    Bind(wxEVT_BUTTON, &CLaunchConfDlg::OnReturnDetail, this, IDC_RETURN_DETAIL);
    Bind(wxEVT_BUTTON, &CLaunchConfDlg::OnMouseDetail, this, IDC_MOUSE_DETAIL);
    Bind(wxEVT_BUTTON, &CLaunchConfDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { Load(); });
}

// Row i shows m_entries[i]; only the first column counts from 1. The other methods use the row
// number directly as the array index, so the rows must keep this order.
void CLaunchConfDlg::Load() {
    m_list->DeleteAllItems();
    for (int i = 0; i < kAssignmentCount; ++i) {
        long item = m_list->InsertItem(i, wxString::Format("%d", i + 1));
        m_list->SetItemData(item, i);
        UpdateRow(i);
    }
    // The first row is selected at once, so Edit has something to work on as soon as the dialog
    // opens.
    m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_returnCheck->SetValue(m_returnByTime.m_enabled != 0);
    m_mouseCheck->SetValue(m_mouse.m_enabled != 0);
    m_returnDetail->Enable(m_returnCheck->GetValue());
    m_mouseDetail->Enable(m_mouseCheck->GetValue());
    UpdateButtons();
}

// Redraws the key, operation and comment columns from m_entries, so the entry has to be updated
// before the call. The index is not checked and must be a valid row.
void CLaunchConfDlg::UpdateRow(int index) {
    const CLaunchEntry& entry = m_entries[index];
    std::string key = AssignKeyText(entry);
    // The key text is made of key names; only "Non Setting" is translated.
    m_list->SetItem(index, 1,
                    entry.m_operation == kOpNone ? Tr(kNonSetting) : wxString::FromUTF8(key));
    m_list->SetItem(index, 2, Tr(OperationText(entry.m_operation)));
    m_list->SetItem(index, 3, wxString::FromUTF8(CommentText(entry)));
}

int CLaunchConfDlg::Selected() const {
    return int(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// Clear is offered only for a row that is set. The index is tested first, so that -1 never reaches
// the array.
void CLaunchConfDlg::UpdateButtons() {
    int index = Selected();
    m_edit->Enable(index >= 0);
    m_clear->Enable(index >= 0 && m_entries[index].m_operation != kOpNone);
}

// The editor works on its own copy of the entry, so Cancel, or OK without a change, leaves the row
// as it was. The title counts from 1, hence index + 1.
void CLaunchConfDlg::OnEdit() {
    int index = Selected();
    if (index < 0) {
        return;
    }
    CLaunchConfSetDlg editor(this, false, m_crashTestSwitch, index + 1);
    editor.m_entry = m_entries[index];
    if (editor.ShowModal() == wxID_OK && editor.Changed()) {
        m_entries[index] = editor.m_entry;
        UpdateRow(index);
        m_changed = true;
        // Editing may have turned an unset row into a set one, which makes Clear available.
        UpdateButtons();
    }
}

// Resets the entry at once and without asking. The selection stays on the row, so the buttons are
// refreshed to disable Clear.
void CLaunchConfDlg::OnClear() {
    int index = Selected();
    if (index < 0) {
        return;
    }
    m_entries[index].Reset();
    UpdateRow(index);
    m_changed = true;
    UpdateButtons();
}

// Only the button and the flag follow the click; m_returnByTime.m_enabled keeps its old value
// until OnOK reads the box.
void CLaunchConfDlg::OnReturnCheck(wxCommandEvent&) {
    m_returnDetail->Enable(m_returnCheck->GetValue());
    m_changed = true;
}

void CLaunchConfDlg::OnMouseCheck(wxCommandEvent&) {
    m_mouseDetail->Enable(m_mouseCheck->GetValue());
    m_changed = true;
}

// Passes the settings through the dialog's own fields, turning the stored integers into bools and
// back into 0 or 1.
void CLaunchConfDlg::OnReturnDetail(wxCommandEvent&) {
    CReturnTimeDlg dialog(this);
    dialog.m_time = m_returnByTime.m_time;
    dialog.m_execute = m_returnByTime.m_execute != 0;
    dialog.m_rewind = m_returnByTime.m_rewind != 0;
    dialog.m_appPath = m_returnByTime.m_appPath;
    dialog.m_appOptions = m_returnByTime.m_appOptions;
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // Starting from a copy keeps m_enabled, which this dialog does not edit, equal on both sides
    // of the comparison below. OK without a real edit therefore does not mark the settings as
    // changed.
    CReturnByTime edited = m_returnByTime;
    edited.m_time = dialog.m_time;
    edited.m_execute = dialog.m_execute ? 1 : 0;
    edited.m_rewind = dialog.m_rewind ? 1 : 0;
    edited.m_appPath = dialog.m_appPath;
    edited.m_appOptions = dialog.m_appOptions;
    if (!(edited == m_returnByTime)) {
        m_returnByTime = edited;
        m_changed = true;
    }
}

// Borrows the assignment editor for the mouse by moving the shared fields into a temporary entry.
// The key and modifiers stay at that entry's defaults and are not copied back, and the number 0 is
// not displayed.
void CLaunchConfDlg::OnMouseDetail(wxCommandEvent&) {
    CLaunchConfSetDlg editor(this, true, m_crashTestSwitch, 0);
    editor.m_entry.m_operation = m_mouse.m_operation;
    editor.m_entry.m_presetNumber = m_mouse.m_presetNumber;
    editor.m_entry.m_appPath = m_mouse.m_appPath;
    editor.m_entry.m_appOptions = m_mouse.m_appOptions;
    if (editor.ShowModal() == wxID_OK && editor.Changed()) {
        m_mouse.m_operation = editor.m_entry.m_operation;
        m_mouse.m_presetNumber = editor.m_entry.m_presetNumber;
        m_mouse.m_appPath = editor.m_entry.m_appPath;
        m_mouse.m_appOptions = editor.m_entry.m_appOptions;
        m_changed = true;
    }
}

// The check boxes are read only here, while the detail handlers have already written their results
// into the members. The caller therefore gets complete settings only after wxID_OK.
void CLaunchConfDlg::OnOK(wxCommandEvent&) {
    m_returnByTime.m_enabled = m_returnCheck->GetValue() ? 1 : 0;
    m_mouse.m_enabled = m_mouseCheck->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}
