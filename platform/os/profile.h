// INI profile files with the semantics of the Windows profile functions the
// suite relies on:
//   - sections and keys match without regard to ASCII case; the first match
//     counts;
//   - a missing file, section or key yields the default;
//   - values are trimmed of blanks, and one pair of enclosing quotes ("" or
//     '') is removed;
//   - lines that are neither "[section]" nor "key=value" are ignored when
//     reading and kept when writing;
//   - writing keeps every other line, adds a missing key at the end of its
//     section and a missing section at the end of the file, and replaces the
//     file atomically; numbers are written with "%d"; lines end in CR LF.
// Files are UTF-8; a leading byte-order mark is skipped when reading and kept
// when writing. Each write reads, changes and replaces the file while it
// holds a lock on the file's folder, so writers in other processes and
// threads never lose each other's keys (a writer waits up to 10 s, then
// fails). Reads take no lock: they see the file before or after a write.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/fileio.h"

namespace os {

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, const std::string& file);
// The leading decimal number of the value (sign allowed); the default when the
// key is missing or the value does not start with a number.
int GetProfileInt(const std::string& section, const std::string& key, int defaultValue,
                  const std::string& file);
// True when the file has the key in the section.
bool HasProfileKey(const std::string& section, const std::string& key, const std::string& file);

// Writes key=value into the section, creating file and section as needed.
// A new file gets `newFileMode` (default 0666 less the umask); an existing
// file keeps its mode.
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& file,
                        std::optional<mode_t> newFileMode = std::nullopt);
bool WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& file, std::optional<mode_t> newFileMode = std::nullopt);

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};
// Writes every entry, in order, in one read-change-replace of the file, as
// WriteProfileString would one by one: a settings save rewrites its file
// once. An entry that would not read back as written refuses the whole batch
// and leaves the file as it was; a batch that changes nothing does not
// replace the file. `fileMode`, when given, is the mode of the file written,
// new or not: files that hold passwords never stay readable by others.
bool WriteProfileStrings(const std::string& file, const std::vector<ProfileEntry>& entries,
                         std::optional<mode_t> fileMode = std::nullopt);
// A section written whole: its keys, in this order, replace everything the
// section held (keys that others put there are dropped, comments too); a
// section that is missing is added at the end of the file. An empty list
// leaves the section with its header alone.
struct ProfileSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};
// Writes the sections in one read-change-replace of the file, as the
// Windows call that replaces a section does one by one. A key or value that
// would not read back as written refuses the whole call and leaves the file
// as it was; when every section already reads as given the file is not
// replaced. `fileMode` as for WriteProfileStrings; `sync` as for
// WriteFileAtomic (kNoSync only for files rebuilt anyway).
bool WriteProfileSections(const std::string& file, const std::vector<ProfileSection>& sections,
                          std::optional<mode_t> fileMode = std::nullopt,
                          WriteSync sync = WriteSync::kDurable);
// Removes one key, or a whole section with its keys.
bool DeleteProfileKey(const std::string& section, const std::string& key, const std::string& file);
bool DeleteProfileSection(const std::string& section, const std::string& file);

// Changes of one file gathered and made in a single read-change-replace, so
// a save of many keys and sections reads and rewrites its file once, in
// time linear in the file's size whatever its shape. Each call stands for
// the function above of the same name and is checked at once: one that
// would not read back as written is refused (false) and left out, the
// others are made. Commit makes them in the order of the calls, exactly as
// the one-by-one calls would, and does not replace the file when nothing
// changed.
//
//   os::ProfileBatch batch(path);
//   batch.DeleteSection("LAUNCH_2", 100);
//   batch.WriteStrings({{"Application", "Mode", "1"}});
//   batch.WriteSections({{"LAUNCH_2", {{"KEYCODE", "65"}}}});
//   bool ok = batch.Commit();
class ProfileBatch {
public:
    explicit ProfileBatch(std::string file);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    bool WriteStrings(std::vector<ProfileEntry> entries);
    bool WriteSections(std::vector<ProfileSection> sections);
    // The first `copies` copies of the section, as DeleteProfileSection
    // called that many times.
    bool DeleteSection(const std::string& section, size_t copies = 1);

    // False when the file could not be read, locked or replaced; the file
    // is then as it was. No change gathered: true, the file not read.
    bool Commit(std::optional<mode_t> fileMode = std::nullopt,
                WriteSync sync = WriteSync::kDurable);

private:
    struct Change;
    std::string m_file;
    std::vector<Change> m_changes;
};

std::vector<std::string> GetProfileSectionNames(const std::string& file);
// The keys of a section in file order, with their values.
std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& section,
                                                                   const std::string& file);

// The bound of a profile file that comes from outside: a viewer PC's
// result files, files fetched over the network, handed over by another
// program or unpacked from a package. No real one comes near it.
constexpr size_t kOutsideProfileBytes = size_t(1) << 20;

// A profile file read once, for a reader that asks many keys: the readers
// above read the whole file on every call. It answers as they do for the
// file as it was when read; Reload reads it again (after a write). It keeps
// the bytes read and a few words for each section and key line, nothing for
// other lines.
//
//   os::Profile ini("/data/Tapwell.ini");
//   int mode = ini.GetInt("Application", "Mode", -1);
//
// A file from outside is read with a bound (ReadFileBounded in
// os/fileio.h): what lies past it, and the line it cuts, read as missing,
// and the log names the file and its size.
//
//   os::Profile status(resultFolder + "/PanelStatus.ini", os::kOutsideProfileBytes);
class Profile {
public:
    explicit Profile(std::string file);
    Profile(std::string file, size_t maxBytes);
    // A profile of text already read; it has no file to reload.
    static Profile FromText(std::string_view text);
    ~Profile();
    Profile(Profile&&) noexcept;
    Profile& operator=(Profile&&) noexcept;

    void Reload();
    // Whether the file could be read at the last (re)load.
    bool Exists() const;
    // Whether the file was longer than the bound at the last (re)load.
    bool Cut() const;

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const;
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const;

private:
    struct Lines;
    std::string m_file;
    size_t m_maxBytes;
    std::unique_ptr<Lines> m_lines;
};

}  // namespace os
