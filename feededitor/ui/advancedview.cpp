/*
 * Builds and runs the page on which one part of the item at a time (1 title, 2 description, 3
 * background) is edited. OnSelectPart picks the part and its page row, OnPageChanged stores that
 * row, and ShowPage shows the matching controls, filled from the settings PartOf points to. The
 * edit handlers write to those settings, often through advancedrules.h, and then call Changed,
 * which can rebuild the preview. m_part decides which settings are written, and m_lastShown keeps
 * a page from being shown twice. OnInitialUpdate must fill the controls before use; it sets
 * m_ready, which the image path and style text handlers wait for.
 */
#include "feededitor/ui/advancedview.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/fontdata.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "feededitor/controls/colorstatic.h"
#include "feededitor/controls/floatingedit.h"
#include "feededitor/controls/statictextcolor.h"
#include "feededitor/ui/advancedrules.h"
#include "feededitor/ui/simplebrowser.h"
#include "feedshared/previewhtml.h"
#include "os/text.h"

namespace {

// The selected part's label: COLORREF 0xC5CAF8.
constexpr feed::ColorRef kHighlight = 0xC5CAF8;

// Settings texts are UTF-8: this is the way into the controls, and utf8_string() is the way back.
wxString U(const std::string& text) {
    return wxString::FromUTF8(text);
}

// Packs the colour as a COLORREF, red in the lowest byte: red 1, green 2, blue 3 gives 0x030201.
feed::ColorRef ButtonFace() {
    const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    return feed::ColorRef(c.Red()) | (feed::ColorRef(c.Green()) << 8) |
           (feed::ColorRef(c.Blue()) << 16);
}

// Setting m_crBack alone changes nothing on screen; ApplyColors has to follow.
void Paint(CStaticTextColor* label, bool selected) {
    label->m_crBack = selected ? kHighlight : ButtonFace();
    label->ApplyColors();
}

}  // namespace

