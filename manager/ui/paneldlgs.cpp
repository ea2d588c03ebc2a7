/*
 * Builds and runs the modal dialogs for entering a panel, creating a group, choosing a group and
 * setting or explaining the PUSH and PULL distribution options. Constructors create the controls,
 * InitDialog loads the values into them, and ShowModal calls InitDialog first when it has not run
 * yet. OK goes through a dialog's Confirm, which reads the controls back; where there is something
 * to check, a refusal shows a message, moves the focus to the field and keeps the dialog open. The
 * panel dialog opens the options dialogs itself and lends the PUSH one its FTP account, which
 * comes back only on OK.
 */
#include "manager/ui/paneldlgs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "manager/core/prompttexts.h"
#include "manager/ui/fittext.h"
#include "manager/ui/tipcombo.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"
#include "shared/gui/dialogbuttons.h"

namespace {

using marvik::PanelInfoValues;

// Narrow strings in the value structs are UTF-8, so they must come through here before they reach
// a control. FromUTF8 gives an empty string when the bytes are not valid UTF-8.
wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

// The way back from a control. It has to use the same encoding as U, or text outside ASCII would
// change each time a dialog is opened and confirmed.
std::string S(const wxString& text) {
    return text.ToStdString(wxConvUTF8);
}

// The length limit counts characters, not the UTF-8 bytes that S produces later: ten Japanese
// characters pass a limit of ten and become thirty bytes.
wxTextCtrl* Edit(wxWindow* parent, int id, unsigned long length, int width, long style = 0) {
    auto* edit =
        new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), style);
    edit->SetMaxLength(length);
    return edit;
}

// The filter keeps signs, blanks and letters from being typed, and five places are just enough for
// 32000. Numbers such as 0 or 99999 can still be entered, so the range remains ReadPort's job.
wxTextCtrl* DigitsEdit(wxWindow* parent, int id, int width) {
    auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), 0,
                                wxTextValidator(wxFILTER_DIGITS));
    edit->SetMaxLength(5);
    return edit;
}

// Wraps a label at blanks and, in Japanese, between characters (the
// toolkit wraps at blanks only, which leaves a Japanese note on one line).
void WrapLabel(wxStaticText* label, int width) {
    // A memory DC can only be used once a bitmap is selected into it. One pixel is enough, since
    // the DC is here for measuring text and nothing is drawn for display.
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    // The widths must be measured in the label's own font; with the DC's default font the lines
    // would break in the wrong places.
    dc.SetFont(label->GetFont());
    // The new line breaks change the label's size, so callers wrap before they fit the dialog to
    // its sizer.
    label->SetLabel(marvik::WrapText(dc, label->GetLabel(), width));
}

// The parent window owns the label and destroys it, as with the other controls created here with
// new; nothing has to delete them.
wxStaticText* Label(wxWindow* parent, const wxString& text, int id = wxID_ANY) {
    return new wxStaticText(parent, id, text);
}

// A port field's number; false (after the message) outside 1..32000.
bool ReadPort(wxTextCtrl* edit, prompt::Prompt& prompt, int& port) {
    long value = 0;
    // ToLong fails on an empty field, and a number that parses must still lie in the range: "21"
    // is accepted, "0" and "32001" are refused. port is written only on success, so a refusal
    // leaves the caller's number as it was.
    if (edit->GetValue().ToLong(&value) && value >= marvik::kPortMin && value <= marvik::kPortMax) {
        port = static_cast<int>(value);
        return true;
    }
    // The limits in the message come from the same constants as the test above, so the two cannot
    // drift apart.
    prompt.Ask(marvik::PromptRequestOf(
        marvik::kIntegerRangeText,
        {std::to_string(marvik::kPortMin), std::to_string(marvik::kPortMax)}));
    edit->SetFocus();
    // With the whole text selected, the next digit typed replaces the refused number.
    edit->SelectAll();
    return false;
}

// Row i stores the time i * step as its client data, so TimeOf need not parse the row's text. With
// step 5, row 3 stores 15 minutes; with step 1, row 3 stores hour 3. entry is the row to select,
// not a time, which is why callers convert through HourEntry or MinuteEntry.
void FillTimeList(wxChoice* list, const std::vector<std::string>& items, int step, int entry) {
    list->Clear();
    for (size_t i = 0; i < items.size(); ++i) {
        // The number itself is kept in the pointer. Nothing is allocated, so nothing has to be
        // freed, and the pointer must never be dereferenced.
        list->Append(U(items[i]), reinterpret_cast<void*>(static_cast<intptr_t>(i * step)));
    }
    list->SetSelection(entry);
}

// Reads back what FillTimeList stored. No selection gives 0, the same result as row 0, so a caller
// cannot tell the two apart.
int TimeOf(wxChoice* list) {
    const int n = list->GetSelection();
    return n == wxNOT_FOUND ? 0
                            : static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(n)));
}

// OK closes the dialog only when its checks pass.
template <typename Dialog>
void CloseOnConfirmedOk(Dialog* dialog) {
    // A bound handler runs before wxDialog's own button handling, and since this one does not call
    // Skip, the default closing on OK never happens. EndModal is therefore reached only through a
    // successful Confirm. Cancel is not bound here and keeps the standard behaviour.
    dialog->Bind(
        wxEVT_BUTTON,
        [dialog](wxCommandEvent&) {
            if (dialog->Confirm()) {
                dialog->EndModal(wxID_OK);
            }
        },
        wxID_OK);
}

