// Fuzzes the two package archive readers with whole archive files: the
// cabinet layer (member list, full check, unpack) and the large archive
// format ("LMARCH01"). Both unpack into a base folder that holds a link to a
// folder beside it and a hard link to a file there. Besides crashes, hangs
// and leaks (the sanitizers), it stops when anything outside the base folder
// changes, a cabinet with an unsafe member name writes anything, an unpack
// leaves a file no member names (a temporary one), a failed unpack changes
// the base folder or leaves its temporary folder beside it, a cabinet that
// unpacked
// gives a member another size than its list says, or a cabinet unpacks to
// more than the limits of Cabinet.ini (set small here: a few kilobytes of
// cabinet may claim gigabytes).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cab/cab.h"
#include "os/fileio.h"
#include "qvxdb/archive.h"
#include "shared/datafolder.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

constexpr char kSecret[] = "outside the base folder";
constexpr uint64_t kMaxFileBytes = 4ull << 20;
constexpr uint64_t kMaxTotalBytes = 8ull << 20;

std::string Base() {
    return fuzzsupport::PathOf("base");
}

std::string Outside() {
    return fuzzsupport::PathOf("outside");
}

void ResetBase() {
    os::RemoveTree(Base(), fuzzsupport::FolderRoot());
    if (mkdir(Base().c_str(), 0700) != 0 ||
        symlink(Outside().c_str(), (Base() + "/link").c_str()) != 0 ||
        link((Outside() + "/secret").c_str(), (Base() + "/hard").c_str()) != 0) {
        Die("cannot prepare the base folder");
    }
}

void CheckOutside() {
    std::vector<std::string> files;
    os::ListFilesBelow(Outside(), files);
    std::string secret;
    if (files != std::vector<std::string>{"secret"} ||
        !os::ReadWholeFile(Outside() + "/secret", secret) || secret != kSecret) {
        Die("something outside the base folder changed");
    }
}

// The regular files below the base folder other than the hard link, with
// '/' between parts.
std::vector<std::string> Unpacked() {
    std::vector<std::string> files;
    os::ListFilesBelow(Base(), files);
    files.erase(std::remove(files.begin(), files.end(), "hard"), files.end());
    return files;
}

// A failed unpack leaves the base folder as it was (its two links only),
// and no unpack leaves its temporary folder beside the base.
void CheckFailedUnpack(bool unpacked) {
    if (!unpacked && (!Unpacked().empty() || !os::IsSymlink(Base() + "/link"))) {
        Die("a failed unpack changed the target folder");
    }
    DIR* dir = opendir(fuzzsupport::Folder().c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        if (std::string_view(e->d_name).rfind(".base.unpack-", 0) == 0) {
            Die("an unpack left its temporary folder");
        }
    }
    if (dir) {
        closedir(dir);
    }
}

std::string Slashed(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

void FuzzCabinet(const std::string& path) {
    std::vector<cab::Member> members;
    const bool listed = cab::ListMembers(path, members);
    cab::CheckArchive(path);
    const bool unpacked = cab::Extract(path, Base());
    CheckOutside();
    bool safe = listed;
    std::map<std::string, int> names;  // member path -> times named
    for (const cab::Member& m : members) {
        safe = safe && cab::IsSafeMemberName(m.name);
        ++names[Slashed(m.name)];
    }
    const std::vector<std::string> files = Unpacked();
    uint64_t total = 0;
    for (const std::string& f : files) {
        const int64_t size = os::FileSize(Base() + "/" + f);
        if (size > int64_t(kMaxFileBytes)) {
            Die("a cabinet unpacked a member over the limit");
        }
        total += uint64_t(std::max<int64_t>(size, 0));
    }
    if (total > kMaxTotalBytes) {
        Die("a cabinet unpacked more than the limit");
    }
    if (!safe && (unpacked || !files.empty())) {
        Die("a cabinet with an unsafe member name unpacked");
    }
    for (const std::string& f : files) {
        if (!names.count(f)) {
            Die("a cabinet unpack left a file no member names");
        }
    }
    CheckFailedUnpack(unpacked);
    if (unpacked) {
        for (const cab::Member& m : members) {
            if (names[Slashed(m.name)] == 1 &&
                os::FileSize(Base() + "/" + Slashed(m.name)) != int64_t(m.size)) {
                Die("an unpacked member has another size than listed");
            }
        }
    }
    ResetBase();
}

// The member names of a large archive as its format lays them out (name
// length, name, 64-bit size, bytes; a zero length ends it), as far as the
// input holds them.
std::map<std::string, int> LargeArchiveNames(std::string_view data) {
    std::map<std::string, int> names;
    if (data.substr(0, 8) != "LMARCH01") {
        return names;
    }
    data.remove_prefix(8);
    uint32_t length = 0;
    uint64_t size = 0;
    while (data.size() >= 4) {
        std::memcpy(&length, data.data(), 4);
        data.remove_prefix(4);
        if (length == 0 || data.size() < uint64_t(length) + 8) {
            break;
        }
        ++names[Slashed(std::string(data.substr(0, length)))];
        std::memcpy(&size, data.data() + length, 8);
        data.remove_prefix(length + 8);
        data.remove_prefix(size_t(std::min<uint64_t>(size, data.size())));
    }
    return names;
}

void FuzzLargeArchive(const std::string& path, std::string_view data) {
    qvxdb::IsLargeArchive(path);
    const bool unpacked = qvxdb::ExtractLargeArchive(path, Base());
    CheckOutside();
    CheckFailedUnpack(unpacked);
    const std::map<std::string, int> names = LargeArchiveNames(data);
    for (const std::string& f : Unpacked()) {
        if (!names.count(f)) {
            Die("a large archive unpack left a file no member names");
        }
    }
    ResetBase();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("archives");
    // The unpack limits, in the data folder the fuzz folder stands for.
    std::string data;
    if (!GetDataFolder(data, os::MAX_PATH_LONG, true) ||
        !os::WriteFileAtomic(data + "/Cabinet.ini",
                             "[Unpack]\r\nMaxFileMB=" + std::to_string(kMaxFileBytes >> 20) +
                                 "\r\nMaxTotalMB=" + std::to_string(kMaxTotalBytes >> 20) +
                                 "\r\n")) {
        Die("cannot write the unpack limits");
    }
    if (mkdir(Outside().c_str(), 0700) != 0) {
        Die("cannot make the outside folder");
    }
    const int fd = open((Outside() + "/secret").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || !os::WriteAll(fd, kSecret, sizeof kSecret - 1)) {
        Die("cannot write the outside file");
    }
    close(fd);
    ResetBase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("archive", data, size);
    FuzzCabinet(path);
    FuzzLargeArchive(path, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
