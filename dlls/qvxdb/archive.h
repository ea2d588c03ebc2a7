// The large archive format, for packages past the cabinet format's 2 GB
// limit: "LMARCH01", then per member a 32-bit name length, the name ('\'
// between parts), a 64-bit size and the bytes; a name length of 0 ends it.
// Integers little-endian; no compression.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qvxdb {

constexpr uint64_t kCabinetLimit = 2147483647ull;

bool IsLargeArchive(const std::string& path);
// Told the bytes packed since its last call and whether a member is now
// complete; false stops packing.
using ArchiveProgress = std::function<bool(uint64_t bytes, bool memberDone)>;

// Packs the regular files below folder accepted by include ('\' names).
// When progress stops it: false, *cancelled set (when given), no archive.
// A folder or entry below folder that cannot be read fails it, named in
// the last error.
bool WriteLargeArchive(const std::string& archivePath, const std::string& folder,
                       const std::function<bool(const std::string&)>& include,
                       const ArchiveProgress& progress = nullptr, bool* cancelled = nullptr);
// Checks every member name first; writes nothing when one is unsafe.
bool ExtractLargeArchive(const std::string& archivePath, const std::string& folder);

}  // namespace qvxdb
