/*
 * Shows the loaded plug-ins in a property page and asks, in modal dialogs, for the data that
 * plug-in panels and distributions need. The dialogs exchange data with their caller through
 * public members: the caller sets them, the controls are filled from them, and OK writes the
 * answers back before the dialog ends. The panel dialog and the terminal type dialog wait until
 * ShowModal to call Init, so their members must be set by then; the distribution dialog builds and
 * fills its controls in the constructor. The checks and the mapping of choices are left to
 * functions in options, so the code here mostly moves values in the right order.
 */
#include "manager/ui/plugindialogs.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/propdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/optionpages.h"
#include "os/fileio.h"
#include "os/locale.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"
#include "shared/dailylog.h"
#include "shared/gui/dialogbuttons.h"

namespace {

// Strings from the plug-in data and from options are UTF-8. wxString::FromUTF8 gives an empty
// string for bytes that are not valid UTF-8, so such a text shows as blank.
wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text);
}

// The parts are plain integers without padding: 1 and 5 give "1.5", 1 and 10 give "1.10".
wxString Version(int major, int minor) {
    return wxString::Format("%d.%d", major, minor);
}

// A text field bound to its member, at most `length` characters long.
wxTextCtrl* BoundEdit(wxWindow* parent, int id, wxString* value, unsigned long length,
                      const wxSize& size = wxSize(260, -1)) {
    // The validator keeps the pointer, not a copy of the text, so the wxString must live as long
    // as the control. The field starts empty and gets its text at the next TransferDataToWindow.
    auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, 0,
                                wxTextValidator(wxFILTER_NONE, value));
    edit->SetMaxLength(length);
    return edit;
}

}  // namespace

// ------------------------------------------------------- plug-in page

CPluginInfoPropertyPage::CPluginInfoPropertyPage(wxWindow* parent, const CMarvikDocModel& doc,
                                                 std::function<void(const std::string&)> openFolder)
    : wxPanel(parent, wxID_ANY), m_openFolder(std::move(openFolder)) {
    // Controls inside a static box are created as children of the box itself, here and in the
    // dialogs below, while the sizer does the layout.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, _("Plugin Information"));
    m_list = new wxListCtrl(group->GetStaticBox(), 1041, wxDefaultPosition, wxSize(600, 260),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"Plugin ID", 120},
                   {"Version", 80},
                   {"Terminal name", 100},
                   {"Plugin Specification", 90},
                   {"Path", 450}};
    // The bound must match the number of entries in columns. The headings are looked up in the
    // translations here, at run time, as the table holds the plain English keys.
    for (int i = 0; i < 5; ++i) {
        m_list->InsertColumn(i, _(columns[i].heading), wxLIST_FORMAT_LEFT, columns[i].width);
    }
    // Adds one plug-in as a row and, under the same index, to m_plugins and m_workFolders, which
    // must stay parallel. Both kinds of plug-in go through here because their type data sits in
    // different places (Info.Type and Type).
    auto addRow = [this](const CPluginBase* plugin, const PluginTypeInfo& type,
                         const std::string& workFolder) {
        const long row = m_list->InsertItem(m_list->GetItemCount(), FromUtf8(plugin->PluginId()));
        m_list->SetItem(row, 1, Version(type.PluginVersionMajor, type.PluginVersionMinor));
        m_list->SetItem(row, 2, FromUtf8(type.PanelTypeName));
        m_list->SetItem(row, 3, Version(type.SpecVersionMajor, type.SpecVersionMinor));
        m_list->SetItem(row, 4, FromUtf8(plugin->Folder()));
        // Taken before the push_back, so it is the index the plug-in is about to get. With two XML
        // plug-ins listed, the first full plug-in gets 2, whatever its place in doc.FullPlugins.
        m_list->SetItemData(row, long(m_plugins.size()));
        m_plugins.push_back(plugin);
        m_workFolders.push_back(workFolder);
    };
    // Empty slots are skipped, which is why a row cannot be traced back by its position in the
    // document's list. The page keeps raw pointers, so the plug-ins must outlive it.
    for (int i = 0; i < doc.XmlPlugins.GetCount(); ++i) {
        if (const CXmlPlugin* p = doc.XmlPlugins.GetAt(i)) {
            addRow(p, p->Info.Type, p->WorkFolder);
        }
    }
    for (int i = 0; i < doc.FullPlugins.GetCount(); ++i) {
        if (const CFullPlugin* p = doc.FullPlugins.GetAt(i)) {
            addRow(p, p->Type, p->WorkFolder);
        }
    }
    group->Add(m_list, 1, wxEXPAND | wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 1, wxEXPAND | wxALL, 6);
    SetSizer(top);
    m_list->Bind(wxEVT_KEY_DOWN, &CPluginInfoPropertyPage::OnKeyDown, this);
}

