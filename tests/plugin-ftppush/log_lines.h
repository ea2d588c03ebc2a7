// Reading the plug-in log's lines in tests: "YYYY/MM/DD hh:mm:ss: " and the
// rest of the line.
#pragma once

#include <cctype>
#include <string>
#include <vector>

namespace hoistertest {

// The line without its time stamp; false when it does not start with one.
inline bool WithoutStamp(const std::string& line, std::string& rest) {
    const std::string form = "0000/00/00 00:00:00: ";
    if (line.size() < form.size()) {
        return false;
    }
    for (size_t i = 0; i < form.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (form[i] == '0' ? !digit : line[i] != form[i]) {
            return false;
        }
    }
    rest = line.substr(form.size());
    return true;
}

// The lines of a text split at "\r\n"; a piece after the last one is a line
// too.
inline std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace hoistertest
