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
// Packs the regular files below folder accepted by include ('\' names).
bool WriteLargeArchive(const std::string& archivePath, const std::string& folder,
                       const std::function<bool(const std::string&)>& include);
// Checks every member name first; writes nothing when one is unsafe.
bool ExtractLargeArchive(const std::string& archivePath, const std::string& folder);

}  // namespace qvxdb
