/*
 * Builds the control groups both feed editor views use and moves their values into the frame's
 * item as the user edits. The groups have to be made first, because filling the lists, selecting
 * rows and binding handlers all use the controls they create. An edit then runs from the control's
 * event through a handler into the shared settings, and on to Changed, which refreshes the frame's
 * title. Interval text passes through a rule object that may ask for a warning and supply a
 * corrected text.
 */
#include "feededitor/ui/feedview.h"

#include <wx/choice.h>
#include <wx/fontdata.h>
#include <wx/fontdlg.h>
#include <wx/fontenum.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "feededitor/controls/floatingedit.h"
#include "feededitor/ui/simplebrowser.h"
#include "os/text.h"

namespace {

// The settings hold UTF-8. FromUTF8 gives an empty string for bytes that are not valid UTF-8.
wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

// An interval edit with its up-down buttons (1 to 60) in a row.
wxBoxSizer* IntervalRow(wxWindow* box, int editId, int spinId, int maxDigits, CFloatingEdit*& edit,
                        wxSpinButton*& spin) {
    // Edit and buttons are handed back through the reference parameters, since the handlers need
    // both; only the row goes into the layout.
    edit = new CFloatingEdit(box, editId, "", wxDefaultPosition, wxSize(50, -1), wxTE_RIGHT);
    edit->SetMaxLength(maxDigits);
    spin = new wxSpinButton(box, spinId, wxDefaultPosition, wxDefaultSize,
                            wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The same limits the warning in OnIntervalText names; change them together.
    spin->SetRange(1, 60);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(edit);
    row->Add(spin);
    return row;
}

}  // namespace

feed::Translate CFeedView::CatalogText() {
    // The lookup happens at each call, so the text follows the locale set at that time.
    return [](const char* english) { return wxGetTranslation(english).utf8_string(); };
}

// Makes no controls: their pointers stay null until the view calls the Make functions. Settings,
// log and prompt are held by reference and must outlive the view, while the folders and the two
// interval rules are copies.
CFeedView::CFeedView(wxWindow* parent, feed::FeedSettings& settings,
                     const feed::FeedFolders& folders, CLog& log, prompt::Prompt& prompt,
                     std::function<void()> updateTitle, newsloom::IntervalEdit switchRule,
                     newsloom::IntervalEdit receptionRule)
    : wxPanel(parent, wxID_ANY),
      m_settings(settings),
      m_folders(folders),
      m_log(log),
      m_prompt(prompt),
      m_updateTitle(std::move(updateTitle)),
      m_switchRule(switchRule),
      m_receptionRule(receptionRule) {
    // The default is the real dialog. On Cancel data is left untouched, so a caller can keep the
    // font it had.
    chooseFont = [this](wxFontData& data) {
        wxFontDialog dialog(this, data);
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        data = dialog.GetFontData();
        return true;
    };
}

wxStaticBoxSizer* CFeedView::MakeSwitchingGroup(const SharedIds& ids, int maxDigits) {
    auto* switching =
        new wxStaticBoxSizer(wxVERTICAL, this, _("Switching setting screen display item-number"));
    // The controls are children of the static box, not of the panel, which is the parenting
    // wxWidgets recommends for a wxStaticBoxSizer.
    wxWindow* box = switching->GetStaticBox();
    // Three columns: label, control, unit. A row without a unit needs a spacer in the third cell,
    // or the next label would slide up into it.
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->Add(new wxStaticText(box, wxID_ANY, _("Number of Feed items  (&N):")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_comboItems = new wxChoice(box, ids.itemCount);
    // Row 0 stands for one item, so a row is the count less 1; SelectSwitchingRows relies on this.
    for (int i = 1; i <= 7; ++i) {
        m_comboItems->Append(wxString::Format("%d", i));
    }
    grid->Add(m_comboItems);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box, wxID_ANY, _("Screen switching interval (&D):")), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(
        IntervalRow(box, ids.switchEdit, ids.switchSpin, maxDigits, m_editSwitch, m_spinSwitch));
    grid->Add(new wxStaticText(box, wxID_ANY, _("(In seconds)")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(box, wxID_ANY, _("The effect of switching time (&E):")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_effect = new wxChoice(box, ids.effect);
    grid->Add(m_effect);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box, wxID_ANY, _("The length of the effect (&L):")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_effectLength = new wxChoice(box, ids.effectLength);
    grid->Add(m_effectLength);
    grid->Add(new wxStaticText(box, wxID_ANY, _("(In seconds)")), 0, wxALIGN_CENTER_VERTICAL);
    switching->Add(grid, 0, wxALL, 2);
    return switching;
}

wxStaticBoxSizer* CFeedView::MakeFeedUrlGroup(const SharedIds& ids, const wxString& receptionLabel,
                                              int maxDigits) {
    auto* feedBox = new wxStaticBoxSizer(wxVERTICAL, this, _("RSS Feed URL"));
    wxWindow* box = feedBox->GetStaticBox();
    auto* urlRow = new wxBoxSizer(wxHORIZONTAL);
    urlRow->Add(new wxStaticText(box, wxID_ANY, _("URL(&U) : ")), 0, wxALIGN_CENTER_VERTICAL);
    m_url = new wxTextCtrl(box, ids.url, "");
    // Proportion 1 gives the URL field the width its label leaves.
    urlRow->Add(m_url, 1);
    feedBox->Add(urlRow, 0, wxEXPAND | wxALL, 2);
    auto* receptionRow = new wxBoxSizer(wxHORIZONTAL);
    receptionRow->Add(new wxStaticText(box, wxID_ANY, receptionLabel), 0,
                      wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    receptionRow->Add(IntervalRow(box, ids.reception, ids.receptionSpin, maxDigits, m_editReception,
                                  m_spinReception));
    receptionRow->Add(new wxStaticText(box, wxID_ANY, _("(Minutes)")), 0,
                      wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    feedBox->Add(receptionRow, 0, wxALL, 2);
    return feedBox;
}

wxStaticBoxSizer* CFeedView::MakePreviewGroup(const SharedIds& ids) {
    auto* previewBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Preview"));
    m_pBrowser = new SimpleBrowser(previewBox->GetStaticBox(), ids.preview);
    // The preview takes the spare height as well as the width of its group.
    previewBox->Add(m_pBrowser, 1, wxEXPAND | wxALL, 2);
    return previewBox;
}

// Needs the switching and feed URL groups to exist, since it uses their controls directly. The
// effect and item-count lists are not bound here; each view handles those itself.
void CFeedView::BindSharedControls() {
    m_url->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnUrlChanged(); });
    m_effectLength->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnEffectLengthChanged(); });
    m_editSwitch->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnSwitchIntervalChanged(); });
    m_editReception->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnReceptionIntervalChanged(); });
    m_spinSwitch->Bind(wxEVT_SPIN, &CFeedView::OnSwitchIntervalSpin, this);
    m_spinReception->Bind(wxEVT_SPIN, &CFeedView::OnReceptionIntervalSpin, this);
}

