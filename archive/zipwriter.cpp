/*
 * Builds a zip archive front to back through one file descriptor. AddItem appends a provisional
 * local header and the entry's data, overwrites that header with the final values and keeps an
 * Entry in memory; Close turns the kept entries into the central directory and the end record. The
 * shared state is m_written, the offset of the next byte: Output advances it and CutBack moves it
 * back after a failed add. The free functions at the end wrap a CZipWriter in a handle tagged with
 * its kind, and that tag is checked before the object is used. Nothing here locks between threads,
 * so calls on one handle must come one after another.
 */
#include "archive/zipwriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <string_view>

#include "archive/zipformat.h"
#include "archive/zipreader.h"
#include "os/text.h"

using namespace zipformat;

namespace {

// A zip end record counts entries in 16 bits.
constexpr size_t kMaxEntries = 0xFFFF;

// Decodes each sequence to its code point and then checks the value, so overlong forms fail too.
// C3 A9 gives cp = 3, then (3 << 6) | 0x29 = 0xE9, and passes; C0 80 decodes to 0, below the 0x80
// minimum for two bytes, and is refused. An empty string counts as valid.
bool IsValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the string is refused before the loop reads past it.
        if (i + extra >= s.size()) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by the number of continuation bytes: the smallest code point that needs that
        // length. Entry 0 only fills the slot, as ASCII bytes never get here.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Unix time for the "UT" block. A time whose local year is before 1970 is
// raised to 1 January 1970, one from 2038 on lowered to 31 December 2037,
// both in local time and keeping the local time of day, so the value always
// fits the 32-bit field. (East of Greenwich the first hours of local
// 1 January 1970 lie before the epoch: they become the epoch.)
uint32_t ClampedUnixTime(time_t t) {
    struct tm tm {};
    if (!localtime_r(&t, &tm)) {
        return 0;
    }
    const int year = tm.tm_year + 1900;
    if (year >= 1970 && year < 2038) {
        return t < 0 ? 0 : uint32_t(t);
    }
    if (year < 1970) {
        tm.tm_year = 70;
        tm.tm_mon = 0;
        tm.tm_mday = 1;
    } else {
        // tm_year counts from 1900 and tm_mon from 0, so 137 and 11 mean December 2037.
        tm.tm_year = 137;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
    }
    // The flag left by localtime_r belongs to the old date; -1 makes mktime work out daylight
    // saving for the new one.
    tm.tm_isdst = -1;
    const time_t clamped = mktime(&tm);
    return clamped < 0 ? 0 : uint32_t(clamped);
}

// DOS date and time of a Unix time in local time; DOS dates cover 1980..2107
// only, so times outside are pinned to the nearest end.
void DosDateTime(time_t t, uint16_t& dosDate, uint16_t& dosTime) {
    struct tm tm {};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        dosDate = (0 << 9) | (1 << 5) | 1;
        dosTime = 0;
        return;
    }
    if (year > 2107) {
        dosDate = uint16_t((127 << 9) | (12 << 5) | 31);
        dosTime = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    // The date packs the year since 1980, month and day into 7, 4 and 5 bits; the time packs hour,
    // minute and half seconds into 5, 6 and 5. 15 March 2024, 13:45:30 gives (44 << 9) | (3 << 5)
    // | 15 = 0x586F and (13 << 11) | (45 << 5) | 15 = 0x6DAF. Odd seconds are rounded down.
    dosDate = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    dosTime = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// Repeats a read that a signal interrupted. A short count is handed on as it is, so callers must
// go on until they get 0.
ssize_t ReadSome(int fd, void* buffer, size_t size) {
    for (;;) {
        ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// Writes at an explicit offset and leaves the file position alone, so the same helper serves for
// appending and for overwriting a header. The count in written is set on failure too, which lets
// Output keep m_written in step with a partial write.
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset, size_t* written) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that makes no progress counts as a failure; retrying it could loop forever.
        if (n <= 0) {
            break;
        }
        done += size_t(n);
    }
    if (written) {
        *written = done;
    }
    return done == size;
}

// Sets error only when it returns null. The kind must be tested before the cast, because
// static_cast checks nothing at run time.
CZipWriter* WriterOf(ZipArchiveHandle* handle, ZipResult& error) {
    if (!handle) {
        error = kZipBadArguments;
        return nullptr;
    }
    if (handle->kind != kZipWriterKind) {
        error = handle->kind == kZipReaderKind ? kZipWrongKind : kZipBadArguments;
        return nullptr;
    }
    return static_cast<CZipWriter*>(handle->object);
}

}  // namespace

