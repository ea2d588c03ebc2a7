#include "feededitor/ui/basicview.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/fontdata.h>
#include <wx/fontdlg.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "feededitor/controls/floatingedit.h"
#include "feededitor/core/themetemplate.h"
#include "feededitor/ui/simplebrowser.h"
#include "os/fileio.h"
#include "os/text.h"

namespace {

constexpr int kThumbWidth = 100;
constexpr int kThumbHeight = 75;

wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

wxStaticBoxSizer* Group(wxWindow* parent, const wxString& label) {
    return new wxStaticBoxSizer(wxVERTICAL, parent, label);
}

wxBoxSizer* Row() {
    return new wxBoxSizer(wxHORIZONTAL);
}

}  // namespace

CBasic::CBasic(wxWindow* parent, feed::FeedSettings& settings, const feed::FeedFolders& folders,
               CLog& log, prompt::Prompt& prompt, std::function<void()> updateTitle)
    : wxPanel(parent, wxID_ANY),
      m_settings(settings),
      m_folders(folders),
      m_log(log),
      m_prompt(prompt),
      m_updateTitle(std::move(updateTitle)) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxInitAllImageHandlers();
    }
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, _("Template (&T):")), 0, wxLEFT | wxTOP, 4);
    m_listThemes = new wxListCtrl(this, IDC_THEMES, wxDefaultPosition, wxSize(440, 128),
                                  wxLC_ICON | wxLC_SINGLE_SEL | wxLC_ALIGN_LEFT | wxBORDER_SUNKEN);
    m_imageList = new wxImageList(kThumbWidth, kThumbHeight, false, 0);
    m_listThemes->AssignImageList(m_imageList, wxIMAGE_LIST_NORMAL);  // the list deletes it
    left->Add(m_listThemes, 0, wxEXPAND | wxALL, 4);
    m_noThemes = new wxStaticText(this, IDC_NO_THEMES, _("Currently No Themes"));
    left->Add(m_noThemes, 0, wxLEFT, 8);

    auto* font = Group(this, _("Font"));
    auto* titleRow = Row();
    titleRow->Add(new wxStaticText(font->GetStaticBox(), wxID_ANY, _("Feed title:")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_titleFontText =
        new wxStaticText(font->GetStaticBox(), IDC_TITLE_FONT_TEXT, " Arial, 15pt, Bold",
                         wxDefaultPosition, wxSize(200, -1), wxBORDER_SUNKEN);
    titleRow->Add(m_titleFontText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    titleRow->Add(new wxButton(font->GetStaticBox(), IDC_TITLE_FONT, _("Select (&S) ...")));
    font->Add(titleRow, 0, wxEXPAND | wxALL, 2);
    auto* descRow = Row();
    descRow->Add(new wxStaticText(font->GetStaticBox(), wxID_ANY, _("Feed description:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_descFontText =
        new wxStaticText(font->GetStaticBox(), IDC_DESC_FONT_TEXT, " Arial, 12pt, Bold",
                         wxDefaultPosition, wxSize(200, -1), wxBORDER_SUNKEN);
    descRow->Add(m_descFontText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    descRow->Add(new wxButton(font->GetStaticBox(), IDC_DESC_FONT, _("Select (&B) ...")));
    font->Add(descRow, 0, wxEXPAND | wxALL, 2);
    left->Add(font, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    auto* switching = Group(this, _("Switching setting screen display item-number"));
    wxWindow* box = switching->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->Add(new wxStaticText(box, wxID_ANY, _("Number of Feed items  (&N):")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_comboItems = new wxChoice(box, IDC_ITEM_COUNT);
    grid->Add(m_comboItems);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box, wxID_ANY, _("Screen switching interval (&D):")), 0,
              wxALIGN_CENTER_VERTICAL);
    auto* switchRow = Row();
    m_editSwitch =
        new CFloatingEdit(box, IDC_SWITCH, "", wxDefaultPosition, wxSize(50, -1), wxTE_RIGHT);
    m_editSwitch->SetMaxLength(2);
    m_spinSwitch = new wxSpinButton(box, IDC_SWITCH_SPIN, wxDefaultPosition, wxDefaultSize,
                                    wxSP_VERTICAL | wxSP_ARROW_KEYS);
    m_spinSwitch->SetRange(1, 60);
    switchRow->Add(m_editSwitch);
    switchRow->Add(m_spinSwitch);
    grid->Add(switchRow);
    grid->Add(new wxStaticText(box, wxID_ANY, _("(In seconds)")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(box, wxID_ANY, _("The effect of switching time (&E):")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_effect = new wxChoice(box, IDC_EFFECT);
    grid->Add(m_effect);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box, wxID_ANY, _("The length of the effect (&L):")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_effectLength = new wxChoice(box, IDC_EFFECT_LENGTH);
    grid->Add(m_effectLength);
    grid->Add(new wxStaticText(box, wxID_ANY, _("(In seconds)")), 0, wxALIGN_CENTER_VERTICAL);
    switching->Add(grid, 0, wxALL, 2);
    left->Add(switching, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    auto* feedBox = Group(this, _("RSS Feed URL"));
    box = feedBox->GetStaticBox();
    auto* urlRow = Row();
    urlRow->Add(new wxStaticText(box, wxID_ANY, _("URL(&U) : ")), 0, wxALIGN_CENTER_VERTICAL);
    m_url = new wxTextCtrl(box, IDC_URL, "");
    urlRow->Add(m_url, 1);
    feedBox->Add(urlRow, 0, wxEXPAND | wxALL, 2);
    auto* receptionRow = Row();
    receptionRow->Add(new wxStaticText(box, wxID_ANY, _("Reception interval (& R):")), 0,
                      wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_editReception =
        new CFloatingEdit(box, IDC_RECEPTION, "", wxDefaultPosition, wxSize(50, -1), wxTE_RIGHT);
    m_editReception->SetMaxLength(2);
    m_spinReception = new wxSpinButton(box, IDC_RECEPTION_SPIN, wxDefaultPosition, wxDefaultSize,
                                       wxSP_VERTICAL | wxSP_ARROW_KEYS);
    m_spinReception->SetRange(1, 60);
    receptionRow->Add(m_editReception);
    receptionRow->Add(m_spinReception);
    receptionRow->Add(new wxStaticText(box, wxID_ANY, _("(Minutes)")), 0,
                      wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    feedBox->Add(receptionRow, 0, wxALL, 2);
    left->Add(feedBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    auto* previewBox = Group(this, _("Preview"));
    m_pBrowser = new SimpleBrowser(previewBox->GetStaticBox(), IDC_PREVIEW);
    previewBox->Add(m_pBrowser, 1, wxEXPAND | wxALL, 2);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND);
    top->Add(previewBox, 1, wxEXPAND | wxALL, 4);
    SetSizer(top);

    m_url->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnUrlChanged(); });
    m_comboItems->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnItemCount(); });
    m_effect->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnEffectChanged(); });
    m_effectLength->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnEffectLength(); });
    m_editSwitch->Bind(wxEVT_TEXT,
                       [this](wxCommandEvent&) { OnIntervalText(m_switchRule, m_editSwitch); });
    m_editReception->Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnIntervalText(m_receptionRule, m_editReception); });
    auto spin = [this](CFloatingEdit* edit) {
        return [this, edit](wxSpinEvent& event) {
            edit->SetValue(wxString::Format("%d", event.GetPosition()));
            m_settings.m_bModified = 1;
            Changed();
        };
    };
    m_spinSwitch->Bind(wxEVT_SPIN, spin(m_editSwitch));
    m_spinReception->Bind(wxEVT_SPIN, spin(m_editReception));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectFont(true); }, IDC_TITLE_FONT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectFont(false); }, IDC_DESC_FONT);
    m_listThemes->Bind(wxEVT_LIST_ITEM_SELECTED,
                       [this](wxListEvent& event) { OnThemeClick(event.GetIndex()); });
    m_listThemes->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
        if (event.GetKeyCode() == WXK_LEFT || event.GetKeyCode() == WXK_RIGHT) {
            OnThemeKey(event.GetKeyCode() == WXK_RIGHT);
        }
    });
    chooseFont = [this](wxFontData& data) {
        wxFontDialog dialog(this, data);
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        data = dialog.GetFontData();
        return true;
    };
}

