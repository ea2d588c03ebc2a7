// Fuzzes the INI profile reader and writer. An input is a section, a key and
// a value, each ended by a zero byte, and then the file. The file is read once
// into a table of its keys through the section list, and a sample of them is
// looked up by name; then the value is written one by one and in a batch, and
// the key deleted. Besides crashes, hangs and leaks (the sanitizers), it stops
// when a key reads differently by name than in its section, a write that
// succeeded does not read back as written, or it changes another key. Each
// check costs time linear in the file, so a reader that is not shows as slow.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "os/profile.h"
#include "os/text.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

// A missing key reads as this, which no file value can be.
const std::string kMissing("\n");

// Keys looked up by name in each read: every key would make a file of one
// long section cost its length squared.
constexpr size_t kSampled = 32;

// What a written value reads back as: trimmed of blanks, one pair of
// enclosing quotes removed.
std::string AsRead(const std::string& value) {
    std::string_view v = os::TrimBlanks(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

struct Key {
    std::string section, key, value;
};

// Names match without regard to ASCII case; no name holds a line feed.
std::string Id(const std::string& section, const std::string& key) {
    return os::AsciiLower(section) + '\n' + os::AsciiLower(key);
}

// The first key of each name in the first section of each name.
struct Table {
    std::vector<Key> keys;
    std::unordered_map<std::string, size_t> index;

    const Key* Find(const std::string& section, const std::string& key) const {
        const auto it = index.find(Id(section, key));
        return it == index.end() ? nullptr : &keys[it->second];
    }
};

Table ReadAll(const std::string& file) {
    const os::Profile profile(file);
    Table table;
    std::unordered_set<std::string> sections;
    for (const std::string& section : profile.SectionNames()) {
        if (!sections.insert(os::AsciiLower(section)).second) {
            continue;
        }
        for (const auto& [key, value] : profile.Section(section)) {
            if (table.index.emplace(Id(section, key), table.keys.size()).second) {
                table.keys.push_back({section, key, value});
            }
        }
    }
    // A sample spread over the file, by name in the file as read and, for
    // the last of them, in the file read again for the one key.
    const size_t step = table.keys.size() / kSampled + 1;
    for (size_t i = 0; i < table.keys.size(); i += step) {
        const Key& k = table.keys[i];
        if (profile.GetString(k.section, k.key, kMissing) != k.value ||
            !profile.HasKey(k.section, k.key)) {
            Die("a key reads differently by name than in its section");
        }
        if (i + step >= table.keys.size() &&
            os::GetProfileString(k.section, k.key, kMissing, file) != k.value) {
            Die("a key reads differently from the file than from the profile read once");
        }
    }
    return table;
}

bool Matches(const Key& k, const os::ProfileEntry& e) {
    return os::EqualsNoCaseAscii(k.section, e.section) && os::EqualsNoCaseAscii(k.key, e.key);
}

// After a write of the entries: each reads back, and every other key kept
// its value.
void CheckWritten(const std::string& file, const Table& before,
                  const std::vector<os::ProfileEntry>& written) {
    const Table after = ReadAll(file);
    for (const os::ProfileEntry& e : written) {
        std::string expected;  // the last value written under the name counts
        for (const os::ProfileEntry& later : written) {
            if (os::EqualsNoCaseAscii(later.section, e.section) &&
                os::EqualsNoCaseAscii(later.key, e.key)) {
                expected = AsRead(later.value);
            }
        }
        const Key* k = after.Find(e.section, e.key);
        if (!k || k->value != expected ||
            os::GetProfileString(e.section, e.key, kMissing, file) != expected) {
            Die("a written value does not read back");
        }
    }
    for (const Key& k : before.keys) {
        bool overwritten = false;
        for (const os::ProfileEntry& e : written) {
            overwritten = overwritten || Matches(k, e);
        }
        const Key* now = after.Find(k.section, k.key);
        if (!overwritten && (!now || now->value != k.value)) {
            Die("a write changed another key");
        }
    }
}

size_t CountKeys(const std::string& file, const std::string& section, const std::string& key) {
    size_t n = 0;
    for (const auto& entry : os::GetProfileSection(section, file)) {
        n += os::EqualsNoCaseAscii(entry.first, key) ? 1 : 0;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("profile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    for (std::string& part : parts) {
        const size_t end = rest.find('\0');
        if (end == std::string_view::npos) {
            return 0;
        }
        part = std::string(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    const std::string& section = parts[0];
    const std::string& key = parts[1];
    const std::string& value = parts[2];
    const std::string file = fuzzsupport::WriteInput(
        "profile.ini", reinterpret_cast<const uint8_t*>(rest.data()), rest.size());

    Table before = ReadAll(file);
    if (os::WriteProfileString(section, key, value, file)) {
        CheckWritten(file, before, {{section, key, value}});
        const size_t count = CountKeys(file, section, key);
        if (!os::DeleteProfileKey(section, key, file) ||
            CountKeys(file, section, key) + 1 != count) {
            Die("deleting a written key did not remove one key");
        }
    }
    fuzzsupport::WriteInput("profile.ini", reinterpret_cast<const uint8_t*>(rest.data()),
                            rest.size());
    before = ReadAll(file);
    const std::vector<os::ProfileEntry> batch = {
        {section, key, value}, {"Fuzz", key + "2", value}, {section, "Other", "1"}};
    if (os::WriteProfileStrings(file, batch)) {
        CheckWritten(file, before, batch);
    }
    return 0;
}
