#include "os/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "os/fileio.h"
#include "os/keyhash.h"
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How long a writer waits for another writer of the same folder.
constexpr int kLockRetries = 1000;
constexpr int kLockDelayMs = 10;

// How a reader takes one line without its line end: a "[section]" header,
// a "key=value" line (name trimmed, value trimmed and unquoted) or neither.
// The views point into the line.
struct ParsedLine {
    Line::Kind kind = Line::kOther;
    std::string_view name;
    std::string_view value;
};

ParsedLine ParseLine(std::string_view raw) {
    ParsedLine line;
    std::string_view t = TrimBlanks(raw);
    if (!t.empty() && t.front() == '[') {
        size_t close = t.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::kSection;
            line.name = TrimBlanks(t.substr(1, close - 1));
        }
    } else if (!t.empty() && t.front() != ';') {
        size_t eq = t.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            line.kind = Line::kKey;
            line.name = TrimBlanks(t.substr(0, eq));
            std::string_view v = TrimBlanks(t.substr(eq + 1));
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
                v = v.substr(1, v.size() - 2);
            }
            line.value = v;
        }
    }
    return line;
}

// `byteOrderMark` (optional) tells whether the file began with one.
std::vector<Line> ParseLines(std::string_view rest, bool* byteOrderMark = nullptr) {
    std::vector<Line> lines;
    const bool mark = rest.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (mark) {
        rest.remove_prefix(kByteOrderMark.size());
    }
    if (byteOrderMark) {
        *byteOrderMark = mark;
    }
    lines.reserve(size_t(std::count(rest.begin(), rest.end(), '\n')) + 1);
    ForEachLine(rest, [&](std::string_view raw) {
        const ParsedLine parsed = ParseLine(raw);
        Line line;
        line.kind = parsed.kind;
        line.text = std::string(raw);
        line.name = std::string(parsed.name);
        line.value = std::string(parsed.value);
        lines.push_back(std::move(line));
    });
    return lines;
}

