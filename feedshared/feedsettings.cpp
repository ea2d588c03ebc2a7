/*
 * Puts a feed item's settings into their starting state and turns settings into text: the window
 * caption, HTML colours and the comma-joined fields of config.txt. Nothing is kept between calls;
 * SetDefaults and BuildConfigFields write to the FeedSettings they are given, and the other
 * functions work only on their arguments. BuildConfigFields uses CharCount and ReplaceAll from
 * feedtext, and tidies the style texts before it reads them.
 */
#include "feedshared/feedsettings.h"

#include <cstdio>
#include <cstdlib>

#include "feedshared/feedtext.h"

namespace feed {

// Assigns field by field instead of replacing the whole struct, because some members must outlive
// a reset: m_strTitle, m_strCmdLineFile and the image names are left as they were. A member added
// to FeedSettings keeps its old value here until it gets its own line.
void SetDefaults(FeedSettings& s, const std::string& titleFontFace, const std::string& descFontFace,
                 const std::string& programFolder) {
    s.m_strFeedUrl.clear();
    s.m_strThemeName.clear();
    s.m_strBasicUrl.clear();
    s.m_strAdvUrl.clear();
    s.m_strPackagePath.clear();
    s.m_bModified = 0;
    s.m_bAdvReload = 0;
    s.m_strProgramFolder = programFolder;

    s.m_strItemCount = "3";
    s.m_bThemeSet = 1;
    s.m_strSwitchInterval = "10";
    s.m_strReceptionInterval = "15";
    s.m_strEffect = "1";
    s.m_strAdvEffect = "1";
    s.m_strEffectDuration = "2";
    s.m_bAdvanced = 0;

    // The image names keep their values; only the local files are forgotten.
    s.m_strBodyBgColor = "#ffe5bd";
    s.m_bBodyBgImage = 0;
    s.m_strBodyBgImagePath.clear();
    s.m_strFeedBgColor = "#";
    s.m_bFeedBgImage = 0;
    s.m_strFeedBgImagePath.clear();
    s.m_strTitleBgColor = "#c0893c";
    s.m_bTitleBgImage = 0;
    s.m_strTitleBgImagePath.clear();
    s.m_strDescBgColor = "#ebbe7f";
    s.m_bDescBgImage = 0;
    s.m_strDescBgImagePath.clear();

    s.m_strTitleFontFace = titleFontFace;
    s.m_strTitleFontSize = "15";
    s.m_strTitleFontColor = "#FFFF00";
    s.m_strTitleFontWeight = "Bold";
    s.m_strTitleFontStyle = "none";
    s.m_strDescFontFace = descFontFace;
    s.m_strDescFontSize = "12";
    s.m_strDescFontColor = "#800000";
    s.m_strDescFontWeight = "Bold";
    s.m_strDescFontStyle = "none";
    s.m_strTitleAlign = "center";
    s.m_strTitleVAlign = "middle";
    s.m_strDescAlign = "center";
    s.m_strDescVAlign = "middle";

    // The working copies start as one space while the edited texts start empty, so the two sets
    // differ right after a reset.
    s.m_strBodyCss = " ";
    s.m_strTitleCss = " ";
    s.m_strDescCss = " ";
    s.m_strBodyCssText.clear();
    s.m_strTitleCssText.clear();
    s.m_strDescCssText.clear();
    s.m_nBodyBgKind = 0;
    s.m_nTitleBgKind = 2;
    s.m_nDescBgKind = 2;
    s.m_nSelectedPart = 1;

    s.m_strPreviewX = "100";
    s.m_strPreviewY = "100";
    s.m_strPreviewWidth = "500";
    s.m_strPreviewHeight = "600";
}

// Only the value 1 counts as modified. "Untitled" then gives "Untitled* - Newsloom".
std::string CaptionText(const FeedSettings& s) {
    std::string caption = s.m_strTitle;
    if (s.m_bModified == 1) {
        caption += "*";
    }
    return caption + " - " + kAppTitle;
}

std::string ColorToHtml(ColorRef color) {
    // Exactly "#", six digits and the terminating zero; the masks below hold each component to two
    // digits so that it fits.
    char text[8];
    // Red sits in the lowest byte, so 0xBDE5FF is written as "#ffe5bd".
    std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(color & 0xFF),
                  unsigned((color >> 8) & 0xFF), unsigned((color >> 16) & 0xFF));
    return text;
}