// Creates the windows and binds their handlers but leaves the lists empty and the settings unread;
// OnInitialUpdate does both.
CAdvanced::CAdvanced(wxWindow* parent, feed::FeedSettings& settings,
                     const feed::FeedFolders& folders, CLog& log, prompt::Prompt& prompt,
                     std::function<void()> updateTitle)
    : CFeedView(parent, settings, folders, log, prompt, std::move(updateTitle),
                newsloom::IntervalEdit(&feed::FeedSettings::m_strSwitchInterval, 1),
                newsloom::IntervalEdit(&feed::FeedSettings::m_strReceptionInterval, 1)) {
    auto* display = new wxStaticBoxSizer(wxVERTICAL, this, _("Display Settings"));
    wxWindow* box = display->GetStaticBox();
    // The selector: the page background around the title and description.
    auto* selector = new wxBoxSizer(wxVERTICAL);
    m_bodyPart = new CStaticTextColor(box, IDC_BODY_PART, _("Background"), wxDefaultPosition,
                                      wxSize(130, -1), wxALIGN_CENTRE_HORIZONTAL);
    m_titlePart =
        new CStaticTextColor(box, IDC_TITLE_PART, _("Title"), wxDefaultPosition, wxSize(110, -1),
                             wxALIGN_CENTRE_HORIZONTAL | wxBORDER_SIMPLE);
    m_descPart = new CStaticTextColor(box, IDC_DESC_PART, _("Description"), wxDefaultPosition,
                                      wxSize(110, -1), wxALIGN_CENTRE_HORIZONTAL | wxBORDER_SIMPLE);
    selector->Add(m_bodyPart, 0, wxEXPAND);
    selector->Add(m_titlePart, 0, wxALIGN_CENTER | wxTOP, 4);
    selector->Add(m_descPart, 0, wxALIGN_CENTER | wxTOP | wxBOTTOM, 4);
    // Two lists share this place because the background has fewer pages; OnSelectPart shows one
    // and hides the other.
    m_partPages = new wxListBox(box, IDC_PART_PAGES, wxDefaultPosition, wxSize(130, 96));
    m_bodyPages = new wxListBox(box, IDC_BODY_PAGES, wxDefaultPosition, wxSize(130, 96));
    selector->Add(m_partPages, 0, wxEXPAND | wxTOP, 4);
    selector->Add(m_bodyPages, 0, wxEXPAND | wxTOP, 4);

    auto* page = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts the group, and m_colorRadio, created later without it, joins the same
    // group. Keep that order, or the two no longer exclude each other.
    m_imageRadio = new wxRadioButton(box, IDC_IMAGE_RADIO, _("Background image"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_imagePath = new wxTextCtrl(box, IDC_IMAGE_PATH, "", wxDefaultPosition, wxSize(200, -1));
    m_browse = new wxButton(box, IDC_BROWSE, _("Reference (&R) ..."));
    m_colorRadio = new wxRadioButton(box, IDC_COLOR_RADIO, _("Background color"));
    m_fontLabel = new wxStaticText(box, wxID_ANY, _("Font:"));
    m_fontText = new wxStaticText(box, IDC_FONT_TEXT, " Verdana,14pt,Bold", wxDefaultPosition,
                                  wxSize(200, -1), wxBORDER_SUNKEN);
    m_selectFont = new wxButton(box, IDC_SELECT_FONT, _("Select (&F) ..."));
    m_colorLabel = new wxStaticText(box, wxID_ANY, _("Color:"));
    m_swatch = new CColorStatic(box, IDC_SWATCH, wxDefaultPosition, wxSize(80, 30));
    m_hLabel = new wxStaticText(box, wxID_ANY, _("Horizontal position:"));
    m_hAlign = new wxChoice(box, IDC_HALIGN);
    m_vLabel = new wxStaticText(box, wxID_ANY, _("Vertical position:"));
    m_vAlign = new wxChoice(box, IDC_VALIGN);
    m_cssLabel = new wxStaticText(box, wxID_ANY, _("CSS"));
    m_css = new wxTextCtrl(box, IDC_CSS, "", wxDefaultPosition, wxSize(210, 130),
                           wxTE_MULTILINE | wxTE_PROCESS_ENTER);
    // The controls of all pages are stacked in one sizer. It gives no room to hidden windows, so
    // ShowPage makes a page by showing some of them and calling Layout.
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_imageRadio, m_imagePath, m_browse, m_colorRadio, m_fontLabel, m_fontText,
             m_selectFont, m_colorLabel, m_swatch, m_hLabel, m_hAlign, m_vLabel, m_vAlign,
             m_cssLabel, m_css}) {
        page->Add(w, 0, wxLEFT | wxTOP, 4);
    }
    auto* displayRow = new wxBoxSizer(wxHORIZONTAL);
    displayRow->Add(selector, 0, wxALL, 2);
    displayRow->Add(page, 1, wxEXPAND | wxALL, 2);
    display->Add(displayRow, 1, wxEXPAND);

    const SharedIds ids{IDC_ITEM_COUNT, IDC_SWITCH,         IDC_SWITCH_SPIN,
                        IDC_EFFECT,     IDC_EFFECT_LENGTH,  IDC_URL,
                        IDC_RECEPTION,  IDC_RECEPTION_SPIN, IDC_PREVIEW};
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(display, 1, wxEXPAND | wxALL, 4);
    left->Add(MakeSwitchingGroup(ids, 3), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(MakeFeedUrlGroup(ids, _("Reception interval (&R):"), 3), 0, wxEXPAND | wxALL, 4);
    right->Add(MakePreviewGroup(ids), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND);
    top->Add(right, 1, wxEXPAND);
    SetSizer(top);

    m_titlePart->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnSelectTitlePart(); });
    m_descPart->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnSelectDescriptionPart(); });
    m_bodyPart->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnSelectBackgroundPart(); });
    m_partPages->Bind(wxEVT_LISTBOX,
                      [this](wxCommandEvent& e) { OnPartPageChanged(e.GetSelection()); });
    m_bodyPages->Bind(wxEVT_LISTBOX,
                      [this](wxCommandEvent& e) { OnBackgroundPageChanged(e.GetSelection()); });
    m_imageRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBackgroundImageChosen(); });
    m_colorRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBackgroundColorChosen(); });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseImage(); });
    m_imagePath->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnImagePathChanged(); });
    // Bound on the view and filtered by the swatch's id, unlike the handlers above, which are
    // bound on their own controls.
    Bind(
        EVT_COLOR_PICKED, [this](wxCommandEvent&) { OnColorPicked(); }, IDC_SWATCH);
    m_selectFont->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectFont(); });
    m_hAlign->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnHorizontalPositionChanged(); });
    m_vAlign->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnVerticalPositionChanged(); });
    m_css->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnCssChanged(); });
    BindSharedControls();
    m_comboItems->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnItemCountChanged(); });
    m_effect->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        newsloom::ChooseAdvancedEffect(m_settings, m_effect->GetSelection());
        // Row 0 is the choice of no effect, so a length is offered for the other rows only.
        m_effectLength->Enable(m_effect->GetSelection() != 0);
        Changed(false);
    });
    // A replaceable function, so the choice of a file can be supplied without the dialog. An empty
    // string means cancelled, which OnBrowseImage tests for.
    chooseImage = [this]() -> std::string {
        wxFileDialog dialog(this, wxFileSelectorPromptStr, "", "",
                            "Image Files(*.bmp;*.jpg;*.gif;*.png)|*.bmp;*.jpg;*.gif;*.png",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
    };
}