// The caller's caption and OK text, when given.
void ApplyCaption(wxDialog* dialog, const std::string& caption, const std::string& okText) {
    // Both texts are looked up in the message catalogue, so callers pass the untranslated source
    // text; a text without an entry is shown as it is. An empty string leaves the dialog's own
    // caption or button label in place.
    if (!caption.empty()) {
        dialog->SetTitle(wxGetTranslation(U(caption)));
    }
    if (!okText.empty()) {
        if (auto* ok = wxDynamicCast(dialog->FindWindow(wxID_OK), wxButton)) {
            ok->SetLabel(wxGetTranslation(U(okText)));
        }
    }
}

}  // namespace

// Only the entry with id 0 at depth 0 is translated. Other names are data and are shown as stored,
// even if one happens to match a text in the catalogue.
wxString GroupChoiceText(const marvik::PanelTreeModel::GroupChoice& choice) {
    return choice.id == 0 && choice.depth == 0 ? wxGetTranslation(U(choice.text)) : U(choice.text);
}

// Rebuilds the list and selects the row holding id. With ids 0, 4 and 9, asking for 9 selects row
// 2, while an unknown id such as 5 falls back to row 0. An empty list gets the selection -1, and
// if an id occurs twice the first row wins.
void FillGroupList(CTipComboBox& list,
                   const std::vector<marvik::PanelTreeModel::GroupChoice>& groups, uint32_t id) {
    list.Clear();
    for (const auto& choice : groups) {
        const int row = list.Append(GroupChoiceText(choice), static_cast<long>(choice.id));
        list.SetItemTip(row, GroupChoiceText(choice));
    }
    int selected = list.GetCount() > 0 ? 0 : -1;
    for (int i = 0; i < list.GetCount(); ++i) {
        // The ids were stored as long; comparing them as uint32_t again keeps large ids equal even
        // where long has 32 bits and the stored number turned negative.
        if (static_cast<uint32_t>(list.GetItemData(i)) == id) {
            selected = i;
            break;
        }
    }
    list.SetSelection(selected);
}

// ------------------------------------------------------------ panel dialog

CPanelInfoDlg::CPanelInfoDlg(wxWindow* parent, prompt::Prompt& prompt, PanelInfoValues& values)
    : wxDialog(parent, wxID_ANY, _("Add Panel (Viewer PC)")), m_values(values), m_prompt(prompt) {
    Build();
}