// Works on the selected row and takes the key as plain values, so it can be called without a key
// event. Without Ctrl or without a selection (row is -1) nothing happens.
void CPluginInfoPropertyPage::HandleKey(int keyCode, bool control) {
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!control || row < 0) {
        return;
    }
    const size_t index = size_t(m_list->GetItemData(row));
    if (index >= m_plugins.size()) {
        return;
    }
    std::string folder;
    // Key-down events carry letters as upper-case codes whether or not Shift is held, so one
    // comparison per letter is enough.
    if (keyCode == 'A') {
        folder = m_plugins[index]->Folder();
    } else if (keyCode == 'D') {
        folder = m_workFolders[index];
    }
    // Also the way out for other Ctrl keys, which leave folder empty, and for a plug-in without a
    // work folder. Calling an empty std::function would throw, hence the second test.
    if (folder.empty() || !m_openFolder) {
        return;
    }
    if (!os::IsFolder(folder)) {
        // Removed since the plug-in was loaded: nothing would open.
        theLog().Error("[PluginInfo] cannot open " + folder + ": no such folder");
        return;
    }
    m_openFolder(folder);
}

void CPluginInfoPropertyPage::OnKeyDown(wxKeyEvent& event) {
    // The modifier state the key came with, not the keyboard's state now.
    HandleKey(event.GetKeyCode(), event.ControlDown());
    // Passes the key on, so that the list still handles arrows and its other keys itself.
    event.Skip();
}

bool AddPluginInfoPage(wxPropertySheetDialog& sheet, const CMarvikDocModel& doc,
                       std::function<void(const std::string&)> openFolder) {
    // Decided before the page is created, so on other systems the sheet is left untouched.
    if (!os::IsJapaneseLocale()) {
        return false;
    }
    // The book control has to be the parent of its pages; as a child window the page is then
    // destroyed together with the sheet.
    auto* page = new CPluginInfoPropertyPage(sheet.GetBookCtrl(), doc, std::move(openFolder));
    sheet.GetBookCtrl()->AddPage(page, _("Plugin Information"));
    return true;
}

// --------------------------------------------------- plug-in panel dialog

CPluginPanelInfoDlg::CPluginPanelInfoDlg(wxWindow* parent, prompt::Prompt& prompt)
    : wxDialog(parent, wxID_ANY, _("Add Panel(Viewer PC)")), m_prompt(prompt) {
    // The remark and custom fields are children of static boxes, not of the dialog. This style
    // makes validation and data transfer go down to them as well.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    m_strPanelName = _("New Panel 1");
}

