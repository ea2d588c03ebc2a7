/*
 * Builds the Basic view's controls and carries values between them and the item's settings. The
 * constructor creates and binds the controls; OnInitialUpdate then loads the settings, reads the
 * thumbnail folder and sets m_ready, until which clicks in the theme list are ignored. After that
 * the handlers write each choice straight into the settings and mark the item modified, and those
 * for themes and fonts also rebuild the preview. A row of the theme list, an entry of m_themeFiles
 * and m_nSelectedTheme all use the same index, which is how a click or key becomes a theme name.
 */
#include "feededitor/ui/basicview.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/fontdata.h>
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

// The size of each entry in the image list; MakeThumbnail scales to it, so the two must stay in
// step.
constexpr int kThumbWidth = 100;
constexpr int kThumbHeight = 75;

// The settings hold UTF-8. Text that is not valid UTF-8 becomes an empty wxString.
wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

}  // namespace

CBasic::CBasic(wxWindow* parent, feed::FeedSettings& settings, const feed::FeedFolders& folders,
               CLog& log, prompt::Prompt& prompt, std::function<void()> updateTitle)
    : CFeedView(parent, settings, folders, log, prompt, std::move(updateTitle),
                newsloom::SwitchIntervalEdit(), newsloom::ReceptionIntervalEdit()) {
    // Image handlers are registered once for the whole program, and a PNG handler is taken as the
    // sign that this has happened. Without a handler for its format, LoadFile fails and the
    // thumbnail has no picture.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxInitAllImageHandlers();
    }
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, _("Template (&T):")), 0, wxLEFT | wxTOP, 4);
    m_listThemes = new wxListCtrl(this, IDC_THEMES, wxDefaultPosition, wxSize(440, 128),
                                  wxLC_ICON | wxLC_SINGLE_SEL | wxLC_ALIGN_LEFT | wxBORDER_SUNKEN);
    // Starts empty and without masks; DrawThumbnails fills it. The pointer is good only as long as
    // the list control lives.
    m_imageList = new wxImageList(kThumbWidth, kThumbHeight, false, 0);
    m_listThemes->AssignImageList(m_imageList, wxIMAGE_LIST_NORMAL);  // the list deletes it
    left->Add(m_listThemes, 0, wxEXPAND | wxALL, 4);
    m_noThemes = new wxStaticText(this, IDC_NO_THEMES, _("Currently No Themes"));
    left->Add(m_noThemes, 0, wxLEFT, 8);

    auto* font = new wxStaticBoxSizer(wxVERTICAL, this, _("Font"));
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->Add(new wxStaticText(font->GetStaticBox(), wxID_ANY, _("Feed title:")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // The text is a placeholder until OnInitialUpdate sets the summary of the item's own font.
    m_titleFontText =
        new wxStaticText(font->GetStaticBox(), IDC_TITLE_FONT_TEXT, " Arial, 15pt, Bold",
                         wxDefaultPosition, wxSize(200, -1), wxBORDER_SUNKEN);
    titleRow->Add(m_titleFontText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    titleRow->Add(new wxButton(font->GetStaticBox(), IDC_TITLE_FONT, _("Select (&S) ...")));
    font->Add(titleRow, 0, wxEXPAND | wxALL, 2);
    auto* descRow = new wxBoxSizer(wxHORIZONTAL);
    descRow->Add(new wxStaticText(font->GetStaticBox(), wxID_ANY, _("Feed description:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_descFontText =
        new wxStaticText(font->GetStaticBox(), IDC_DESC_FONT_TEXT, " Arial, 12pt, Bold",
                         wxDefaultPosition, wxSize(200, -1), wxBORDER_SUNKEN);
    descRow->Add(m_descFontText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    descRow->Add(new wxButton(font->GetStaticBox(), IDC_DESC_FONT, _("Select (&B) ...")));
    font->Add(descRow, 0, wxEXPAND | wxALL, 2);
    left->Add(font, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    // The groups come from the base class, which takes the identifiers as arguments, so each view
    // can keep its own numbers.
    const SharedIds ids{IDC_ITEM_COUNT, IDC_SWITCH,         IDC_SWITCH_SPIN,
                        IDC_EFFECT,     IDC_EFFECT_LENGTH,  IDC_URL,
                        IDC_RECEPTION,  IDC_RECEPTION_SPIN, IDC_PREVIEW};
    left->Add(MakeSwitchingGroup(ids, 2), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    left->Add(MakeFeedUrlGroup(ids, _("Reception interval (& R):"), 2), 0,
              wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* previewBox = MakePreviewGroup(ids);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND);
    top->Add(previewBox, 1, wxEXPAND | wxALL, 4);
    SetSizer(top);

    BindSharedControls();
    m_comboItems->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnItemCount(); });
    m_effect->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnEffectChanged(); });
    // The font buttons are children of the static box, not of the view. Button events travel up
    // through the parents, so binding here by identifier still catches them.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectTitleFont(); }, IDC_TITLE_FONT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectDescFont(); }, IDC_DESC_FONT);
    // A click or right click anywhere in the list, also beside the
    // thumbnails, applies the theme (the list hands its rows' mouse events
    // to itself first).
    auto click = [this](wxMouseEvent& event) {
        // Skip lets the list carry on with its own selection and focus; without it the click would
        // end here.
        event.Skip();
        int flags = 0;
        // HitTest gives -1 beside the thumbnails, which OnThemeListClick takes as "keep the
        // current theme".
        OnThemeListClick(m_listThemes->HitTest(event.GetPosition(), flags));
    };
    m_listThemes->Bind(wxEVT_LEFT_DOWN, click);
    m_listThemes->Bind(wxEVT_RIGHT_DOWN, click);
    m_listThemes->Bind(wxEVT_LIST_KEY_DOWN, &CBasic::OnThemeListKeyDown, this);
}

void CBasic::OnThemeListKeyDown(wxListEvent& event) {
    if (event.GetKeyCode() == WXK_LEFT || event.GetKeyCode() == WXK_RIGHT) {
        OnThemeKey(event.GetKeyCode() == WXK_RIGHT);
    }
    // The list moves its own selection by the same key, and every other key
    // goes on as well: Tab to the next control, the frame's keys to their
    // commands.
    event.Skip();
}

// Meant to run once, since the set-up changes use up the quiet counts of the interval edits.
// OpenBasicView has to come first: it sets the default intervals and the modified mark that the
// following steps read.
void CBasic::OnInitialUpdate() {
    m_settings.m_bThemeSet = 1;
    newsloom::OpenBasicView(m_settings);
    // Remembers the mark as OpenBasicView left it. A stored interval out of range, such as "90",
    // raises the mark while the edits are filled, so both ways out of this method put it back.
    const bool modified = m_settings.m_bModified == 1;
    // ChangeValue sends no text event, unlike SetValue, so loading the URL is not taken for an
    // edit by the user.
    m_url->ChangeValue(U(m_settings.m_strFeedUrl));
    // The edits' set-up changes (two and one) are the ones their rules take
    // quietly.
    m_editSwitch->SetValue(U(m_settings.m_strSwitchInterval));
    // The repeated call is counted. Without it the user's first change of the switching interval
    // would be taken as set-up and not stored.
    m_editSwitch->SetValue(U(m_settings.m_strSwitchInterval));
    m_editReception->SetValue(U(m_settings.m_strReceptionInterval));
    m_spinSwitch->SetValue(os::ParseLeadingInt(m_settings.m_strSwitchInterval));
    m_spinReception->SetValue(os::ParseLeadingInt(m_settings.m_strReceptionInterval));
    m_pBrowser->Disable();

    // The item's own program folder, when set, wins over the one in m_folders.
    m_strImageFolder =
        os::JoinPath(m_settings.m_strProgramFolder.empty() ? m_folders.programFolder
                                                           : m_settings.m_strProgramFolder,
                     "RSSImg");
    // Without themes as well: the fonts are the item's.
    m_titleFontText->SetLabel(U(newsloom::TitleFontSummary(m_settings, CatalogText())));
    m_descFontText->SetLabel(U(newsloom::DescFontSummary(m_settings, CatalogText())));
    // Set-up ends here when there are no thumbnails. This exit repeats the restored mark, m_ready
    // and the layout from the normal path, so a change to those steps belongs in both places.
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
    // The lists need their rows before the stored effect can be selected in them.
    FillEffectLists();
    SelectSwitchingRows(m_settings.m_strEffect, 0);

    DrawThumbnails();
    // A name shorter than two characters counts as no theme, and the first thumbnail's theme
    // becomes the item's. Entry 0 exists because GetImageFileNames returns true only with at least
    // one file.
    if (m_settings.m_strThemeName.size() < 2) {
        m_settings.m_strThemeName = feed::ThemeNameFromThumbnail(m_themeFiles[0]);
    }
    // A theme without a thumbnail gives an index equal to the list size: no row is selected, but
    // the item keeps its theme name and the preview uses it.
    const size_t index = newsloom::ThemeIndex(m_themeFiles, m_settings.m_strThemeName);
    if (index < m_themeFiles.size()) {
        m_nSelectedTheme = index;
        m_listThemes->SetItemState(static_cast<long>(index),
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_listThemes->EnsureVisible(static_cast<long>(index));
    }
    RefreshPreview();
    // Drops any mark raised by the set-up itself.
    m_settings.m_bModified = modified ? 1 : 0;
    m_ready = true;
    Layout();
    Changed();
    m_log.Trace("CBasic::OnInitialUpdate() is executed success fully");
    m_url->SetFocus();
}

// Returns an invalid image when the file cannot be read; callers test IsOk. wxLogNull silences
// wxWidgets' own error messages until the method returns. Scaling ignores the proportions, so a
// 400 by 400 picture is squeezed to 100 by 75.
wxImage CBasic::MakeThumbnail(const std::string& path) {
    wxLogNull quiet;
    wxImage image;
    if (image.LoadFile(U(path))) {
        image.Rescale(kThumbWidth, kThumbHeight, wxIMAGE_QUALITY_HIGH);
    }
    return image;
}

// Inserts one row per file, in file order and even for unreadable pictures, because the click and
// selection code uses the row number as an index into m_themeFiles. Both lists are emptied first,
// so a repeated call does not double the rows.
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
            // The image index can lag behind the row: if the second of three files is damaged,
            // rows 0, 1 and 2 get images 0, -1 and 1.
            imageIndex = m_imageList->Add(wxBitmap(image));
        }
        m_listThemes->InsertItem(static_cast<long>(i),
                                 U(feed::ThemeNameFromThumbnail(m_themeFiles[i])), imageIndex);
    }
    m_listThemes->Thaw();
    m_log.Trace("Draw the thumbnail is success");
}

// Fills the template with translated sample texts instead of the feed's own title and description.
// The theme is read from the settings, so callers store their change before calling this.
void CBasic::RefreshPreview() {
    if (!m_pBrowser) {
        return;
    }
    feed::PreviewTexts texts{_("RSS Feed Title").utf8_string(),
                             _("RSS Feed Description").utf8_string()};
    const std::string page = feed::update_template(m_settings, m_folders, m_log, texts, &m_prompt);
    m_pBrowser->WriteHtml(page, feed::ThemeFolder(m_folders, m_settings.m_strThemeName));
}

// A click that hits no row applies the current theme again and still marks the item modified.
void CBasic::OnThemeListClick(long item) {
    if (!m_ready) {
        return;
    }
    // The sign is tested before the cast, since -1 as size_t would be a huge number.
    if (item >= 0 && static_cast<size_t>(item) < m_themeFiles.size()) {
        m_nSelectedTheme = static_cast<size_t>(item);
    }
    if (m_themeFiles.empty() || m_nSelectedTheme >= m_themeFiles.size()) {
        return;
    }
    m_settings.m_strThemeName = feed::ThemeNameFromThumbnail(m_themeFiles[m_nSelectedTheme]);
    RefreshPreview();
    m_settings.m_bModified = 1;
    Changed();
    m_log.Trace("Click the thumnail image and change the image in the preview success");
}

// At either end of the row the index stays put, yet the theme is applied again and the item
// marked. Only the index is moved here; the list's highlight follows from the key event that
// OnThemeListKeyDown passes on.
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

// Rows count from 0 and items from 1, so row 4 is stored as "5".
void CBasic::OnItemCount() {
    m_settings.m_strItemCount = std::to_string(m_comboItems->GetSelection() + 1);
    m_settings.m_bModified = 1;
    Changed();
    m_log.Trace("CBasic::OnCbnSelchangeCombo1() executed successfully");
}

// ChooseEffect stores the choice and marks the item; its result turns the length list off for row
// 0.
void CBasic::OnEffectChanged() {
    m_effectLength->Enable(newsloom::ChooseEffect(m_settings, m_effect->GetSelection()));
    Changed();
}

// The four references point into the settings of the title or the description, so assigning to
// them changes the item directly and one body serves both buttons. If the dialog returns false,
// the settings stay as they were and only the trace line is written.
void CBasic::OnSelectFont(bool title) {
    std::string& face = title ? m_settings.m_strTitleFontFace : m_settings.m_strDescFontFace;
    std::string& size = title ? m_settings.m_strTitleFontSize : m_settings.m_strDescFontSize;
    std::string& weight = title ? m_settings.m_strTitleFontWeight : m_settings.m_strDescFontWeight;
    std::string& style = title ? m_settings.m_strTitleFontStyle : m_settings.m_strDescFontStyle;
    wxFontData data;
    wxFont initial(wxFontInfo(os::ParseLeadingInt(size))
                       .FaceName(InstalledFace(face))
                       .Bold(weight == "Bold")
                       .Italic(style != "none" && style != "None"));
    data.SetInitialFont(initial);
    // Only face, size, weight and style are stored, so the dialog's underline, strikeout and
    // colour choices are switched off.
    data.EnableEffects(false);
    if (chooseFont(data)) {
        const wxFont chosen = data.GetChosenFont();
        std::string family = chosen.GetFaceName().utf8_string();
        // An empty face name keeps the face the item already had.
        if (!family.empty()) {
            face = family;
        }
        const int points = chosen.GetPointSize();
        // Weight is reduced to two values: anything but normal, semibold for example, is stored as
        // "Bold".
        const bool bold = chosen.GetWeight() != wxFONTWEIGHT_NORMAL;
        const bool italic = chosen.GetStyle() == wxFONTSTYLE_ITALIC;
        m_settings.m_bModified = 1;
        Changed();
        size = std::to_string(points);
        weight = bold ? "Bold" : "none";
        style = italic ? "Italic" : "none";
        (title ? m_titleFontText : m_descFontText)
            ->SetLabel(U(newsloom::FontSummary(face, points, bold, italic, CatalogText())));
        // Comes after size, weight and style are written, since the page is built from the
        // settings.
        RefreshPreview();
    }
    m_log.Trace(title ? "Title font is success fully changed"
                      : "Description font is success fully changed");
}