// Creates and binds the controls without loading any values. Many labels get ids of their own
// because ShowFtpFields, OnPowerControl, OnClockSync and InitDialog find them with FindWindow
// instead of through members. A label that loses its id would silently no longer be hidden or
// greyed with its field.
void CPanelInfoDlg::Build() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    m_name = Edit(this, marvik::IDC_PANEL_NAME, marvik::kPanelNameMax, 320);
    grid->Add(Label(this, _("Panel Name(&A) :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_name, 1, wxEXPAND);
    m_cbGroup = new CTipComboBox(this, marvik::IDC_GROUP, true, wxSize(320, -1));
    grid->Add(Label(this, _("&Group :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_cbGroup, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 8);

    // Distribution type.
    auto* dist = new wxStaticBoxSizer(wxVERTICAL, this, _("Distribution Type"));
    // The controls of this group are children of the static box, not of the dialog. FindWindow
    // searches descendants too, so lookups by id still reach them. The box is kept as a member
    // because InitDialog renames it for plugin panels.
    m_distBox = dist->GetStaticBox();
    m_distBox->SetId(marvik::IDC_DIST_TYPE_BOX);
    wxWindow* box = m_distBox;
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts the radio group and the next button joins it, so choosing one clears the
    // other. The two must stay next to each other in this order.
    m_push = new wxRadioButton(box, marvik::IDC_PUSH, _("PUS&H"), wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP);
    m_pull = new wxRadioButton(box, marvik::IDC_PULL, _("PU&LL"));
    m_options = new wxButton(box, marvik::IDC_OPTIONS, _("&Options..."));
    typeRow->Add(m_push, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    typeRow->Add(m_pull, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    typeRow->AddStretchSpacer();
    typeRow->Add(m_options, 0);
    dist->Add(typeRow, 0, wxEXPAND | wxALL, 4);
    m_notified = new wxCheckBox(box, marvik::IDC_NOTIFIED_ADDRESS,
                                _("Distribute to IP address notified from viewers(&D)"));
    dist->Add(m_notified, 0, wxALL, 4);
    auto* hostGrid = new wxFlexGridSizer(2, wxSize(8, 6));
    hostGrid->AddGrowableCol(1);
    m_hostKeyLabel = Label(box, _("Hostname or &IP address : "), marvik::IDC_HOST_KEY_LABEL);
    m_hostKey = Edit(box, marvik::IDC_HOST_KEY, marvik::kHostKeyMax, 240);
    hostGrid->Add(m_hostKeyLabel, 0, wxALIGN_CENTER_VERTICAL);
    hostGrid->Add(m_hostKey, 1, wxEXPAND);
    // The account fields are in use even while hidden: for a panel without a plugin, OnOptions
    // takes the account from them and writes the edited one back, and ReadControls reads them as
    // usual.
    m_user = Edit(box, marvik::IDC_FTP_USER, marvik::kFtpFieldMax, 240);
    hostGrid->Add(Label(box, _("&User Name :"), marvik::IDC_USER_LABEL), 0,
                  wxALIGN_CENTER_VERTICAL);
    hostGrid->Add(m_user, 1, wxEXPAND);
    m_password = Edit(box, marvik::IDC_FTP_PASSWORD, marvik::kFtpFieldMax, 240, wxTE_PASSWORD);
    hostGrid->Add(Label(box, _("&Password :"), marvik::IDC_PASSWORD_LABEL), 0,
                  wxALIGN_CENTER_VERTICAL);
    hostGrid->Add(m_password, 1, wxEXPAND);
    m_port = DigitsEdit(box, marvik::IDC_FTP_PORT, 80);
    hostGrid->Add(Label(box, _("Port &Number :"), marvik::IDC_PORT_LABEL), 0,
                  wxALIGN_CENTER_VERTICAL);
    hostGrid->Add(m_port, 0);
    dist->Add(hostGrid, 0, wxEXPAND | wxALL, 4);
    top->Add(dist, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    // MAC address.
    auto* macRow = new wxBoxSizer(wxHORIZONTAL);
    macRow->Add(Label(this, _("&MAC address :"), marvik::IDC_MAC_LABEL), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && i < 6) {
            // Four separators between the middle fields, as the template has.
            macRow->Add(Label(this, "-", marvik::IDC_MAC_SEPARATOR1 + i - 1), 0,
                        wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
        }
        // Field i gets the id IDC_MAC1 + i, so those six ids have to be consecutive.
        m_mac[static_cast<size_t>(i)] = Edit(this, marvik::IDC_MAC1 + i, 2, 36);
        // Letters typed in lower case are turned into capitals, so "0a" reads "0A".
        m_mac[static_cast<size_t>(i)]->ForceUpper();
        macRow->Add(m_mac[static_cast<size_t>(i)], 0);
    }
    top->Add(macRow, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(Label(this, _("(MAC address is required to turn on this Viewer PC.)"),
                   marvik::IDC_MAC_NOTE),
             0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    // Power management and clock adjustment.
    auto timeRow = [this](wxWindow* parent, wxSizer* row, const wxString& label, int labelId,
                          int colonId, size_t first, int hourId, int minuteId) {
        // first is the index of the hour list in m_times and first + 1 that of its minute list: 0
        // and 1 for turning on, 2 and 3 for turning off, 4 and 5 for the clock. InitDialog,
        // ReadControls and the enabling methods rely on these positions. The lists stay empty
        // until InitDialog fills them.
        row->Add(Label(parent, label, labelId), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        m_times[first] = new wxChoice(parent, hourId);
        m_times[first + 1] = new wxChoice(parent, minuteId);
        row->Add(m_times[first], 0);
        row->Add(Label(parent, ":", colonId), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
        row->Add(m_times[first + 1], 0, wxRIGHT, 12);
    };
    auto* power = new wxStaticBoxSizer(wxVERTICAL, this, _("Power Management"));
    m_power =
        new wxCheckBox(power->GetStaticBox(), marvik::IDC_POWER_CONTROL,
                       _("Send \"Turn On/Off\" command to Viewer PC at the following time(&R)"));
    power->Add(m_power, 0, wxALL, 4);
    auto* powerRow = new wxBoxSizer(wxHORIZONTAL);
    // OnPowerControl greys the labels by walking a run of ids that ends at 8050, so the label and
    // colon ids of both rows must stay inside that run.
    timeRow(power->GetStaticBox(), powerRow, _("Turn On at (&S) :"), 8047, 8048, 0,
            marvik::IDC_POWER_ON_HOUR, marvik::IDC_POWER_ON_MINUTE);
    timeRow(power->GetStaticBox(), powerRow, _("Turn Off at (&E) :"), 8049, 8050, 2,
            marvik::IDC_POWER_OFF_HOUR, marvik::IDC_POWER_OFF_MINUTE);
    power->Add(powerRow, 0, wxALL, 4);
    top->Add(power, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* clock = new wxStaticBoxSizer(wxVERTICAL, this, _("Clock Adjustment"));
    m_sync = new wxCheckBox(clock->GetStaticBox(), marvik::IDC_CLOCK_SYNC,
                            _("Synchronize Viewer PC's clock with this PC's clock. (&J)"));
    clock->Add(m_sync, 0, wxALL, 4);
    auto* syncRow = new wxBoxSizer(wxHORIZONTAL);
    timeRow(clock->GetStaticBox(), syncRow, _("Synchronize at (&C) :"), marvik::IDC_SYNC_LABEL,
            marvik::IDC_SYNC_COLON, 4, marvik::IDC_SYNC_HOUR, marvik::IDC_SYNC_MINUTE);
    clock->Add(syncRow, 0, wxALL, 4);
    top->Add(clock, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    auto* attributes = new wxStaticBoxSizer(wxVERTICAL, this, _("Attributes"));
    auto* commentGrid = new wxFlexGridSizer(2, wxSize(8, 6));
    commentGrid->AddGrowableCol(1);
    const wxString commentLabels[3] = {_("Comment #&1 :"), _("Comment #&2 :"), _("Comment #&3 :")};
    for (int i = 0; i < 3; ++i) {
        commentGrid->Add(
            Label(attributes->GetStaticBox(), commentLabels[i], marvik::IDC_COMMENT1_LABEL + i), 0,
            wxALIGN_CENTER_VERTICAL);
        // As with the MAC fields, the ids of the edits and of their labels are counted up from the
        // first one and must be consecutive.
        m_comment[static_cast<size_t>(i)] =
            Edit(attributes->GetStaticBox(), marvik::IDC_COMMENT1 + i, marvik::kCommentMax, 320);
        commentGrid->Add(m_comment[static_cast<size_t>(i)], 1, wxEXPAND);
    }
    // This row serves only plugins that define a combo field; InitDialog hides it in the other
    // cases.
    m_customLabel = Label(attributes->GetStaticBox(), _("Distributed data is stored in (&T) :"),
                          marvik::IDC_CUSTOM_LABEL);
    m_cbCustom1 = new wxChoice(attributes->GetStaticBox(), marvik::IDC_CUSTOM1);
    commentGrid->Add(m_customLabel, 0, wxALIGN_CENTER_VERTICAL);
    commentGrid->Add(m_cbCustom1, 1, wxEXPAND);
    attributes->Add(commentGrid, 0, wxEXPAND | wxALL, 4);
    top->Add(attributes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 8);
    // The dialog is not fitted yet: which rows are visible is settled in InitDialog, which fits it
    // at its end.
    SetSizer(top);

    // These events come from the operator only. SetValue on a check box or radio button sends
    // none, so InitDialog calls the handlers itself after setting the values.
    m_power->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnPowerControl(); });
    m_sync->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnClockSync(); });
    m_push->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPush(); });
    m_pull->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPull(); });
    m_notified->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnNotifiedAddress(); });
    m_options->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOptions(); });
    CloseOnConfirmedOk(this);
}

// Shows or hides the account fields together with their labels. Whether the port field is shown
// also decides in Confirm if its range is checked.
void CPanelInfoDlg::ShowFtpFields(bool show) {
    for (int id : {marvik::IDC_FTP_USER, marvik::IDC_FTP_PASSWORD, marvik::IDC_FTP_PORT,
                   marvik::IDC_USER_LABEL, marvik::IDC_PASSWORD_LABEL, marvik::IDC_PORT_LABEL}) {
        if (wxWindow* w = FindWindow(id)) {
            w->Show(show);
        }
    }
}

// Loads m_values into the controls, then adapts the dialog to the kind of panel: a plugin panel
// has its FTP fields here and its plugin's options decide what can be edited, while other panels
// choose between PUSH and PULL. ChangeValue is used for the edits because, unlike SetValue, it
// sends no text event.
void CPanelInfoDlg::InitDialog() {
    PanelInfoValues& v = m_values;
    m_initialised = true;
    // A new panel's proposed name reads in the user's language.
    m_name->ChangeValue(v.nMode == marvik::PANEL_DLG_ADD && v.strName == PanelInfoValues().strName
                            ? _("New Panel 1")
                            : U(v.strName));
    m_hostKey->ChangeValue(U(v.strHostKey));
    m_user->ChangeValue(U(v.strUser));
    m_password->ChangeValue(U(v.strPassword));
    m_port->ChangeValue(wxString::Format("%d", v.nPort));
    m_comment[0]->ChangeValue(U(v.strComment1));
    m_comment[1]->ChangeValue(U(v.strComment2));
    m_comment[2]->ChangeValue(U(v.strComment3));
    m_power->SetValue(v.bPowerControl != 0);
    m_sync->SetValue(v.bClockSync != 0);
    ApplyCaption(this, v.strCaption, v.strOkText);
    FillGroupList(*m_cbGroup, v.groups, v.nGroupId);
    m_notified->SetValue(false);
    for (size_t i = 0; i < 6; ++i) {
        m_mac[i]->ChangeValue(U(v.strMacPart[i]));
    }
    const auto hours = marvik::HourItems();
    const auto minutes = marvik::MinuteItems();
    FillTimeList(m_times[0], hours, 1, marvik::HourEntry(v.nPowerOnHour));
    FillTimeList(m_times[1], minutes, 5, marvik::MinuteEntry(v.nPowerOnMinute));
    FillTimeList(m_times[2], hours, 1, marvik::HourEntry(v.nPowerOffHour));
    FillTimeList(m_times[3], minutes, 5, marvik::MinuteEntry(v.nPowerOffMinute));
    FillTimeList(m_times[4], hours, 1, marvik::HourEntry(v.nSyncHour));
    FillTimeList(m_times[5], minutes, 5, marvik::MinuteEntry(v.nSyncMinute));
    OnPowerControl();
    OnClockSync();

    // A plugin panel has no choice of distribution type. Since the Options button is hidden along
    // with the choice, the account fields are shown in the dialog itself.
    if (v.pPlugin) {
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_push), static_cast<wxWindow*>(m_pull),
              static_cast<wxWindow*>(m_options), static_cast<wxWindow*>(m_notified)}) {
            w->Hide();
        }
        ShowFtpFields(true);
        m_distBox->SetLabel(_("FTP setting"));
        const XmlPanelDialogOptions& o = v.pPlugin->Info.PanelDialog;
        // Options are switches: 0 greys the listed controls. A greyed field still holds its loaded
        // value, and ReadControls reads it back like the others.
        auto enable = [this](std::initializer_list<int> ids, int option) {
            for (int id : ids) {
                if (wxWindow* w = FindWindow(id)) {
                    w->Enable(option != 0);
                }
            }
        };
        enable({8032, 8033, 8034, 8035, 8036, 8037, 1048, 1058, 1059, 1060, 1061, 1062, 1049},
               o.MacAddress);
        enable({marvik::IDC_FTP_USER, marvik::IDC_USER_LABEL}, o.User);
        enable({marvik::IDC_FTP_PASSWORD, marvik::IDC_PASSWORD_LABEL}, o.Password);
        enable({marvik::IDC_FTP_PORT, marvik::IDC_PORT_LABEL}, o.Port);
        enable({marvik::IDC_POWER_CONTROL}, o.PowerControl);
        enable({marvik::IDC_CLOCK_SYNC}, o.TimeSync);
        enable({8051, 1054}, o.Comment1);
        enable({8052, 1055}, o.Comment2);
        enable({8053, 1056}, o.Comment3);
        if (o.Custom1.Type == PLUGIN_CUSTOM_COMBO) {
            m_customLabel->SetLabel(U(o.Custom1.Label));
            m_cbCustom1->Clear();
            // Each item of the preset becomes one row, so the row number is what identifies the
            // choice.
            for (const std::string& item : SplitPresetItems(o.Custom1.Preset)) {
                m_cbCustom1->Append(U(item));
            }
            // strCustom1 holds the row number as text. With three items, "2" selects the last one;
            // "3" is past the end, and text without a number leaves index at -1, so in both cases
            // nothing is selected.
            long index = -1;
            U(v.strCustom1).ToLong(&index);
            m_cbCustom1->SetSelection(index >= 0 &&
                                              index < static_cast<long>(m_cbCustom1->GetCount())
                                          ? static_cast<int>(index)
                                          : wxNOT_FOUND);
        } else {
            m_customLabel->Hide();
            m_cbCustom1->Hide();
        }
        // The button is hidden, yet it must be set: ReadControls takes bPush from it, so a plugin
        // panel is stored as PUSH.
        m_push->SetValue(true);
        m_notified->SetValue(false);
        // ReadControls counts this box only while it is enabled, so a plugin panel is stored
        // without a notified address.
        m_notified->Disable();
    } else {
        ShowFtpFields(false);
        m_customLabel->Hide();
        m_cbCustom1->Hide();
        if (v.bPush) {
            m_push->SetValue(true);
            // A host key starting with '@' marks a PUSH panel that uses a notified address. The
            // emptiness test comes first because it guards the access to the first character. The
            // field shows the key with its '@'.
            m_notified->SetValue(!v.strHostKey.empty() && v.strHostKey[0] == '@');
            // The handler comes after the boxes are set, since it derives the host key's label
            // from m_notified.
            OnPush();
        } else {
            m_pull->SetValue(true);
            m_notified->SetValue(false);
            OnPull();
        }
    }
    // Keeps the starting host key beside the one the operator may change. The starting type is
    // recorded too, except in the acceptance mode, where bInitialPush stays as the caller supplied
    // it.
    v.strInitialHostKey = v.strHostKey;
    if (v.nMode != marvik::PANEL_DLG_EDIT_ACCEPTANCE) {
        v.bInitialPush = v.bPush;
    }
    // The rows are now shown or hidden for this panel, so the size is worked out last. Fitting
    // earlier would leave gaps or cut fields off.
    Layout();
    Fit();
    // The operator types the name first; without this the OK button has
    // the focus and a first key would press it.
    m_name->SetFocus();
}

