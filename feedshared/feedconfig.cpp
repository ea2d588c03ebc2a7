/*
 * Turns the settings of an editor item into the bytes of config.txt and back. Writing takes two
 * steps: BuildConfigText picks the fields and image lines for the given writer, and
 * EncodeConfigFile adds the marks, line ends and UTF-16. Reading runs the other way, from
 * ReadConfigFile, which rebuilds the fields through FieldSplitter, to ApplyConfigFile, which
 * checks the names and fills a copy of the settings before it replaces them. No state is kept
 * between calls. The name checks also decide what may become part of a path when packages are
 * packed and unpacked.
 */
#include "feedshared/feedconfig.h"

#include <algorithm>

#include "feedshared/feedtext.h"
#include "os/fileio.h"
#include "os/text.h"

namespace feed {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";  // U+FEFF in UTF-8

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Pieces of text between separators, empty ones left out.
std::vector<std::string_view> NonEmptyPieces(std::string_view text, char separator) {
    // The pieces are views into text, so they are good only while its buffer lives. "a::b" split
    // at ':' gives "a" and "b".
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

std::string WithoutSemicolons(std::string_view text) {
    std::string out(text);
    out.erase(std::remove(out.begin(), out.end(), ';'), out.end());
    return out;
}

std::string Decimal(int value) {
    return std::to_string(value);
}

// Line 1 and lines 3 to 5 hold one line each; a line break in their text
// would end the line early and shift every line after it.
std::string OneLine(std::string text) {
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
        text.end());
    return text;
}

// Splits at commas across several calls, keeping empty pieces and joining
// the pieces of a style text ("<css>" ... "</css>").
class FieldSplitter {
public:
    void Feed(std::string_view text) {
        for (char c : text) {
            if (c == ',') {
                FinishPiece();
            } else {
                m_piece += c;
                // Marked as they complete, so that a style text fed line by
                // line is not searched again for each line.
                m_pieceOpens = m_pieceOpens || EndsWith(m_piece, "<css>");
                m_pieceCloses = m_pieceCloses || EndsWith(m_piece, "</css>");
            }
        }
    }
    // True when the text so far ends inside a style text.
    bool Open() const { return m_joining ? !m_pieceCloses : (m_pieceOpens && !m_pieceCloses); }
    // Ends the last piece, so an empty text still gives one empty field, and a style text never
    // closed comes out as one field. The fields are moved out, which leaves the splitter used up.
    std::vector<std::string> Finish() {
        FinishPiece();
        if (m_joining) {
            m_fields.push_back(std::move(m_joined));
        }
        return std::move(m_fields);
    }

private:
    // Files the finished piece in one of three ways: appended to an open style text, kept as the
    // start of one, or stored as a field. "a,<css>x,y</css>,b" comes as four pieces: "a" is
    // stored, "<css>x" starts joining, "y</css>" gets its comma back and completes
    // "<css>x,y</css>", and "b" is stored.
    void FinishPiece() {
        if (m_joining) {
            m_joined += ',';
            m_joined += m_piece;
            if (m_pieceCloses) {
                m_fields.push_back(std::move(m_joined));
                m_joining = false;
            }
        } else if (m_pieceOpens && !m_pieceCloses) {
            m_joined = std::move(m_piece);
            m_joining = true;
        } else {
            m_fields.push_back(std::move(m_piece));
        }
        m_piece.clear();
        m_pieceOpens = false;
        m_pieceCloses = false;
    }

    // A closing "</css>" does not count as an opening "<css>", as its last five characters are
    // "/css>".
    static bool EndsWith(std::string_view text, std::string_view end) {
        return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
    }

