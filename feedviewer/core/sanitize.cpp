// SanitizeDescription (pagebuild.h): a small tag scanner that writes the
// description out again from an allowlist. What reaches the page is
// well-formed by construction: text is escaped (entity references kept),
// only the tags named here are written, without attributes (an image keeps
// its http(s) src, alt, width and height), and every tag written is closed.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feedviewer/core/pagebuild.h"
#include "os/text.h"
#include "shared/filefuncs.h"

namespace newsglass {

namespace {

constexpr std::string_view kKept[] = {
    "b",   "i",   "u",      "s",      "em",   "strong", "small", "big",  "sub",        "sup",
    "tt",  "p",   "div",    "span",   "ul",   "ol",     "li",    "dl",   "dt",         "dd",
    "h1",  "h2",  "h3",     "h4",     "h5",   "h6",     "pre",   "code", "blockquote", "q",
    "del", "ins", "strike", "center", "cite", "br",     "hr",    "img",
};
constexpr std::string_view kVoid[] = {
    "br",    "hr",    "img",  "input", "link", "meta",   "base",    "embed", "source",
    "track", "param", "area", "col",   "wbr",  "keygen", "bgsound", "frame",
};
// Their content is text up to their own end tag, and it goes with them.
constexpr std::string_view kRawText[] = {
    "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript",
};
// Dropped with everything inside them.
constexpr std::string_view kDropped[] = {
    "object", "applet", "form",   "select",   "option", "button",  "svg",    "math",    "template",
    "audio",  "video",  "canvas", "frameset", "head",   "marquee", "portal", "input",   "link",
    "meta",   "base",   "embed",  "source",   "track",  "param",   "frame",  "bgsound", "keygen",
};
// Kept tags open at once; deeper ones lose their tags, never their text.
constexpr size_t kMaxOpen = 64;

template <size_t N>
bool In(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_';
}

struct Tag {
    std::string name;  // lower case
    bool end = false;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Reads the tags of one text. A '<' that begins no complete tag is text,
// and the scan that finds so must not be repeated from the next '<': in
// "<x <x <x ..." every scan would run to the end of the text. The part of a
// tag after its name is read by a small machine whose next step depends only
// on the position and its state, so every (position, state) a scan passes is
// marked, and a scan that reaches a marked one stops there as text. A mark
// left by a scan that found its tag is never reached again: the caller moves
// past every tag found and only reads on from there. So no pair is read
// twice, and a text costs at most a few steps per byte.
class TagReader {
public:
    explicit TagReader(std::string_view text) : m_text(text), m_passed(text.size(), 0) {}

    // Reads a tag at text[pos] == '<'. False when it is no tag (then the
    // '<' is text); pos moves past the tag otherwise.
    bool Read(size_t& pos, Tag& tag);

private:
    enum State : uint8_t {
        kBetween,  // before an attribute, or the tag's end
        kName,
        kEquals,  // just past a name's '='
        kUnquoted,
        kDoubleQuoted,
        kSingleQuoted,
    };
    // The attributes from i (just past the tag's name) to the tag's '>':
    // its position, npos when the text ends first or the scan reaches a
    // marked pair. Without `into` the scan marks its pairs; with it, it
    // reads a tag already found, collecting the attributes.
    size_t Attributes(size_t i, Tag* into);

    std::string_view m_text;
    std::vector<uint8_t> m_passed;  // per byte, the states scans were in there
};

bool TagReader::Read(size_t& pos, Tag& tag) {
    const std::string_view text = m_text;
    size_t i = pos + 1;
    const bool end = i < text.size() && text[i] == '/';
    i += end ? 1 : 0;
    if (i >= text.size() || !std::isalpha(static_cast<unsigned char>(text[i]))) {
        return false;
    }
    // A tag's name ends before the next '<', so names are read once anyway.
    const size_t name = i;
    while (i < text.size() && IsNameChar(text[i])) {
        ++i;
    }
    const size_t close = Attributes(i, nullptr);
    if (close == std::string_view::npos) {
        return false;
    }
    // Cleared rather than replaced, so a tag's buffers serve the next one.
    tag.end = end;
    tag.name.clear();
    for (const char c : text.substr(name, i - name)) {
        tag.name += char(std::tolower(static_cast<unsigned char>(c)));
    }
    tag.attributes.clear();
    Attributes(i, &tag);
    pos = close + 1;
    return true;
}

size_t TagReader::Attributes(size_t i, Tag* into) {
    const std::string_view text = m_text;
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::string name;
    std::string value;
    auto add = [&] {
        if (into) {
            into->attributes.emplace_back(std::move(name), std::move(value));
            name.clear();
            value.clear();
        }
    };
    State state = kBetween;
    for (;;) {
        if (i >= text.size()) {
            return std::string_view::npos;
        }
        if (!into) {
            const uint8_t bit = uint8_t(1u << state);
            if (m_passed[i] & bit) {
                return std::string_view::npos;
            }
            m_passed[i] |= bit;
        }
        const char c = text[i];
        switch (state) {
            case kBetween:
                if (c == '>') {
                    return i;
                }
                if (isSpace(c) || c == '/' || c == '=') {
                    ++i;  // a blank, or a stray '='
                } else {
                    state = kName;
                }
                break;
            case kName:
                if (isSpace(c) || c == '>' || c == '/') {
                    add();
                    state = kBetween;
                } else if (c == '=') {
                    ++i;
                    state = kEquals;
                } else {
                    if (into) {
                        name += char(std::tolower(static_cast<unsigned char>(c)));
                    }
                    ++i;
                }
                break;
            case kEquals:
                if (c == '"' || c == '\'') {
                    ++i;
                    state = c == '"' ? kDoubleQuoted : kSingleQuoted;
                } else {
                    state = kUnquoted;
                }
                break;
            case kUnquoted:
                if (isSpace(c) || c == '>') {
                    add();
                    state = kBetween;
                } else {
                    if (into) {
                        value += c;
                    }
                    ++i;
                }
                break;
            case kDoubleQuoted:
            case kSingleQuoted:
                ++i;
                if (c == (state == kDoubleQuoted ? '"' : '\'')) {
                    add();
                    state = kBetween;
                } else if (into) {
                    value += c;
                }
                break;
        }
    }
}

// The length of an entity reference at text[pos] == '&', 0 when none.
size_t EntityLength(std::string_view text, size_t pos) {
    size_t i = pos + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;
        const size_t digits = i;
        while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                       : std::isdigit(static_cast<unsigned char>(text[i])))) {
            ++i;
        }
        if (i == digits) {
            return 0;
        }
    } else {
        const size_t letters = i;
        while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i == letters) {
            return 0;
        }
    }
    return i < text.size() && text[i] == ';' ? i + 1 - pos : 0;
}