std::vector<Line> ReadLines(const std::string& file, bool* exists, bool* byteOrderMark = nullptr) {
    std::string data;
    *exists = ReadWholeFile(file, data);
    return *exists ? ParseLines(data, byteOrderMark) : std::vector<Line>();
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

// A name the reader takes as it is: not empty, and no blank at either end
// (names are read trimmed).
bool IsWholeName(const std::string& name) {
    return !name.empty() && TrimBlanks(name).size() == name.size();
}

// Whether section, key and value read back as written: a key that begins
// with ';' would be a comment, one that begins with '[' no key at all.
bool IsWritable(const std::string& section, const std::string* key, const std::string* value) {
    return IsWholeName(section) && section.find_first_of("\r\n]") == std::string::npos &&
           (!key || (IsWholeName(*key) && key->find_first_of("\r\n=") == std::string::npos &&
                     key->front() != ';' && key->front() != '[')) &&
           (!value || value->find_first_of("\r\n") == std::string::npos);
}

bool IsBlank(const Line& line) {
    return TrimBlanks(line.text).empty();
}

Line SectionLine(const std::string& name) {
    Line line;
    line.kind = Line::kSection;
    line.name = name;
    line.text = "[" + name + "]";
    return line;
}

Line KeyLine(const std::string& key, const std::string& value) {
    Line line;
    line.kind = Line::kKey;
    line.name = key;
    line.value = value;
    line.text = key + "=" + value;
    return line;
}

// Changes the lines: value set, key removed (no value), or section removed
// (no key). True when anything changed.
bool Apply(std::vector<Line>& lines, const std::string& section, const std::string* key,
           const std::string* value) {
    long s = FindSection(lines, section);
    if (!key) {
        if (s < 0) {
            return false;
        }
        lines.erase(lines.begin() + s, lines.begin() + long(SectionEnd(lines, size_t(s))));
        return true;
    }
    if (s < 0) {
        if (!value) {
            return false;
        }
        lines.push_back(SectionLine(section));
        lines.push_back(KeyLine(*key, *value));
        return true;
    }
    size_t end = SectionEnd(lines, size_t(s));
    for (size_t i = size_t(s) + 1; i < end; ++i) {
        if (lines[i].kind == Line::kKey && EqualsNoCaseAscii(lines[i].name, *key)) {
            if (!value) {
                lines.erase(lines.begin() + long(i));
                return true;
            }
            Line changed = KeyLine(*key, *value);
            if (lines[i].text == changed.text) {
                return false;  // unchanged: not rewritten
            }
            lines[i] = std::move(changed);
            return true;
        }
    }
    if (!value) {
        return false;
    }
    // After the section's last non-blank line.
    size_t at = end;
    while (at > size_t(s) + 1 && IsBlank(lines[at - 1])) {
        --at;
    }
    lines.insert(lines.begin() + long(at), KeyLine(*key, *value));
    return true;
}

// The file's lines as a batch changes them: the lines before the first
// section, then each section by itself, with the first copy of each section
// name and, in a long section, the first line of each key found at once.
// Each change then costs what it writes, not a walk of the file, and moves
// no other section's lines, so a batch costs time linear in the file and
// its changes whatever their shape. Each change writes, to the byte, what
// the one-by-one call it stands for writes into the whole file.
class SectionedLines {
public:
    explicit SectionedLines(std::vector<Line>&& lines) {
        const auto headers = size_t(std::count_if(
            lines.begin(), lines.end(), [](const Line& l) { return l.kind == Line::kSection; }));
        m_sections.reserve(headers);
        m_byName.reserve(headers);
        size_t i = 0;
        for (; i < lines.size() && lines[i].kind != Line::kSection; ++i) {
            m_head.push_back(std::move(lines[i]));
        }
        while (i < lines.size()) {
            Section section;
            section.header = std::move(lines[i]);
            const size_t first = ++i;
            while (i < lines.size() && lines[i].kind != Line::kSection) {
                ++i;
            }
            // The blank lines at the end part it from the next section.
            size_t last = i;
            while (last > first && IsBlank(lines[last - 1])) {
                --last;
            }
            section.body.assign(std::make_move_iterator(lines.begin() + long(first)),
                                std::make_move_iterator(lines.begin() + long(last)));
            section.blanks.assign(std::make_move_iterator(lines.begin() + long(last)),
                                  std::make_move_iterator(lines.begin() + long(i)));
            m_byName[AsciiLower(section.header.name)].sections.push_back(m_sections.size());
            m_sections.push_back(std::move(section));
        }
        lines.clear();
    }

    // Sets the key's first line in the first copy of the section, or adds
    // it after the section's last line that is not blank, or adds the
    // section with it at the end of the file. True when anything changed.
    bool Set(const std::string& name, const std::string& key, const std::string& value) {
        Line line = KeyLine(key, value);
        Section* section = Find(name);
        if (!section) {
            Append(name).body.push_back(std::move(line));
            return true;
        }
        const long at = FirstKey(*section, key);
        if (at >= 0) {
            if (section->body[size_t(at)].text == line.text) {
                return false;  // unchanged: not rewritten
            }
            section->body[size_t(at)] = std::move(line);
            return true;
        }
        if (section->indexed) {
            section->keys.emplace(AsciiLower(key), section->body.size());
        }
        section->body.push_back(std::move(line));
        return true;
    }

    // The first copy's lines up to its last one that is not blank become
    // the keys (the section is added at the end when missing). True when
    // anything changed.
    bool Replace(const ProfileSection& written) {
        std::vector<Line> keyLines;
        keyLines.reserve(written.keys.size());
        for (const auto& [key, value] : written.keys) {
            keyLines.push_back(KeyLine(key, value));
        }
        Section* section = Find(written.name);
        if (!section) {
            Append(written.name).body = std::move(keyLines);
            return true;
        }
        const bool same =
            std::equal(section->body.begin(), section->body.end(), keyLines.begin(), keyLines.end(),
                       [](const Line& a, const Line& b) { return a.text == b.text; });
        if (same) {
            return false;
        }
        section->body = std::move(keyLines);
        section->indexed = false;
        section->keys.clear();
        return true;
    }

    // Removes the first copies of sections, as many of each as `copies`
    // says (by the name in lower case). True when any was removed.
    bool Delete(const TextMap<size_t>& copies) {
        bool removed = false;
        for (const auto& [name, count] : copies) {
            const auto found = m_byName.find(name);
            if (found == m_byName.end()) {
                continue;
            }
            Copies& live = found->second;
            for (size_t n = 0; n < count && live.first < live.sections.size(); ++n) {
                m_sections[live.sections[live.first++]].removed = true;
                removed = true;
            }
        }
        return removed;
    }

    // The lines in file order.
    std::vector<Line> Lines() && {
        size_t count = m_head.size();
        for (const Section& section : m_sections) {
            count += section.removed ? 0 : 1 + section.body.size() + section.blanks.size();
        }
        std::vector<Line> lines = std::move(m_head);
        lines.reserve(count);
        for (Section& section : m_sections) {
            if (section.removed) {
                continue;
            }
            lines.push_back(std::move(section.header));
            lines.insert(lines.end(), std::make_move_iterator(section.body.begin()),
                         std::make_move_iterator(section.body.end()));
            lines.insert(lines.end(), std::make_move_iterator(section.blanks.begin()),
                         std::make_move_iterator(section.blanks.end()));
        }
        return lines;
    }

private:
    // A section longer than this finds its keys through an index.
    static constexpr size_t kWalkedLines = 16;

    struct Section {
        Line header;
        std::vector<Line> body;    // up to the last line that is not blank
        std::vector<Line> blanks;  // the blank lines after it
        bool removed = false;
        bool indexed = false;
        TextMap<size_t> keys;  // the first line of each key in body, once indexed
    };
    // The copies of one section name in file order; those before `first`
    // are removed.
    struct Copies {
        std::vector<size_t> sections;
        size_t first = 0;
    };

    Section* Find(const std::string& name) {
        const auto found = m_byName.find(AsciiLower(name));
        if (found == m_byName.end() || found->second.first == found->second.sections.size()) {
            return nullptr;
        }
        return &m_sections[found->second.sections[found->second.first]];
    }

    Section& Append(const std::string& name) {
        Section section;
        section.header = SectionLine(name);
        m_byName[AsciiLower(name)].sections.push_back(m_sections.size());
        m_sections.push_back(std::move(section));
        return m_sections.back();
    }

    // The index in body of the key's first line, or -1.
    static long FirstKey(Section& section, const std::string& key) {
        if (!section.indexed && section.body.size() > kWalkedLines) {
            for (size_t i = 0; i < section.body.size(); ++i) {
                if (section.body[i].kind == Line::kKey) {
                    section.keys.emplace(AsciiLower(section.body[i].name), i);  // the first stays
                }
            }
            section.indexed = true;
        }
        if (section.indexed) {
            const auto found = section.keys.find(AsciiLower(key));
            return found == section.keys.end() ? -1 : long(found->second);
        }
        for (size_t i = 0; i < section.body.size(); ++i) {
            if (section.body[i].kind == Line::kKey &&
                EqualsNoCaseAscii(section.body[i].name, key)) {
                return long(i);
            }
        }
        return -1;
    }

    std::vector<Line> m_head;  // the lines before the first section
    std::vector<Section> m_sections;
    TextMap<Copies> m_byName;  // by the section name in lower case
};

// Held while one writer reads, changes and replaces a profile file. The file
// itself is replaced by every write, so the lock is an flock on the folder
// that holds it; each holder opens the folder anew, so threads of one
// process exclude each other as processes do.
class FolderWriteLock {
public:
    explicit FolderWriteLock(const std::string& file) {
        const size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : file.substr(0, slash);
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0 && !LockFileExclusive(m_fd, kLockRetries, kLockDelayMs)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderWriteLock() {
        if (m_fd >= 0) {
            ::close(m_fd);  // drops the lock
        }
    }
    FolderWriteLock(const FolderWriteLock&) = delete;
    FolderWriteLock& operator=(const FolderWriteLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads, changes with `change(lines)` (true when anything changed) and
// replaces the file under the folder's lock. `newFileMode` applies to a new
// file only, `fileMode` to the file written in every case.
template <typename Change>
bool ModifyFile(const std::string& file, std::optional<mode_t> newFileMode,
                std::optional<mode_t> fileMode, Change change,
                WriteSync sync = WriteSync::kDurable) {
    FolderWriteLock lock(file);
    if (!lock.Held()) {
        return false;
    }
    bool exists = false;
    bool byteOrderMark = false;
    std::vector<Line> lines = ReadLines(file, &exists, &byteOrderMark);
    if (!exists && errno != ENOENT && PathExists(file)) {
        return false;  // unreadable: never replace what we could not read
    }
    if (!change(lines)) {
        return true;
    }
    std::string out = byteOrderMark ? std::string(kByteOrderMark) : std::string();
    for (const Line& line : lines) {
        out += line.text;
        out += "\r\n";
    }
    return WriteFileAtomic(file, out,
                           fileMode ? fileMode
                           : exists ? std::nullopt
                                    : newFileMode,
                           sync);
}

bool Modify(const std::string& section, const std::string* key, const std::string* value,
            const std::string& file, std::optional<mode_t> newFileMode) {
    if (!IsWritable(section, key, value)) {
        return false;  // would not read back as written
    }
    return ModifyFile(file, newFileMode, std::nullopt,
                      [&](std::vector<Line>& lines) { return Apply(lines, section, key, value); });
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, const std::string& file) {
    return Profile(file).GetString(section, key, defaultValue);
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue,
                  const std::string& file) {
    return Profile(file).GetInt(section, key, defaultValue);
}

bool HasProfileKey(const std::string& section, const std::string& key, const std::string& file) {
    return Profile(file).HasKey(section, key);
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

bool WriteProfileStrings(const std::string& file, const std::vector<ProfileEntry>& entries,
                         std::optional<mode_t> fileMode) {
    ProfileBatch batch(file);
    return batch.WriteStrings(entries) && batch.Commit(fileMode);
}

bool WriteProfileSections(const std::string& file, const std::vector<ProfileSection>& sections,
                          std::optional<mode_t> fileMode, WriteSync sync) {
    ProfileBatch batch(file);
    return batch.WriteSections(sections) && batch.Commit(fileMode, sync);
}

bool DeleteProfileKey(const std::string& section, const std::string& key, const std::string& file) {
    return Modify(section, &key, nullptr, file, std::nullopt);
}

bool DeleteProfileSection(const std::string& section, const std::string& file) {
    return Modify(section, nullptr, nullptr, file, std::nullopt);
}

std::vector<std::string> GetProfileSectionNames(const std::string& file) {
    return Profile(file).SectionNames();
}

std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& section,
                                                                   const std::string& file) {
    return Profile(file).Section(section);
}

struct ProfileBatch::Change {
    std::vector<ProfileEntry> entries;
    std::vector<ProfileSection> sections;
    std::string deleted;  // a section to delete
    size_t copies = 0;
};

ProfileBatch::ProfileBatch(std::string file) : m_file(std::move(file)) {}

ProfileBatch::~ProfileBatch() = default;

bool ProfileBatch::WriteStrings(std::vector<ProfileEntry> entries) {
    for (const ProfileEntry& e : entries) {
        if (!IsWritable(e.section, &e.key, &e.value)) {
            return false;
        }
    }
    m_changes.push_back({std::move(entries), {}, {}, 0});
    return true;
}

bool ProfileBatch::WriteSections(std::vector<ProfileSection> sections) {
    for (const ProfileSection& section : sections) {
        if (!IsWritable(section.name, nullptr, nullptr)) {
            return false;
        }
        for (const auto& [key, value] : section.keys) {
            if (!IsWritable(section.name, &key, &value)) {
                return false;
            }
        }
    }
    m_changes.push_back({{}, std::move(sections), {}, 0});
    return true;
}

bool ProfileBatch::DeleteSection(const std::string& section, size_t copies) {
    if (!IsWritable(section, nullptr, nullptr)) {
        return false;
    }
    m_changes.push_back({{}, {}, section, copies});
    return true;
}

bool ProfileBatch::Commit(std::optional<mode_t> fileMode, WriteSync sync) {
    constexpr size_t kAllCopies = std::numeric_limits<size_t>::max();
    if (m_changes.empty()) {
        return true;
    }
    const std::vector<Change> changes = std::move(m_changes);
    m_changes.clear();
    return ModifyFile(
        m_file, std::nullopt, fileMode,
        [&](std::vector<Line>& lines) {
            SectionedLines file(std::move(lines));
            bool changed = false;
            TextMap<size_t> deleted;  // a run of deletions, made at once
            for (size_t i = 0; i < changes.size(); ++i) {
                const Change& c = changes[i];
                if (c.copies > 0) {
                    // Saturated: a sum that wrapped round would delete none.
                    size_t& copies = deleted[AsciiLower(c.deleted)];
                    copies = c.copies > kAllCopies - copies ? kAllCopies : copies + c.copies;
                }
                if (!deleted.empty() &&
                    (i + 1 == changes.size() || changes[i + 1].deleted.empty())) {
                    changed = file.Delete(deleted) || changed;
                    deleted.clear();
                }
                for (const ProfileEntry& e : c.entries) {
                    changed = file.Set(e.section, e.key, e.value) || changed;
                }
                for (const ProfileSection& section : c.sections) {
                    changed = file.Replace(section) || changed;
                }
            }
            lines = std::move(file).Lines();
            return changed;
        },
        sync);
}

namespace {

// The most of a file a Profile reads: the places in its text are 32 bits.
constexpr size_t kMaxProfileBytes = std::numeric_limits<uint32_t>::max() - 1;

int LowerByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

int CompareNoCaseAscii(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = LowerByte(a[i]);
        const int y = LowerByte(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// What a Profile keeps: the bytes read and, as places in them, only its
// section and key lines, so a file costs little more than its size
// whatever its lines are (blank lines and comments cost nothing).
struct Profile::Lines {
    // A section header (value kHeader) or a key line: name and value as
    // places in text.
    static constexpr uint32_t kHeader = std::numeric_limits<uint32_t>::max();
    struct Entry {
        uint32_t name = 0;
        uint32_t nameSize = 0;
        uint32_t value = kHeader;
        uint32_t valueSize = 0;
    };

    std::string text;
    std::vector<Entry> entries;
    // The first header of each section name, as indexes into entries
    // ordered by name without regard to ASCII case, so a reader that asks
    // many keys never walks the file for a section.
    std::vector<uint32_t> sections;
    bool exists = false;
    bool cut = false;

    std::string_view Name(const Entry& e) const {
        return std::string_view(text).substr(e.name, e.nameSize);
    }
    std::string_view Value(const Entry& e) const {
        return std::string_view(text).substr(e.value, e.valueSize);
    }
    static bool IsHeader(const Entry& e) { return e.value == kHeader; }

    void Parse() {
        entries.clear();
        sections.clear();
        if (text.size() > kMaxProfileBytes) {
            const size_t lineEnd = text.rfind('\n', kMaxProfileBytes - 1);
            text.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        }
        std::string_view rest(text);
        if (rest.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
            rest.remove_prefix(kByteOrderMark.size());
        }
        // Counted first, so the entries take no more room than they need.
        size_t count = 0;
        ForEachLine(rest, [&](std::string_view raw) {
            count += ParseLine(raw).kind != Line::kOther ? 1 : 0;
        });
        entries.reserve(count);
        const char* base = text.data();
        auto at = [base](std::string_view part) { return uint32_t(part.data() - base); };
        ForEachLine(rest, [&](std::string_view raw) {
            const ParsedLine line = ParseLine(raw);
            if (line.kind == Line::kSection) {
                sections.push_back(uint32_t(entries.size()));
                entries.push_back({at(line.name), uint32_t(line.name.size()), kHeader, 0});
            } else if (line.kind == Line::kKey) {
                entries.push_back({at(line.name), uint32_t(line.name.size()), at(line.value),
                                   uint32_t(line.value.size())});
            }
        });
        auto before = [this](uint32_t a, uint32_t b) {
            return CompareNoCaseAscii(Name(entries[a]), Name(entries[b])) < 0;
        };
        // Stable, so the first header of a name leads its run.
        std::stable_sort(sections.begin(), sections.end(), before);
        sections.erase(std::unique(sections.begin(), sections.end(),
                                   [&](uint32_t a, uint32_t b) { return !before(a, b); }),
                       sections.end());
        sections.shrink_to_fit();
    }

    // The index of the section's first header, or entries.size().
    size_t FindSection(std::string_view section) const {
        const auto s = std::lower_bound(sections.begin(), sections.end(), section,
                                        [this](uint32_t e, std::string_view name) {
                                            return CompareNoCaseAscii(Name(entries[e]), name) < 0;
                                        });
        return s != sections.end() && CompareNoCaseAscii(Name(entries[*s]), section) == 0
                   ? *s
                   : entries.size();
    }

    const Entry* Key(const std::string& section, const std::string& key) const {
        for (size_t i = FindSection(section) + 1; i < entries.size() && !IsHeader(entries[i]);
             ++i) {
            if (EqualsNoCaseAscii(Name(entries[i]), key)) {
                return &entries[i];
            }
        }
        return nullptr;
    }
};

Profile::Profile(std::string file) : Profile(std::move(file), kMaxProfileBytes) {}

Profile::Profile(std::string file, size_t maxBytes)
    : m_file(std::move(file)),
      m_maxBytes(std::min(maxBytes, kMaxProfileBytes)),
      m_lines(std::make_unique<Lines>()) {
    Reload();
}

Profile::~Profile() = default;
Profile::Profile(Profile&&) noexcept = default;
Profile& Profile::operator=(Profile&&) noexcept = default;

Profile Profile::FromText(std::string_view text) {
    Profile profile{std::string(), 0};
    profile.m_lines->text = std::string(text);
    profile.m_lines->exists = true;
    profile.m_lines->Parse();
    return profile;
}

void Profile::Reload() {
    m_lines->exists = ReadFileBounded(m_file, m_maxBytes, m_lines->text, &m_lines->cut);
    m_lines->Parse();
}

bool Profile::Exists() const {
    return m_lines->exists;
}

bool Profile::Cut() const {
    return m_lines->cut;
}

std::string Profile::GetString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    const Lines::Entry* line = m_lines->Key(section, key);
    return line ? std::string(m_lines->Value(*line)) : defaultValue;
}

int Profile::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
    const Lines::Entry* line = m_lines->Key(section, key);
    if (!line) {
        return defaultValue;
    }
    int value = defaultValue;
    ReadLeadingInt(m_lines->Value(*line), value);
    return value;
}

bool Profile::HasKey(const std::string& section, const std::string& key) const {
    return m_lines->Key(section, key) != nullptr;
}

std::vector<std::string> Profile::SectionNames() const {
    std::vector<std::string> names;
    for (const Lines::Entry& e : m_lines->entries) {
        if (Lines::IsHeader(e)) {
            names.emplace_back(m_lines->Name(e));
        }
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> Profile::Section(
    const std::string& section) const {
    const std::vector<Lines::Entry>& entries = m_lines->entries;
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = m_lines->FindSection(section) + 1;
         i < entries.size() && !Lines::IsHeader(entries[i]); ++i) {
        out.emplace_back(m_lines->Name(entries[i]), m_lines->Value(entries[i]));
    }
    return out;
}

}  // namespace os
