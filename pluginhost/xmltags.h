// The tag reader and the unescape function of the suite's plain XML texts
// (PluginInfo.xml, the schedule and program descriptions the data callbacks
// write). A source unit of its own, with nothing but the standard library,
// so that plug-in modules compile it in instead of linking the host.
//
// An element is the text between the first "<tag>" and the first "</tag>"
// at or after it: byte-wise, case-sensitive, no attributes, no nesting.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/keyhash.h"

// The element's text (a view into `text`) and the opening tag's position;
// -1 and an empty view when either tag is missing.
int GetXmlTagView(std::string_view& out, std::string_view text, std::string_view tag);
// The same, copied into `out`.
int GetXmlTagText(std::string& out, std::string_view text, std::string_view tag);

// Replaces, in this order and each until none is left, "&lt;", "&gt;",
// "&amp;", "&quot;" and "&apos;" ("&amp;amp;" ends as "&", "&amp;lt;" as
// "&lt;").
void XmlUnescape(std::string& text);

// The elements of one text, found by lookup rather than by a scan: the
// positions of its tags are taken in one pass. For any part of the text (a
// view into it) View gives what GetXmlTagView gives for that part. Walks over
// lists whose elements overlap (tags left open, each element reaching to the
// one closing tag) look up every element inside every other; scanning for
// each would read the rest of the text once per opening tag. The text must
// outlive the index.
class CXmlTagIndex {
public:
    explicit CXmlTagIndex(std::string_view text);

    // GetXmlTagView(out, part, tag).
    int View(std::string_view& out, std::string_view part, std::string_view tag) const;
    // The element's text in part; empty when it is missing.
    std::string_view Element(std::string_view part, std::string_view tag) const;
    // Calls `each` with the text of every `tag` element of list, in order:
    // the first one, then the first one after that one's opening tag, and so
    // on, until none is left or `each` answers false.
    void ForEach(std::string_view list, std::string_view tag,
                 const std::function<bool(std::string_view element)>& each) const;

private:
    // The longest name taken: longer ones are no tag the readers look for.
    static constexpr size_t kMaxName = 64;

    // Where each "<name>" starts in the text, in order.
    using Tags = std::unordered_map<std::string_view, std::vector<size_t>, os::KeyHash>;
    // The starts of one name; null when it is nowhere.
    static const std::vector<size_t>* Starts(const Tags& tags, std::string_view name);

    std::string_view m_text;
    Tags m_opens;   // "<name>"
    Tags m_closes;  // "</name>", under name
};
