/*
 * Builds text, converts times, looks up file names and rewrites small files for a crash handler,
 * working with direct system calls and fixed buffers. LocalTimeTable::Prepare has to run before a
 * crash, because it asks localtime_r for the offsets that ToLocal later applies by arithmetic. The
 * functions that change files share one path: OpenForReading opens the old file, BeginReplace
 * creates the temporary one, WriteAll or OutBuffer fills it, and FinishReplace renames or discards
 * it. The temporary name and the chunk buffers are shared statics, so one replacement must be
 * finished before the next begins.
 */
#include "crash/crashsafe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "os/datetime.h"
#include "os/text.h"

namespace crash {

namespace {

// Changes A to Z only and ignores the locale, so the bytes of a UTF-8 character outside ASCII must
// match exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Shared scratch space; only one crash at a time reaches these functions.
constexpr size_t kChunk = 64 * 1024;
// Input and output need separate buffers: CopySnapshot still has unwritten bytes in s_out while it
// reads the next chunk into s_in.
char s_in[kChunk];
char s_out[kChunk];

// Retries a read that a signal interrupted. The result may be shorter than `size` before the end
// of the file, so callers loop until 0 (end) or a negative value (error).
ssize_t ReadSome(int fd, void* data, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// Opens an existing file for reading (-1 when it cannot) and fills `st`,
// which stays zero (no type, no permission bits) when fstat fails.
int OpenForReading(const char* path, struct stat& st) {
    // Clearing first also covers a failed open: st_mode is then 0, which BeginReplace takes as a
    // new file. AppendHistoryLine relies on this when the history does not exist yet.
    st = {};
    // O_NOFOLLOW refuses a path whose last part is a symbolic link. Renaming over such a path
    // later would replace the link and leave the file it points to unchanged.
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        st = {};
    }
    return fd;
}

// A file is replaced by writing "<target>.tmp" and renaming it into place,
// so a second crash or a reboot in between never leaves it half written.
char s_temp[4096];

// Creates a fresh temporary file beside `target` (a stale one from an
// earlier crash goes first) with the permission bits of `mode`; mode 0 means
// a new file's usual 0666 less the umask.
int BeginReplace(const char* target, mode_t mode) {
    // s_temp keeps this name after the return, and FinishReplace uses it for the rename or the
    // removal.
    FixedText temp(s_temp, sizeof s_temp);
    temp.Append(target).Append(".tmp");
    // A cut name could belong to some other file, so this must be checked before the unlink. The
    // target may have at most 4091 characters: 4 for ".tmp" and one for the terminator fill the
    // 4096 bytes.
    if (temp.Overflowed()) {
        return -1;
    }
    ::unlink(s_temp);
    // O_EXCL makes the open fail if something took the name again after the unlink. With a known
    // mode the file starts as 0600, so nobody else can open it before its final bits are set.
    int fd = ::open(s_temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode == 0 ? 0666 : 0600);
    // open() applies the umask and fchmod does not. Under umask 022, a 0664 file created directly
    // would come out as 0644; here it keeps 0664.
    if (fd >= 0 && mode != 0) {
        ::fchmod(fd, mode & 07777);
    }
    return fd;
}

// Flushes, closes and renames the temporary file into place; on any failure
// the temporary goes and the target stays as it was.
bool FinishReplace(int fd, const char* target, bool ok) {
    // The data must reach the disk before the rename, or a power loss could leave the target name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
    }
    // Runs whatever `ok` says, because this function takes over the descriptor and has to release
    // it on failure too. A late write error can also show up here.
    if (::close(fd) != 0) {
        ok = false;
    }
    if (ok && ::rename(s_temp, target) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(s_temp);
    }
    return ok;
}

// A buffered writer over s_out.
class OutBuffer {
public:
    // Does not own the descriptor and has no destructor that flushes: the caller must call Flush()
    // after the last Put and check its result.
    explicit OutBuffer(int fd) : m_fd(fd) {}
    void Put(const char* data, size_t size) {
        while (size > 0) {
            // Flushes only when the buffer is full and more bytes wait. With 65000 bytes used, a
            // Put of 1000 copies 536, flushes, then copies the other 464.
            if (m_used == kChunk && !Flush()) {
                return;
            }
            size_t n = kChunk - m_used;
            if (n > size) {
                n = size;
            }
            for (size_t i = 0; i < n; ++i) {
                s_out[m_used + i] = data[i];
            }
            m_used += n;
            data += n;
            size -= n;
        }
    }
    void Put(char c) { Put(&c, 1); }
    bool Flush() {
        // m_failed is never reset, so a later write that succeeds cannot hide a gap left by an
        // earlier one.
        if (m_used > 0 && !WriteAll(m_fd, s_out, m_used)) {
            m_failed = true;
        }
        m_used = 0;
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

private:
    int m_fd;
    size_t m_used = 0;
    bool m_failed = false;
};

bool ContainsIgnoringCase(const char* text, size_t length, const char* word) {
    size_t w = StringLength(word);
    // Written as i + w <= length because length - w would wrap around for a key shorter than the
    // word.
    for (size_t i = 0; i + w <= length; ++i) {
        if (EqualsIgnoringCase(text + i, w, word, w)) {
            return true;
        }
    }
    return false;
}

// The words count anywhere in the key, so "DbPassword" and "OldPwd" both match.
bool IsSecretKey(const char* key, size_t length) {
    while (length > 0 && IsBlank(*key)) {
        ++key;
        --length;
    }
    return ContainsIgnoringCase(key, length, "pass") || ContainsIgnoringCase(key, length, "pwd");
}

// Seconds to add to UTC to get local time, for example 3600 for UTC+1. A failed conversion counts
// as UTC.
int32_t OffsetAt(time_t t) {
    struct tm parts {};
    if (!::localtime_r(&t, &parts)) {
        return 0;
    }
    return int32_t(parts.tm_gmtoff);
}

}  // namespace

FixedText::FixedText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {
    if (m_capacity > 0) {
        m_buffer[0] = '\0';
    }
}

void FixedText::Clear() {
    m_length = 0;
    m_overflow = false;
    if (m_capacity > 0) {
        m_buffer[0] = '\0';
    }
}

FixedText& FixedText::Append(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        // One byte stays reserved for the terminator, so a capacity of 8 holds 7 characters. Once
        // the buffer is full, later appends add nothing either, so the text is always an unbroken
        // beginning of what was asked for.
        if (m_length + 1 >= m_capacity) {
            m_overflow = true;
            break;
        }
        m_buffer[m_length++] = text[i];
    }
    if (m_capacity > 0) {
        m_buffer[m_length] = '\0';
    }
    return *this;
}