// The times are usable only if the box is both enabled and ticked. Under PULL a ticked box is
// disabled, so the times go grey but the tick stays; going back to PUSH makes them usable again.
void CPanelInfoDlg::OnPowerControl() {
    const bool on = m_power->IsEnabled() && m_power->GetValue();
    for (size_t i = 0; i < 4; ++i) {
        m_times[i]->Enable(on);
    }
    for (int id = marvik::IDC_POWER_ON_LABEL; id <= 8050; ++id) {
        if (wxWindow* w = FindWindow(id)) {
            w->Enable(on);
        }
    }
}

// Follows the same rule as OnPowerControl, for the clock's two lists and their labels.
void CPanelInfoDlg::OnClockSync() {
    const bool on = m_sync->IsEnabled() && m_sync->GetValue();
    m_times[4]->Enable(on);
    m_times[5]->Enable(on);
    for (int id : {marvik::IDC_SYNC_LABEL, marvik::IDC_SYNC_COLON}) {
        if (wxWindow* w = FindWindow(id)) {
            w->Enable(on);
        }
    }
}

// One edit field serves for both a viewer ID and a host name or address. Only its label changes
// with the tick; the text in it is left alone.
void CPanelInfoDlg::OnNotifiedAddress() {
    m_hostKeyLabel->SetLabel(m_notified->GetValue() ? _("Viewer &ID : ")
                                                    : _("Hostname or &IP address : "));
}

