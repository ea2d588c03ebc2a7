/*
 * Rewrites a theme's texts line by line, string in and string out. The style sheet passes through
 * three steps in order: its bytes are decoded to UTF-8, its fonts are replaced, and the result is
 * encoded again. The HTML template takes one step of its own and links to the resulting CSS by
 * path. In both, a line with a known marker is replaced as a whole and anything else on it is
 * lost, so a theme's line breaks matter.
 */
#include "feedshared/themetext.h"

#include "feedshared/feedtext.h"
#include "os/text.h"
#include "shared/filefuncs.h"

namespace feed {

namespace {

bool Has(std::string_view line, std::string_view part) {
    return line.find(part) != std::string_view::npos;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string DecodeStyleSheet(std::string_view bytes) {
    if (StartsWith(bytes, kUtf8Bom)) {
        return std::string(bytes.substr(3));
    }
    if (StartsWith(bytes, "\xFF\xFE")) {
        return Utf16LeToUtf8(bytes.substr(2));
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        return Utf16BeToUtf8(bytes.substr(2));
    }
    // ASCII letters in UTF-16LE carry a zero second byte (".H" is 2E 00 48 00), while UTF-8 text
    // normally has no zero byte.
    if (bytes.find('\0') != std::string_view::npos) {
        return Utf16LeToUtf8(bytes);
    }
    return std::string(bytes);
}

std::string TransformStyleSheet(std::string_view text, const FeedSettings& s) {
    enum class Block { kNone, kTitle, kDescription } block = Block::kNone;
    std::string out;
    os::ForEachLine(text, [&](std::string_view source) {
        std::string line(source);
        // An exact match: ".HeaderOpa {" or a trailing space opens no block, and the lines after
        // it pass through unchanged.
        if (line == ".HeaderOpa{") {
            block = Block::kTitle;
        } else if (line == ".DescOpa{") {
            block = Block::kDescription;
        } else if (line == "}") {
            block = Block::kNone;
        } else if (block != Block::kNone) {
            const bool title = block == Block::kTitle;
            bool family = false;
            // The four tests run one after another on the line as it now stands. With a size of
            // 14, "font-size:9px;font-family:Arial;" becomes "font-size:14px;", the family test
            // then finds nothing, and that family is gone.
            if (Has(line, "font-size:")) {
                line = "font-size:" + (title ? s.m_strTitleFontSize : s.m_strDescFontSize) + "px;";
            }
            if (Has(line, "font-family:")) {
                line = "font-family:" + (title ? s.m_strTitleFontFace : s.m_strDescFontFace) + ";";
                family = true;
            }
            if (Has(line, "font-style:")) {
                line = "font-style:" + (title ? s.m_strTitleFontStyle : s.m_strDescFontStyle) + ";";
            }
            if (Has(line, "font-weight:")) {
                line =
                    "font-weight:" + (title ? s.m_strTitleFontWeight : s.m_strDescFontWeight) + ";";
            }
            if (family && !title) {
                line += "\r\nheight:202px;";
            }
        }
        out += line + "\r\n";
    });
    return out;
}

std::string EncodeThemeCss(std::string_view text) {
    // The two bytes are the mark DecodeStyleSheet tests for, so it can read this result back.
    return "\xFF\xFE" + Utf8ToUtf16Le(text);
}

std::string TransformTemplate(std::string_view text, const FeedSettings& s,
                              const std::string& themeCssPath, const PreviewTexts& texts) {
    if (StartsWith(text, kUtf8Bom)) {
        text.remove_prefix(3);
    }
    const std::string title = EscapeHtmlText(texts.title);
    const std::string description = EscapeHtmlText(texts.description);
    // Only "italic" slants the text here; BuildPreviewHtml does so for anything but "none".
    const bool titleItalic = os::EqualsNoCaseAscii(s.m_strTitleFontStyle, "italic");
    const bool descItalic = os::EqualsNoCaseAscii(s.m_strDescFontStyle, "italic");
    std::string out;
    os::ForEachLine(text, [&](std::string_view source) {
        std::string line(source);
        if (Has(line, "<body>")) {
            line = "<body scroll=\"no\" />";
        }
        if (Has(line, "<link") && line.find("href=", 1) != std::string::npos) {
            line = "<link href=\"" + EscapeHtmlText(FileUrl(themeCssPath)) +
                   "\"type=\"text/css\" rel=\"stylesheet\" />";
        }
        // The class and the closing tag must share a line; a cell spread over several lines keeps
        // the theme's own text.
        if (Has(line, "class=\"HeaderOpa\"") && Has(line, "</td>")) {
            line = "<td class=\"HeaderOpa\" align=\"center\">" +
                   (titleItalic ? "<i>" + title + "</i>" : title) + "</td>";
        }
        if (Has(line, "class=\"DescOpa\"") && Has(line, "</td>")) {
            line = "<td class=\"DescOpa\" height=\"180px\" align=\"center\">" +
                   (descItalic ? "<i>" + description + "</i>" : description) + "</td>";
        }
        if (Has(line, "<div") && Has(line, "height:")) {
            line = s.m_bAdvanced == 1 ? "<div style=\"overflow:hidden; height:350px;\">"
                                      : "<div style=\"overflow:hidden; height:270px;\">";
        }
        out += line + "\n";
    });
    return out;
}

}  // namespace feed
