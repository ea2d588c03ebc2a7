// The whole state of the feed editor's one content item, and the small rules
// on it that need no files.
//
// The editor keeps one FeedSettings for the life of the process; its frame,
// views, page builders and the package writer and reader all work on that
// one object (windows on the UI thread; the preview worker reads it while
// the frame is disabled). Texts are UTF-8 and most numbers are held as the
// decimal text that goes into config.txt. The fields keep the names the
// windows and the format are written against:
//
//   feed::FeedSettings s;
//   feed::SetDefaults(s, folders);        // feedpackage.h
//   s.m_strTitle = "Untitled";
//   frame->SetTitle(feed::CaptionText(s));
//
// There is no validation here: the views and the position dialog keep values
// in range, and the package reader refuses what it cannot apply whole.
#pragma once

#include <cstdint>
#include <string>

namespace feed {

// A colour as the Windows COLORREF the settings were made with: red | green
// << 8 | blue << 16.
using ColorRef = uint32_t;

struct FeedSettings {
    // Document and program state.
    std::string m_strTitle;        // package file name without folder and ".tkp"
    std::string m_strPackagePath;  // empty until saved or opened
    int m_bModified = 0;
    std::string m_strCmdLineFile;
    int m_bAdvReload = 0;
    std::string m_strBasicUrl;
    std::string m_strAdvUrl;
    std::string m_strProgramFolder;

    // Feed and playback.
    std::string m_strFeedUrl;
    std::string m_strItemCount;
    std::string m_strThemeName;
    int m_bThemeSet = 0;
    std::string m_strSwitchInterval;
    std::string m_strReceptionInterval;
    std::string m_strEffect;
    std::string m_strAdvEffect;
    std::string m_strEffectDuration;
    int m_bAdvanced = 0;

    // Areas: page ("body"), feed table, title row, description row. Each
    // image is held as the local file (the preview's and the writer's
    // source) and as its name inside the package.
    std::string m_strBodyBgColor;
    int m_bBodyBgImage = 0;
    std::string m_strBodyBgImagePath;
    std::string m_strBodyBgImage;
    std::string m_strFeedBgColor;
    int m_bFeedBgImage = 0;
    std::string m_strFeedBgImagePath;
    std::string m_strFeedBgImage;
    std::string m_strTitleBgColor;
    int m_bTitleBgImage = 0;
    std::string m_strTitleBgImagePath;
    std::string m_strTitleBgImage;
    std::string m_strDescBgColor;
    int m_bDescBgImage = 0;
    std::string m_strDescBgImagePath;
    std::string m_strDescBgImage;

    // Fonts and alignment.
    std::string m_strTitleFontFace;
    std::string m_strTitleFontSize;
    std::string m_strTitleFontColor;
    std::string m_strTitleFontWeight;
    std::string m_strTitleFontStyle;
    std::string m_strDescFontFace;
    std::string m_strDescFontSize;
    std::string m_strDescFontColor;
    std::string m_strDescFontWeight;
    std::string m_strDescFontStyle;
    std::string m_strTitleAlign;
    std::string m_strTitleVAlign;
    std::string m_strDescAlign;
    std::string m_strDescVAlign;

    // Style texts of the Advanced view: the working copies the preview uses
    // and the texts as edited (those are written).
    std::string m_strBodyCss;
    std::string m_strTitleCss;
    std::string m_strDescCss;
    std::string m_strBodyCssText;
    std::string m_strTitleCssText;
    std::string m_strDescCssText;
    int m_nBodyBgKind = 0;   // 0 colour or image, 1 style text
    int m_nTitleBgKind = 0;  // 0 font, 1 position, 2 background, 3 style text
    int m_nDescBgKind = 0;
    int m_nSelectedPart = 0;  // 1 title, 2 description, 3 page background

    // Where the viewer window of a preview appears.
    std::string m_strPreviewX;
    std::string m_strPreviewY;
    std::string m_strPreviewWidth;
    std::string m_strPreviewHeight;

    friend bool operator==(const FeedSettings&, const FeedSettings&) = default;
};

// The application title (string 57344), the end of every caption.
inline constexpr const char* kAppTitle = "Newsloom";
// String 116, the title of an item never saved.
inline constexpr const char* kUntitled = "Untitled";

// Resets the item to its defaults with the given font faces (strings 275
// and 135) and program folder; feedpackage.h has the form that finds them.
void SetDefaults(FeedSettings& s, const std::string& titleFontFace, const std::string& descFontFace,
                 const std::string& programFolder);

// The frame caption UpdateTitle shows: the title, "*" while modified, " - ",
// the application title.
std::string CaptionText(const FeedSettings& s);

// "#rrggbb" in lower case.
std::string ColorToHtml(ColorRef color);
// "#rrggbb" or "rrggbb" (hexadecimal); any other length gives 0 (black).
ColorRef HtmlToColor(const std::string& text);

// Every line end becomes CR LF: CR LF stays, a lone CR or LF becomes CR LF.
void NormalizeLineEnds(std::string& text);

// Fields 0 to 28 of config.txt line 2, joined by commas. First turns every
// ";" CR LF in the three style texts into ";" (in the settings).
std::string BuildConfigFields(FeedSettings& s);

// The theme a thumbnail file stands for: its file name less the last
// extension ("Ocean.jpg" gives "Ocean", "png.png" gives "png").
std::string ThemeNameFromThumbnail(const std::string& fileName);

}  // namespace feed
