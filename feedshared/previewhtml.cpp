/*
 * Turns the settings into one HTML string. The three style texts are tidied first, in the settings
 * themselves, because later choices search them for lower-case property names. The body tag, the
 * div, the table's style, and a cell and paragraph per row are then built separately and joined at
 * the end. Some pieces hold half-open tags that the next piece closes, so quotes and brackets must
 * stay balanced across them. Where a style repeats a property, CSS takes the later declaration, so
 * the order of appending decides the look.
 */
#include "feedshared/previewhtml.h"

#include "feedshared/feedtext.h"
#include "os/text.h"
#include "shared/filefuncs.h"

namespace feed {

namespace {

// A settings value inside a double-quoted attribute.
std::string A(const std::string& value) {
    return EscapeHtmlText(value);
}

std::string ImageUrl(const std::string& path) {
    return EscapeHtmlText(FileUrl(path));
}

// A plain, case-sensitive substring test: it relies on the tidied lower case, and "color:" is also
// found inside "background-color:".
bool Has(const std::string& css, const char* part) {
    return css.find(part) != std::string::npos;
}

// Everything but "none" in any letter case counts as italic, an empty value included.
bool IsItalic(const std::string& fontStyle) {
    return !os::EqualsNoCaseAscii(fontStyle, "none");
}

void TidyWorkingCopy(std::string& css) {
    ReplaceAll(css, "<css>", "");
    ReplaceAll(css, "</css>", "");
    ReplaceAll(css, ";\r\n", ";");
    // Lowered before the last replacement, so "BACKGROUND-COLOR:;" is caught by it as well.
    css = os::AsciiLower(css);
    ReplaceAll(css, "background-color:;", "background-color:white;");
}

// One row of the table, title or description, with what differs between them.
struct Row {
    // References into the settings, not copies: a Row must not outlive them, and it sees whatever
    // the tidying left.
    const std::string& css;  // the working copy, tidied
    int kind;
    int imageFlag;
    const std::string& imagePath;
    const std::string& bgColor;
    const std::string& fontColor;
    const std::string& fontFace;
    const std::string& fontSize;
    const std::string& fontWeight;
};

// "color:", then font family, size and weight, each unless the style text
// sets it.
std::string FontDeclarations(const Row& r) {
    std::string out;
    if (!Has(r.css, "color:")) {
        out += r.kind == 3 ? "color:black;" : "color:" + A(r.fontColor) + ";";
    }
    if (!Has(r.css, "font-family:")) {
        out += "font-family:" + A(r.fontFace) + ";";
    }
    if (!Has(r.css, "font-size:")) {
        out += "font-size:" + A(r.fontSize) + ";";
    }
    if (!Has(r.css, "font-weight:")) {
        out += "font-weight:" + A(r.fontWeight) + ";";
    }
    return out;
}

// The background unless the style text names one; `white` is the text used
// for an image flag without an image.
std::string DefaultBackground(const Row& r, const char* white) {
    if (CharCount(r.css) >= 2 && Has(r.css, "background")) {
        return "";
    }
    if (r.imageFlag == 1) {
        return r.imagePath.empty() ? white
                                   : "background-image:url('" + ImageUrl(r.imagePath) + "');";
    }
    return "background-color:" + A(r.bgColor) + ";";
}

// The declarations the row's Advanced-view page adds last.
std::string KindDeclarations(const Row& r, const char* colorLead) {
    if (r.kind == 3) {
        return A(r.css) + ";";
    }
    // Other kinds, such as -1, add nothing and keep what FontDeclarations and DefaultBackground
    // chose.
    if (r.kind < 0 || r.kind > 2) {
        return "";
    }
    std::string out;
    if (r.imageFlag == 1) {
        out = r.imagePath.empty() ? ";background-color:white;"
                                  : ";background-image:url('" + ImageUrl(r.imagePath) + "');";
    } else {
        out = ";background-color:" + A(r.bgColor) + ";";
    }
    // out already ends in ";", so colorLead adds at most an empty declaration, which CSS ignores.
    // With background red and font blue the title gets ";background-color:red;;color:blue;" and
    // the description ";background-color:red;color:blue;". The leading ";" ends a declaration that
    // DefaultBackground may have left open.
    return out + colorLead + "color:" + A(r.fontColor) + ";";
}

// Fonts sit on the paragraph here; in the Advanced view they are on the cell and the paragraph
// inherits them.
std::string BasicParagraphStyle(const Row& r) {
    return "style=\"color:" + A(r.fontColor) + ";font-family:" + A(r.fontFace) +
           ";font-size:" + A(r.fontSize) + ";font-weight:" + A(r.fontWeight) + "\"";
}

// Leaves the tag open after a space; the caller appends the style attribute and the closing
// bracket.
std::string Cell(const std::string& valign, const std::string& align) {
    return "<td valign=\"" + A(valign) + "\" align=\"" + A(align) + "\" ";
}

}  // namespace

std::string BuildPreviewHtml(FeedSettings& s, const PreviewTexts& texts) {
    TidyWorkingCopy(s.m_strBodyCss);
    TidyWorkingCopy(s.m_strTitleCss);
    TidyWorkingCopy(s.m_strDescCss);
    // Flags count as set only at exactly 1; any other value takes the off branch.
    const bool advanced = s.m_bAdvanced == 1;
    const bool bodyImage = s.m_bBodyBgImage == 1;
    const std::string& bodyPath = s.m_strBodyBgImagePath;
    const std::string title = EscapeHtmlText(texts.title);
    const std::string description = EscapeHtmlText(texts.description);

    // The style attribute stays open here, so each branch below has to end with the quote and
    // bracket that close it and the tag.
    std::string body = "<body scroll=\"no\"  style=\"margin:1px;";
    if (!advanced) {
        // A path of one or two characters is treated like no path: "ab" gives a white page, "a.b"
        // an image.
        if (bodyImage && CharCount(bodyPath) > 2) {
            body += "background-image:url('" + ImageUrl(bodyPath) + "');\">";
        } else if (bodyImage) {
            body += "background-color:white;\">";
        } else {
            body += "background-color:" + A(s.m_strBodyBgColor) + "\">";
        }
    } else if (s.m_nBodyBgKind == 1) {
        body += s.m_strBodyCss.empty() ? ";background-color:white;\">"
                                       : ";" + A(s.m_strBodyCss) + ";\">";
    } else {
        // Kinds 0 and -1; the view makes no other, and any other is taken alike
        // so that the tag is always closed.
        if (bodyImage && CharCount(bodyPath) > 2) {
            body += ";background-image:url('" + ImageUrl(bodyPath) + "');\">";
        } else if (bodyImage) {
            body += ";background-color:white;\">";
        } else {
            body += ";background-color:" + A(s.m_strBodyBgColor) + "; \">";
        }
    }

    std::string div;
    // This test does not look at the view, so kind 1 gives a styled div in the Basic view too. For
    // other kinds, a body image with a non-empty path gets no div, so no div background covers the
    // picture.
    if (s.m_nBodyBgKind == 1) {
        div = "<div style =\"" + A(s.m_strBodyCss) + ";height: 100%\" align = center;>";
    } else if (!bodyImage) {
        div = "<div style =\"background-color:" + A(s.m_strBodyBgColor) +
              ";height: 100%\" align = center;>";
    } else if (bodyPath.empty()) {
        div = "<div style =\"background-color:white;height: 100%\" align = center;>";
    }

    std::string feedStyle;
    // The image wins over the colour, but needs a path of more than three characters here, one
    // more than the body's. Each branch supplies the bracket that closes the table tag, so no
    // attribute can follow feedStyle.
    if (CharCount(s.m_strFeedBgImagePath) > 3 && s.m_bFeedBgImage == 1) {
        feedStyle = " style=\"background-image:url('" + ImageUrl(s.m_strFeedBgImagePath) + "');\">";
    } else if (!s.m_strFeedBgColor.empty()) {
        feedStyle = " style=\"background-color:" + A(s.m_strFeedBgColor) + "\">";
    } else {
        feedStyle = " style=\"\">";
    }

    const Row titleRow{s.m_strTitleCss,         s.m_nTitleBgKind,     s.m_bTitleBgImage,
                       s.m_strTitleBgImagePath, s.m_strTitleBgColor,  s.m_strTitleFontColor,
                       s.m_strTitleFontFace,    s.m_strTitleFontSize, s.m_strTitleFontWeight};
    const Row descRow{s.m_strDescCss,         s.m_nDescBgKind,     s.m_bDescBgImage,
                      s.m_strDescBgImagePath, s.m_strDescBgColor,  s.m_strDescFontColor,
                      s.m_strDescFontFace,    s.m_strDescFontSize, s.m_strDescFontWeight};
    const bool titleItalic = IsItalic(s.m_strTitleFontStyle);
    const bool descItalic = IsItalic(s.m_strDescFontStyle);
    // The leading bracket closes a "<p " tag, so attributes go before this text.
    const std::string titleText = titleItalic ? "><i>" + title + "</i></p>" : ">" + title + "</p>";

    std::string titleCell = Cell(s.m_strTitleVAlign, s.m_strTitleAlign);
    std::string titleParagraph;
    std::string descCell = Cell(s.m_strDescVAlign, s.m_strDescAlign);
    std::string descParagraph;
    if (!advanced) {
        titleCell += "style=\"background-color:" + A(s.m_strTitleBgColor) + "\">";
        titleParagraph = "<p " + BasicParagraphStyle(titleRow) + titleText;
        descCell += "style=\"background-color:" + A(s.m_strDescBgColor) + "\">";
        descParagraph =
            "<p " + BasicParagraphStyle(descRow) +
            (descItalic ? "><i>RSS Feed Content</i> </p>\n" : ">RSS Feed Content </p>\n");
    } else {
        std::string style = "style=\"";
        // Put first as a fallback: a style text of "background:blue;" lacks "background-color:",
        // gets white here, and then overrides it when KindDeclarations appends the text.
        if (!Has(titleRow.css, "background-color:") && titleRow.kind == 3) {
            style += "background-color:white;";
        }
        style += FontDeclarations(titleRow);
        style += DefaultBackground(titleRow, "background-color:white;");
        if (!Has(titleRow.css, "border-color")) {
            style += ";border-color:#000000;";
        }
        style += KindDeclarations(titleRow, ";");
        titleCell += style + ";\">";
        titleParagraph = "<p " + titleText;

        style = "style=\"";
        if (!Has(descRow.css, "border-color")) {
            style += ";border-color:#000000;";
        }
        style += FontDeclarations(descRow);
        style += DefaultBackground(descRow, "background-color:white");
        style += KindDeclarations(descRow, "");
        descCell += style + "\">";
        descParagraph = "<p" + (descItalic ? "><i>" + description + "</i></p>\n"
                                           : ">" + description + "</p>\n");
    }

    std::string table =
        "<table border=\"0\" cellpadding=\"0\" width=\"100%\" height=\"100%\"" + feedStyle + "\n";
    table += "<tr height=\"30%\">" + titleCell + titleParagraph + "</td></tr>\n";
    table += "<tr height=\"70%\">" + descCell + descParagraph + "</td></tr>";

    return "<html><head><style type=\"text//css\"></style></head>" + body + div + table +
           "</table></div></body></html>";
}

}  // namespace feed