    std::vector<std::string> m_fields;
    std::string m_piece;
    // The piece holds "<css>", "</css>".
    bool m_pieceOpens = false;
    bool m_pieceCloses = false;
    std::string m_joined;
    bool m_joining = false;
};

// The physical lines of config.txt, each without CR, LF and U+FEFF.
std::vector<std::string> ConfigLines(std::string_view bytes) {
    std::vector<std::string> lines;
    // Decoded to UTF-8 before splitting, because in UTF-16 a byte 0x0A can also be half of another
    // character.
    os::ForEachLine(Utf16LeToUtf8(bytes), [&](std::string_view text) {
        std::string line(text);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        ReplaceAll(line, kBom, "");
        lines.push_back(std::move(line));
    });
    return lines;
}

std::string WithoutCssMarkers(std::string text) {
    ReplaceAll(text, "<css>", "");
    ReplaceAll(text, "</css>", "");
    return text;
}

}  // namespace

std::string PageBackgroundField(const std::string& bodyCssText, ConfigWriter writer,
                                bool advanced) {
    if (bodyCssText.empty()) {
        return "none";
    }
    if (writer == ConfigWriter::kBasicView) {
        // The second colon-separated token of the whole text.
        std::vector<std::string_view> tokens = NonEmptyPieces(bodyCssText, ':');
        // For "background-color:#ffffff;" the tokens are "background-color" and "#ffffff;", and
        // the result is "#ffffff".
        return std::string(
            os::TrimLineStart(WithoutSemicolons(tokens.size() > 1 ? tokens[1] : "")));
    }
    static constexpr std::string_view kAll[] = {"background-color:", "background:", "bgcolor:"};
    // Only the first `keywords` entries of kAll are tried, so "background-color:" must stay at the
    // front for the frame's Advanced save.
    const size_t keywords = (writer == ConfigWriter::kFrame && advanced) ? 1 : 3;
    for (std::string_view declaration : NonEmptyPieces(bodyCssText, ';')) {
        const std::string lower = os::AsciiLower(declaration);
        for (size_t k = 0; k < keywords; ++k) {
            if (StartsWith(lower, kAll[k])) {
                // The value is cut from the lowercased copy: "Background:#FFAA00" gives "#ffaa00".
                std::vector<std::string_view> parts = NonEmptyPieces(lower, ':');
                return std::string(
                    os::TrimLineStart(WithoutSemicolons(parts.size() > 1 ? parts[1] : "")));
            }
        }
    }
    return "none";
}

// Fields are known by position alone, so the order of the appends below is the format:
// BuildConfigFields supplies 0 to 28, and each append adds the next number, from 29 up to 36.
ConfigText BuildConfigText(FeedSettings& s, ConfigWriter writer) {
    const bool advanced = s.m_bAdvanced == 1;
    const bool valuesWritten = writer == ConfigWriter::kAdvancedView || advanced;
    // ApplyConfigFile reads a kind of "-1" as not given and puts 2, 2 and 0 for title, description
    // and page.
    const auto valueOrNone = [&](int value) { return valuesWritten ? Decimal(value) : "-1"; };

    ConfigText text;
    text.url = s.m_strFeedUrl;
    text.line2 = BuildConfigFields(s);
    const bool part =
        writer == ConfigWriter::kFrame || writer == ConfigWriter::kAdvancedView || advanced;
    text.line2 += "," + (part ? Decimal(s.m_nSelectedPart) : "-1");
    text.line2 += "," + PageBackgroundField(s.m_strBodyCssText, writer, advanced);
    text.line2 += "," + valueOrNone(s.m_nTitleBgKind);
    text.line2 += "," + valueOrNone(s.m_nDescBgKind);
    text.line2 += "," + valueOrNone(s.m_nBodyBgKind);
    if (writer == ConfigWriter::kBasicView) {
        return text;
    }
    text.line2 += "," + valueOrNone(s.m_bTitleBgImage);
    text.line2 += "," + valueOrNone(s.m_bDescBgImage);
    text.line2 += "," + valueOrNone(s.m_bBodyBgImage);

    if (writer == ConfigWriter::kFrame && !advanced) {
        return text;
    }
    const bool preview = writer == ConfigWriter::kPreview;
    const auto imageLine = [&](int flag, const std::string& name) -> std::string {
        return flag == 1 && !(preview && name.empty()) ? name : "0";
    };
    // Title, description, page: ReadConfigFile assigns the lines by this order.
    text.imageLines = {imageLine(s.m_bTitleBgImage, s.m_strTitleBgImage),
                       imageLine(s.m_bDescBgImage, s.m_strDescBgImage),
                       imageLine(s.m_bBodyBgImage, s.m_strBodyBgImage)};
    return text;
}