// Each box is enabled before its handler runs, because OnPowerControl and OnClockSync look at
// IsEnabled. In the other order the times would stay grey after a switch from PULL.
void CPanelInfoDlg::OnPush() {
    m_notified->Enable();
    OnNotifiedAddress();
    m_power->Enable();
    OnPowerControl();
    m_sync->Enable();
    OnClockSync();
}

void CPanelInfoDlg::OnPull() {
    m_notified->Disable();
    // The label is set directly and not through OnNotifiedAddress, which would go by the tick and
    // show the host name label whenever the box is not ticked.
    m_hostKeyLabel->SetLabel(_("Viewer &ID : "));
    m_power->Disable();
    m_sync->Disable();
    OnPowerControl();
    OnClockSync();
}

// PULL has only notes to show, so that dialog's result is ignored. For PUSH the account is copied
// into the options dialog and copied back on OK alone; Cancel leaves the fields here untouched.
// field tells that dialog where to put the focus, which FocusField uses after a refused check.
void CPanelInfoDlg::OnOptions(marvik::PanelField field) {
    if (m_pull->GetValue()) {
        CPullSettingsDlg(this).ShowModal();
    } else {
        CPushSettingsDlg dlg(this, m_prompt);
        dlg.m_focus = field;
        dlg.m_bNotifiedAddress = m_notified->GetValue() ? 1 : 0;
        dlg.m_strUser = m_user->GetValue();
        dlg.m_strPassword = m_password->GetValue();
        // The usual FTP port stands in when the field holds nothing that can be read as a number.
        long port = 21;
        m_port->GetValue().ToLong(&port);
        dlg.m_nPort = static_cast<int>(port);
        if (dlg.ShowModal() == wxID_OK) {
            m_user->ChangeValue(dlg.m_strUser);
            m_password->ChangeValue(dlg.m_strPassword);
            m_port->ChangeValue(wxString::Format("%d", dlg.m_nPort));
        }
    }
    // Once the options close, Return is the dialog's OK again, not Options.
    if (wxWindow* ok = FindWindow(wxID_OK)) {
        ok->SetFocus();
    }
}

