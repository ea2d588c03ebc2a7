// Building blocks of the crash handler that run inside a signal handler.
//
// Everything here is async-signal-safe: no allocation, no stdio, no locale,
// no locks. Functions work on caller storage or on static buffers of this
// file (the handler lets one crash at a time through, so the statics are
// never used by two callers at once). Tests call them in a normal context.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "os/fileio.h"

namespace crash {

// Text built in a fixed buffer; what does not fit is dropped and noted.
class FixedText {
public:
    FixedText(char* buffer, size_t capacity);
    FixedText& Append(const char* text);
    FixedText& Append(const char* text, size_t length);
    FixedText& AppendChar(char c);
    // Decimal, zero-padded on the left to at least `width` digits.
    FixedText& AppendDecimal(int64_t value, int width = 0);
    // "0x" and `digits` hexadecimal digits (more when the value needs them).
    FixedText& AppendHex(uint64_t value, int digits = 16);
    const char* Text() const { return m_buffer; }
    size_t Length() const { return m_length; }
    bool Overflowed() const { return m_overflow; }
    void Clear();

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_overflow = false;
};

size_t StringLength(const char* text);
bool EqualsIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength);
// Copies at most capacity-1 characters and terminates; false when cut.
bool CopyString(char* target, size_t capacity, const char* source);

// Writes all of data (os::WriteAll: write(2) only, signal-safe).
using os::WriteAll;

// A broken-down local time.
struct CrashTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Local time without localtime_r (which takes the time-zone lock): the
// offsets from UTC in force from a start time over the following years are
// worked out ahead, with every daylight-saving change in that range.
class LocalTimeTable {
public:
    // Not signal-safe: asks the C library about the time zone.
    void Prepare(time_t from);
    CrashTime ToLocal(time_t t) const;

private:
    static constexpr int kMaxSpans = 24;
    struct Span {
        int64_t start;
        int32_t offset;
    };
    Span m_spans[kMaxSpans] = {};
    int m_count = 0;
};

// Number of a crashed program by its file name (case ignored, any extension
// dropped): 1 Showbox .. 10 Barkeep, 11 Fieldhand in the input watcher's
// build only; 0 for every other name.
int CrashedProgramCode(const char* fileName, bool inputWatcherBuild);

// Finds `name` in `folder`: the exact name, else the first entry that equals
// it ignoring ASCII case (files written by Windows-minded tools differ in
// case). Writes folder/entry into `out`; false when there is none.
bool FindFileIgnoringCase(const char* folder, const char* name, char* out, size_t outSize);

// The three writers below never write their target in place: they write
// "<target>.tmp" beside it and rename that over the target, so a second crash
// or a reboot in between never loses what was there.

// Appends `line` to the history file at `path`, first dropping whole lines
// from the start so that at most maxLines-1 line feeds stay. A missing file
// starts empty.
bool AppendHistoryLine(const char* path, const char* line, size_t lineLength, int maxLines);

// Copies `source` to `target` (replacing an existing target); the copy keeps
// the source's permission bits. With blankSecrets set, INI lines whose key
// holds "pass" or "pwd" (any case) keep their key with an empty value.
bool CopySnapshot(const char* source, const char* target, bool blankSecrets);

// Reads the integer of `key` in `section` of an INI file the way the profile
// functions do (case ignored, first match, blanks and quotes trimmed). When
// it is above 0 the key's line becomes "key=<value-1>" and every other byte
// of the file is kept. Returns the value read (defaultValue when missing).
int CountDownProfileInt(const char* file, const char* section, const char* key, int defaultValue);

}  // namespace crash
