// CBasic: the Basic view of the feed editor, a panel the frame shows for an
// item edited without style sheets: the theme from thumbnails, the feed URL
// and reception interval, the item count, switching interval and effect,
// and the title and description fonts, with the theme's live preview. Every
// change goes straight into the frame's item and marks it modified.
//
//   auto* view = new CBasic(frame, settings, folders, log, prompt, [&] { UpdateTitle(); });
//   view->OnInitialUpdate();
//
// The rules are in basicrules.h; this class moves values between them and
// the controls; the controls it shares with the Advanced view are in
// feedview.h. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/image.h>

#include "feededitor/ui/feedview.h"

class wxImageList;
class wxListCtrl;
class wxStaticText;

class CBasic : public CFeedView {
public:
    static constexpr int IDC_THEMES = 1010;
    static constexpr int IDC_NO_THEMES = 1037;
    static constexpr int IDC_TITLE_FONT_TEXT = 1050;
    static constexpr int IDC_TITLE_FONT = 1069;
    static constexpr int IDC_DESC_FONT_TEXT = 1052;
    static constexpr int IDC_DESC_FONT = 1005;
    static constexpr int IDC_ITEM_COUNT = 1054;
    static constexpr int IDC_SWITCH = 1017;
    static constexpr int IDC_SWITCH_SPIN = 1018;
    static constexpr int IDC_EFFECT = 1063;
    static constexpr int IDC_EFFECT_LENGTH = 1066;
    static constexpr int IDC_URL = 1078;
    static constexpr int IDC_RECEPTION = 1019;
    static constexpr int IDC_RECEPTION_SPIN = 1020;
    static constexpr int IDC_PREVIEW = 1056;

    CBasic(wxWindow* parent, feed::FeedSettings& settings, const feed::FeedFolders& folders,
           CLog& log, prompt::Prompt& prompt, std::function<void()> updateTitle);

    void OnInitialUpdate();

    // A theme picture as its 100 x 75 thumbnail; not Ok() when it cannot be
    // read.
    static wxImage MakeThumbnail(const std::string& path);

    const std::vector<std::string>& ThemeFiles() const { return m_themeFiles; }
    size_t SelectedTheme() const { return m_nSelectedTheme; }

    void OnThemeKey(bool right);
    void OnThemeListKeyDown(wxListEvent& event);
    // A click on the thumbnail of item, or beside the thumbnails (-1): the
    // theme of the thumbnail selected is applied (again) and the item marked.
    void OnThemeListClick(long item);
    wxListCtrl* ThemeList() const { return m_listThemes; }
    void RefreshPreview();

private:
    void OnItemCount();
    void OnEffectChanged();
    void OnSelectFont(bool title);
    void OnSelectTitleFont() { OnSelectFont(true); }
    void OnSelectDescFont() { OnSelectFont(false); }
    void DrawThumbnails();

    wxListCtrl* m_listThemes = nullptr;
    wxImageList* m_imageList = nullptr;
    wxStaticText* m_noThemes = nullptr;
    wxStaticText* m_titleFontText = nullptr;
    wxStaticText* m_descFontText = nullptr;
    std::string m_strImageFolder;
    std::vector<std::string> m_themeFiles;
    size_t m_nSelectedTheme = 0;
};