void CFeedView::OnEffectLengthChanged() {
    // Turns the row back into seconds: row 0 is stored as "1", row 4 as "5".
    m_settings.m_strEffectDuration = std::to_string(m_effectLength->GetSelection() + 1);
    m_settings.m_bModified = 1;
    Changed();
}

void CFeedView::OnSwitchIntervalChanged() {
    OnIntervalText(m_switchRule, m_editSwitch);
}

void CFeedView::OnReceptionIntervalChanged() {
    OnIntervalText(m_receptionRule, m_editReception);
}

// The up-down buttons write into their edit, whose change stores the value.
void CFeedView::OnIntervalSpin(CFloatingEdit* edit, int position) {
    // SetValue sends a text event, which runs OnIntervalText and stores the number; ChangeValue
    // sends none, so the value would not reach the item that way.
    edit->SetValue(wxString::Format("%d", position));
    m_settings.m_bModified = 1;
    Changed();
}

void CFeedView::OnSwitchIntervalSpin(wxSpinEvent& event) {
    OnIntervalSpin(m_editSwitch, event.GetPosition());
}

void CFeedView::OnReceptionIntervalSpin(wxSpinEvent& event) {
    OnIntervalSpin(m_editReception, event.GetPosition());
}

// Appends to the lists without clearing them, so a second call would double the rows. "None" goes
// first so that a row number equals the effect number: 0 for none, 1 to 15 for the effects.
void CFeedView::FillEffectLists() {
    m_effect->Append(_("None"));
    for (const std::string& name : newsloom::EffectNames()) {
        m_effect->Append(wxGetTranslation(U(name)));
    }
    for (int i = 1; i <= 5; ++i) {
        m_effectLength->Append(wxString::Format("%d", i));
    }
}

