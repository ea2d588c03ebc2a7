#include "feedviewer/core/pagebuild.h"

#include <algorithm>

#include "feedshared/feedconfig.h"
#include "feedshared/feedtext.h"
#include "feedviewer/core/feed.h"
#include "os/text.h"
#include "shared/filefuncs.h"

namespace newsglass {

namespace {

using feed::StartsWith;

// Fields the viewer reads besides those feedconfig.h names.
enum : int {
    kTitleFontFace = 7,
    kTitleFontSize = 8,
    kTitleFontColor = 9,
    kTitleFontWeight = 10,
    kDescFontFace = 11,
    kDescFontSize = 12,
    kDescFontColor = 13,
    kDescFontWeight = 14,
    kSwitchInterval = 15,
    kTitleFontStyle = 16,
    kDescFontStyle = 17,
    kReceptionInterval = 18,
    kTitleAlign = 22,
    kTitleVAlign = 23,
    kDescAlign = 24,
    kDescVAlign = 25,
};

const std::string& F(const Fields& fields, int index) {
    static const std::string kEmpty;
    return size_t(index) < fields.size() ? fields[size_t(index)] : kEmpty;
}

// A value inside a double-quoted attribute.
std::string A(const std::string& value) {
    return EscapeHtmlText(value);
}

// An image path inside url('...') or an attribute.
std::string Url(const std::string& path) {
    return feed::FileUrl(path);
}

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsColor(const std::string& value) {
    return StartsWith(value, "#");
}

bool IsItalic(const std::string& style) {
    return os::EqualsNoCaseAscii(style, "italic");
}

bool HasFileExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view name =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot + 1 < name.size();
}

std::string WithoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

// A display-list entry as a cell shows it (clean HTML already).
std::string CellText(const std::vector<std::string>& list, size_t index) {
    return index < list.size() ? list[index] : std::string();
}

std::string N(int value) {
    return std::to_string(value);
}

// What the built-in layout's title and description styles differ in.
struct RowFields {
    int css, background, fontFace, fontSize, fontColor, fontWeight, fontStyle, kind, imageFlag;
    bool title;
};
constexpr RowFields kTitleRow = {feed::kFieldTitleCss,
                                 feed::kFieldTitleBg,
                                 kTitleFontFace,
                                 kTitleFontSize,
                                 kTitleFontColor,
                                 kTitleFontWeight,
                                 kTitleFontStyle,
                                 feed::kFieldTitleKind,
                                 feed::kFieldTitleImageFlag,
                                 true};
constexpr RowFields kDescRow = {feed::kFieldDescCss,
                                feed::kFieldDescBg,
                                kDescFontFace,
                                kDescFontSize,
                                kDescFontColor,
                                kDescFontWeight,
                                kDescFontStyle,
                                feed::kFieldDescKind,
                                feed::kFieldDescImageFlag,
                                false};

std::string RowStyle(const Fields& f, const RowFields& r) {
    const std::string& css = F(f, r.css);
    const std::string& bg = F(f, r.background);
    const std::string& weight = F(f, r.fontWeight);
    const std::string& style = F(f, r.fontStyle);
    const std::string image = "background-image:url('" + Url(bg) + "');";
    std::string s;
    if (feed::CharCount(css) >= 3 && F(f, feed::kFieldAdvanced) != "0") {
        if (!Has(css, "background")) {
            s += IsColor(bg) ? ";background:" + bg + ";" : (r.title ? ";" : "") + image;
        }
        if (!Has(css, "font-family")) {
            s += "font-family:" + F(f, r.fontFace) + ";";
        }
        if (!Has(css, "font-size")) {
            s += "font-size:" + F(f, r.fontSize) + ";";
        }
        if (!Has(css, "color:")) {
            s += "color:black;";
        }
        if (!Has(css, r.title ? ";font-weight:" : "font-weight:")) {
            s += "font-weight:" + weight + ";";
        }
        if (!Has(css, "border-color")) {
            s += ";border-color:#000000;";
        }
        if (IsItalic(style)) {
            s += ";font-style:" + style + ";";
        }
        if (os::EqualsNoCaseAscii(weight, "bold")) {
            s += ";font-weight:" + weight + ";";
        }
        const std::string color = ";color:" + F(f, r.fontColor) + ";";
        if (os::EqualsNoCaseAscii(F(f, r.kind), "3")) {
            s += css;
        } else if (os::EqualsNoCaseAscii(F(f, r.imageFlag), "0")) {
            s += r.title ? "background:" + bg + ";" + color.substr(1)
                         : ";background:" + bg + ";" + color;
        } else {
            s += color + (r.title ? ";" : "") + image;
        }
        s += "\"";
    } else {
        s = r.title ? "margin:2px;line-height:100%;" : "line-height:100%;";
        if (IsColor(bg)) {
            s += "background:" + bg + ";";
        } else if (HasFileExtension(bg)) {
            s += image;
        } else {
            s += "background:white;";
        }
        s += ";color:" + F(f, r.fontColor) + "; font-family:" + F(f, r.fontFace) +
             "; font-size:" + F(f, r.fontSize) + ";font-weight:" + weight;
        if (style != "none") {
            s += ";font-style:" + style;
        }
        s += ";\"";
    }
    return WithoutQuotes(std::move(s));
}

std::string PageStyle(const Fields& f) {
    const std::string& css = F(f, feed::kFieldBodyCss);
    const std::string& feedBg = F(f, feed::kFieldFeedBg);
    if (feed::CharCount(css) >= 3 && Has(css, "background")) {
        return "style=\";\" >";
    }
    return IsColor(feedBg) ? "style=\"background-color:" + A(feedBg) + ";\" >"
                           : "style=\"background-image:url('" + Url(feedBg) + "');\" >";
}

}  // namespace