// The search covers the whole name, folders included: "a/b.tar.gz" gives ".gz" and matches, while
// "a.zip/readme" gives ".zip/readme" and does not.
bool IsZipStoredName(const std::string& name) {
    static const char* const kStoredSuffixes[] = {".Z",   ".zip", ".zoo", ".arc",
                                                  ".lzh", ".arj", ".gz",  ".tgz"};
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string_view suffix = std::string_view(name).substr(dot);
    return std::any_of(std::begin(kStoredSuffixes), std::end(kStoredSuffixes),
                       [&](const char* s) { return os::EqualsNoCaseAscii(suffix, s); });
}

// Only releases the descriptor. Without a call to Close the file gets no central directory.
CZipWriter::~CZipWriter() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

// A missing descriptor is remembered in m_stickyError and makes later adds fail with
// kZipFailedBefore. A failed write is not remembered, so after CutBack the next add can still
// succeed.
ZipResult CZipWriter::Output(const void* data, size_t size) {
    if (m_fd < 0) {
        m_stickyError = kZipNoOutputFile;
        return kZipNoOutputFile;
    }
    size_t written = 0;
    bool ok = WriteAllAt(m_fd, data, size, m_written, &written);
    m_written += written;
    return ok ? kZipOk : kZipIoFailed;
}

// Called twice per file entry, before and after the data. The length depends on the name alone, so
// the second header covers the first exactly; e.name must not change in between.
std::string CZipWriter::LocalHeader(const Entry& e) const {
    std::string h;
    h.reserve(kLocalHeaderSize + e.name.size() + kLocalTimestampSize);
    Put32(h, kLocalSignature);
    // The copy keeps extraLength out of the entry, since the local and the central header carry
    // extra blocks of different length.
    HeaderFields fields = e;
    fields.extraLength = uint16_t(kLocalTimestampSize);
    PutHeaderFields(h, fields);
    h += e.name;
    Put16(h, kTimestampId);
    // One flag byte and three 4-byte times: 1 + 3 * 4 = 13.
    Put16(h, 13);
    h.push_back(char(kTimestampModified | kTimestampAccessed | kTimestampCreated));
    Put32(h, e.modified);
    Put32(h, e.accessed);
    Put32(h, e.created);
    return h;
}

ssize_t CZipWriter::ReadPiece(int source) {
    ssize_t n = ReadSome(source, m_buffer.data(), m_buffer.size());
    if (n <= 0) {
        return n;  // a read error must not pass as the end of the file
    }
    m_sourceRead += uint64_t(n);
    // AddItem checks the size only once at the start; this catches a file that grows while it is
    // being read.
    if (m_sourceRead > kMax32) {
        return -1;
    }
    m_sourceCrc = uint32_t(crc32(m_sourceCrc, m_buffer.data(), uInt(n)));
    return n;
}

ZipResult CZipWriter::CopyStored(int source) {
    for (;;) {
        ssize_t n = ReadPiece(source);
        if (n <= 0) {
            return n < 0 ? kZipIoFailed : kZipOk;
        }
        if (ZipResult r = Output(m_buffer.data(), size_t(n)); r != kZipOk) {
            return r;
        }
        m_compressedSize += uint64_t(n);
    }
}

