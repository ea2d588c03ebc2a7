#include "pluginhost/xmltags.h"

namespace {

// Replaces every `entity` by `with`, as often as the replacement itself
// forms a new one. `with` is a single character, so a new entity can only
// start at a replaced character; rewriting into a growing output and
// checking its tail therefore gives what repeated first-match replacement
// gives, in one pass.
void ReplaceEntity(std::string& text, std::string_view entity, char with) {
    if (text.find(entity) == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (out.size() >= entity.size() &&
            std::string_view(out).substr(out.size() - entity.size()) == entity) {
            out.resize(out.size() - entity.size());
            out += with;
        }
    }
    text.swap(out);
}

}  // namespace

int GetXmlTagView(std::string_view& out, std::string_view text, std::string_view tag) {
    out = {};
    std::string open;
    open.reserve(tag.size() + 2);
    open.append("<").append(tag).append(">");
    std::string close;
    close.reserve(tag.size() + 3);
    close.append("</").append(tag).append(">");
    const size_t start = text.find(open);
    const size_t end = text.find(close, start == std::string_view::npos ? 0 : start);
    if (start == std::string_view::npos || end == std::string_view::npos || start > end) {
        return -1;
    }
    const size_t inner = start + open.size();
    if (inner <= end) {
        out = text.substr(inner, end - inner);
    }
    return int(start);
}

int GetXmlTagText(std::string& out, std::string_view text, std::string_view tag) {
    std::string_view view;
    const int position = GetXmlTagView(view, text, tag);
    out.assign(view);
    return position;
}

void XmlUnescape(std::string& text) {
    ReplaceEntity(text, "&lt;", '<');
    ReplaceEntity(text, "&gt;", '>');
    ReplaceEntity(text, "&amp;", '&');
    ReplaceEntity(text, "&quot;", '"');
    ReplaceEntity(text, "&apos;", '\'');
}