std::string InertLinks(std::string text) {
    feed::ReplaceAll(text, "<a href", "<ahref");
    feed::ReplaceAll(text, "href", "hhhref");
    feed::ReplaceAll(text, "<a", "<aaa");
    feed::ReplaceAll(text, "href=", "href  ");
    feed::ReplaceAll(text, "href", "");
    return text;
}

std::string DisplayTitle(std::string_view title) {
    return SanitizeDescription(title);
}

std::string DisplayDescription(std::string_view description) {
    return SanitizeDescription(InertLinks(std::string(description)));
}

void AppendDisplayTexts(const std::vector<CFeedItem>& items, std::vector<std::string>& list) {
    for (const CFeedItem& item : items) {
        list.push_back(DisplayTitle(item.m_strTitle));
        list.push_back(DisplayDescription(item.m_strDescription));
    }
}

std::string NoticeBox(const std::string& message) {
    return "<table width=\"100%\" style=\"background-color : #FBFFB4; color : #FF5204; \t"
           "border-color : #501900; border-width : 1px; border-style : solid;font-family : "
           "sans-serif; font-size : 12pt; font-weight : bold; height: 100%;\"><tr><td "
           "valign=\"middle\" align=\"center\">" +
           EscapeHtmlText(message) + "</td></tr></table>";
}

int SlotCount(const Fields& fields) {
    return std::clamp(os::ParseLeadingInt(F(fields, feed::kFieldItemCount)), 1, 7);
}

int SwitchIntervalMs(const Fields& fields) {
    return std::clamp(os::ParseLeadingInt(F(fields, kSwitchInterval)), 1, 86400) * 1000;
}

int ReceptionIntervalMs(const Fields& fields) {
    return std::clamp(os::ParseLeadingInt(F(fields, kReceptionInterval)), 1, 1440) * 60000;
}

LayoutNumbers ThemeLayoutNumbers(int width, int height, int slots) {
    LayoutNumbers n;
    n.slots = std::max(slots, 1);
    n.tableWidth = width - 10;
    n.rowWidth = width - 18;
    n.cellWidth = width - 12;
    n.slotHeight = (height - 10) / n.slots;
    n.descriptionHeight = n.slotHeight - 65;
    return n;
}

LayoutNumbers BuiltInLayoutNumbers(int width, int height, int slots) {
    LayoutNumbers n;
    n.slots = std::max(slots, 1);
    n.tableWidth = width - 10;
    n.rowWidth = width - 18;
    n.cellWidth = width - 12;
    n.slotHeight = (height - 12 * n.slots - 10) / n.slots;
    n.titleHeight = n.slotHeight * 40 / 100;
    n.descriptionHeight = n.slotHeight - n.titleHeight;
    return n;
}

