/*
 * Packs a folder into one uncompressed file and unpacks it again. Writing goes to a temporary file
 * that is renamed over the target only when complete, so a failed or stopped run leaves an earlier
 * archive as it was. Unpacking first walks the whole index and collects each member's position,
 * then copies the members into a staging folder and moves them in together. A stop asked for by
 * the progress callback travels from Copy through its stopped flag to the caller's cancelled flag,
 * and is not recorded as an error.
 */
#include "qvxdb/archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cab/cab.h"
#include "os/fileio.h"
#include "qvxdb/internal.h"

namespace qvxdb {
namespace {

constexpr char kMagic[8] = {'L', 'M', 'A', 'R', 'C', 'H', '0', '1'};
// Bounds the memory that a damaged length can make ReadIndex allocate.
constexpr uint32_t kMaxName = 4096;

// Loops because read may deliver fewer bytes than asked. The end of the file before size bytes
// counts as failure; a size of 0 succeeds without reading.
bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Copies size bytes, telling progress (when given) of each piece; *stopped
// is set when progress said stop.
bool Copy(int from, int to, uint64_t size, const ArchiveProgress& progress = nullptr,
          bool* stopped = nullptr) {
    std::vector<char> buf(1 << 16);
    // The body runs once even for size 0, so an empty member still reports progress(0, true). A
    // size of 150000 goes in pieces of 65536, 65536 and 18928 bytes, and only the last reports the
    // member as done.
    do {
        size_t chunk = size_t(std::min<uint64_t>(size, buf.size()));
        if (!ReadAll(from, buf.data(), chunk) || !os::WriteAll(to, buf.data(), chunk))
            return false;
        size -= chunk;
        // A caller that passes progress must pass stopped too, as it is written without a check.
        if (progress && !progress(chunk, size == 0)) {
            *stopped = true;
            return false;
        }
    } while (size > 0);
    return true;
}

struct Entry {
    std::string name;
    uint64_t size;
    off_t offset;
};

// Collects the members without reading their bytes. With a 5-byte name and a size of 10, pos goes
// from 8 to 12 after the length and to 25 after name and size; 25 is stored as the offset, and the
// next length is read at 35. Only a zero length ends the walk well, so a file cut off between
// members is refused. On failure entries may be partly filled.
bool ReadIndex(int fd, off_t fileSize, std::vector<Entry>& entries, std::string& error) {
    char magic[8];
    if (!ReadAll(fd, magic, 8) || std::memcmp(magic, kMagic, 8) != 0) {
        error = "not a large archive";
        return false;
    }
    off_t pos = 8;
    for (;;) {
        uint32_t len = 0;
        if (!ReadAll(fd, &len, 4)) {
            error = "the archive is truncated";
            return false;
        }
        pos += 4;
        if (len == 0)
            return true;
        if (len > kMaxName) {
            error = "a member name is too long";
            return false;
        }
        std::string name(len, '\0');
        uint64_t size = 0;
        if (!ReadAll(fd, name.data(), len) || !ReadAll(fd, &size, 8)) {
            error = "the archive is truncated";
            return false;
        }
        pos += off_t(len) + 8;
        // Compared with the bytes left, since pos + size could overflow for a huge size. It also
        // keeps the cast to off_t below in range.
        if (size > uint64_t(fileSize - pos)) {
            error = "the member \"" + name + "\" runs past the end of the archive";
            return false;
        }
        if (!cab::IsSafeMemberName(name)) {
            error = "the member \"" + name + "\" would land outside the target folder";
            return false;
        }
        entries.push_back(Entry{name, size, pos});
        pos += off_t(size);
        if (lseek(fd, pos, SEEK_SET) != pos) {
            error = "the archive cannot be read";
            return false;
        }
    }
}

}  // namespace

bool IsLargeArchive(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char magic[8];
    bool ok = ReadAll(fd, magic, 8) && std::memcmp(magic, kMagic, 8) == 0;
    close(fd);
    return ok;
}

bool WriteLargeArchive(const std::string& archivePath, const std::string& folder,
                       const std::function<bool(const std::string&)>& include,
                       const ArchiveProgress& progress, bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    // A folder that cannot be read would leave its files out of an archive
    // that looks whole.
    std::vector<std::string> files;
    os::ListingProblem problem;
    if (!os::ListFilesBelow(folder, files, &problem)) {
        Fail("The archive \"" + archivePath + "\" is not made: " + problem.Describe(folder) + ".");
        return false;
    }
    std::string temp = os::TempPathBeside(archivePath);
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        Fail("The archive \"" + archivePath + "\" cannot be created.");
        return false;
    }
    struct stat archiveStat {};
    // Device and inode identify the old archive and the temporary file however their paths are
    // spelled, so an archive made inside the packed folder does not take itself in.
    bool haveArchive = stat(archivePath.c_str(), &archiveStat) == 0;
    struct stat tempStat {};
    fstat(out, &tempStat);
    bool ok = os::WriteAll(out, kMagic, 8);
    bool stopped = false;
    for (const std::string& rel : files) {
        if (!ok)
            break;
        std::string full = folder + "/" + rel;
        struct stat st {};
        // A file that is gone since the listing is left out; one that is there but cannot be
        // opened fails the whole archive.
        if (stat(full.c_str(), &st) != 0)
            continue;
        if ((st.st_dev == tempStat.st_dev && st.st_ino == tempStat.st_ino) ||
            (haveArchive && st.st_dev == archiveStat.st_dev && st.st_ino == archiveStat.st_ino)) {
            continue;  // the archive being written
        }
        std::string name = rel;
        std::replace(name.begin(), name.end(), '/', '\\');
        if (include && !include(name))
            continue;
        int in = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (in < 0) {
            ok = false;
            break;
        }
        uint32_t len = uint32_t(name.size());
        // Copy takes exactly this many bytes: a file that has shrunk since stat fails the archive,
        // and bytes added since are left out, so the stored size fits the data.
        uint64_t size = uint64_t(st.st_size);
        ok = os::WriteAll(out, &len, 4) && os::WriteAll(out, name.data(), len) &&
             os::WriteAll(out, &size, 8) && Copy(in, out, size, progress, &stopped);
        close(in);
    }
    uint32_t end = 0;
    // Flushed to disk before the rename, so that a crash cannot leave the final name on a file
    // whose contents were never stored.
    ok = ok && os::WriteAll(out, &end, 4) && fsync(out) == 0;
    ok = (close(out) == 0) && ok;
    if (stopped) {
        unlink(temp.c_str());
        if (cancelled)
            *cancelled = true;
        return false;
    }
    if (!ok || rename(temp.c_str(), archivePath.c_str()) != 0) {
        unlink(temp.c_str());
        Fail("The archive \"" + archivePath + "\" cannot be written.");
        return false;
    }
    return true;
}