ZipResult CZipWriter::CopyDeflated(int source, Entry& e) {
    z_stream zs{};
    // Negative window bits select raw deflate without the zlib header and trailer, the form a zip
    // entry holds.
    if (deflateInit2(&zs, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return kZipIoFailed;
    }
    e.flags |= kFlagMaximumCompression;
    ZipResult result = kZipOk;
    bool finished = false;
    while (!finished && result == kZipOk) {
        ssize_t n = ReadPiece(source);
        if (n < 0) {
            result = kZipIoFailed;
            break;
        }
        // The end of the source is what starts Z_FINISH, so an empty file still passes through
        // deflate once and gets a valid, short stream.
        int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = m_buffer.data();
        zs.avail_in = uInt(n);
        // A full output buffer means deflate may hold more, and the input must be used up before
        // ReadPiece refills m_buffer. If the last call filled the buffer exactly, the next may
        // return Z_BUF_ERROR with nothing produced; that is harmless and ends the loop.
        do {
            zs.next_out = m_outBuffer.data();
            zs.avail_out = uInt(m_outBuffer.size());
            int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) {
                result = kZipIoFailed;
                break;
            }
            size_t produced = m_outBuffer.size() - zs.avail_out;
            if (produced > 0) {
                if (Output(m_outBuffer.data(), produced) != kZipOk) {
                    result = kZipIoFailed;
                    break;
                }
                m_compressedSize += produced;
            }
            if (rc == Z_STREAM_END) {
                finished = true;
                break;
            }
        } while (zs.avail_out == 0 || zs.avail_in > 0);
    }
    deflateEnd(&zs);
    // Data that does not compress grows slightly, so the result can pass the limit although the
    // source did not.
    if (result == kZipOk && m_compressedSize > kMax32) {
        result = kZipIoFailed;
    }
    return result;
}