FixedText& FixedText::Append(const char* text) {
    return Append(text, StringLength(text));
}

FixedText& FixedText::AppendChar(char c) {
    return Append(&c, 1);
}

// `width` counts digits without the sign: -5 with width 3 gives "-005".
FixedText& FixedText::AppendDecimal(int64_t value, int width) {
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    // Work on the negative side so INT64_MIN needs no special case.
    int64_t v = negative ? value : -value;
    do {
        // The remainder of a negative number is zero or negative, hence the subtraction. For v =
        // -42 it is -2, giving '2', then -4 gives '4'; the digits come out last first and are
        // appended in reverse below.
        digits[n++] = char('0' - (v % 10));
        v /= 10;
    } while (v != 0);
    if (negative) {
        AppendChar('-');
    }
    for (int i = n; i < width; ++i) {
        AppendChar('0');
    }
    while (n > 0) {
        AppendChar(digits[--n]);
    }
    return *this;
}

FixedText& FixedText::AppendHex(uint64_t value, int digits) {
    static const char kHex[] = "0123456789abcdef";
    // Sixteen places are enough for any 64-bit value at four bits per digit. The value 0x1f with
    // `digits` 4 becomes "0x001f".
    char out[16];
    int n = 0;
    do {
        out[n++] = kHex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    Append("0x");
    for (int i = n; i < digits; ++i) {
        AppendChar('0');
    }
    while (n > 0) {
        AppendChar(out[--n]);
    }
    return *this;
}

size_t StringLength(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') {
        ++n;
    }
    return n;
}