ColorRef HtmlToColor(const std::string& text) {
    size_t first = 0;
    if (text.size() == 7) {
        // The first of seven characters is skipped without checking that it is "#".
        first = 1;
    } else if (text.size() != 6) {
        // The bare "#" that SetDefaults gives the feed table ends here and reads as black.
        return 0;
    }
    const auto component = [&](size_t at) {
        return ColorRef(std::strtoul(text.substr(first + at, 2).c_str(), nullptr, 16));
    };
    // The reverse byte order of the text: "#c0893c" gives 0xC0 | 0x89 << 8 | 0x3C << 16, which is
    // 0x3C89C0.
    return component(0) | component(2) << 8 | component(4) << 16;
}

void NormalizeLineEnds(std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                // Steps over the LF of a pair, which would otherwise add a second line end. CR CR
                // LF still counts as two: the lone CR, then the pair.
                ++i;
            }
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    text = std::move(out);
}

std::string BuildConfigFields(FeedSettings& s) {
    for (std::string* css : {&s.m_strBodyCssText, &s.m_strTitleCssText, &s.m_strDescCssText}) {
        // Matches only CR LF directly after a semicolon: "a:b;" CR LF "c:d;" becomes "a:b;c:d;".
        // The change stays in the settings after the call.
        ReplaceAll(*css, ";\r\n", ";");
    }
    // A field's number is its position here, so entries may not be reordered or dropped. Field 0
    // only tells whether the feed address is longer than 3 characters, not the address. Page,
    // title and description write "1" for an image, whereas the feed table writes the image's
    // name, and falls back to its colour when the local path has 2 characters or fewer. The style
    // texts are wrapped in css tags. Nothing is escaped, so a comma inside a value is written as
    // it stands.
    const std::string fields[] = {
        CharCount(s.m_strFeedUrl) > 3 ? "1" : " ",
        s.m_strItemCount,
        s.m_strThemeName,
        s.m_bBodyBgImage == 1 ? "1" : s.m_strBodyBgColor,
        (s.m_bFeedBgImage == 1 && CharCount(s.m_strFeedBgImagePath) > 2) ? s.m_strFeedBgImage
                                                                         : s.m_strFeedBgColor,
        s.m_bTitleBgImage == 1 ? "1" : s.m_strTitleBgColor,
        s.m_bDescBgImage == 1 ? "1" : s.m_strDescBgColor,
        s.m_strTitleFontFace,
        s.m_strTitleFontSize,
        s.m_strTitleFontColor,
        s.m_strTitleFontWeight,
        s.m_strDescFontFace,
        s.m_strDescFontSize,
        s.m_strDescFontColor,
        s.m_strDescFontWeight,
        s.m_strSwitchInterval,
        s.m_strTitleFontStyle,
        s.m_strDescFontStyle,
        s.m_strReceptionInterval,
        "<css>" + s.m_strBodyCssText + "</css>",
        "<css>" + s.m_strTitleCssText + "</css>",
        "<css>" + s.m_strDescCssText + "</css>",
        s.m_strTitleAlign,
        s.m_strTitleVAlign,
        s.m_strDescAlign,
        s.m_strDescVAlign,
        s.m_bAdvanced == 1 ? "1" : "0",
        s.m_bAdvanced == 1 ? s.m_strAdvEffect : s.m_strEffect,
        s.m_strEffectDuration,
    };
    std::string line;
    for (const std::string& field : fields) {
        // Compares addresses, not values: a later field with the same text as the first, such as
        // "1", must still get its comma.
        if (&field != &fields[0]) {
            line += ',';
        }
        line += field;
    }
    return line;
}

std::string ThemeNameFromThumbnail(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    // A name whose only dot comes first, such as ".png", stays whole instead of becoming empty;
    // "a.b.jpg" gives "a.b".
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

}  // namespace feed