// Works on a local Entry that joins m_entries only after everything has been written, so a failed
// add never reaches the central directory.
ZipResult CZipWriter::AddItem(const std::string& name, const std::string& sourcePath) {
    if (name.size() > kZipMaxNameBytes || !IsValidUtf8(name)) {
        return kZipBadArguments;
    }
    if (m_stickyError != kZipOk) {
        return kZipFailedBefore;
    }
    if (m_closed) {
        return kZipAlreadyClosed;
    }
    // An empty name passes the UTF-8 check, and e.name.back() below needs at least one byte.
    if (name.empty()) {
        return kZipBadArguments;
    }

    Entry e;
    e.name = name;
    std::replace(e.name.begin(), e.name.end(), '\\', '/');

    int source = open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return kZipCannotOpen;
    }
    struct statx stx {};
    // Asks about the open descriptor, not the path, so the attributes belong to the very file
    // whose data is read.
    if (statx(source, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        close(source);
        return kZipCannotOpen;
    }
    // A folder is an entry of its own with no data, named with a final '/'
    // as every zip tool expects.
    const bool folder = S_ISDIR(stx.stx_mode);
    // The added slash can push a name of exactly kZipMaxNameBytes over the limit, hence the second
    // check.
    if (folder && e.name.back() != '/') {
        e.name += '/';
        if (e.name.size() > kZipMaxNameBytes) {
            close(source);
            return kZipBadArguments;
        }
    }
    e.nameLength = uint16_t(e.name.size());
    // The folder test is needed: the final slash keeps a folder such as "a.zip/" from matching a
    // stored suffix.
    const bool stored = folder || IsZipStoredName(e.name);
    e.method = stored ? kMethodStored : kMethodDeflated;
    // No ZIP64: sizes, offsets and the entry count must fit their fields.
    if ((!folder && stx.stx_size > kMax32) || m_written > kMax32 ||
        m_entries.size() >= kMaxEntries) {
        close(source);
        return kZipIoFailed;
    }

    const bool readOnly = (stx.stx_mode & S_IWUSR) == 0;
    // The low byte holds the Windows attributes, the high 16 bits a Unix mode with owner rights
    // only. A writable file gives 0x81800020 (mode 0100600), a writable folder 0x41C00030 (mode
    // 040700).
    uint32_t windows = 0x20 | (readOnly ? 0x01 : 0) | (folder ? 0x10 : 0);
    // A folder also gets the owner's search bit: without it no tool could
    // enter the folder it makes.
    e.externalAttributes = windows | (folder ? 0x40000000u | 0x00400000u : 0x80000000u) |
                           0x01000000u | (readOnly ? 0u : 0x00800000u);
    const time_t mtime = time_t(stx.stx_mtime.tv_sec);
    const time_t atime = time_t(stx.stx_atime.tv_sec);
    // Not every file system records a creation time; the mask tells whether the field was filled
    // in.
    const time_t btime = (stx.stx_mask & STATX_BTIME) ? time_t(stx.stx_btime.tv_sec) : mtime;
    DosDateTime(mtime, e.dosDate, e.dosTime);
    e.modified = ClampedUnixTime(mtime);
    e.accessed = ClampedUnixTime(atime);
    e.created = ClampedUnixTime(btime);

    // Marks the header as provisional while CRC and sizes are unknown; the flag is cleared before
    // the final header is written.
    e.flags = folder ? 0 : kFlagDataDescriptor;
    e.crc = 0;
    e.uncompressedSize = folder ? 0 : uint32_t(stx.stx_size);
    e.compressedSize = stored ? e.uncompressedSize : 0;
    e.localHeaderOffset = uint32_t(m_written);

    std::string header = LocalHeader(e);
    if (Output(header.data(), header.size()) != kZipOk) {
        close(source);
        CutBack(e.localHeaderOffset);
        return m_stickyError != kZipOk ? m_stickyError : kZipIoFailed;
    }
    if (folder) {
        close(source);
        m_entries.push_back(std::move(e));
        return kZipOk;
    }

    // ReadPiece and the copy methods only add to these three, so they must be reset for each
    // entry.
    m_sourceRead = 0;
    m_sourceCrc = uint32_t(crc32(0, nullptr, 0));
    m_compressedSize = 0;
    ZipResult r = stored ? CopyStored(source) : CopyDeflated(source, e);
    close(source);
    // Each entry may fit 32 bits while the archive does not: 2 GiB added at offset 3 GiB is
    // refused here.
    if (r == kZipOk && m_written > kMax32) {
        r = kZipIoFailed;
    }
    if (r == kZipOk) {
        e.crc = m_sourceCrc;
        e.compressedSize = uint32_t(m_compressedSize);
        // The bytes really read count, not the size from statx, as the file may have changed
        // meanwhile.
        e.uncompressedSize = uint32_t(m_sourceRead);
        e.flags &= uint16_t(~kFlagDataDescriptor);
        header = LocalHeader(e);
        // Bypasses Output because m_written must stay at the end of the data.
        if (!WriteAllAt(m_fd, header.data(), header.size(), e.localHeaderOffset, nullptr)) {
            r = kZipIoFailed;
        }
    }
    if (r != kZipOk) {
        CutBack(e.localHeaderOffset);
        return r == kZipNoOutputFile ? r : kZipIoFailed;
    }
    m_entries.push_back(std::move(e));
    return kZipOk;
}

void CZipWriter::CutBack(uint64_t offset) {
    // What a failed add wrote goes, so the archive stays valid: a header
    // with no central record would make other tools refuse it. Should the
    // cut fail, the next entry or the central directory overwrites the
    // bytes, and the close cuts the rest.
    m_written = offset;
    if (m_fd >= 0) {
        (void)ftruncate(m_fd, off_t(offset));
    }
}