// Takes explicit lengths so that slices of a file buffer, which have no terminator, can be
// compared in place.
bool EqualsIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    if (aLength != bLength) {
        return false;
    }
    for (size_t i = 0; i < aLength; ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool CopyString(char* target, size_t capacity, const char* source) {
    if (capacity == 0) {
        return false;
    }
    size_t i = 0;
    for (; source[i] != '\0'; ++i) {
        // Reached only while source characters remain, so an exact fit is not a cut: with capacity
        // 4, "abc" returns true and "abcd" leaves "abc" and returns false.
        if (i + 1 >= capacity) {
            target[i] = '\0';
            return false;
        }
        target[i] = source[i];
    }
    target[i] = '\0';
    return true;
}

void LocalTimeTable::Prepare(time_t from) {
    m_count = 0;
    // The first span reaches back without limit, so times before `from` also find an offset.
    m_spans[m_count++] = Span{INT64_MIN, OffsetAt(from)};
    // Daylight-saving changes are months apart: probe day by day over four
    // years and pin each change to the second.
    constexpr time_t kDay = 86400;
    for (time_t probe = from + kDay; probe <= from + 4 * 366 * kDay && m_count < kMaxSpans;
         probe += kDay) {
        int32_t offset = OffsetAt(probe);
        if (offset == m_spans[m_count - 1].offset) {
            continue;
        }
        time_t before = probe - kDay;
        time_t after = probe;
        // `before` always has the old offset and `after` the new one. Halving the day takes about
        // 17 steps and ends with `after` as the first second of the new offset.
        while (after - before > 1) {
            time_t mid = before + (after - before) / 2;
            if (OffsetAt(mid) == offset) {
                after = mid;
            } else {
                before = mid;
            }
        }
        m_spans[m_count++] = Span{int64_t(after), offset};
    }
}

CrashTime LocalTimeTable::ToLocal(time_t t) const {
    int32_t offset = 0;
    // Spans are in ascending order, so the last one already started wins. An unprepared table has
    // none and yields UTC.
    for (int i = 0; i < m_count; ++i) {
        if (int64_t(t) >= m_spans[i].start) {
            offset = m_spans[i].offset;
        }
    }
    int64_t local = int64_t(t) + offset;
    // Rounds down for times before 1970, where plain division would round towards zero. For local
    // = -1 this gives day -1 and second 86399, which is 23:59:59.
    int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    int64_t seconds = local - days * 86400;
    CrashTime out;
    os::CivilFromDays(days, out.year, out.month, out.day);
    out.hour = int(seconds / 3600);
    out.minute = int(seconds / 60 % 60);
    out.second = int(seconds % 60);
    return out;
}

int CrashedProgramCode(const char* fileName, bool inputWatcherBuild) {
    // The position in this list plus one is the returned code, so reordering or inserting names
    // changes existing codes. The last name must stay last, since `count` hides it by stopping at
    // 10.
    static const char* const kPrograms[] = {"SHOWBOX",   "TICKO",   "TWEAKER",  "PORTER",
                                            "TAPWELL",   "GLEANER", "KNOBWORK", "TWINNER",
                                            "NEWSGLASS", "BARKEEP", "FIELDHAND"};
    const char* base = fileName;
    for (const char* p = fileName; *p; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }
    size_t length = StringLength(base);
    // Drops the last extension only, and stops before index 0 so that a name such as ".showbox"
    // does not become empty.
    for (size_t i = length; i > 1; --i) {
        if (base[i - 1] == '.') {
            length = i - 1;
            break;
        }
    }
    int count = inputWatcherBuild ? 11 : 10;
    for (int i = 0; i < count; ++i) {
        if (EqualsIgnoringCase(base, length, kPrograms[i], StringLength(kPrograms[i]))) {
            return i + 1;
        }
    }
    return 0;
}

// `out` doubles as the working buffer and may hold a rejected path after a failure; use it only
// when the result is true.
bool FindFileIgnoringCase(const char* folder, const char* name, char* out, size_t outSize) {
    FixedText path(out, outSize);
    path.Append(folder).AppendChar('/').Append(name);
    struct stat st {};
    if (path.Overflowed()) {
        return false;
    }
    // lstat does not follow links, so a symbolic link never counts as the file, here or in the
    // search below.
    if (::lstat(out, &st) == 0 && S_ISREG(st.st_mode)) {
        return true;
    }
    int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return false;
    }
    size_t nameLength = StringLength(name);
    bool found = false;
    // getdents64 through syscall(): readdir allocates.
    static char entries[8192] __attribute__((aligned(8)));
    for (;;) {
        long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
        // 0 is the end of the folder and a negative value an error; both end the search with
        // nothing found.
        if (n <= 0) {
            break;
        }
        for (long at = 0; at < n && !found;) {
            // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
            unsigned short reclen = 0;
            __builtin_memcpy(&reclen, entries + at + 16, sizeof reclen);
            const char* entry = entries + at + 19;
            if (EqualsIgnoringCase(entry, StringLength(entry), name, nameLength)) {
                path.Clear();
                path.Append(folder).AppendChar('/').Append(entry);
                // A folder or link whose name matches leaves `found` false, and the search goes on
                // to the next entry.
                found = !path.Overflowed() && ::lstat(out, &st) == 0 && S_ISREG(st.st_mode);
            }
            at += reclen;
        }
        if (found) {
            break;
        }
    }
    ::close(dir);
    return found;
}