// Shows stored values without changing them: wxChoice::SetSelection sends no event, so the item is
// not marked modified.
void CFeedView::SelectSwitchingRows(const std::string& effectText, int effectFallback) {
    const int effect = os::ParseLeadingInt(effectText);
    // The number is the row itself: "7" selects row 7, while "16" is out of range and selects
    // effectFallback.
    m_effect->SetSelection(effect >= 0 && effect <= 15 ? effect : effectFallback);
    // Lengths start at 1 and rows at 0: "3" selects row 2, while "0" or "6" leaves the list
    // without a selection. The item count below works the same way, up to 7.
    const int length = os::ParseLeadingInt(m_settings.m_strEffectDuration) - 1;
    m_effectLength->SetSelection(length >= 0 && length < 5 ? length : wxNOT_FOUND);
    // Reads the row just selected, so it must follow the effect's SetSelection.
    m_effectLength->Enable(m_effect->GetSelection() != 0);
    const int items = os::ParseLeadingInt(m_settings.m_strItemCount) - 1;
    m_comboItems->SetSelection(items >= 0 && items < 7 ? items : wxNOT_FOUND);
}

void CFeedView::Changed() {
    // An empty callback is allowed and simply leaves the title alone.
    if (m_updateTitle) {
        m_updateTitle();
    }
}

void CFeedView::OnUrlChanged() {
    const std::string url = m_url->GetValue().utf8_string();
    m_settings.m_bModified = 1;
    // All three are kept equal: SaveFromView tests the URL of the view shown, and the save
    // question tests m_strFeedUrl.
    m_settings.m_strBasicUrl = m_settings.m_strFeedUrl = m_settings.m_strAdvUrl = url;
    Changed();
}

// The rule is taken by reference, so whatever it keeps between calls stays with that one edit. It
// runs on each text change, including those made by the up-down buttons and by the correction
// below.
void CFeedView::OnIntervalText(newsloom::IntervalEdit& rule, CFloatingEdit* edit) {
    newsloom::IntervalCheck check = rule.OnText(m_settings, edit->GetValue().utf8_string());
    // Until m_ready is set, text changes still pass through the rule but leave the frame's title
    // alone.
    if (m_ready) {
        Changed();
    }
    if (!check.prompt) {
        return;
    }
    prompt::Request r{0xF112, "Please enter an integer between %1 and %2.", {"1", "60"}};
    r.icon = prompt::Icon::Warning;
    m_prompt.Ask(r);
    // The corrected text comes back as a change of its own, which stores it.
    edit->SetValue(U(check.correctedText));
}

wxString CFeedView::InstalledFace(const std::string& face) {
    const wxString stored = wxString::FromUTF8(face);
    // An empty name goes straight to the default without asking the enumerator.
    if (!stored.empty() && wxFontEnumerator::IsValidFacename(stored)) {
        return stored;
    }
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
}