// Copies the controls into m_values without judging them. The port is missing here because reading
// it can be refused; Confirm handles it beforehand.
void CPanelInfoDlg::ReadControls() {
    PanelInfoValues& v = m_values;
    v.strName = S(m_name->GetValue());
    v.strHostKey = S(m_hostKey->GetValue());
    v.strUser = S(m_user->GetValue());
    v.strPassword = S(m_password->GetValue());
    v.bPush = m_push->GetValue() ? 1 : 0;
    // The tick counts only while the box is enabled, so a tick left over from PUSH has no effect
    // under PULL. The power and clock boxes below are read by their tick alone.
    v.bNotifiedAddress = m_notified->IsEnabled() && m_notified->GetValue();
    const int group = m_cbGroup->GetSelection();
    // nGroupId is 0 when no row is selected, but 0 can also be the id of an entry. groupSelected
    // tells the two cases apart.
    v.groupSelected = group >= 0;
    v.nGroupId = group >= 0 ? static_cast<uint32_t>(m_cbGroup->GetItemData(group)) : 0;
    for (size_t i = 0; i < 6; ++i) {
        v.strMacPart[i] = S(m_mac[i]->GetValue());
    }
    v.bPowerControl = m_power->GetValue() ? 1 : 0;
    v.bClockSync = m_sync->GetValue() ? 1 : 0;
    v.nPowerOnHour = TimeOf(m_times[0]);
    v.nPowerOnMinute = TimeOf(m_times[1]);
    v.nPowerOffHour = TimeOf(m_times[2]);
    v.nPowerOffMinute = TimeOf(m_times[3]);
    v.nSyncHour = TimeOf(m_times[4]);
    v.nSyncMinute = TimeOf(m_times[5]);
    v.strComment1 = S(m_comment[0]->GetValue());
    v.strComment2 = S(m_comment[1]->GetValue());
    v.strComment3 = S(m_comment[2]->GetValue());
    // This is a row number, or wxNOT_FOUND when nothing is selected; the latter also holds for
    // panels whose list is hidden, as it was never filled.
    v.nCustomIndex = m_cbCustom1->GetSelection();
}

// Takes the operator to the field a check has refused. For the MAC address this is the first of
// its six parts.
void CPanelInfoDlg::FocusField(marvik::PanelField field) {
    wxTextCtrl* edit = nullptr;
    switch (field) {
        case marvik::PanelField::Name:
            edit = m_name;
            break;
        case marvik::PanelField::HostKey:
            edit = m_hostKey;
            break;
        case marvik::PanelField::User:
            edit = m_user;
            break;
        case marvik::PanelField::Password:
            edit = m_password;
            break;
        case marvik::PanelField::Mac:
            edit = m_mac[0];
            break;
        case marvik::PanelField::PowerTimes:
            // The time lists are not text fields and have no text to select, so this case ends
            // here.
            m_times[0]->SetFocus();
            return;
        case marvik::PanelField::None:
            return;
    }
    // Example: for a PUSH panel without a plugin, a check naming Password finds the edit hidden,
    // so the options dialog opens with its password field focused. After that the panel dialog is
    // still open, and OK has to be pressed again to repeat the check.
    if (edit && edit->IsShownOnScreen()) {
        edit->SetFocus();
        edit->SelectAll();
    } else if ((edit == m_user || edit == m_password) && m_push->GetValue() &&
               m_options->IsShown()) {
        // A viewer PC's FTP account is behind Options: the field is shown
        // there.
        OnOptions(field);
    }
}