// Reads the file twice: once to count line feeds, then again to copy what remains after the
// dropped lines. `line` is written as given, so the caller supplies its line feed.
bool AppendHistoryLine(const char* path, const char* line, size_t lineLength, int maxLines) {
    struct stat st {};
    int in = OpenForReading(path, st);
    uint64_t lineFeeds = 0;
    if (in >= 0) {
        ssize_t n;
        while ((n = ReadSome(in, s_in, kChunk)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                lineFeeds += s_in[i] == '\n';
            }
        }
        if (n < 0 || ::lseek(in, 0, SEEK_SET) != 0) {
            ::close(in);
            return false;  // never rewrite what could not be read
        }
    }
    // Leaves room for the new line. With maxLines 100 and 120 line feeds in the file, keep is 99
    // and drop is 21, so the result has 100 lines. A limit of 0 or less drops all the old lines.
    uint64_t keep = maxLines > 0 ? uint64_t(maxLines - 1) : 0;
    uint64_t drop = lineFeeds > keep ? lineFeeds - keep : 0;

    int out = BeginReplace(path, st.st_mode);
    if (out < 0) {
        if (in >= 0) {
            ::close(in);
        }
        return false;
    }
    bool ok = true;
    if (in >= 0) {
        ssize_t n;
        while (ok && (n = ReadSome(in, s_in, kChunk)) != 0) {
            if (n < 0) {
                ok = false;
                break;
            }
            ssize_t start = 0;
            // `drop` carries over between chunks, so a dropped line may span several of them. Once
            // it reaches 0, chunks are copied whole.
            while (drop > 0 && start < n) {
                drop -= s_in[start] == '\n';
                ++start;
            }
            ok = WriteAll(out, s_in + start, size_t(n - start));
        }
        ::close(in);
    }
    ok = ok && WriteAll(out, line, lineLength);
    return FinishReplace(out, path, ok);
}