void CAdvanced::OnInitialUpdate() {
    feed::FeedSettings& s = m_settings;
    FillEffectLists();
    // Row numbers, not these translated texts, tie the lists to the settings. The order must match
    // HorizontalText, VerticalText and their Row counterparts, and for the page lists the PartPage
    // and BodyPage values.
    m_hAlign->Append(_("Center"));
    m_hAlign->Append(_("Left"));
    m_hAlign->Append(_("Right"));
    m_vAlign->Append(_("Bottom"));
    m_vAlign->Append(_("Middle"));
    m_vAlign->Append(_("Top"));
    m_partPages->Append(_("Font"));
    m_partPages->Append(_("Position"));
    m_partPages->Append(_("Background"));
    m_partPages->Append(_("CSS"));
    m_bodyPages->Append(_("Background"));
    m_bodyPages->Append(_("CSS"));

    s.m_strBasicUrl = s.m_strFeedUrl;
    s.m_strAdvUrl = s.m_strBasicUrl;
    SelectSwitchingRows(s.m_strAdvEffect, wxNOT_FOUND);
    // The edits' first change is their set-up, which their rules take quietly.
    m_editSwitch->SetValue(U(s.m_strSwitchInterval));
    m_editReception->SetValue(U(s.m_strReceptionInterval));
    m_spinSwitch->SetValue(os::ParseLeadingInt(s.m_strSwitchInterval));
    m_spinReception->SetValue(os::ParseLeadingInt(s.m_strReceptionInterval));
    // ChangeValue raises no text event, so loading the address does not count as typing.
    m_url->ChangeValue(U(s.m_strFeedUrl));
    m_pBrowser->Disable();
    s.m_bAdvanced = 1;
    // One blank: an Advanced item has no theme. Assigned as a character,
    // since GCC 12 misreads the copy of a literal here as an overflow.
    s.m_strThemeName.assign(1, ' ');

    // Opening shows a part without changing the item.
    const int modified = s.m_strFeedUrl.empty() ? 0 : s.m_bModified;
    // The stored part is reopened only when m_bAdvReload is 1: then a stored 3 opens the
    // background, while without the flag the title opens. The range check also protects
    // m_lastShown, which is indexed by part - 1. The flag is cleared below, so it works once.
    const int part = s.m_bAdvReload == 1 && s.m_nSelectedPart >= 1 && s.m_nSelectedPart <= 3
                         ? s.m_nSelectedPart
                         : 1;
    s.m_bAdvReload = 0;
    // Must come before OnSelectPart: if that shows the style text page, filling the edit raises a
    // text event, and OnCssChanged stores the text only once m_ready is set.
    m_ready = true;
    OnSelectPart(part);
    // OnSelectPart has set the flag to 1, so the value saved above is put back, before the last
    // Changed. An item without a feed address starts as unmodified.
    s.m_bModified = modified;
    Layout();
    Changed(false);
}

