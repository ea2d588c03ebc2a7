// Fuzzes the INI profile reader and writer. An input is a section, a key and
// a value, each ended by a zero byte, and then the file. Every key of the
// file is read through the section list and by name; then the value is
// written one by one and in a batch, and the key deleted. Besides crashes,
// hangs and leaks (the sanitizers), it stops when a key reads differently by
// name than in its section, a write that succeeded does not read back as
// written, or it changes another key.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/profile.h"
#include "os/text.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

// A missing key reads as this, which no file value can be.
const std::string kMissing("\n");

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

// The first key of each name in the first section of each name, checked
// against the lookup by name.
std::vector<Key> ReadAll(const std::string& file) {
    std::vector<Key> keys;
    std::vector<std::string> sections;
    for (const std::string& section : os::GetProfileSectionNames(file)) {
        bool seen = false;
        for (const std::string& s : sections) {
            seen = seen || os::EqualsNoCaseAscii(s, section);
        }
        if (seen) {
            continue;
        }
        sections.push_back(section);
        std::vector<std::string> names;
        for (const auto& [key, value] : os::GetProfileSection(section, file)) {
            bool repeated = false;
            for (const std::string& n : names) {
                repeated = repeated || os::EqualsNoCaseAscii(n, key);
            }
            names.push_back(key);
            if (repeated) {
                continue;
            }
            if (os::GetProfileString(section, key, kMissing, file) != value ||
                !os::HasProfileKey(section, key, file)) {
                Die("a key reads differently by name than in its section");
            }
            keys.push_back({section, key, value});
        }
    }
    return keys;
}

bool Matches(const Key& k, const std::string& section, const std::string& key) {
    return os::EqualsNoCaseAscii(k.section, section) && os::EqualsNoCaseAscii(k.key, key);
}

// After a write of (section, key): it reads back, and every other key kept
// its value.
void CheckWritten(const std::string& file, const std::vector<Key>& before,
                  const std::vector<os::ProfileEntry>& written) {
    for (const os::ProfileEntry& e : written) {
        std::string expected;  // the last value written under the name counts
        for (const os::ProfileEntry& later : written) {
            if (os::EqualsNoCaseAscii(later.section, e.section) &&
                os::EqualsNoCaseAscii(later.key, e.key)) {
                expected = AsRead(later.value);
            }
        }
        if (os::GetProfileString(e.section, e.key, kMissing, file) != expected) {
            Die("a written value does not read back");
        }
    }
    for (const Key& k : before) {
        bool overwritten = false;
        for (const os::ProfileEntry& e : written) {
            overwritten = overwritten || Matches(k, e.section, e.key);
        }
        if (!overwritten && os::GetProfileString(k.section, k.key, kMissing, file) != k.value) {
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

    std::vector<Key> before = ReadAll(file);
    if (os::WriteProfileString(section, key, value, file)) {
        CheckWritten(file, before, {{section, key, value}});
        before = ReadAll(file);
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