// Runs in a fixed order: create the controls, fill the group list, copy the members into the text
// fields, then adapt the custom fields to the plug-in. It takes effect once; a second call returns
// at once, so a caption, group list or plug-in set after the first call does not reach the
// controls.
void CPluginPanelInfoDlg::Init() {
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    if (!m_strCaption.empty()) {
        SetTitle(m_strCaption);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    auto label = [&](wxWindow* parent, int id, const wxString& text) {
        auto* t = new wxStaticText(parent, id, text);
        return t;
    };
    grid->Add(label(this, wxID_ANY, _("Panel Name(&A) :")), 0, wxALIGN_CENTER_VERTICAL);
    m_name = BoundEdit(this, 8028, &m_strPanelName, 50);
    grid->Add(m_name, 1, wxEXPAND);
    grid->Add(label(this, wxID_ANY, _("Group &Name :")), 0, wxALIGN_CENTER_VERTICAL);
    m_group = new wxChoice(this, 8030);
    grid->Add(m_group, 1, wxEXPAND);
    // The text holds non-ASCII bytes, so it is converted from UTF-8 explicitly and then used as
    // the translation key.
    grid->Add(
        label(this, 1043, wxGetTranslation(wxString::FromUTF8("Terminal ID(&H)\xEF\xBC\x9A"))), 0,
        wxALIGN_CENTER_VERTICAL);
    m_terminalId = BoundEdit(this, 8031, &m_strTerminalId, 30);
    grid->Add(m_terminalId, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    auto* remarks = new wxStaticBoxSizer(wxVERTICAL, this, _("Remarks"));
    auto* rgrid = new wxFlexGridSizer(2, wxSize(8, 4));
    rgrid->AddGrowableCol(1);
    const char* remarkLabels[3] = {"Comment #&1 :", "Comment #&2 :", "Comment #&3 :"};
    for (int i = 0; i < 3; ++i) {
        rgrid->Add(label(remarks->GetStaticBox(), wxID_ANY, _(remarkLabels[i])), 0,
                   wxALIGN_CENTER_VERTICAL);
        rgrid->Add(BoundEdit(remarks->GetStaticBox(), 8051 + i, &m_strRemarks[i], 100), 1,
                   wxEXPAND);
    }
    remarks->Add(rgrid, 0, wxEXPAND | wxALL, 4);
    top->Add(remarks, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* custom = new wxStaticBoxSizer(wxVERTICAL, this, _("Plugin Custom Information"));
    auto* cgrid = new wxFlexGridSizer(2, wxSize(8, 4));
    cgrid->AddGrowableCol(1);
    // Same order as the Custom1 and Custom2 fields of the plug-in, so index i means the same field
    // in every array below.
    wxString* values[2] = {&m_strCustom1, &m_strCustom2};
    const char* customLabels[2] = {"Custom Data 1 :", "Custom Data 2 :"};
    for (int i = 0; i < 2; ++i) {
        wxWindow* box = custom->GetStaticBox();
        m_customLabel[i] = label(box, 1045 + i, _(customLabels[i]));
        cgrid->Add(m_customLabel[i], 0, wxALIGN_CENTER_VERTICAL);
        auto* cell = new wxBoxSizer(wxHORIZONTAL);
        // Each custom field gets a text field and a list in the same cell. With a plug-in set, the
        // code further down hides both and shows the one its type asks for; a sizer gives hidden
        // controls no room.
        m_customEdit[i] =
            new wxTextCtrl(box, 8054 + i, wxEmptyString, wxDefaultPosition, wxSize(260, -1), 0,
                           wxTextValidator(wxFILTER_NONE, values[i]));
        m_customList[i] = new wxChoice(box, 8032 + i, wxDefaultPosition, wxSize(260, -1));
        cell->Add(m_customEdit[i], 1);
        cell->Add(m_customList[i], 1);
        cgrid->Add(cell, 1, wxEXPAND);
    }
    custom->Add(cgrid, 0, wxEXPAND | wxALL, 4);
    top->Add(custom, 0, wxEXPAND | wxALL, 10);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    if (!m_strOkText.empty()) {
        // The button is looked up by its id, so this has to come after OkCancel has created it.
        if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) {
            ok->SetLabel(m_strOkText);
        }
    }
    SetSizer(top);

    // The group list, "(Root)" first as the caller gives it.
    for (size_t i = 0; i < m_aGroupIds.size() && i < m_aGroupNames.size(); ++i) {
        m_group->Append(m_aGroupNames[i]);
    }
    // Falls back to the first entry when m_nGroupId is not in the list. With ids 0, 7, 9 and
    // m_nGroupId 9, selected becomes 2. Positions in the choice and in m_aGroupIds must agree, as
    // Confirm turns the position back into an id.
    int selected = 0;
    for (size_t i = 0; i < m_aGroupIds.size(); ++i) {
        if (m_aGroupIds[i] == m_nGroupId) {
            selected = int(i);
            break;
        }
    }
    if (!m_aGroupIds.empty()) {
        m_group->SetSelection(selected);
        m_group->SetToolTip(m_group->GetString(unsigned(selected)));
    }
    m_group->Bind(wxEVT_CHOICE,
                  [this](wxCommandEvent&) { m_group->SetToolTip(m_group->GetStringSelection()); });
    // Fills the text fields through their validators here, so they already hold the members'
    // values when Init is called without ShowModal.
    TransferDataToWindow();

    if (m_pPlugin) {
        const PluginCustomField* fields[2] = {&m_pPlugin->Custom1, &m_pPlugin->Custom2};
        for (int i = 0; i < 2; ++i) {
            const PluginCustomField& f = *fields[i];
            m_customEdit[i]->Hide();
            m_customList[i]->Hide();
            // A field of type NONE keeps its label control but with no text, and neither input is
            // shown for it.
            m_customLabel[i]->SetLabel(f.Type != PLUGIN_CUSTOM_NONE ? FromUtf8(f.Label)
                                                                    : wxString());
            if (f.Type == PLUGIN_CUSTOM_EDIT) {
                m_customEdit[i]->Show();
            } else if (f.Type == PLUGIN_CUSTOM_COMBO) {
                m_customList[i]->Show();
                const std::vector<std::string> items = SplitPresetItems(f.Preset);
                for (const std::string& item : items) {
                    m_customList[i]->Append(FromUtf8(item));
                }
                // The member holds the stored value as text, which is mapped to a position among
                // the preset items. A negative result leaves the list without a selection.
                const int index =
                    options::CustomChoiceIndex(values[i]->utf8_string(), items.size());
                m_customList[i]->SetSelection(index < 0 ? wxNOT_FOUND : index);
            }
        }
        // Only when neither field is in use does the first label say so; otherwise the box would
        // look empty.
        if (fields[0]->Type == PLUGIN_CUSTOM_NONE && fields[1]->Type == PLUGIN_CUSTOM_NONE) {
            m_customLabel[0]->SetLabel(_("None"));
        }
    }
    // Comes last because the labels, items and hidden controls above change the size the dialog
    // needs.
    Fit();
    Bind(wxEVT_BUTTON, &CPluginPanelInfoDlg::OnOK, this, wxID_OK);
}

int CPluginPanelInfoDlg::ShowModal() {
    Init();
    return wxDialog::ShowModal();
}

// Reads the fields into the members, trims and checks them, and then takes over the group and the
// custom lists. A refused check leaves the dialog open with the typed text still in the fields,
// though the members already hold the trimmed values.
bool CPluginPanelInfoDlg::Confirm() {
    if (!Validate() || !TransferDataFromWindow()) {
        return false;
    }
    // Trimmed before the check, so a name of blanks alone is checked as an empty one, and "  Lobby
    // " is stored as "Lobby".
    m_strPanelName.Trim(true).Trim(false);
    m_strTerminalId.Trim(true).Trim(false);
    // Zero means the input is accepted; another value is the id of the message to show, under the
    // dialog's own title.
    if (const int id = options::CheckPluginPanel(m_strPanelName.utf8_string(),
                                                 m_strTerminalId.utf8_string())) {
        prompt::Request request = options::MessageRequest(id);
        request.title = GetTitle().utf8_string();
        m_prompt.Ask(request);
        return false;
    }
    const int group = m_group->GetSelection();
    // Without a usable selection, for instance with an empty group list, the panel goes to group
    // 0.
    m_nGroupId = group == wxNOT_FOUND || size_t(group) >= m_aGroupIds.size()
                     ? 0
                     : m_aGroupIds[size_t(group)];
    // The lists have no validator, so their values are fetched by hand. The hidden text field
    // beside a list is bound to the same member and was read by TransferDataFromWindow above, so
    // this must run afterwards to replace that text with the list's value.
    if (m_pPlugin) {
        const PluginCustomField* fields[2] = {&m_pPlugin->Custom1, &m_pPlugin->Custom2};
        wxString* values[2] = {&m_strCustom1, &m_strCustom2};
        for (int i = 0; i < 2; ++i) {
            if (fields[i]->Type == PLUGIN_CUSTOM_COMBO) {
                *values[i] = options::CustomChoiceValue(m_customList[i]->GetSelection());
            }
        }
    }
    // Puts the trimmed texts and the list values back into the text fields, so that another
    // transfer from the window would read the same values again.
    TransferDataToWindow();
    return true;
}

void CPluginPanelInfoDlg::OnOK(wxCommandEvent&) {
    if (Confirm()) {
        EndModal(wxID_OK);
    }
}

// ------------------------------------------- plug-in distribution dialog

CPluginDistributionDialog::CPluginDistributionDialog(wxWindow* parent, prompt::Prompt& prompt,
                                                     const wxDateTime& now)
    : wxDialog(parent, wxID_ANY, _("Distribution Date and Options")),
      m_dtDate(now),
      m_prompt(prompt) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(
        new wxStaticText(this, wxID_ANY, _("Please specify distribution date-time and options.")),
        0, wxALL, 10);
    auto* when = new wxStaticBoxSizer(wxVERTICAL, this, _("Distribution Date-Time"));
    wxWindow* box = when->GetStaticBox();
    // wxRB_GROUP opens the group, and the next radio button joins it; together they exclude each
    // other.
    m_atRequest =
        new wxRadioButton(box, 107, _("When the Viewer PC requesting data from this PC. (&S)"),
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_atDate = new wxRadioButton(box, 1006, _("After the following date-time (&D) :"));
    when->Add(m_atRequest, 0, wxALL, 4);
    when->Add(m_atDate, 0, wxALL, 4);
    m_time = MakeTimeControls(box, when, now);
    top->Add(when, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_merge = new wxCheckBox(this, 1017,
                             _("Merge new schedule data into the schedule data of viewer PC.(&P)"));
    top->Add(m_merge, 0, wxALL, 10);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    (m_nTiming == 1 ? m_atDate : m_atRequest)->SetValue(true);
    // The members still have their defaults of 0 here, so the dialog opens with the request choice
    // set, the merge box clear and the time controls disabled.
    m_merge->SetValue(m_bMerge != 0);
    ApplyTiming();
    // Reads the state of the date button instead of the event, so one handler serves both radio
    // buttons.
    auto timing = [this](wxCommandEvent&) {
        m_nTiming = m_atDate->GetValue() ? 1 : 0;
        ApplyTiming();
    };
    m_atRequest->Bind(wxEVT_RADIOBUTTON, timing);
    m_atDate->Bind(wxEVT_RADIOBUTTON, timing);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Return in the date field comes here too, as the default button.
            if (!m_time.ConfirmDate(m_prompt, GetTitle())) {
                return;
            }
            // Read only after the date was accepted and before the modal loop ends, so the caller
            // finds the final values in the members when ShowModal returns.
            ReadControls();
            EndModal(wxID_OK);
        },
        wxID_OK);
}

void CPluginDistributionDialog::ApplyTiming() {
    // The date and time can be edited only while timing 1 is chosen.
    m_time.Enable(m_nTiming == 1);
}

void CPluginDistributionDialog::ReadControls() {
    // Takes over the date, hour and minute for either timing; with m_nTiming 0 they do not say
    // when to distribute.
    m_nTiming = m_atDate->GetValue() ? 1 : 0;
    m_bMerge = m_merge->GetValue() ? 1 : 0;
    m_dtDate = m_time.Date();
    m_nHour = m_time.Hour();
    m_nMinute = m_time.Minute();
}

// ------------------------------------------------- terminal type choice

CSelectTerminalTypeDialog::CSelectTerminalTypeDialog(wxWindow* parent, const CMarvikDocModel& doc)
    : wxDialog(parent, wxID_ANY, _("Target Panel Type")), m_doc(doc) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, 1057,
                              _("You cannot confirm distribution operation for different type of "
                                "viewers at the same time.\nPlease select viewers you want to "
                                "confirm distribution operation."));
    top->Add(m_text, 0, wxALL, 10);
    m_list =
        new wxListBox(this, 1041, wxDefaultPosition, wxSize(360, 140), 0, nullptr, wxLB_SINGLE);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(true); }, wxID_OK);
    // Cancel needs its own handler because it too has to change the counts, which the standard
    // handling would leave as they were. Closing the window arrives here as well, since wxDialog
    // turns it into a Cancel command.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(false); }, wxID_CANCEL);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Finish(true); });
}