// Rebuilds the preview only when asked, then runs the base class's handling in either case.
// Callers pass false for the effect and the item count, and at the end of opening, where
// OnSelectPart has already refreshed the preview.
void CAdvanced::Changed(bool preview) {
    if (preview) {
        RefreshPreview();
    }
    CFeedView::Changed();
    m_log.Trace("");
}

void CAdvanced::RefreshPreview() {
    if (!m_pBrowser) {
        return;
    }
    feed::PreviewTexts texts{_("RSS Feed Title").utf8_string(),
                             _("RSS Feed Description").utf8_string()};
    // Its images are absolute file URLs; a file base lets the browser load them.
    m_pBrowser->WriteHtml(feed::BuildPreviewHtml(m_settings, texts), m_folders.dataFolder);
}

// Repaints all three labels from m_part, so the one selected before loses its highlight without
// being remembered. m_part must be set first.
void CAdvanced::RepaintPartSelector() {
    Paint(m_titlePart, m_part == 1);
    Paint(m_descPart, m_part == 2);
    Paint(m_bodyPart, m_part == 3);
    Refresh();
}

// part must be 1 to 3, since it indexes m_lastShown. Selecting the part already shown is not
// skipped: its page is filled again from the settings.
void CAdvanced::OnSelectPart(int part) {
    m_part = part;
    m_settings.m_nSelectedPart = part;
    m_lastShown[part - 1] = -1;  // the part's page is shown afresh
    newsloom::PartSettings p = newsloom::PartOf(m_settings, part);
    const bool body = part == 3;
    m_partPages->Show(!body);
    m_bodyPages->Show(body);
    const int rows = body ? 2 : 4;
    // A stored page outside the list falls back to the background page: 7 gives row 2 for the
    // title or description and row 0 for the background part.
    const int row = *p.page >= 0 && *p.page < rows ? *p.page : (body ? 0 : 2);
    (body ? m_bodyPages : m_partPages)->SetSelection(row);
    RepaintPartSelector();
    // SetSelection raises no list event, so the page change is made by hand. The -1 put into
    // m_lastShown above is what gets it past the test for a page already shown.
    OnPageChanged(row);
    m_settings.m_bModified = 1;
    Changed(true);
}

// Also runs for clicks in either page list, where a negative row means no selection. The row has
// to be stored before ShowPage, which takes the page from the settings and not from an argument.
void CAdvanced::OnPageChanged(int row) {
    if (row < 0 || row == m_lastShown[m_part - 1]) {
        return;  // the page already shown: nothing changes
    }
    m_lastShown[m_part - 1] = row;
    newsloom::PartSettings p = newsloom::PartOf(m_settings, m_part);
    *p.page = row;
    ShowPage();
    m_settings.m_bModified = 1;
    Changed(true);
}