bool ExtractLargeArchive(const std::string& archivePath, const std::string& folder) {
    int fd = open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("The archive \"" + archivePath + "\" cannot be opened.");
        return false;
    }
    struct stat st {};
    fstat(fd, &st);
    std::vector<Entry> entries;
    std::string error;
    if (!ReadIndex(fd, st.st_size, entries, error)) {
        close(fd);
        Fail("The archive \"" + archivePath + "\" is refused: " + error + ".");
        return false;
    }
    // Everything is unpacked beside the target first and moves in whole.
    const std::string stage = cab::MakeStageBeside(folder);
    if (stage.empty()) {
        close(fd);
        Fail("No temporary folder can be made beside \"" + folder + "\".");
        return false;
    }
    std::vector<std::pair<std::string, std::string>> files;
    bool ok = true;
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        // Staged files are named by index, so the stage needs no subfolders and two members with
        // the same name do not collide here.
        std::string temp = stage + "/" + std::to_string(i);
        int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        ok = out >= 0 && lseek(fd, entries[i].offset, SEEK_SET) == entries[i].offset &&
             Copy(fd, out, entries[i].size);
        if (out >= 0)
            close(out);
        files.emplace_back(entries[i].name, temp);
    }
    close(fd);
    // Reached with ok still true only when every member was copied in full; otherwise nothing is
    // moved into the target.
    ok = ok && cab::MoveInAll(folder, stage, files);
    if (!ok) {
        Fail("The archive \"" + archivePath + "\" cannot be unpacked into \"" + folder + "\".");
    }
    cab::RemoveStage(stage);
    return ok;
}

}  // namespace qvxdb
