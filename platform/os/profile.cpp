#include "os/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "os/fileio.h"
#include "os/text.h"

namespace os {

namespace {

// One physical line of the file, classified.
struct Line {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string text;   // the line as read, without CR LF
    std::string name;   // section or key name
    std::string value;  // key value, trimmed and unquoted
};

std::vector<Line> ReadLines(const std::string& file, bool* exists) {
    std::vector<Line> lines;
    std::string data;
    *exists = ReadWholeFile(file, data);
    if (!*exists) {
        return lines;
    }
    std::string_view rest(data);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
    }
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view raw = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        Line line;
        line.text = std::string(raw);
        std::string_view t = TrimBlanks(raw);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string_view::npos) {
                line.kind = Line::kSection;
                line.name = std::string(TrimBlanks(t.substr(1, close - 1)));
            }
        } else if (!t.empty() && t.front() != ';') {
            size_t eq = t.find('=');
            if (eq != std::string_view::npos && eq > 0) {
                line.kind = Line::kKey;
                line.name = std::string(TrimBlanks(t.substr(0, eq)));
                std::string_view v = TrimBlanks(t.substr(eq + 1));
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') &&
                    v.back() == v.front()) {
                    v = v.substr(1, v.size() - 2);
                }
                line.value = std::string(v);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Index of the first "[section]" line, or -1.
long FindSection(const std::vector<Line>& lines, const std::string& section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::kSection && EqualsNoCaseAscii(lines[i].name, section)) {
            return long(i);
        }
    }
    return -1;
}

// One past the last line that belongs to the section starting at `start`.
size_t SectionEnd(const std::vector<Line>& lines, size_t start) {
    size_t i = start + 1;
    while (i < lines.size() && lines[i].kind != Line::kSection) {
        ++i;
    }
    return i;
}

const Line* FindKey(const std::vector<Line>& lines, const std::string& section,
                    const std::string& key) {
    long s = FindSection(lines, section);
    if (s < 0) {
        return nullptr;
    }
    size_t end = SectionEnd(lines, size_t(s));
    for (size_t i = size_t(s) + 1; i < end; ++i) {
        if (lines[i].kind == Line::kKey && EqualsNoCaseAscii(lines[i].name, key)) {
            return &lines[i];
        }
    }
    return nullptr;
}

bool Save(const std::vector<Line>& lines, const std::string& file, bool exists,
          std::optional<mode_t> newFileMode) {
    std::string out;
    for (const Line& line : lines) {
        out += line.text;
        out += "\r\n";
    }
    return WriteFileAtomic(file, out, exists ? std::nullopt : newFileMode);
}

// Changes the file: value set, key removed (no value), or section removed
// (no key).
bool Modify(const std::string& section, const std::string* key, const std::string* value,
            const std::string& file, std::optional<mode_t> newFileMode) {
    if (section.empty() || section.find_first_of("\r\n]") != std::string::npos ||
        (key && (key->empty() || key->find_first_of("\r\n=") != std::string::npos)) ||
        (value && value->find_first_of("\r\n") != std::string::npos)) {
        return false;  // would not read back as written
    }
    bool exists = false;
    std::vector<Line> lines = ReadLines(file, &exists);
    if (!exists && errno != ENOENT && PathExists(file)) {
        return false;  // unreadable: never replace what we could not read
    }
    long s = FindSection(lines, section);
    if (!key) {
        if (s < 0) {
            return true;
        }
        lines.erase(lines.begin() + s, lines.begin() + long(SectionEnd(lines, size_t(s))));
        return Save(lines, file, exists, newFileMode);
    }
    Line newLine;
    newLine.kind = Line::kKey;
    newLine.name = *key;
    if (value) {
        newLine.value = *value;
        newLine.text = *key + "=" + *value;
    }
    if (s < 0) {
        if (!value) {
            return true;
        }
        Line head;
        head.kind = Line::kSection;
        head.name = section;
        head.text = "[" + section + "]";
        lines.push_back(head);
        lines.push_back(newLine);
        return Save(lines, file, exists, newFileMode);
    }
    size_t end = SectionEnd(lines, size_t(s));
    for (size_t i = size_t(s) + 1; i < end; ++i) {
        if (lines[i].kind == Line::kKey && EqualsNoCaseAscii(lines[i].name, *key)) {
            if (value) {
                if (lines[i].text == newLine.text) {
                    return true;  // unchanged: not rewritten
                }
                lines[i] = newLine;
            } else {
                lines.erase(lines.begin() + long(i));
            }
            return Save(lines, file, exists, newFileMode);
        }
    }
    if (!value) {
        return true;
    }
    // After the section's last non-blank line.
    size_t at = end;
    while (at > size_t(s) + 1 && TrimBlanks(lines[at - 1].text).empty()) {
        --at;
    }
    lines.insert(lines.begin() + long(at), newLine);
    return Save(lines, file, exists, newFileMode);
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, const std::string& file) {
    bool exists = false;
    std::vector<Line> lines = ReadLines(file, &exists);
    const Line* line = FindKey(lines, section, key);
    return line ? line->value : defaultValue;
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue,
                  const std::string& file) {
    bool exists = false;
    std::vector<Line> lines = ReadLines(file, &exists);
    const Line* line = FindKey(lines, section, key);
    if (!line) {
        return defaultValue;
    }
    const char* p = line->value.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p) {
        return defaultValue;
    }
    if (errno == ERANGE || v > 2147483647L || v < -2147483647L - 1) {
        return v < 0 ? int(-2147483647 - 1) : 2147483647;
    }
    return int(v);
}

bool HasProfileKey(const std::string& section, const std::string& key, const std::string& file) {
    bool exists = false;
    std::vector<Line> lines = ReadLines(file, &exists);
    return FindKey(lines, section, key) != nullptr;
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& file,
                        std::optional<mode_t> newFileMode) {
    return Modify(section, &key, &value, file, newFileMode);
}

bool WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& file, std::optional<mode_t> newFileMode) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return WriteProfileString(section, key, buf, file, newFileMode);
}

bool DeleteProfileKey(const std::string& section, const std::string& key, const std::string& file) {
    return Modify(section, &key, nullptr, file, std::nullopt);
}

bool DeleteProfileSection(const std::string& section, const std::string& file) {
    return Modify(section, nullptr, nullptr, file, std::nullopt);
}

std::vector<std::string> GetProfileSectionNames(const std::string& file) {
    bool exists = false;
    std::vector<std::string> names;
    for (const Line& line : ReadLines(file, &exists)) {
        if (line.kind == Line::kSection) {
            names.push_back(line.name);
        }
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& section,
                                                                   const std::string& file) {
    bool exists = false;
    std::vector<Line> lines = ReadLines(file, &exists);
    std::vector<std::pair<std::string, std::string>> out;
    long s = FindSection(lines, section);
    if (s < 0) {
        return out;
    }
    size_t end = SectionEnd(lines, size_t(s));
    for (size_t i = size_t(s) + 1; i < end; ++i) {
        if (lines[i].kind == Line::kKey) {
            out.emplace_back(lines[i].name, lines[i].value);
        }
    }
    return out;
}

}  // namespace os