std::string DataInputs(const std::vector<std::string>& displayList) {
    std::string out;
    for (size_t i = 0; i + 1 < displayList.size(); i += 2) {
        const std::string n = std::to_string(i / 2 + 1);
        std::string description = displayList[i + 1];
        feed::ReplaceAll(description, "\"", "<doublequote>");
        out += "<input type=\"hidden\" id=\"title_" + n + "\" value=\"" + A(displayList[i]) +
               "\" /><input type=\"hidden\" id=\"description_" + n + "\" value=\"" +
               A(InertLinks(std::move(description))) + "\" />";
    }
    return out;
}

std::string DataBlock(const std::vector<std::string>& displayList, const Fields& fields,
                      const std::string& moduleFolder) {
    return "<div id=\"content\" >" + DataInputs(displayList) + "</div>" +
           "<input type=\"hidden\" id=\"total_count\" value=\"" + N(int(displayList.size() / 2)) +
           "\" >" + "<input type=\"hidden\" id=\"animationcount\" value=\"" + N(SlotCount(fields)) +
           "\"> <input type=\"hidden\" id=\"timeinterval\" value=\"" + N(SwitchIntervalMs(fields)) +
           "\"> <input type=\"hidden\" id=\"selected_animation\" value=\"" +
           A(F(fields, feed::kFieldEffect)) + "\">" +
           "<input type=\"hidden\" id=\"duration\" value=\"" +
           A(F(fields, feed::kFieldEffectDuration)) + "\">" +
           "<input type=\"hidden\" id=\"location\" value=\"" + A(moduleFolder) + "\">" +
           "<input type=\"hidden\" id=\"BackgroundColorId\" value=\"" +
           A(F(fields, feed::kFieldBodyBg)) + "\">" +
           "<input type=\"hidden\" id=\"IsConnected\" value=\"0\" > ";
}

std::string ThemeStyleSheet(std::string_view styleCss, const Fields& f) {
    struct Rule {
        bool header;
        const char* key;
        int field;
        const char* end;
    };
    static const Rule kRules[] = {
        {false, "font-size:", kDescFontSize, "px;"},
        {true, "font-size:", kTitleFontSize, "px;"},
        {true, "font-family:", kTitleFontFace, ";"},
        {false, "font-family:", kDescFontFace, ";"},
        {true, "font-weight:", kTitleFontWeight, ";"},
        {false, "font-weight:", kDescFontWeight, ";"},
    };
    bool inHeader = false;
    bool inDescription = false;
    std::string out;
    os::ForEachLine(styleCss, [&](std::string_view source) {
        std::string line(source);
        if (line == ".HeaderOpa{") {
            inHeader = true;
        } else if (line == ".DescOpa{") {
            inDescription = true;
        }
        if (line == "}") {
            inHeader = inDescription = false;
        } else {
            for (const Rule& rule : kRules) {
                if ((rule.header ? inHeader : inDescription) && Has(line, rule.key)) {
                    line = std::string(rule.key) + F(f, rule.field) + rule.end;
                }
            }
        }
        if (line.find("padding") == 1) {
            line = "padding:5px 0px 0px 3px;";
        }
        out += line + "\r\n";
    });
    return out;
}

std::vector<std::string> ThemeTemplateRows(std::string_view themesHtml) {
    if (StartsWith(themesHtml, "\xEF\xBB\xBF")) {
        themesHtml.remove_prefix(3);
    }
    std::vector<std::string> rows;
    bool started = false;
    bool ended = false;
    os::ForEachLine(themesHtml, [&](std::string_view line) {
        if (ended) {
            return;
        }
        if (!started) {
            if (!Has(line, "<tr>")) {
                return;
            }
            started = true;
            rows.emplace_back(line);
            return;
        }
        rows.emplace_back(line);
        ended = Has(line, "</tr>") && Has(line, "<!--endtr-->");
    });
    return rows;
}

