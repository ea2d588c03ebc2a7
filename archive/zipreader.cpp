/*
 * Reads a zip archive through positioned reads on one descriptor, lists its entries and extracts
 * them below a fixed base folder. Opening finds the end record near the end of the file, works out
 * how far the archive is shifted, and loads the first central header. Later requests walk the
 * central directory to the wanted entry, check its local header against the central one, and build
 * the item handed to the caller. Extraction goes on from there: it refuses paths that could leave
 * the base folder, makes the folders level by level through descriptors, then copies and checks
 * the data. The entry position, the cached item and the two buffers are shared state that calls
 * change without a lock, so calls on one reader must not overlap.
 */
#include "archive/zipreader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "archive/zipformat.h"
#include "os/fileio.h"
#include "os/text.h"

using namespace zipformat;

namespace {

// The end record lies within the last 64 KB of the file (its comment
// included).
constexpr uint64_t kEndSearchLimit = 65535;

// Owns one file descriptor and closes it on every way out of a scope. A negative value means that
// nothing is held, so the result of a failed open can be stored directly and tested through Get().
class ScopedFd {
public:
    explicit ScopedFd(int fd = -1) : m_fd(fd) {}
    ~ScopedFd() { Reset(); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return m_fd; }
    // The argument is evaluated before the held descriptor is closed. That lets a folder walk open
    // a child relative to Get() and pass the result straight in: the parent is closed only once
    // the child is open.
    void Reset(int fd = -1) {
        if (m_fd >= 0) {
            close(m_fd);
        }
        m_fd = fd;
    }
    // Hands ownership to the caller; the destructor then finds -1 and closes nothing.
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string CutAtCharacter(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    size_t end = os::Utf8CutLength(text, maxBytes);
    if (end == 0) {
        end = maxBytes;  // not UTF-8 at all: cut at the byte limit
    }
    return text.substr(0, end);
}

// DOS date and time taken as they are, as if they were UTC.
os::FileTime FileTimeFromDos(uint16_t dosDate, uint16_t dosTime) {
    // The date packs 7 bits of year since 1980, 4 of month and 5 of day; the time packs 5 bits of
    // hour, 6 of minute and 5 of two-second steps. For example 0x5A21 with 0x7D1D gives 2025-01-01
    // 15:40:58.
    int year = 1980 + (dosDate >> 9);
    int month = (dosDate >> 5) & 0x0F;
    int day = dosDate & 0x1F;
    int hour = dosTime >> 11;
    int minute = (dosTime >> 5) & 0x3F;
    int second = (dosTime & 0x1F) * 2;
    // The bit fields can hold values no calendar or clock has, such as month 0 or a seconds field
    // of 30, which gives 60. These yield a default FileTime instead of a shifted date.
    if (!os::IsValidCivilDate(year, month, day) || hour > 23 || minute > 59 || second > 59) {
        return os::FileTime{};
    }
    int64_t seconds =
        os::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return os::FileTimeFromUnix(time_t(seconds));
}

// Applies the first extended-timestamp block of a local extra field.
void ApplyTimestampBlock(const std::string& extra, ZipArchiveItem& item) {
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    size_t pos = 0;
    while (pos + 4 <= extra.size()) {
        uint16_t id = Get16(p + pos);
        // A block is a 2-byte id, a 2-byte length and the data. The length is cut to the bytes
        // that remain, so a block claiming more than the field holds cannot lead to reads past its
        // end.
        size_t length = std::min<size_t>(Get16(p + pos + 2), extra.size() - pos - 4);
        const unsigned char* data = p + pos + 4;
        if (id == kTimestampId) {
            if (length < 1) {
                return;
            }
            uint8_t flags = data[0];
            size_t at = 1;
            // The order of the targets matches flag bits 0, 1 and 2, which is also the order of
            // the times in the block. Only times whose bit is set take up space: flags 0x05 put
            // the modification time at bytes 1 to 4 and the creation time at 5 to 8, and the
            // access time keeps its earlier value.
            os::FileTime* targets[] = {&item.modificationTime, &item.accessTime,
                                       &item.creationTime};
            for (int bit = 0; bit < 3; ++bit) {
                if (!(flags & (1 << bit))) {
                    continue;
                }
                // A block that ends early keeps the times already applied; the others stay as the
                // caller set them.
                if (at + 4 > length) {
                    return;
                }
                *targets[bit] = os::FileTimeFromUnix(time_t(Get32(data + at)));
                at += 4;
            }
            return;
        }
        pos += 4 + length;
    }
}

// Splits a path on '/' and '\', dropping empty and "." components.
std::vector<std::string> PathComponents(const std::string& path) {
    // "a//./b\c" becomes a, b, c. A ".." component is kept, so callers must run IsUnsafePath on
    // the path first. The "/" added to the path in the loop flushes the last component.
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return parts;
}

// Absolute paths and ".." components could leave the base folder.
bool IsUnsafePath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        return true;
    }
    // Refuses a drive prefix such as "C:x", and with it any other path that has a colon as its
    // second character.
    if (path.size() >= 2 && path[1] == ':') {
        return true;
    }
    // Only a whole component counts: "a/../b" is refused while "a..b/c" passes. Both separators
    // are recognised, as in PathComponents, so the two functions split a path at the same places.
    std::string part;
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (part == "..") {
                return true;
            }
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return false;
}

