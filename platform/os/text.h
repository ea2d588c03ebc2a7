// Small text helpers for the suite's ASCII-only rules (profile keys, file
// endings, host keys): case folding and blank trimming that leave UTF-8
// bytes above 0x7F alone.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Removes blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);
// Removes blanks, tabs, line feeds, carriage returns, vertical tabs and
// form feeds at both ends.
std::string_view TrimWhiteSpace(std::string_view text);
// Removes blanks, tabs, carriage returns and line feeds at both ends: a
// line as a file or a terminal hands it over.
std::string_view TrimLine(std::string_view text);
// The same at the start only.
std::string_view TrimLineStart(std::string_view text);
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
// The same reading, false (value untouched) when no digit follows the white
// space and sign, so a caller can keep its default. Touches no memory but
// its arguments: safe in a signal handler.
bool ReadLeadingInt(std::string_view text, int& value);

// Calls onLine with each line of text without its LF or CR LF, empty lines
// included; a last line without a line end counts, an empty text has none.
template <typename F>
void ForEachLine(std::string_view text, F&& onLine) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        onLine(line);
        pos = end + 1;
    }
}

}  // namespace os