// Clears the list first, so repeated calls do not double the entries. Without counts it stays
// empty, and the text keeps its default wording.
void CSelectTerminalTypeDialog::Init() {
    m_list->Clear();
    if (!m_pCounts) {
        return;
    }
    const auto entries =
        options::TerminalTypeEntries(*m_pCounts, options::TerminalTypeNames(m_doc),
                                     wxGetTranslation(options::kPushTypeEnglish).utf8_string());
    for (const options::TerminalTypeEntry& e : entries) {
        // The type number travels in the entry's client data as an integer cast to a pointer,
        // never to be dereferenced. Finish casts it back, so the order of the entries need not
        // follow the type numbers: type 3 in row 0 still comes back as 3.
        m_list->Append(FromUtf8(e.text), reinterpret_cast<void*>(intptr_t(e.type)));
    }
    if (!entries.empty()) {
        m_list->SetSelection(0);
    }
    if (!m_strPrompt.empty()) {
        m_text->SetLabel(m_strPrompt);
    }
}

int CSelectTerminalTypeDialog::ShowModal() {
    Init();
    return wxDialog::ShowModal();
}

// Turns the selection into a type and lets ChooseTerminalType change the caller's counts in place.
// The type is -1 after Cancel, and also after OK with nothing selected, though the dialog then
// still returns wxID_OK.
void CSelectTerminalTypeDialog::Finish(bool ok) {
    const int selected = m_list->GetSelection();
    int chosen = -1;
    if (ok && selected != wxNOT_FOUND) {
        chosen = int(reinterpret_cast<intptr_t>(m_list->GetClientData(unsigned(selected))));
    }
    if (m_pCounts) {
        options::ChooseTerminalType(*m_pCounts, chosen);
    }
    // EndModal is valid only while the modal loop runs; the test lets Finish be called on a dialog
    // that is not shown modally.
    if (IsModal()) {
        EndModal(ok ? wxID_OK : wxID_CANCEL);
    }
}
