// Small text helpers for the suite's ASCII-only rules (profile keys, file
// endings, host keys): case folding and blank trimming that leave UTF-8
// bytes above 0x7F alone.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Removes blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);
// Equal when A-Z and a-z are taken as the same.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
// A-Z turned into a-z; every other byte unchanged.
std::string AsciiLower(std::string_view text);
// The longest length <= limit that does not split a UTF-8 character of
// text (fixed-width record fields are cut only there).
size_t Utf8CutLength(std::string_view text, size_t limit);
// The number at the start of text, read as atoi reads it: leading white
// space, an optional sign, then digits up to the first other character; 0
// when there are none. Values past the int range saturate.
int ParseLeadingInt(std::string_view text);

}  // namespace os
