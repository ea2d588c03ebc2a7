// CAdvanced: the Advanced view of the feed editor, a panel the frame shows
// for an item styled part by part with style texts in place of a theme. A
// part selector (title, description, page background) and a list of the
// part's pages (Font, Position, Background, CSS; the background has
// Background and CSS) choose which controls show; below are the item count,
// switching interval and effect, to the right the feed URL, reception
// interval and the live preview. Every change goes straight into the frame's
// item and marks it modified.
//
//   auto* view = new CAdvanced(frame, settings, folders, log, prompt, [&] { UpdateTitle(); });
//   view->OnInitialUpdate();
//
// The rules are in advancedrules.h; this class moves values between them and
// the controls; the controls it shares with the Basic view are in
// feedview.h. UI thread only.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "feededitor/ui/feedview.h"

class CColorStatic;
class CStaticTextColor;
class wxButton;
class wxListBox;
class wxRadioButton;
class wxStaticText;

class CAdvanced : public CFeedView {
public:
    static constexpr int IDC_URL = 1000;
    static constexpr int IDC_PREVIEW = 1004;
    static constexpr int IDC_FONT_TEXT = 1015;
    static constexpr int IDC_SELECT_FONT = 1016;
    static constexpr int IDC_COLOR_RADIO = 1032;
    static constexpr int IDC_CSS = 1033;
    static constexpr int IDC_IMAGE_PATH = 1036;
    static constexpr int IDC_BROWSE = 1038;
    static constexpr int IDC_SWATCH = 1041;
    static constexpr int IDC_HALIGN = 1045;
    static constexpr int IDC_VALIGN = 1046;
    static constexpr int IDC_TITLE_PART = 1049;
    static constexpr int IDC_DESC_PART = 1051;
    static constexpr int IDC_BODY_PART = 1053;
    static constexpr int IDC_ITEM_COUNT = 1055;
    static constexpr int IDC_PART_PAGES = 1061;
    static constexpr int IDC_BODY_PAGES = 1062;
    static constexpr int IDC_EFFECT = 1063;
    static constexpr int IDC_EFFECT_LENGTH = 1066;
    static constexpr int IDC_IMAGE_RADIO = 1068;
    static constexpr int IDC_SWITCH = 1071;
    static constexpr int IDC_SWITCH_SPIN = 1072;
    static constexpr int IDC_RECEPTION = 1073;
    static constexpr int IDC_RECEPTION_SPIN = 1074;

    CAdvanced(wxWindow* parent, feed::FeedSettings& settings, const feed::FeedFolders& folders,
              CLog& log, prompt::Prompt& prompt, std::function<void()> updateTitle);

    void OnInitialUpdate();

    // The image file dialog (tests replace it): "" when cancelled.
    std::function<std::string()> chooseImage;

    // 1 title, 2 description, 3 page background.
    int CurrentPart() const { return m_part; }

    void OnSelectPart(int part);
    void OnSelectTitlePart() { OnSelectPart(1); }
    void OnSelectDescriptionPart() { OnSelectPart(2); }
    void OnSelectBackgroundPart() { OnSelectPart(3); }
    // A row of the page list shown (the part's or the background's).
    void OnPageChanged(int row);
    void OnPartPageChanged(int row) { OnPageChanged(row); }
    void OnBackgroundPageChanged(int row) { OnPageChanged(row); }
    void RefreshPreview();

private:
    void ShowPage();
    void ShowBackgroundMode(bool image);
    void RepaintPartSelector();
    void OnImageChosen(bool image);
    void OnBackgroundImageChosen() { OnImageChosen(true); }
    void OnBackgroundColorChosen() { OnImageChosen(false); }
    void OnImagePathChanged();
    void OnItemCountChanged();
    void OnBrowseImage();
    void OnColorPicked();
    void OnSelectFont();
    void OnHorizontalPositionChanged();
    void OnVerticalPositionChanged();
    void OnCssChanged();
    // The preview refreshed when asked, the frame's title, and a trace line.
    void Changed(bool preview);
    void Changed() override { Changed(false); }

    int m_part = 1;
    std::array<int, 3> m_lastShown{{2, 2, 0}};

    CStaticTextColor* m_titlePart = nullptr;
    CStaticTextColor* m_descPart = nullptr;
    CStaticTextColor* m_bodyPart = nullptr;
    wxListBox* m_partPages = nullptr;
    wxListBox* m_bodyPages = nullptr;
    wxRadioButton* m_imageRadio = nullptr;
    wxRadioButton* m_colorRadio = nullptr;
    wxTextCtrl* m_imagePath = nullptr;
    wxButton* m_browse = nullptr;
    CColorStatic* m_swatch = nullptr;
    wxStaticText* m_fontLabel = nullptr;
    wxStaticText* m_fontText = nullptr;
    wxButton* m_selectFont = nullptr;
    wxStaticText* m_colorLabel = nullptr;
    wxStaticText* m_hLabel = nullptr;
    wxChoice* m_hAlign = nullptr;
    wxStaticText* m_vLabel = nullptr;
    wxChoice* m_vAlign = nullptr;
    wxStaticText* m_cssLabel = nullptr;
    wxTextCtrl* m_css = nullptr;
};