// A second call writes nothing and returns kZipOk. After a failure there is no retry either: the
// entries are dropped and m_closed is set regardless.
ZipResult CZipWriter::Close() {
    ZipResult result = kZipOk;
    if (!m_closed) {
        const uint64_t directoryOffset = m_written;
        std::string block;
        for (const Entry& e : m_entries) {
            Put32(block, kCentralSignature);
            Put16(block, kVersionMadeBy);
            HeaderFields fields = e;
            fields.extraLength = uint16_t(kCentralTimestampSize);
            PutHeaderFields(block, fields);
            Put16(block, 0);  // comment length
            Put16(block, 0);  // disk number start
            Put16(block, 0);  // internal attributes
            Put32(block, e.externalAttributes);
            Put32(block, e.localHeaderOffset);
            block += e.name;
            Put16(block, kTimestampId);
            // One flag byte and the modification time, 1 + 4 = 5. The flags still name all three
            // times, since they describe the block in the local header.
            Put16(block, 5);
            block.push_back(char(kTimestampModified | kTimestampAccessed | kTimestampCreated));
            Put32(block, e.modified);
            // Flushing in between keeps the buffer small however many entries there are; the
            // remainder goes out after the loop.
            if (block.size() >= 4 * kZipPieceSize) {
                if ((result = Output(block.data(), block.size())) != kZipOk) {
                    break;
                }
                block.clear();
            }
        }
        if (result == kZipOk) {
            result = Output(block.data(), block.size());
        }
        // Taken before the end record is written, which must not count towards the directory's
        // size.
        const uint64_t directorySize = m_written - directoryOffset;
        if (result == kZipOk && m_written > kMax32) {
            result = kZipIoFailed;
        }
        if (result == kZipOk) {
            std::string end;
            Put32(end, kEndSignature);
            Put16(end, 0);
            Put16(end, 0);
            // Entries on this disk and entries in total, equal for a single-disk archive.
            Put16(end, uint16_t(m_entries.size()));
            Put16(end, uint16_t(m_entries.size()));
            Put32(end, uint32_t(directorySize));
            Put32(end, uint32_t(directoryOffset));
            Put16(end, 0);
            result = Output(end.data(), end.size());
        }
        if (result != kZipOk && result != kZipNoOutputFile) {
            result = kZipIoFailed;
        }
        if (result == kZipOk && m_fd >= 0) {
            (void)ftruncate(m_fd, off_t(m_written));  // see CutBack
        }
        m_entries.clear();
    }
    m_closed = true;
    if (m_fd >= 0) {
        // close can report a write error that was delayed until now; an earlier error takes
        // precedence.
        if (close(m_fd) != 0 && result == kZipOk) {
            result = kZipIoFailed;
        }
        m_fd = -1;
    }
    return result;
}

ZipArchiveHandle* CreateZipArchive(const std::string& path) {
    // localtime_r need not read the time zone setting itself, so it is loaded here for the later
    // time conversions.
    tzset();
    // Opened without truncating: the lock must be ours before the old
    // content goes, so two writers never interleave in one file.
    // Never through a link: archives are written into shared folders.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    // The order matters: lock, then inspect, then truncate. LOCK_NB makes a second writer fail at
    // once and leaves the first one's content untouched. Only a regular file is truncated.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 ||
        (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    auto* handle = new ZipArchiveHandle;
    handle->kind = kZipWriterKind;
    handle->object = new CZipWriter(fd);
    return handle;
}

ZipResult AddZipArchiveItem(ZipArchiveHandle* handle, const std::string& name,
                            const std::string& sourcePath) {
    ZipResult error = kZipOk;
    CZipWriter* writer = WriterOf(handle, error);
    if (!writer) {
        return error;
    }
    return writer->AddItem(name, sourcePath);
}

// The handle is gone after this even if Close reports an error; only a handle that WriterOf
// refuses is left as it was.
ZipResult CloseZipWriter(ZipArchiveHandle* handle) {
    ZipResult error = kZipOk;
    CZipWriter* writer = WriterOf(handle, error);
    if (!writer) {
        return error;
    }
    ZipResult result = writer->Close();
    delete writer;
    delete handle;
    return result;
}

// A handle of unknown kind is refused and not freed.
ZipResult CloseZipArchive(ZipArchiveHandle* handle) {
    if (!handle) {
        return kZipBadArguments;
    }
    switch (handle->kind) {
        case kZipWriterKind:
            return CloseZipWriter(handle);
        case kZipReaderKind:
            return CloseZipReader(handle);
        default:
            return kZipBadArguments;
    }
}