// Changes which controls are visible and fills those of the current page. Values are mostly set in
// ways that raise no event, so showing a page does not pass for an edit; the style text is the
// exception.
void CAdvanced::ShowPage() {
    newsloom::PartSettings p = newsloom::PartOf(m_settings, m_part);
    const bool body = m_part == 3;
    // The background part numbers its pages differently, so its row is mapped to the common
    // values: 1 becomes kCssPage (3) and anything else kBackgroundPage (2). The tests below then
    // serve every part.
    const int page =
        body ? (*p.page == newsloom::kBodyCssPage ? newsloom::kCssPage : newsloom::kBackgroundPage)
             : *p.page;
    const bool background = page == newsloom::kBackgroundPage;
    const bool font = page == newsloom::kFontPage;
    const bool position = page == newsloom::kPositionPage;
    const bool css = page == newsloom::kCssPage;
    // Drawing is held until Thaw, so the controls change over in one step without flicker. Every
    // path must reach Thaw.
    Freeze();
    for (wxWindow* w : {static_cast<wxWindow*>(m_imageRadio), static_cast<wxWindow*>(m_imagePath),
                        static_cast<wxWindow*>(m_browse), static_cast<wxWindow*>(m_colorRadio)}) {
        w->Show(background);
    }
    m_fontLabel->Show(font);
    m_fontText->Show(font);
    m_selectFont->Show(font);
    m_colorLabel->Show(font);
    // One swatch serves two pages; PickColor tells from the stored page whether the colour is
    // meant for the font or the background.
    m_swatch->Show(font || background);
    m_hLabel->Show(position);
    m_hAlign->Show(position);
    m_vLabel->Show(position);
    m_vAlign->Show(position);
    m_cssLabel->Show(css);
    m_css->Show(css);
    if (background) {
        // A title or description shown with its image drops its style text.
        if (!body && *p.usesImage == 1) {
            // Only css is emptied. cssText keeps the text, and opening the style text page loads
            // it into the edit, whose change event stores it into both again.
            p.css->clear();
        }
        // SetValue would raise a text event here and have OnImagePathChanged store the path as if
        // it had been typed.
        m_imagePath->ChangeValue(U(*p.imagePath));
        ShowBackgroundMode(*p.usesImage == 1);
    } else if (font) {
        // ShowBackgroundMode may have left the swatch disabled for a part that uses an image; the
        // font colour needs it enabled.
        m_swatch->Enable();
        m_swatch->SetColor(feed::HtmlToColor(*p.fontColor));
        m_fontText->SetLabel(U(newsloom::FontPageText(*p.fontFace, *p.fontSize, *p.fontWeight,
                                                      *p.fontStyle, CatalogText())));
    } else if (position) {
        // Only the display is chosen here. A stored text without a row shows as Right or Bottom,
        // but the setting keeps it until the user picks a row.
        m_hAlign->SetSelection(newsloom::HorizontalRow(*p.align));
        m_vAlign->SetSelection(newsloom::VerticalRow(*p.vAlign));
    } else if (css) {
        // Shown as the page shows it; the edit's change stores it.
        m_css->SetValue(U(newsloom::NormalisedCss(*p.cssText)));
    }
    Layout();
    Thaw();
}

// Sets controls only; usesImage is left to the callers. In image mode the path edit and browse
// button are enabled and the swatch is not, and the reverse in colour mode. Setting the radio
// buttons raises no event, so this does not call itself through their handlers.
void CAdvanced::ShowBackgroundMode(bool image) {
    newsloom::PartSettings p = newsloom::PartOf(m_settings, m_part);
    m_imageRadio->SetValue(image);
    m_colorRadio->SetValue(!image);
    m_imagePath->Enable(image);
    m_browse->Enable(image);
    m_swatch->Enable(!image);
    if (!image) {
        m_swatch->SetColor(feed::HtmlToColor(*p.bgColor));
    }
}

void CAdvanced::OnImagePathChanged() {
    if (m_ready) {
        newsloom::TypeImagePath(m_settings, m_part, m_imagePath->GetValue().utf8_string());
        Changed(true);
    }
}

void CAdvanced::OnItemCountChanged() {
    // Row 0 stands for one item, so row 4 is stored as "5".
    m_settings.m_strItemCount = std::to_string(m_comboItems->GetSelection() + 1);
    m_settings.m_bModified = 1;
    Changed(false);
}