// O_NOFOLLOW guards only the last component of a path, so name must be a single component, as
// PathComponents delivers it. O_DIRECTORY makes the open fail on anything that is not a folder.
int OpenFolderNoFollow(int dirFd, const std::string& name) {
    return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Checks, creating nothing, that the folders exist as real folders (no
// links) as far as they exist, and that `finalName` (when given) is not a
// link or a folder. kZipOk, kZipBadArguments for a link, kZipCannotOpen for
// something that is in the way.
ZipResult CheckPathBelow(int baseFd, const std::vector<std::string>& folders,
                         const std::string* finalName) {
    // Works on a duplicate because ScopedFd closes what it holds, while the base descriptor has to
    // stay open for later extractions.
    ScopedFd dir(dup(baseFd));
    if (dir.Get() < 0) {
        return kZipCannotOpen;
    }
    for (const std::string& name : folders) {
        struct stat st {};
        if (fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Below a missing folder nothing can exist, so neither the remaining folders nor the
            // final name need a look.
            return errno == ENOENT ? kZipOk : kZipCannotOpen;  // the rest is to be made
        }
        if (S_ISLNK(st.st_mode)) {
            return kZipBadArguments;
        }
        if (!S_ISDIR(st.st_mode)) {
            return kZipCannotOpen;
        }
        int next = OpenFolderNoFollow(dir.Get(), name);
        if (next < 0) {
            return kZipCannotOpen;
        }
        dir.Reset(next);
    }
    if (finalName) {
        struct stat st {};
        // A final name that does not exist is fine, and so is an ordinary file, which Extract
        // replaces.
        if (fstatat(dir.Get(), finalName->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) {
                return kZipBadArguments;
            }
            if (S_ISDIR(st.st_mode)) {
                return kZipCannotOpen;
            }
        }
    }
    return kZipOk;
}

// Creates the folders one level at a time below baseFd, never following a
// link; gives the innermost folder's descriptor or -1.
int MakeFoldersBelow(int baseFd, const std::vector<std::string>& folders) {
    // With an empty list the result is a duplicate of the base folder itself, so the caller can
    // close the returned descriptor in every case.
    ScopedFd dir(dup(baseFd));
    for (const std::string& name : folders) {
        if (dir.Get() < 0) {
            return -1;
        }
        // An existing name is accepted here whatever it is; the open that follows fails if it is a
        // link or not a folder. This holds even if the name changed after CheckPathBelow looked at
        // it.
        if (mkdirat(dir.Get(), name.c_str(), 0775) != 0 && errno != EEXIST) {
            return -1;
        }
        dir.Reset(OpenFolderNoFollow(dir.Get(), name));
    }
    return dir.Release();
}

// Checks the kind before the cast, since object is a void pointer and the kind is the only sign of
// what it points at. A writer handle gives kZipWrongKind, a null handle or any other kind gives
// kZipBadArguments. On success error is left untouched.
CZipReader* ReaderOf(ZipArchiveHandle* handle, ZipResult& error) {
    if (!handle) {
        error = kZipBadArguments;
        return nullptr;
    }
    if (handle->kind != kZipReaderKind) {
        error = handle->kind == kZipWriterKind ? kZipWrongKind : kZipBadArguments;
        return nullptr;
    }
    return static_cast<CZipReader*>(handle->object);
}

}  // namespace

// Maps the external attributes of a central header to the reader's own flags. Either of two bits
// marks a folder, and an entry is read-only when bit 0x00800000 is clear or bit 0x01 is set. So
// 0x10 alone gives a folder that is also read-only, and 0x00800000 alone gives a plain writable
// entry.
uint32_t ZipItemAttributes(uint32_t e) {
    uint32_t a = kZipAttrNormal;
    if ((e & 0x40000000u) || (e & 0x10u)) {
        a |= kZipAttrFolder;
    }
    a |= e & (kZipAttrArchive | kZipAttrHidden | kZipAttrSystem);
    if (!(e & 0x00800000u) || (e & 0x01u)) {
        a |= kZipAttrReadOnly;
    }
    return a;
}

// Also cleans up after a failed Open, which returns early and leaves any descriptor it had opened
// to this destructor.
CZipReader::~CZipReader() {
    if (m_fd >= 0) {
        close(m_fd);
    }
    if (m_baseFd >= 0) {
        close(m_baseFd);
    }
}

// Fills the whole buffer or fails: reaching the end of the file early counts as failure, so
// callers never have to handle a short read. pread leaves the descriptor's file position alone, so
// reads at unrelated offsets do not disturb each other.
bool CZipReader::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // off_t is signed, so a larger offset would turn negative in the cast below.
        if (offset + done > uint64_t(LLONG_MAX)) {
            return false;
        }
        ssize_t n = pread(m_fd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool CZipReader::FindEndRecord(uint64_t& position) const {
    // Guarantees that limit - 4 below cannot wrap around.
    if (m_fileSize <= 4) {
        return false;
    }
    // A file of 100000 bytes is searched from offset 34465; one shorter than the limit is read
    // whole, from offset 0.
    const uint64_t limit = std::min(kEndSearchLimit, m_fileSize);
    const uint64_t start = m_fileSize - limit;
    std::vector<unsigned char> tail(limit);
    if (!ReadAt(start, tail.data(), tail.size())) {
        return false;
    }
    // The last signature in the file wins; one at the very first byte of the
    // file counts as none.
    for (uint64_t i = limit - 4 + 1; i-- > 0;) {
        // The bytes of kEndSignature as they lie in the file, lowest byte first.
        if (tail[i] == 0x50 && tail[i + 1] == 0x4B && tail[i + 2] == 0x05 && tail[i + 3] == 0x06) {
            if (start + i == 0) {
                return false;
            }
            position = start + i;
            return true;
        }
    }
    return false;
}

// Reads the header at m_currentPosition. m_current is replaced only once header and name have both
// been read, so a failure leaves the previous entry in it.
bool CZipReader::ReadCentralHeader() {
    unsigned char h[kCentralHeaderSize];
    if (!ReadAt(m_currentPosition, h, sizeof h) || Get32(h) != kCentralSignature) {
        return false;
    }
    CentralEntry e;
    // Fills the part shared with local headers; it ends at byte 32, where the remaining central
    // fields are picked out one by one.
    static_cast<HeaderFields&>(e) = GetHeaderFields(h + kCentralFieldsAt);
    e.commentLength = Get16(h + 32);
    e.externalAttributes = Get32(h + 38);
    e.localHeaderOffset = Get32(h + 42);
    std::string name(e.nameLength, '\0');
    if (!ReadAt(m_currentPosition + kCentralHeaderSize, name.data(), name.size())) {
        return false;
    }
    // A C string ends at its first zero byte.
    name.resize(std::min(name.find('\0'), name.size()));
    // Only the text is shortened. nameLength keeps the stored length, which GoToEntry needs to
    // find the next header and BuildItem to compare with the local header.
    e.name = CutAtCharacter(name, kZipMaxNameBytes);
    m_current = std::move(e);
    return true;
}

// Makes m_current the entry at index, which must not be negative. Central headers vary in length,
// so they can only be walked forwards: going back restarts at the first one. Asking for entries in
// rising order reads each header once.
bool CZipReader::GoToEntry(int index) {
    if (m_currentIndex < 0 || index < m_currentIndex) {
        m_currentIndex = -1;
        m_currentPosition = m_directoryOffset + m_bytesBefore;
        if (!ReadCentralHeader()) {
            return false;
        }
        m_currentIndex = 0;
    }
    while (m_currentIndex < index) {
        // The next header follows the stored name, not the cut one.
        m_currentPosition += kCentralHeaderSize + uint64_t(m_current.nameLength) +
                             m_current.extraLength + m_current.commentLength;
        if (!ReadCentralHeader()) {
            // The position is no longer usable, so -1 makes the next call start again at the first
            // header.
            m_currentIndex = -1;
            return false;
        }
        ++m_currentIndex;
    }
    return true;
}

std::unique_ptr<CZipReader> CZipReader::Open(const std::string& path,
                                             const std::string& baseFolder) {
    std::unique_ptr<CZipReader> r(new CZipReader);
    if (!baseFolder.empty()) {
        // Held open: the folder stays the base even when it is renamed or
        // the process changes its current directory.
        r->m_baseFd = open(baseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        char resolved[PATH_MAX];
        if (r->m_baseFd < 0 || !realpath(baseFolder.c_str(), resolved)) {
            return nullptr;
        }
        r->m_baseFolder = resolved;
        // The stored path always ends in one slash; the root folder "/" already does and stays as
        // it is.
        if (r->m_baseFolder.back() != '/') {
            r->m_baseFolder += '/';
        }
    }
    r->m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (r->m_fd < 0) {
        return nullptr;
    }
    off_t size = lseek(r->m_fd, 0, SEEK_END);
    if (size < 0) {
        return nullptr;
    }
    r->m_fileSize = uint64_t(size);

    uint64_t endPosition = 0;
    unsigned char end[kEndRecordSize];
    if (!r->FindEndRecord(endPosition) || !r->ReadAt(endPosition, end, sizeof end)) {
        return nullptr;
    }
    uint16_t disk = Get16(end + 4);
    uint16_t directoryDisk = Get16(end + 6);
    uint16_t entriesOnDisk = Get16(end + 8);
    uint16_t entries = Get16(end + 10);
    r->m_directorySize = Get32(end + 12);
    r->m_directoryOffset = Get32(end + 16);
    // Archives split over several disks are refused, and the central directory has to end at or
    // before the end record.
    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entries ||
        r->m_directoryOffset + r->m_directorySize > endPosition) {
        return nullptr;
    }
    // With the end record at 1500, a directory offset of 1000 and a directory size of 300, 200
    // bytes precede the archive. The directory is then read at 1200, and a local header recorded
    // at offset 0 is read at 200.
    r->m_count = entries;
    // Data in front of the archive shifts every offset it holds.
    r->m_bytesBefore = endPosition - (r->m_directoryOffset + r->m_directorySize);
    // An archive without entries opens normally; otherwise the first central header must be
    // readable.
    if (r->m_count > 0 && !r->GoToEntry(0)) {
        return nullptr;
    }
    r->m_inBuffer.resize(kZipPieceSize);
    r->m_outBuffer.resize(kZipPieceSize);
    return r;
}

// Moves to the entry, checks its local header and gives both the item and the file offset of its
// data. It leaves m_current on that entry, which CopyData and Extract rely on. On failure neither
// out nor the cached item changes.
ZipResult CZipReader::BuildItem(int index, ZipArchiveItem& out, uint64_t& dataStart) {
    if (!GoToEntry(index)) {
        return kZipBadLocalHeader;
    }
    const CentralEntry& c = m_current;
    const uint64_t local = uint64_t(c.localHeaderOffset) + m_bytesBefore;
    unsigned char h[kLocalHeaderSize];
    if (!ReadAt(local, h, sizeof h) || Get32(h) != kLocalSignature) {
        return kZipBadLocalHeader;
    }
    const HeaderFields l = GetHeaderFields(h + kLocalFieldsAt);
    if (l.method != c.method || (l.method != kMethodStored && l.method != kMethodDeflated)) {
        return kZipBadLocalHeader;
    }
    // A writer that streams its output does not know the CRC and sizes when it writes the local
    // header. The data descriptor flag says so, and then only the central values count.
    if (!(l.flags & kFlagDataDescriptor) &&
        (l.crc != c.crc || l.compressedSize != c.compressedSize ||
         l.uncompressedSize != c.uncompressedSize)) {
        return kZipBadLocalHeader;
    }
    if (l.nameLength != c.nameLength) {
        return kZipBadLocalHeader;
    }
    std::string extra(l.extraLength, '\0');
    if (!ReadAt(local + kLocalHeaderSize + l.nameLength, extra.data(), extra.size())) {
        return kZipBadExtraField;
    }
    // Uses the local header's own extra length, which may differ from the central one. A header at
    // 200 with a 9-byte name and 17 extra bytes puts the data at 200 + 30 + 9 + 17 = 256.
    dataStart = local + kLocalHeaderSize + l.nameLength + l.extraLength;

    ZipArchiveItem item;
    item.index = index;
    item.name = c.name;
    item.attributes = ZipItemAttributes(c.externalAttributes);
    // Most zip tools mark a folder entry by its name alone.
    if (!c.name.empty() && (c.name.back() == '/' || c.name.back() == '\\')) {
        item.attributes |= kZipAttrFolder;
    }
    // The DOS time fills all three times first, so those missing from the timestamp block still
    // have a value.
    item.modificationTime = FileTimeFromDos(c.dosDate, c.dosTime);
    item.accessTime = item.modificationTime;
    item.creationTime = item.modificationTime;
    ApplyTimestampBlock(extra, item);
    item.compressedSize = int32_t(c.compressedSize);
    item.uncompressedSize = int32_t(c.uncompressedSize);
    out = item;
    m_cached = std::move(item);
    m_cachedIndex = index;
    return kZipOk;
}

ZipResult CZipReader::GetItem(int index, ZipArchiveItem& out) {
    // Index -1 is allowed besides the entries: it asks for the number of entries, returned in the
    // index field of an otherwise default item.
    if (index < -1 || index >= m_count) {
        return kZipBadArguments;
    }
    // A hit leaves m_current where it is, possibly on another entry, so nothing may rely on the
    // entry position after this call.
    if (index == m_cachedIndex) {
        out = m_cached;
        return kZipOk;
    }
    if (index == -1) {
        out = ZipArchiveItem{};
        out.index = m_count;
        return kZipOk;
    }
    uint64_t dataStart = 0;
    return BuildItem(index, out, dataStart);
}

// Moves the current entry's data into out. Every byte is checked against the
// central header: a damaged stream, data shorter or longer than declared, or
// a wrong CRC-32 all fail with 0x400; output never passes the declared size.
ZipResult CZipReader::CopyData(uint64_t dataStart, int out, uint32_t& crc) {
    const CentralEntry& c = m_current;
    uint64_t position = dataStart;
    uint64_t remainingIn = c.compressedSize;
    uint64_t produced = 0;
    crc = uint32_t(crc32(0, nullptr, 0));

    auto emit = [&](const unsigned char* data, size_t size) -> bool {
        // Checked before writing, so output that would pass the declared size is stopped with the
        // excess piece unwritten.
        if (produced + size > c.uncompressedSize) {
            return false;  // longer than declared
        }
        crc = uint32_t(crc32(crc, data, uInt(size)));
        produced += size;
        return os::WriteAll(out, data, size);
    };

    if (c.method == kMethodStored) {
        while (remainingIn > 0) {
            size_t n = size_t(std::min<uint64_t>(remainingIn, m_inBuffer.size()));
            if (!ReadAt(position, m_inBuffer.data(), n) || !emit(m_inBuffer.data(), n)) {
                return kZipIoFailed;
            }
            position += n;
            remainingIn -= n;
        }
        return produced == c.uncompressedSize ? kZipOk : kZipIoFailed;
    }

    z_stream zs{};
    // Negative window bits select raw deflate: zip entries carry no zlib header or checksum, which
    // is why the CRC is computed in emit.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
        return kZipIoFailed;
    }
    // Stays a failure unless the stream reaches its proper end with the declared size, so each
    // early break below reports an error.
    ZipResult result = kZipIoFailed;
    for (;;) {
        if (zs.avail_in == 0 && remainingIn > 0) {
            size_t n = size_t(std::min<uint64_t>(remainingIn, m_inBuffer.size()));
            if (!ReadAt(position, m_inBuffer.data(), n)) {
                break;
            }
            position += n;
            remainingIn -= n;
            zs.next_in = m_inBuffer.data();
            zs.avail_in = uInt(n);
        }
        zs.next_out = m_outBuffer.data();
        zs.avail_out = uInt(m_outBuffer.size());
        // Z_BUF_ERROR only means that this call could make no progress. It is fatal below only
        // when no input is left; otherwise the next round refills the buffer. A deflated entry
        // with a compressed size of 0 ends that way.
        int rc = inflate(&zs, Z_NO_FLUSH);
        size_t have = m_outBuffer.size() - zs.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            break;  // damaged stream
        }
        if (have > 0 && !emit(m_outBuffer.data(), have)) {
            break;
        }
        if (rc == Z_STREAM_END) {
            result = produced == c.uncompressedSize ? kZipOk : kZipIoFailed;
            break;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && remainingIn == 0) {
            break;  // the stream stops before its end
        }
    }
    inflateEnd(&zs);
    return result;
}