// The few references an attribute value of an image needs decoded, in one
// pass (none of them can form from another's result).
std::string DecodeValue(std::string_view value) {
    constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'},
    };
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        bool decoded = false;
        if (value[i] == '&') {
            for (const auto& [reference, c] : kReferences) {
                if (value.substr(i, reference.size()) == reference) {
                    out += c;
                    i += reference.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) {
            out += value[i++];
        }
    }
    return out;
}

std::string ImageTag(const Tag& tag) {
    std::string src;
    std::string rest;
    for (const auto& [name, raw] : tag.attributes) {
        const std::string value = DecodeValue(raw);
        if (name == "src") {
            src = std::string(os::TrimBlanks(value));
        } else if (name == "alt" || name == "width" || name == "height") {
            rest += " " + name + "=\"" + EscapeHtmlText(value) + "\"";
        }
    }
    const std::string lower = os::AsciiLower(src);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
        return std::string();
    }
    return "<img src=\"" + EscapeHtmlText(src) + "\"" + rest + ">";
}

// Where the end tag of `name` starts at or after pos (npos: none).
size_t FindEndTag(std::string_view text, size_t pos, std::string_view name) {
    while ((pos = text.find("</", pos)) != std::string_view::npos) {
        if (os::EqualsNoCaseAscii(text.substr(pos + 2, name.size()), name) &&
            (pos + 2 + name.size() >= text.size() || !IsNameChar(text[pos + 2 + name.size()]))) {
            return pos;
        }
        pos += 2;
    }
    return std::string_view::npos;
}

// Moves pos past the element `name` that just opened, nested ones included.
void SkipElement(std::string_view text, TagReader& reader, size_t& pos, const std::string& name) {
    int depth = 1;
    Tag tag;
    while (depth > 0 && pos < text.size()) {
        size_t open = text.find('<', pos);
        if (open == std::string_view::npos) {
            pos = text.size();
            return;
        }
        pos = open;
        if (!reader.Read(pos, tag)) {
            ++pos;
            continue;
        }
        if (tag.name == name) {
            depth += tag.end ? -1 : (In(kVoid, name) ? 0 : 1);
        }
    }
}

}  // namespace

std::string SanitizeDescription(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::vector<std::string> open;
    TagReader reader(text);
    size_t pos = 0;
    Tag tag;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '&') {
            const size_t length = EntityLength(text, pos);
            out += length ? std::string(text.substr(pos, length)) : "&amp;";
            pos += length ? length : 1;
            continue;
        }
        if (c == '>') {
            out += "&gt;";
            ++pos;
            continue;
        }
        if (c != '<') {
            out += c;
            ++pos;
            continue;
        }
        if (text.substr(pos, 4) == "<!--") {
            size_t end = text.find("-->", pos + 4);
            pos = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        if (text.substr(pos, 2) == "<!" || text.substr(pos, 2) == "<?") {
            size_t end = text.find('>', pos);
            pos = end == std::string_view::npos ? text.size() : end + 1;
            continue;
        }
        if (!reader.Read(pos, tag)) {
            out += "&lt;";
            ++pos;
            continue;
        }
        if (tag.end) {
            auto match = std::find(open.rbegin(), open.rend(), tag.name);
            if (match != open.rend()) {
                // Closes what opened after it as well, so the nesting holds.
                for (auto it = open.rbegin(); it != match + 1; ++it) {
                    out += "</" + *it + ">";
                }
                open.erase(match.base() - 1, open.end());
            }
            continue;
        }
        if (tag.name == "plaintext") {
            break;
        }
        if (In(kRawText, tag.name)) {
            size_t end = FindEndTag(text, pos, tag.name);
            if (end == std::string_view::npos) {
                break;
            }
            pos = end;
            if (!reader.Read(pos, tag)) {
                break;
            }
            continue;
        }
        if (In(kDropped, tag.name)) {
            if (!In(kVoid, tag.name)) {
                SkipElement(text, reader, pos, tag.name);
            }
            continue;
        }
        if (!In(kKept, tag.name)) {
            continue;  // unknown or inert: its text stays, its tags go
        }
        if (tag.name == "img") {
            out += ImageTag(tag);
        } else if (In(kVoid, tag.name)) {
            out += "<" + tag.name + ">";
        } else if (open.size() < kMaxOpen) {
            out += "<" + tag.name + ">";
            open.push_back(tag.name);
        }
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        out += "</" + *it + ">";
    }
    return out;
}

}  // namespace newsglass
