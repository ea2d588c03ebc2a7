#include "pluginhost/xmltags.h"

#include <algorithm>
#include <cstdint>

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

CXmlTagIndex::CXmlTagIndex(std::string_view text) : m_text(text) {
    // From the end, so that the next '>' is known at each '<': "<tag>" starts
    // at a '<' whose next '>' ends the tag's name, since no name holds a '>'.
    size_t close = std::string_view::npos;
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '>') {
            close = i;
        } else if (text[i] == '<' && close != std::string_view::npos && close - i - 1 <= kMaxName) {
            const std::string_view name = text.substr(i + 1, close - i - 1);
            if (!name.empty() && name.front() == '/') {
                m_closes[name.substr(1)].push_back(i);
            } else {
                m_opens[name].push_back(i);
            }
        }
    }
    for (Tags* tags : {&m_opens, &m_closes}) {
        for (auto& [name, starts] : *tags) {
            std::reverse(starts.begin(), starts.end());
        }
    }
}

const std::vector<size_t>* CXmlTagIndex::Starts(const Tags& tags, std::string_view name) {
    const auto it = tags.find(name);
    return it == tags.end() ? nullptr : &it->second;
}

int CXmlTagIndex::View(std::string_view& out, std::string_view part, std::string_view tag) const {
    const auto base = uintptr_t(m_text.data());
    const auto at = uintptr_t(part.data());
    if (part.empty() || part.size() > m_text.size() || at < base ||
        at - base > m_text.size() - part.size() || tag.size() + 1 > kMaxName ||
        tag.find('>') != std::string_view::npos || (!tag.empty() && tag.front() == '/')) {
        return GetXmlTagView(out, part, tag);  // not in the index
    }
    out = {};
    const size_t from = at - base;
    const size_t to = from + part.size();
    const std::vector<size_t>* opens = Starts(m_opens, tag);
    const std::vector<size_t>* closes = Starts(m_closes, tag);
    if (!opens || !closes) {
        return -1;
    }
    // The first of each that begins in the part must also end in it: any
    // later one would end later still.
    const auto open = std::lower_bound(opens->begin(), opens->end(), from);
    if (open == opens->end() || *open + tag.size() + 2 > to) {
        return -1;
    }
    const auto end = std::lower_bound(closes->begin(), closes->end(), *open);
    if (end == closes->end() || *end + tag.size() + 3 > to) {
        return -1;
    }
    const size_t inner = *open + tag.size() + 2;
    if (inner <= *end) {
        out = m_text.substr(inner, *end - inner);
    }
    return int(*open - from);
}

std::string_view CXmlTagIndex::Element(std::string_view part, std::string_view tag) const {
    std::string_view out;
    View(out, part, tag);
    return out;
}

void CXmlTagIndex::ForEach(std::string_view list, std::string_view tag,
                           const std::function<bool(std::string_view element)>& each) const {
    size_t offset = 0;
    while (offset < list.size()) {
        std::string_view element;
        const int position = View(element, list.substr(offset), tag);
        if (position < 0 || !each(element)) {
            return;
        }
        offset += size_t(position) + 1;
    }
}