// Writes one entry below the base folder. A file goes to target; a folder entry is made under its
// own stored name and target is only checked.
ZipResult CZipReader::Extract(int index, const std::string& target) {
    if (index < 0 || index >= m_count) {
        return kZipBadArguments;
    }
    ZipArchiveItem item;
    uint64_t dataStart = 0;
    // Builds the item afresh instead of using GetItem, whose cached answer gives no data offset
    // and does not move m_current to this entry.
    if (ZipResult r = BuildItem(index, item, dataStart); r != kZipOk) {
        return r;
    }
    // A reader without a base folder can list but not extract. The stored name has to pass too,
    // even for a file, where it plays no part in the destination.
    if (m_baseFd < 0 || IsUnsafePath(target) || IsUnsafePath(item.name)) {
        return kZipBadArguments;
    }

    if (item.attributes & kZipAttrFolder) {
        std::vector<std::string> folders = PathComponents(item.name);
        if (ZipResult r = CheckPathBelow(m_baseFd, folders, nullptr); r != kZipOk) {
            return r;
        }
        int dir = MakeFoldersBelow(m_baseFd, folders);
        if (dir < 0) {
            return kZipCannotOpen;
        }
        close(dir);
        return kZipOk;
    }

    // Encrypted data cannot be read: fail before any file is made.
    if (m_current.flags & (kFlagEncrypted | kFlagStrongEncryption)) {
        return kZipIoFailed;
    }
    std::vector<std::string> folders = PathComponents(target);
    // A target such as "" or "." leaves no component to name the file.
    if (folders.empty()) {
        return kZipBadArguments;
    }
    const std::string fileName = folders.back();
    folders.pop_back();
    const char last = target.back();
    if (last == '/' || last == '\\') {
        return kZipCannotOpen;  // names a folder, not a file
    }
    // Looks at the whole path first, so that a link or an obstacle already there is reported
    // before any folder is created.
    if (ZipResult r = CheckPathBelow(m_baseFd, folders, &fileName); r != kZipOk) {
        return r;
    }
    ScopedFd dir(MakeFoldersBelow(m_baseFd, folders));
    if (dir.Get() < 0) {
        return kZipCannotOpen;
    }
    // Replace rather than write through: an existing file may be read-only
    // (an earlier extraction made it so) or a hard link to a file elsewhere.
    if (unlinkat(dir.Get(), fileName.c_str(), 0) != 0 && errno != ENOENT) {
        return kZipCannotOpen;
    }
    // The mode governs later opens only, so the descriptor created here can still be written when
    // the file is made read-only. The process umask may take further bits away.
    const mode_t mode = (item.attributes & kZipAttrReadOnly) ? 0444 : 0666;
    // O_EXCL makes the open fail if something has taken the name again since the unlink, so data
    // goes only into a newly made file.
    ScopedFd file(openat(dir.Get(), fileName.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.Get() < 0) {
        return kZipCannotOpen;
    }

    uint32_t crc = 0;
    ZipResult result = CopyData(dataStart, file.Get(), crc);
    if (result == kZipOk) {
        // The times are set after the data, because each write would update the modification time
        // again. The result of futimens is not checked: a file whose times cannot be set still
        // counts as extracted.
        long aNs = 0, mNs = 0;
        struct timespec times[2];
        times[0].tv_sec = os::UnixFromFileTime(item.accessTime, &aNs);
        times[0].tv_nsec = aNs;
        times[1].tv_sec = os::UnixFromFileTime(item.modificationTime, &mNs);
        times[1].tv_nsec = mNs;
        futimens(file.Get(), times);
    }
    // Some file systems report a failed write only at close, so its result counts. Release comes
    // first to keep the destructor from closing the same descriptor a second time.
    if (close(file.Release()) != 0) {
        result = kZipIoFailed;
    }
    // The whole entry was read: its data must match the stored CRC-32.
    if (result == kZipOk && crc != m_current.crc) {
        result = kZipIoFailed;
    }
    return result;
}

// Null stands for every failure to open, without a reason. On success the handle owns the reader,
// and both live until the handle is closed.
ZipArchiveHandle* OpenZipArchive(const std::string& path, const std::string& baseFolder) {
    std::unique_ptr<CZipReader> reader = CZipReader::Open(path, baseFolder);
    if (!reader) {
        return nullptr;
    }
    auto* handle = new ZipArchiveHandle;
    // Kind and object must agree, since ReaderOf casts the pointer on the strength of the kind
    // alone.
    handle->kind = kZipReaderKind;
    handle->object = reader.release();
    return handle;
}

ZipResult GetZipArchiveItem(ZipArchiveHandle* handle, int index, ZipArchiveItem* out) {
    ZipResult error = kZipOk;
    CZipReader* reader = ReaderOf(handle, error);
    if (!reader) {
        return error;
    }
    if (!out) {
        return kZipBadArguments;
    }
    return reader->GetItem(index, *out);
}

ZipResult ExtractZipArchiveItem(ZipArchiveHandle* handle, int index, const std::string& target) {
    ZipResult error = kZipOk;
    CZipReader* reader = ReaderOf(handle, error);
    if (!reader) {
        return error;
    }
    return reader->Extract(index, target);
}

// Frees the reader, which closes its descriptors, and then the handle. A handle of another kind is
// refused and stays allocated, so it still has to be closed by the function for its kind.
ZipResult CloseZipReader(ZipArchiveHandle* handle) {
    ZipResult error = kZipOk;
    CZipReader* reader = ReaderOf(handle, error);
    if (!reader) {
        return error;
    }
    delete reader;
    delete handle;
    return kZipOk;
}