void CBasic::Changed() {
    if (m_updateTitle) {
        m_updateTitle();
    }
}

void CBasic::OnInitialUpdate() {
    m_settings.m_bThemeSet = 1;
    for (int i = 1; i <= 7; ++i) {
        m_comboItems->Append(wxString::Format("%d", i));
    }
    newsloom::OpenBasicView(m_settings);
    const bool modified = m_settings.m_bModified == 1;
    m_url->ChangeValue(U(m_settings.m_strFeedUrl));
    // The edits' set-up changes (two and one) are the ones their rules take
    // quietly.
    m_editSwitch->SetValue(U(m_settings.m_strSwitchInterval));
    m_editSwitch->SetValue(U(m_settings.m_strSwitchInterval));
    m_editReception->SetValue(U(m_settings.m_strReceptionInterval));
    m_spinSwitch->SetValue(os::ParseLeadingInt(m_settings.m_strSwitchInterval));
    m_spinReception->SetValue(os::ParseLeadingInt(m_settings.m_strReceptionInterval));
    m_pBrowser->Disable();

    m_strImageFolder =
        os::JoinPath(m_settings.m_strProgramFolder.empty() ? m_folders.programFolder
                                                           : m_settings.m_strProgramFolder,
                     "RSSImg");
    if (!newsloom::GetImageFileNames(m_strImageFolder, m_themeFiles)) {
        m_log.Trace("Thumbnails Loaded Successfully");
        m_noThemes->Show();
        m_settings.m_bModified = modified ? 1 : 0;
        m_ready = true;
        Layout();
        return;
    }
    m_log.Trace("Thumbnails Loaded Successfully");
    m_noThemes->Hide();
    m_effect->Append(_("None"));
    for (const std::string& name : newsloom::EffectNames()) {
        m_effect->Append(wxGetTranslation(U(name)));
    }
    for (int i = 1; i <= 5; ++i) {
        m_effectLength->Append(wxString::Format("%d", i));
    }
    const int effect = os::ParseLeadingInt(m_settings.m_strEffect);
    m_effect->SetSelection(effect >= 0 && effect <= 15 ? effect : 0);
    const int length = os::ParseLeadingInt(m_settings.m_strEffectDuration) - 1;
    m_effectLength->SetSelection(length >= 0 && length < 5 ? length : wxNOT_FOUND);
    m_effectLength->Enable(m_effect->GetSelection() != 0);
    const int items = os::ParseLeadingInt(m_settings.m_strItemCount) - 1;
    m_comboItems->SetSelection(items >= 0 && items < 7 ? items : wxNOT_FOUND);

    DrawThumbnails();
    if (m_settings.m_strThemeName.size() < 2) {
        m_settings.m_strThemeName = feed::ThemeNameFromThumbnail(m_themeFiles[0]);
    }
    const size_t index = newsloom::ThemeIndex(m_themeFiles, m_settings.m_strThemeName);
    if (index < m_themeFiles.size()) {
        m_nSelectedTheme = index;
        m_listThemes->SetItemState(static_cast<long>(index),
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_listThemes->EnsureVisible(static_cast<long>(index));
    }
    RefreshPreview();
    m_titleFontText->SetLabel(U(newsloom::TitleFontSummary(m_settings)));
    m_descFontText->SetLabel(U(newsloom::DescFontSummary(m_settings)));
    m_settings.m_bModified = modified ? 1 : 0;
    m_ready = true;
    Layout();
    Changed();
    m_log.Trace("CBasic::OnInitialUpdate() is executed success fully");
    m_url->SetFocus();
}

wxImage CBasic::MakeThumbnail(const std::string& path) {
    wxLogNull quiet;
    wxImage image;
    if (image.LoadFile(U(path))) {
        image.Rescale(kThumbWidth, kThumbHeight, wxIMAGE_QUALITY_HIGH);
    }
    return image;
}

void CBasic::DrawThumbnails() {
    if (m_themeFiles.empty()) {
        return;
    }
    m_listThemes->Freeze();
    m_imageList->RemoveAll();
    m_listThemes->DeleteAllItems();
    for (size_t i = 0; i < m_themeFiles.size(); ++i) {
        int imageIndex = -1;
        // A damaged picture leaves its item without an image.
        const wxImage image = MakeThumbnail(os::JoinPath(m_strImageFolder, m_themeFiles[i]));
        if (image.IsOk()) {
            imageIndex = m_imageList->Add(wxBitmap(image));
        }
        m_listThemes->InsertItem(static_cast<long>(i),
                                 U(feed::ThemeNameFromThumbnail(m_themeFiles[i])), imageIndex);
    }
    m_listThemes->Thaw();
    m_log.Trace("Draw the thumbnail is success");
}

void CBasic::RefreshPreview() {
    if (!m_pBrowser) {
        return;
    }
    feed::PreviewTexts texts{_("RSS Feed Title").utf8_string(),
                             _("RSS Feed Description").utf8_string()};
    const std::string page = feed::update_template(m_settings, m_folders, m_log, texts);
    m_pBrowser->WriteHtml(page, feed::ThemeFolder(m_folders, m_settings.m_strThemeName));
}

void CBasic::OnThemeClick(long item) {
    if (!m_ready) {
        return;
    }
    if (item >= 0 && static_cast<size_t>(item) != m_nSelectedTheme) {
        m_nSelectedTheme = static_cast<size_t>(item);
    }
    if (m_themeFiles.empty()) {
        return;
    }
    m_settings.m_strThemeName = feed::ThemeNameFromThumbnail(m_themeFiles[m_nSelectedTheme]);
    RefreshPreview();
    m_settings.m_bModified = 1;
    Changed();
    m_log.Trace("Click the thumnail image and change the image in the preview success");
}

void CBasic::OnThemeKey(bool right) {
    if (m_themeFiles.empty()) {
        return;
    }
    m_nSelectedTheme = newsloom::StepTheme(m_nSelectedTheme, right, m_themeFiles.size());
    m_settings.m_strThemeName = feed::ThemeNameFromThumbnail(m_themeFiles[m_nSelectedTheme]);
    RefreshPreview();
    m_settings.m_bModified = 1;
    Changed();
    m_log.Trace("Change the thumbnail image using arrow key and change the preview success");
}

void CBasic::OnUrlChanged() {
    const std::string url = m_url->GetValue().utf8_string();
    m_settings.m_bModified = 1;
    m_settings.m_strAdvUrl = m_settings.m_strFeedUrl = m_settings.m_strBasicUrl = url;
    Changed();
}

void CBasic::OnItemCount() {
    m_settings.m_strItemCount = std::to_string(m_comboItems->GetSelection() + 1);
    m_settings.m_bModified = 1;
    Changed();
    m_log.Trace("CBasic::OnCbnSelchangeCombo1() executed successfully");
}

void CBasic::OnEffectChanged() {
    m_effectLength->Enable(newsloom::ChooseEffect(m_settings, m_effect->GetSelection()));
    Changed();
}

void CBasic::OnEffectLength() {
    m_settings.m_strEffectDuration = std::to_string(m_effectLength->GetSelection() + 1);
    m_settings.m_bModified = 1;
    Changed();
}

void CBasic::OnIntervalText(newsloom::IntervalEdit& rule, CFloatingEdit* edit) {
    newsloom::IntervalCheck check = rule.OnText(m_settings, edit->GetValue().utf8_string());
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

void CBasic::OnSelectFont(bool title) {
    std::string& face = title ? m_settings.m_strTitleFontFace : m_settings.m_strDescFontFace;
    std::string& size = title ? m_settings.m_strTitleFontSize : m_settings.m_strDescFontSize;
    std::string& weight = title ? m_settings.m_strTitleFontWeight : m_settings.m_strDescFontWeight;
    std::string& style = title ? m_settings.m_strTitleFontStyle : m_settings.m_strDescFontStyle;
    wxFontData data;
    wxFont initial(wxFontInfo(os::ParseLeadingInt(size))
                       .FaceName(U(face))
                       .Bold(weight == "Bold")
                       .Italic(style != "none" && style != "None"));
    data.SetInitialFont(initial);
    data.EnableEffects(false);
    if (chooseFont(data)) {
        const wxFont chosen = data.GetChosenFont();
        std::string family = chosen.GetFaceName().utf8_string();
        if (!family.empty()) {
            face = family;
        }
        const int points = chosen.GetPointSize();
        const bool bold = chosen.GetWeight() != wxFONTWEIGHT_NORMAL;
        const bool italic = chosen.GetStyle() == wxFONTSTYLE_ITALIC;
        m_settings.m_bModified = 1;
        Changed();
        size = std::to_string(points);
        weight = bold ? "Bold" : "none";
        style = italic ? "Italic" : "none";
        (title ? m_titleFontText : m_descFontText)
            ->SetLabel(U(newsloom::FontSummary(face, points, bold, italic)));
        RefreshPreview();
    }
    m_log.Trace(title ? "Title font is success fully changed"
                      : "Description font is success fully changed");
}