std::string EncodeConfigFile(const ConfigText& text) {
    std::string bytes = Utf8ToUtf16Le(std::string(kBom) + OneLine(text.url) + "\n");
    std::string line2 = std::string(kBom) + text.line2 + "\n";
    // Comes after the final LF is added, so that the end of the line turns into CR LF together
    // with the breaks in the style texts.
    NormalizeLineEnds(line2);
    bytes += Utf8ToUtf16Le(line2);
    for (const std::string& line : text.imageLines) {
        bytes += Utf8ToUtf16Le(std::string(kBom) + OneLine(line) + "\n");
    }
    return bytes;
}

std::vector<std::string> SplitConfigFields(std::string_view line2, bool* open) {
    FieldSplitter splitter;
    splitter.Feed(line2);
    if (open) {
        *open = splitter.Open();
    }
    return splitter.Finish();
}

bool ReadConfigFile(std::string_view bytes, ConfigFile& out) {
    const std::vector<std::string> lines = ConfigLines(bytes);
    if (lines.size() < 2) {
        return false;
    }
    size_t next = 1;
    FieldSplitter splitter;
    splitter.Feed(lines[next++]);
    // A style text with a line break in it goes on over the next lines.
    while (splitter.Open() && next < lines.size()) {
        splitter.Feed("\r\n");
        splitter.Feed(lines[next++]);
    }
    ConfigFile config;
    config.url = lines[0];
    config.fields = splitter.Finish();
    if (config.fields.size() > kFieldAdvanced && config.fields[kFieldAdvanced] == "1") {
        if (lines.size() < next + 3) {
            return false;
        }
        const int replaced[] = {kFieldTitleBg, kFieldDescBg, kFieldBodyBg};
        for (int field : replaced) {
            const std::string& line = lines[next++];
            if (!os::EqualsNoCaseAscii(line, "0")) {
                config.fields[field] = line;
            }
        }
    }
    // out is assigned only at the very end, so a file that cannot be used leaves it unchanged.
    out = std::move(config);
    return true;
}

bool IsPlainName(std::string_view name) {
    if (os::TrimBlanks(name).empty() || name == "." || name == "..") {
        return false;
    }
    // The length 4 is given so that the NUL counts as one of the characters; without it the
    // literal would end before the NUL.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool IsAcceptableThemeName(std::string_view name) {
    return os::TrimBlanks(name).empty() || IsPlainName(name);
}

bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || Contains(name, std::string_view("\0", 1))) {
        return false;
    }
    if (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':')) {
        return false;
    }
    // Only one separator is dropped: "Css/" passes as "Css", while "Css//" becomes "Css/" and
    // fails on the empty last part below.
    if (name.back() == '/' || name.back() == '\\') {
        name.remove_suffix(1);  // a folder entry
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool ApplyConfigFile(FeedSettings& s, const ConfigFile& config, const std::string& unpackFolder) {
    const std::vector<std::string>& f = config.fields;
    // Index 33 is the highest one used below, so this one check covers every f[...] access.
    if (f.size() <= size_t(kFieldBodyKind)) {
        return false;
    }
    const std::string& theme = f[kFieldTheme];
    if (!IsAcceptableThemeName(theme)) {
        return false;
    }
    FeedSettings n = s;

    // The "#" rule: a colour starts with "#", anything else names an image
    // of the package.
    struct Area {
        int field;
        int& flag;
        std::string& color;
        std::string& name;
        std::string& path;
    };
    // The entries hold references into n, so filling them in changes n directly; n may be moved
    // only after the loop.
    Area areas[] = {
        {kFieldBodyBg, n.m_bBodyBgImage, n.m_strBodyBgColor, n.m_strBodyBgImage,
         n.m_strBodyBgImagePath},
        {kFieldTitleBg, n.m_bTitleBgImage, n.m_strTitleBgColor, n.m_strTitleBgImage,
         n.m_strTitleBgImagePath},
        {kFieldDescBg, n.m_bDescBgImage, n.m_strDescBgColor, n.m_strDescBgImage,
         n.m_strDescBgImagePath},
    };
    for (Area& area : areas) {
        const std::string& value = f[area.field];
        if (StartsWith(value, "#")) {
            area.flag = 0;
            area.color = value;
            continue;
        }
        // An empty value is let through: the area becomes an image area with no name and no path.
        if (!value.empty() && !IsPlainName(value)) {
            return false;
        }
        area.flag = 1;
        area.name = value;
        area.path = value.empty() ? std::string() : os::JoinPath(unpackFolder, value);
    }
    const std::string& feedBg = f[kFieldFeedBg];
    // A value of one or two characters, or an empty one, is too short for an image path and is
    // kept as the colour. A longer one is used as the path as it stands, without unpackFolder.
    if (StartsWith(feedBg, "#") || CharCount(feedBg) <= 2) {
        n.m_bFeedBgImage = 0;
        n.m_strFeedBgColor = feedBg;
    } else {
        // The name too, so that a later save writes the image again.
        n.m_bFeedBgImage = 1;
        n.m_strFeedBgImagePath = feedBg;
        n.m_strFeedBgImage = feedBg;
    }

    n.m_strFeedUrl = config.url;
    n.m_strItemCount = f[kFieldItemCount];
    n.m_strTitleFontFace = f[7];
    n.m_strTitleFontSize = f[8];
    n.m_strTitleFontColor = f[9];
    n.m_strTitleFontWeight = f[10];
    n.m_strDescFontFace = f[11];
    n.m_strDescFontSize = f[12];
    n.m_strDescFontColor = f[13];
    n.m_strDescFontWeight = f[14];
    n.m_strSwitchInterval = f[15];
    n.m_strTitleFontStyle = f[16];
    n.m_strDescFontStyle = f[17];
    n.m_strReceptionInterval = f[18];
    n.m_strBodyCss = n.m_strBodyCssText = WithoutCssMarkers(f[kFieldBodyCss]);
    n.m_strTitleCss = n.m_strTitleCssText = WithoutCssMarkers(f[kFieldTitleCss]);
    n.m_strDescCss = n.m_strDescCssText = WithoutCssMarkers(f[kFieldDescCss]);
    n.m_strTitleAlign = f[22];
    n.m_strTitleVAlign = f[23];
    n.m_strDescAlign = f[24];
    n.m_strDescVAlign = f[25];
    n.m_nSelectedPart = os::ParseLeadingInt(f[kFieldSelectedPart]);
    const auto kind = [&](int field, int whenNone) {
        int value = os::ParseLeadingInt(f[field]);
        return value == -1 ? whenNone : value;
    };
    n.m_nTitleBgKind = kind(kFieldTitleKind, 2);
    n.m_nDescBgKind = kind(kFieldDescKind, 2);
    n.m_nBodyBgKind = kind(kFieldBodyKind, 0);
    n.m_strEffectDuration = f[kFieldEffectDuration];
    // An empty theme only clears the flag and leaves the former name; a blank one such as " "
    // counts as set and is stored.
    n.m_bThemeSet = theme.empty() ? 0 : 1;
    if (!theme.empty()) {
        n.m_strThemeName = theme;
    }
    n.m_strEffect = n.m_strAdvEffect = f[kFieldEffect];
    if (f[kFieldAdvanced] == "0") {
        n.m_bAdvanced = 0;
        n.m_strBasicUrl = config.url;
    } else {
        n.m_bAdvanced = 1;
        n.m_strAdvUrl = config.url;
        n.m_bAdvReload = 1;
    }
    s = std::move(n);
    return true;
}

}  // namespace feed