// The port comes first because it alone can be refused while it is being read; at that point
// m_values has not been touched. After that all controls are copied and checked together, so
// m_values holds the new input even when the check refuses it.
bool CPanelInfoDlg::Confirm() {
    if (m_port->IsShown()) {
        int port = m_values.nPort;
        if (!ReadPort(m_port, m_prompt, port)) {
            return false;
        }
        m_values.nPort = port;
    } else {
        // A hidden port is taken over without the range check, since a message about it would
        // point to a field the operator cannot see. If the text holds no number, the previous port
        // remains.
        long port = m_values.nPort;
        m_port->GetValue().ToLong(&port);
        m_values.nPort = static_cast<int>(port);
    }
    ReadControls();
    const marvik::PanelCheck check = marvik::CheckPanelInfo(m_values, m_prompt);
    if (!check.ok) {
        // The check has been given the prompt along with the values, so only the focus is left to
        // do here.
        FocusField(check.focus);
    }
    return check.ok;
}

int CPanelInfoDlg::ShowModal() {
    // The flag lets a caller run InitDialog ahead of time, for instance to reach the filled
    // controls before the dialog is shown.
    if (!m_initialised) {
        InitDialog();
    }
    return wxDialog::ShowModal();
}

// ------------------------------------------------------------ group dialog