std::string ThemeTable(const std::vector<std::string>& rows, const Fields& f,
                       const LayoutNumbers& n, const std::vector<std::string>& list,
                       size_t& rowIndex) {
    const bool titleItalic = IsItalic(F(f, kTitleFontStyle));
    const bool descItalic = IsItalic(F(f, kDescFontStyle));
    std::string slots;
    for (int k = 1; k <= n.slots; ++k) {
        const std::string K = N(k);
        for (const std::string& row : rows) {
            std::string line = row;
            if (rowIndex >= list.size()) {
                rowIndex = 0;
            }
            if (Has(line, "<div") && Has(line, "height:")) {
                line = "<div id=\"div_id" + K +
                       "\" style=\"overflow:hidden; height:" + N(n.slotHeight) + "px;\">";
            }
            if (Has(line, "id=\"feed_table\"") && Has(line, "table")) {
                line =
                    "<table id=\"feed_table\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
                    "border=\"0\" align=\"center\" height=\"" +
                    N(n.slotHeight) + "px\">";
            }
            if (Has(line, "id=\"tableid\"") && Has(line, "table")) {
                line = "<table id=\"table" + K +
                       "\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" >";
            }
            if (Has(line, "<td class=\"HeaderOpa\"")) {
                const std::string text = CellText(list, rowIndex++);
                line = titleItalic ? "<td class=\"HeaderOpa\" align=\"center\"> <div "
                                     "style=\"overflow:hidden; white-space:nowrap; font-style : "
                                     "italic; width:"
                                   : "<td class=\"HeaderOpa\" align=\"center\"><div "
                                     "style=\"overflow:hidden; white-space:nowrap; width:";
                line +=
                    N(n.rowWidth) + "px;\" id=\"title_content_" + K + "\">" + text + "</div></td>";
            }
            if (Has(line, "<td class=\"DescOpa\"")) {
                const std::string text = CellText(list, rowIndex++);
                if (descItalic) {
                    line = "<td class=\"DescOpa\" align=\"justify\" height=\"" +
                           N(n.descriptionHeight) +
                           "\" valign=\"top\" style=\" font-style : italic; \"  "
                           "id=\"description_content_" +
                           K + "\">" + text + "</td>\n";
                } else {
                    line =
                        "<td class=\"DescOpa\"  align=\"justify\" valign=\"top\"> <div "
                        "style=\"overflow:hidden; height:" +
                        N(n.descriptionHeight) + "px;\" id=\"description_content_" + K + "\">" +
                        text + "</div></td>\n";
                }
            }
            slots += line;
        }
    }
    return "<table id=\"tableid1\" bgcolor=\"#0000FF\" width=\"" + N(n.tableWidth) +
           "\"cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
           "style=\"filter:progid:DXImageTransform.Microsoft.Inset()\">" +
           slots + "</table>";
}

std::string BuiltInTitleStyle(const Fields& fields) {
    return RowStyle(fields, kTitleRow);
}

std::string BuiltInDescriptionStyle(const Fields& fields) {
    return RowStyle(fields, kDescRow);
}

