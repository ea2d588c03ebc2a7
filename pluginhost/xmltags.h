// The tag reader and the unescape function of the suite's plain XML texts
// (PluginInfo.xml, the schedule and program descriptions the data callbacks
// write). A source unit of its own, with nothing but the standard library,
// so that plug-in modules compile it in instead of linking the host.
//
// An element is the text between the first "<tag>" and the first "</tag>"
// at or after it: byte-wise, case-sensitive, no attributes, no nesting.
#pragma once

#include <string>
#include <string_view>

// The element's text (a view into `text`) and the opening tag's position;
// -1 and an empty view when either tag is missing.
int GetXmlTagView(std::string_view& out, std::string_view text, std::string_view tag);
// The same, copied into `out`.
int GetXmlTagText(std::string& out, std::string_view text, std::string_view tag);

// Replaces, in this order and each until none is left, "&lt;", "&gt;",
// "&amp;", "&quot;" and "&apos;" ("&amp;amp;" ends as "&", "&amp;lt;" as
// "&lt;").
void XmlUnescape(std::string& text);