CCreateGroupDlg::CCreateGroupDlg(wxWindow* parent, prompt::Prompt& prompt,
                                 marvik::GroupDialogValues& values)
    : wxDialog(parent, wxID_ANY, _("Add New Group")), m_values(values), m_prompt(prompt) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    m_cbParent = new CTipComboBox(this, marvik::IDC_PARENT_GROUP, false, wxSize(300, -1));
    grid->Add(Label(this, _("&Parent Group :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_cbParent, 1, wxEXPAND);
    m_name = Edit(this, marvik::IDC_PANEL_NAME, marvik::kGroupNameInputMax, 300);
    grid->Add(Label(this, _("Group &Name :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_name, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 8);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 8);
    // Nothing is shown or hidden later, so this dialog can be fitted at once, unlike the panel
    // dialog.
    SetSizerAndFit(top);
    CloseOnConfirmedOk(this);
}

void CCreateGroupDlg::InitDialog() {
    m_initialised = true;
    ApplyCaption(this, m_values.strCaption, m_values.strOkText);
    m_name->ChangeValue(U(m_values.strName));
    // If nParentId is not among the groups, the first one becomes the proposed parent.
    FillGroupList(*m_cbParent, m_values.groups, m_values.nParentId);
    // The name is what the operator types; the OK button must not have the
    // focus, or a first Enter or space refuses an empty name at once.
    m_name->SetFocus();
}

// selected is the row of the parent list, not a group id, and is -1 if there is none. The values
// are stored before the check, and a refusal always leads back to the name, the only field typed
// here.
bool CCreateGroupDlg::Confirm() {
    m_values.strName = S(m_name->GetValue());
    m_values.selected = m_cbParent->GetSelection();
    if (!marvik::CheckGroupDialog(m_values, m_prompt)) {
        m_name->SetFocus();
        return false;
    }
    return true;
}

int CCreateGroupDlg::ShowModal() {
    if (!m_initialised) {
        InitDialog();
    }
    return wxDialog::ShowModal();
}

// -------------------------------------------------- group-selection dialog

CSelectGroupDlg::CSelectGroupDlg(wxWindow* parent, marvik::SelectGroupValues& values)
    : wxDialog(parent, wxID_ANY, _("Add all selected panels ")), m_values(values) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Label(this, _("&Please select a group to add panels :")), 0, wxALL, 8);
    m_cbGroup = new CTipComboBox(this, marvik::IDC_PARENT_GROUP, false, wxSize(320, -1));
    top->Add(m_cbGroup, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // This dialog has nothing to refuse, so OK always closes it. Confirm runs before EndModal so
    // that the choice is stored by the time ShowModal returns.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Confirm();
            EndModal(wxID_OK);
        },
        wxID_OK);
}

void CSelectGroupDlg::InitDialog() {
    m_initialised = true;
    FillGroupList(*m_cbGroup, m_values.groups, m_values.nGroupId);
}

// Without a selection nGroupId becomes 0, which may also be a real entry's id; a selected value of
// -1 is what marks the missing choice.
void CSelectGroupDlg::Confirm() {
    const int n = m_cbGroup->GetSelection();
    m_values.selected = n;
    m_values.nGroupId = n >= 0 ? static_cast<uint32_t>(m_cbGroup->GetItemData(n)) : 0;
}

int CSelectGroupDlg::ShowModal() {
    if (!m_initialised) {
        InitDialog();
    }
    return wxDialog::ShowModal();
}

// ------------------------------------------------- distribution options

CPushSettingsDlg::CPushSettingsDlg(wxWindow* parent, prompt::Prompt& prompt)
    : wxDialog(parent, wxID_ANY, _("PUSH type distribution options")), m_prompt(prompt) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* intro = Label(this, _("In PUSH type distribution, this PC distributes schedule data and "
                                "media files to FTP server on Viewer PC."));
    // Wrapping has to come before SetSizerAndFit below. An unwrapped note would make the dialog as
    // wide as its longest sentence.
    WrapLabel(intro, 420);
    top->Add(intro, 0, wxALL, 8);
    for (const wxString& text :
         {_("* Please select PUSH type on the Network setting dialog of Cadenza in Viewer PC."),
          _("* Please specify the user name and password of the FTP server on Viewer PC.")}) {
        auto* note = Label(this, text);
        WrapLabel(note, 420);
        top->Add(note, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }
    auto* ftp = new wxStaticBoxSizer(wxVERTICAL, this, _("FTP setting"));
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    wxWindow* box = ftp->GetStaticBox();
    m_user = Edit(box, marvik::IDC_FTP_USER, marvik::kFtpFieldMax, 220);
    m_password = Edit(box, marvik::IDC_FTP_PASSWORD, marvik::kFtpFieldMax, 220, wxTE_PASSWORD);
    m_port = DigitsEdit(box, marvik::IDC_FTP_PORT, 80);
    grid->Add(Label(box, _("&User Name :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_user);
    grid->Add(Label(box, _("&Password :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_password);
    grid->Add(Label(box, _("&Port Number :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_port);
    ftp->Add(grid, 0, wxALL, 4);
    top->Add(ftp, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* notified = new wxStaticBoxSizer(
        wxVERTICAL, this, _("Distribute the IP address which viewer PC notified to this PC."));
    m_notifiedBox = notified->GetStaticBox();
    // The sizer created the box without a chosen id, so it is given one afterwards.
    m_notifiedBox->SetId(1073);
    auto* note1 = Label(m_notifiedBox,
                        _("* Please specify Viewer ID and notification interval time on the "
                          "Network setting dialog of Cadenza in Viewer PC."),
                        1074);
    WrapLabel(note1, 400);
    auto* note2 = Label(m_notifiedBox,
                        _("* Please open [Tools]-[Options] on Marvik and then confirm that HTTP "
                          "server is started automatically."),
                        1075);
    WrapLabel(note2, 400);
    notified->Add(note1, 0, wxALL, 4);
    notified->Add(note2, 0, wxALL, 4);
    top->Add(notified, 0, wxEXPAND | wxALL, 8);
    top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    CloseOnConfirmedOk(this);
}

// The account, port, focus and notified flag are members the caller sets between construction and
// ShowModal, as OnOptions does; this copies them into the controls.
void CPushSettingsDlg::InitDialog() {
    m_initialised = true;
    m_user->ChangeValue(m_strUser);
    m_password->ChangeValue(m_strPassword);
    m_port->ChangeValue(wxString::Format("%d", m_nPort));
    // Only User and Password move the focus. Any other field leaves it where the toolkit puts it.
    if (wxTextCtrl* focus = m_focus == marvik::PanelField::User       ? m_user
                            : m_focus == marvik::PanelField::Password ? m_password
                                                                      : nullptr) {
        focus->SetFocus();
        focus->SelectAll();
    }
    const bool notified = m_bNotifiedAddress != 0;
    // The notes about notified addresses matter only if the panel uses one, so otherwise they are
    // greyed. They hold no input.
    m_notifiedBox->Enable(notified);
    for (int id : {1074, 1075}) {
        if (wxWindow* w = FindWindow(id)) {
            w->Enable(notified);
        }
    }
}

// Checks the port, then the user name, then the password, and stops at the first one refused, so
// one message appears at a time. The members are overwritten before the last two checks; that does
// no harm to a later Cancel, because OnOptions reads them only after OK.
bool CPushSettingsDlg::Confirm() {
    int port = m_nPort;
    if (!ReadPort(m_port, m_prompt, port)) {
        return false;
    }
    m_nPort = port;
    m_strUser = m_user->GetValue();
    m_strPassword = m_password->GetValue();
    // Always returns false, so a check can show its message, set the focus and leave Confirm in
    // one statement. The title is replaced so that the message carries the name of the group box.
    auto refuse = [this](int id, wxTextCtrl* focus) {
        prompt::Request request = marvik::PromptRequest(id);
        request.title = "FTP setting";
        m_prompt.Ask(request);
        focus->SetFocus();
        return false;
    };
    if (m_strUser.empty()) {
        return refuse(5007, m_user);
    }
    if (m_strPassword.empty()) {
        return refuse(5008, m_password);
    }
    return true;
}

int CPushSettingsDlg::ShowModal() {
    if (!m_initialised) {
        InitDialog();
    }
    return wxDialog::ShowModal();
}

// Holds only explanatory text and an OK button. There is nothing to load or check, so it needs no
// InitDialog or Confirm, and the toolkit's own handling of OK closes it.
CPullSettingsDlg::CPullSettingsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("PULL type distribution options")) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* intro = Label(this, _("In PULL type distribution, Viewer PC will access HTTP server "
                                "periodically and download distribution data."));
    WrapLabel(intro, 420);
    top->Add(intro, 0, wxALL, 8);
    auto* pullNote = Label(
        this,
        _("* Please select PULL type on the Network setting dialog of Cadenza in Viewer PC."));
    WrapLabel(pullNote, 420);
    top->Add(pullNote, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* http = new wxStaticBoxSizer(wxVERTICAL, this, _("HTTP setting"));
    auto* note = Label(http->GetStaticBox(),
                       _("* Please open [Tools]-[Options] on Marvik and then confirm that HTTP "
                         "server is started automatically."));
    WrapLabel(note, 400);
    http->Add(note, 0, wxALL, 4);
    top->Add(http, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
}