BuiltInPage BuiltInLayout(const Fields& f, const LayoutNumbers& n,
                          const std::vector<std::string>& list) {
    BuiltInPage page;
    const std::string& bodyBg = F(f, feed::kFieldBodyBg);
    if (F(f, feed::kFieldBodyKind) != "0") {
        const std::string& color = F(f, feed::kFieldPageBackground);
        page.bodyAttribute = "bgcolor";
        page.bodyValue = os::EqualsNoCaseAscii(color, "none") ? "white" : color;
    } else if (IsColor(bodyBg)) {
        page.bodyAttribute = "bgcolor";
        page.bodyValue = bodyBg;
    } else {
        page.bodyAttribute = "background";
        page.bodyValue = Url(bodyBg);
    }

    const std::string P = PageStyle(f);
    const std::string T = A(BuiltInTitleStyle(f));
    const std::string D = A(BuiltInDescriptionStyle(f));
    const std::string titleOpen = "<TR><TD valign=\"" + A(F(f, kTitleVAlign)) + "\"align=\"" +
                                  A(F(f, kTitleAlign)) + "\" style =\" height:" + N(n.titleHeight) +
                                  "px; width:" + N(n.rowWidth) + "px;" + T +
                                  "\" id=\"title_content_";
    const std::string descOpen =
        "<TR><TD valign=\"" + A(F(f, kDescVAlign)) + "\" align=\"" + A(F(f, kDescAlign)) +
        "\" style=\"height:" + N(n.descriptionHeight) + "px;" + D + "\" id=\"description_content_";
    const bool titleItalic = IsItalic(F(f, kTitleFontStyle));
    const bool descItalic = IsItalic(F(f, kDescFontStyle));

    std::string table = "<table width=\"" + N(n.tableWidth) +
                        "\"id=\"tableid1\" height=\"100%\"  cellpadding=\"0\" cellspacing=\"0\" "
                        "border=\"0\" style=\" ";
    if (F(f, feed::kFieldAdvanced) == "0") {
        table += IsColor(bodyBg) ? "background-color:" + A(bodyBg) + "\"> <tr><td>"
                                 : "background-image:url('" + Url(bodyBg) + "');\"> <tr><td>";
    } else {
        if (!Has(F(f, feed::kFieldBodyCss), "background")) {
            table += IsColor(bodyBg) ? "background-color:;" : "background-image:url('');";
        }
        table += "\"> <tr><td>";
    }

    size_t index = 0;
    for (int k = 1; k <= n.slots; ++k) {
        const std::string K = N(k);
        std::string title = CellText(list, index);
        std::string description = CellText(list, index + 1);
        if (titleItalic) {
            title = "<i>" + title + "</i>";
        }
        if (descItalic) {
            description = "<i>" + description + "</i>";
        }
        table +=
            "\n<table id=\"table" + K +
            "\" cellpadding=\"0\" cellspacing=\"1\" border=\"0\"><tr><td valign=\"top\" "
            "height=\"" +
            N(n.slotHeight) + "px\"><div style=\"overflow:hidden; width:" + N(n.cellWidth) +
            "px;\" id=\"div_id" + K + "\"height=\"" + N(n.slotHeight) + "\">" +
            "<TABLE BORDER=\"0\" width=\"" + N(n.cellWidth) + "\" height=\"" + N(n.slotHeight) +
            "\"" + P +
            "<tr><td><div style=\"overflow:hidden; white-space:nowrap;height:" + N(n.titleHeight) +
            "px; width:" + N(n.rowWidth) +
            "px;\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" height=\"100%\" "
            "width=\"100%\">" +
            titleOpen + K + "\">" + title + "</td></tr></table>" + "</div>" + "</TD></TR>" +
            "<TR><TD>" + "<div style=\"overflow:hidden;width:" + N(n.rowWidth) +
            "px;height:" + N(n.descriptionHeight) +
            "px;\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" height=\"100%\" "
            "width=\"100%\">" +
            descOpen + K + "\">" + description + "</td></tr></table>" + "</div>" + "</TD></TR>" +
            "</TABLE>" + "</div></td></tr></table>";
        index += 2;
        if (index >= list.size()) {
            index = 0;
        }
    }
    page.table = table + "</td></tr></table>";
    return page;
}

std::string WrapPage(const std::string& pageText, const Fields& f) {
    std::string style;
    if (F(f, feed::kFieldBodyKind) == "1") {
        style = F(f, feed::kFieldBodyCss);
        feed::ReplaceAll(style, ";\r\n", ";");
    } else {
        style = "background-color:" + F(f, feed::kFieldBodyBg) + ";";
    }
    return "<div style =\"" + A(style) + ";margin-left: 4px;height: 100%\";>" + pageText +
           "</table></div>";
}

std::string JsString(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(text.size() + 16);
    const auto u = [&](unsigned code) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += kHex[(code >> shift) & 0xF];
        }
    };
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c < 0x20 || c == '<' || c == '>' || c == 0x7F) {
                u(c);
            } else {
                out += char(c);
            }
            ++i;
            continue;
        }
        // A whole UTF-8 sequence passes; a broken one becomes U+FFFD, so the
        // script is always valid UTF-8.
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        bool valid = length > 0 && c < 0xF5 && i + length <= text.size();
        unsigned code = valid ? (c & (0x7F >> length)) : 0;
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && !(length == 2 && code < 0x80) && !(length == 3 && code < 0x800) &&
                !(length == 4 && code < 0x10000) && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            u(0xFFFD);
            ++i;
        } else if (code == 0x2028 || code == 0x2029) {
            u(code);
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out + "\"";
}

}  // namespace newsglass