bool CopySnapshot(const char* source, const char* target, bool blankSecrets) {
    struct stat st {};
    int in = OpenForReading(source, st);
    if (in < 0) {
        return false;
    }
    // Refuses folders and devices, and also a file whose fstat failed, since its mode is then 0.
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    int out = BeginReplace(target, st.st_mode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    OutBuffer writer(out);
    // Line scanner for the blanking: the start of each line is held back
    // until its '=' shows whether the key names a secret.
    enum { kKey, kCopyLine, kSkipValue } state = kKey;
    // State and held-back key live outside the read loop, so a line may cross a chunk boundary at
    // any point.
    static char key[256];
    size_t keyLength = 0;
    bool ok = true;
    ssize_t n;
    while ((n = ReadSome(in, s_in, kChunk)) != 0) {
        if (n < 0) {
            ok = false;
            break;
        }
        if (!blankSecrets) {
            writer.Put(s_in, size_t(n));
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = s_in[i];
            switch (state) {
                case kKey:
                    if (c == '\n') {
                        writer.Put(key, keyLength);
                        writer.Put(c);
                        keyLength = 0;
                    } else if (c == '=') {
                        writer.Put(key, keyLength);
                        writer.Put(c);
                        // "DbPwd=abc" is written as "DbPwd=": key and '=' are already out, and
                        // only the value is skipped.
                        state = IsSecretKey(key, keyLength) ? kSkipValue : kCopyLine;
                        keyLength = 0;
                    } else if (keyLength == sizeof key) {
                        writer.Put(key, keyLength);
                        writer.Put(c);
                        keyLength = 0;
                        state = kCopyLine;
                    } else {
                        key[keyLength++] = c;
                    }
                    break;
                case kCopyLine:
                    writer.Put(c);
                    if (c == '\n') {
                        state = kKey;
                    }
                    break;
                case kSkipValue:
                    // The line ending survives the blanking, so a CRLF file keeps its CRLF lines.
                    if (c == '\r' || c == '\n') {
                        writer.Put(c);
                    }
                    if (c == '\n') {
                        state = kKey;
                    }
                    break;
            }
        }
    }
    // Writes a last line that has neither '=' nor a line feed. In the other states keyLength is 0
    // and this adds nothing.
    writer.Put(key, keyLength);
    ::close(in);
    ok = writer.Flush() && ok;
    return FinishReplace(out, target, ok);
}

int CountDownProfileInt(const char* file, const char* section, const char* key, int defaultValue) {
    // Static because a megabyte would not fit on a usual signal stack.
    static char text[1024 * 1024];
    struct stat st {};
    int in = OpenForReading(file, st);
    if (in < 0) {
        return defaultValue;
    }
    size_t size = 0;
    ssize_t n;
    while (size < sizeof text && (n = ReadSome(in, text + size, sizeof text - size)) > 0) {
        size += size_t(n);
    }
    ::close(in);
    // A full buffer cannot show whether more follows, and rewriting from a partial copy would cut
    // the file, so a file of exactly this size is refused too.
    if (size == sizeof text) {
        return defaultValue;  // larger than any settings file; left alone
    }

    const size_t sectionLength = StringLength(section);
    const size_t keyLength = StringLength(key);
    // Skips a UTF-8 byte order mark, which would otherwise hide a '[' on the first line. It is
    // still written back with the text before the changed line.
    size_t pos = (size >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') ? 3 : 0;
    enum { kBefore, kInside, kAfter } where = kBefore;
    size_t lineStart = 0, lineEnd = 0;
    const char* value = nullptr;
    size_t valueLength = 0;
    while (pos < size && where != kAfter && !value) {
        size_t start = pos;
        size_t end = pos;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        pos = end < size ? end + 1 : end;
        // Leaves the '\r' outside the content, so it belongs to the tail that is copied back
        // unchanged.
        size_t contentEnd = (end > start && text[end - 1] == '\r') ? end - 1 : end;
        size_t a = start, b = contentEnd;
        while (a < b && IsBlank(text[a]))
            ++a;
        while (b > a && IsBlank(text[b - 1]))
            --b;
        if (a < b && text[a] == '[') {
            size_t close = a + 1;
            while (close < b && text[close] != ']')
                ++close;
            // A '[' line without a closing ']' is no header and is treated as an ordinary line
            // below.
            if (close < b) {
                size_t s = a + 1, e = close;
                while (s < e && IsBlank(text[s]))
                    ++s;
                while (e > s && IsBlank(text[e - 1]))
                    --e;
                bool match = EqualsIgnoringCase(text + s, e - s, section, sectionLength);
                // Any header ends the section, even one that repeats its name.
                if (where == kInside) {
                    where = kAfter;  // only the first matching section counts
                } else if (match) {
                    where = kInside;
                }
                continue;
            }
        }
        if (where != kInside || a == b || text[a] == ';') {
            continue;
        }
        size_t eq = a;
        while (eq < b && text[eq] != '=')
            ++eq;
        if (eq == b || eq == a) {
            continue;
        }
        size_t ke = eq;
        while (ke > a && IsBlank(text[ke - 1]))
            --ke;
        if (!EqualsIgnoringCase(text + a, ke - a, key, keyLength)) {
            continue;
        }
        size_t vs = eq + 1;
        while (vs < b && IsBlank(text[vs]))
            ++vs;
        size_t ve = b;
        // Needs two characters, so that a lone quote is not taken as both the opening and the
        // closing one.
        if (ve - vs >= 2 && (text[vs] == '"' || text[vs] == '\'') && text[ve - 1] == text[vs]) {
            ++vs;
            --ve;
        }
        value = text + vs;
        valueLength = ve - vs;
        // The range covers the whole line without its ending, so indentation, blanks and quotes go
        // when it is replaced.
        lineStart = start;
        lineEnd = contentEnd;
    }
    if (!value) {
        return defaultValue;
    }

    int result = defaultValue;
    if (!os::ReadLeadingInt(std::string_view(value, valueLength), result)) {
        return defaultValue;
    }
    // The countdown stops here: 0 or a negative number is returned and the file is not touched.
    if (result <= 0) {
        return result;
    }

    int out = BeginReplace(file, st.st_mode);
    if (out < 0) {
        return result;
    }
    char lineText[64];
    FixedText newLine(lineText, sizeof lineText);
    // With key "Runs", the line `Runs = "3"` becomes "Runs=2" and 3 is returned. The key takes the
    // caller's spelling.
    newLine.Append(key).AppendChar('=').AppendDecimal(result - 1);
    bool ok = WriteAll(out, text, lineStart) && WriteAll(out, newLine.Text(), newLine.Length()) &&
              WriteAll(out, text + lineEnd, size - lineEnd);
    // A key too long for lineText makes this discard the temporary file. The value read is
    // returned even when the replacement fails, and the file then still holds the old number.
    FinishReplace(out, file, ok && !newLine.Overflowed());
    return result;
}

}  // namespace crash