// Stores the choice before updating the controls, since ShowBackgroundMode does not write it. The
// image path and the colour both stay stored, so switching back finds the old value.
void CAdvanced::OnImageChosen(bool image) {
    newsloom::PartSettings p = newsloom::PartOf(m_settings, m_part);
    *p.usesImage = image ? 1 : 0;
    ShowBackgroundMode(image);
    m_settings.m_bModified = 1;
    Changed(true);
}

void CAdvanced::OnBrowseImage() {
    ShowBackgroundMode(true);
    const std::string path = chooseImage();
    // Cancelling stores nothing and leaves the preview as it was.
    if (path.empty()) {
        return;
    }
    newsloom::ChooseImageFile(m_settings, m_part, path);
    // ChooseImageFile has stored the path already; ChangeValue shows it without a second store and
    // preview through OnImagePathChanged.
    m_imagePath->ChangeValue(U(path));
    Changed(true);
}

void CAdvanced::OnColorPicked() {
    // The preview is rebuilt only if the page shown takes a colour; otherwise nothing was stored.
    if (newsloom::PickColor(m_settings, m_part, feed::ColorToHtml(m_swatch->m_crColor))) {
        Changed(true);
    }
}

void CAdvanced::OnSelectFont() {
    // The font pointers of the background part are null, and the lines below dereference them.
    if (m_part != 1 && m_part != 2) {
        return;
    }
    newsloom::PartSettings p = newsloom::PartOf(m_settings, m_part);
    // The dialog opens on the stored font; a size such as "14" is turned into a number first.
    wxFontData data;
    data.SetInitialFont(wxFont(wxFontInfo(os::ParseLeadingInt(*p.fontSize))
                                   .FaceName(InstalledFace(*p.fontFace))
                                   .Bold(*p.fontWeight == "Bold")
                                   .Italic(os::EqualsNoCaseAscii(*p.fontStyle, "italic"))));
    data.EnableEffects(false);
    if (!chooseFont(data)) {
        return;
    }
    const wxFont chosen = data.GetChosenFont();
    const std::string label =
        newsloom::ApplyChosenFont(m_settings, m_part, chosen.GetFaceName().utf8_string(),
                                  chosen.GetPointSize(), chosen.GetWeight() != wxFONTWEIGHT_NORMAL,
                                  chosen.GetStyle() == wxFONTSTYLE_ITALIC, CatalogText());
    // The label takes the form "Verdana, 14pt, Bold" until ShowPage next rebuilds it through
    // FontPageText as " Verdana, 14pt,Bold".
    m_fontText->SetLabel(U(label));
    m_log.Trace(m_part == 1 ? "Title font is success fully changed" : "");
    Changed(true);
}

// Each list writes its own alignment only: a stored one the other list has
// no row for stays as it is.
void CAdvanced::OnHorizontalPositionChanged() {
    *newsloom::PartOf(m_settings, m_part == 1 ? 1 : 2).align =
        newsloom::HorizontalText(m_hAlign->GetSelection());
    m_settings.m_bModified = 1;
    Changed(true);
}

// Any part but the title is taken as the description, so PartOf is never asked for the background,
// whose vAlign is null.
void CAdvanced::OnVerticalPositionChanged() {
    *newsloom::PartOf(m_settings, m_part == 1 ? 1 : 2).vAlign =
        newsloom::VerticalText(m_vAlign->GetSelection());
    m_settings.m_bModified = 1;
    Changed(true);
}

// Runs for typing and also when ShowPage fills the edit. StoreCss removes tabs and line breaks
// from the stored text but not from the edit, so they disappear from view only when the page is
// shown again.
void CAdvanced::OnCssChanged() {
    if (!m_ready) {
        return;
    }
    newsloom::StoreCss(m_settings, m_part, m_css->GetValue().utf8_string());
    Changed(true);
}
