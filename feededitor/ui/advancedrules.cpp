/*
 * Applies the edits of one part (title, description or background) to the settings without any
 * window. PartOf turns a part number into pointers to that part's fields, and the functions that
 * take a part write through them, so one body of code serves all three. The functions that store
 * something also set m_bModified. The rest translate between stored texts, list rows and labels
 * and change no settings.
 */
#include "feededitor/ui/advancedrules.h"

#include "feededitor/ui/basicrules.h"
#include "feedshared/feedtext.h"
#include "os/text.h"

namespace newsloom {

// The pointers lead into s, so they hold only while s lives. Any part other than 1 or 2 gets the
// background, whose last seven pointers are null: check the part before using a font or alignment
// field.
PartSettings PartOf(feed::FeedSettings& s, int part) {
    if (part == 1) {
        return {&s.m_strTitleBgColor,   &s.m_strTitleBgImagePath, &s.m_strTitleBgImage,
                &s.m_bTitleBgImage,     &s.m_strTitleCss,         &s.m_strTitleCssText,
                &s.m_nTitleBgKind,      &s.m_strTitleFontFace,    &s.m_strTitleFontSize,
                &s.m_strTitleFontColor, &s.m_strTitleFontWeight,  &s.m_strTitleFontStyle,
                &s.m_strTitleAlign,     &s.m_strTitleVAlign};
    }
    if (part == 2) {
        return {&s.m_strDescBgColor,   &s.m_strDescBgImagePath, &s.m_strDescBgImage,
                &s.m_bDescBgImage,     &s.m_strDescCss,         &s.m_strDescCssText,
                &s.m_nDescBgKind,      &s.m_strDescFontFace,    &s.m_strDescFontSize,
                &s.m_strDescFontColor, &s.m_strDescFontWeight,  &s.m_strDescFontStyle,
                &s.m_strDescAlign,     &s.m_strDescVAlign};
    }
    return {&s.m_strBodyBgColor,
            &s.m_strBodyBgImagePath,
            &s.m_strBodyBgImage,
            &s.m_bBodyBgImage,
            &s.m_strBodyCss,
            &s.m_strBodyCssText,
            &s.m_nBodyBgKind,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
}

namespace {

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks at the last three characters only and needs no dot before them; "a.PNG" passes because the
// compare ignores case.
bool HasPictureExtension(const std::string& text) {
    if (text.size() < 3) {
        return false;
    }
    const std::string ext = text.substr(text.size() - 3);
    for (const char* known : {"bmp", "jpg", "gif", "tif", "png"}) {
        if (os::EqualsNoCaseAscii(ext, known)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void TypeImagePath(feed::FeedSettings& s, int part, const std::string& text) {
    PartSettings p = PartOf(s, part);
    *p.imagePath = text;
    // While "pics/a.png" is being typed, "pics/a.pn" leaves the name alone, and the final "g" sets
    // it to "a.png".
    if (HasPictureExtension(text)) {
        *p.imageName = NameOf(text);
    }
    s.m_bModified = 1;
}

void ChooseImageFile(feed::FeedSettings& s, int part, const std::string& path) {
    if (path.empty()) {
        return;
    }
    PartSettings p = PartOf(s, part);
    *p.imagePath = path;
    *p.imageName = NameOf(path);
    *p.usesImage = 1;
    s.m_bModified = 1;
}

bool PickColor(feed::FeedSettings& s, int part, const std::string& color) {
    PartSettings p = PartOf(s, part);
    std::string* target = nullptr;
    // The background is tested first because its page numbers mean other things: its page 0 is the
    // background page, but 0 is also kFontPage, which would choose the null fontColor.
    if (part != 1 && part != 2) {
        target = p.bgColor;
    } else if (*p.page == kFontPage) {
        target = p.fontColor;
    } else if (*p.page == kBackgroundPage) {
        target = p.bgColor;
    }
    // The position and style text pages of the title and description leave target null.
    if (!target) {
        return false;
    }
    *target = color;
    s.m_bModified = 1;
    return true;
}

std::string HorizontalText(int row) {
    static const char* const kTexts[] = {"Center", "left", "right"};
    return row >= 0 && row < 3 ? kTexts[row] : "";
}

std::string VerticalText(int row) {
    static const char* const kTexts[] = {"Bottom", "Middle", "Top"};
    return row >= 0 && row < 3 ? kTexts[row] : "";
}

// The compare must ignore case: HorizontalText stores "left" in lower case, and it has to come
// back as row 1.
int HorizontalRow(const std::string& text) {
    if (os::EqualsNoCaseAscii(text, "Left")) {
        return 1;
    }
    return os::EqualsNoCaseAscii(text, "Center") ? 0 : 2;
}

int VerticalRow(const std::string& text) {
    if (os::EqualsNoCaseAscii(text, "Middle")) {
        return 1;
    }
    return os::EqualsNoCaseAscii(text, "Top") ? 2 : 0;
}

std::string FontPageText(const std::string& face, const std::string& size,
                         const std::string& weight, const std::string& style,
                         const feed::Translate& translate) {
    std::string suffix;
    if (weight == "Bold") {
        suffix = "," + FontWord("Bold", translate);
    }
    if (os::EqualsNoCaseAscii(style, "italic")) {
        suffix += "," + FontWord("Italic", translate);
    }
    return " " + face + ", " + size + "pt" + suffix;
}

std::string ApplyChosenFont(feed::FeedSettings& s, int part, const std::string& face, int points,
                            bool bold, bool italic, const feed::Translate& translate) {
    // Verdana at 14 points, bold but not italic, stores "14", "Bold" and "none" and gives
    // "Verdana, 14pt, Bold" when the words are not translated.
    std::string label;
    if (part == 1 || part == 2) {
        PartSettings p = PartOf(s, part);
        if (!face.empty()) {
            *p.fontFace = face;
        }
        *p.fontSize = std::to_string(points);
        *p.fontWeight = bold ? "Bold" : "none";
        *p.fontStyle = italic ? "italic" : "none";
        // Read back from the settings, so that an empty face shows the one that was kept.
        label = *p.fontFace;
    } else {
        label = face;
    }
    label += ", " + std::to_string(points) + "pt";
    if (bold) {
        label += ", " + FontWord("Bold", translate);
    }
    if (italic) {
        label += ", " + FontWord("Italic", translate);
    }
    s.m_bModified = 1;
    return label;
}

void StoreCss(feed::FeedSettings& s, int part, const std::string& text) {
    if (part < 1 || part > 3) {
        return;
    }
    std::string clean;
    // The characters are dropped, not replaced by a blank: "a:b;", CR LF, "c:d" is stored as
    // "a:b;c:d".
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r') {
            clean += c;
        }
    }
    PartSettings p = PartOf(s, part);
    *p.css = clean;
    *p.cssText = clean;
    s.m_bModified = 1;
}

std::string NormalisedCss(std::string text) {
    // The tags go first, so that ";</css>" followed by CR LF also ends up as a plain ";".
    feed::ReplaceAll(text, "<css>", "");
    feed::ReplaceAll(text, "</css>", "");
    feed::ReplaceAll(text, ";\r\n", ";");
    return text;
}

void ChooseAdvancedEffect(feed::FeedSettings& s, int row) {
    s.m_strAdvEffect = s.m_strEffect = std::to_string(row);
    s.m_bModified = 1;
}

}  // namespace newsloom
