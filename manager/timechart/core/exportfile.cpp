/*
 * Exports text into a temporary file and renames it over the target path once everything has been
 * written, so a failed or abandoned export leaves the old target in place. The order is Open, any
 * number of Write calls, then Commit; the destructor discards whatever was not committed. Write
 * cleans the text, ends its lines with CRLF and encodes it into a buffer that Flush empties to the
 * descriptor. The first failure sets a flag that turns later writes into no-ops and makes Commit
 * return false, so a caller may check only at the end.
 */
#include "manager/timechart/core/exportfile.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/fileio.h"
#include "shared/dailylog.h"
#include "shared/prompt.h"

namespace timechart {
namespace {

// A threshold, not a limit: Write appends its whole text before comparing, so the buffer can grow
// past it.
constexpr size_t kFlushSize = 64 * 1024;
constexpr const char* kWriteError = "Cannot write %s: %s";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at text[i], 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t i, uint32_t* codePoint) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
        *codePoint = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // Lead bytes C0 and C1 could only start overlong forms, so they are refused above and
        // two-byte sequences need no range check below.
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size()) {
        return 0;
    }
    // Each continuation byte adds six bits: E3 81 82 starts as 3, becomes 0xC1, then 0x3042.
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    *codePoint = cp;
    return n;
}

void AppendReference(std::string& out, uint32_t codePoint) {
    char ref[16];
    snprintf(ref, sizeof ref, "&#%u;", codePoint);
    out += ref;
}

}  // namespace

std::string SanitizeExportText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t n = Utf8Length(text, i, &cp);
        if (n == 0) {
            out += kReplacement;
            // Only one byte is skipped, so decoding resumes at the next one: E3 81 followed by "A"
            // gives two replacements and keeps the "A".
            ++i;
        } else if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') {
            out += kReplacement;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

ExportFile::ExportFile(ExportCharset charset) : m_charset(charset) {
    if (charset == ExportCharset::ShiftJis) {
        iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
        // A constructor cannot return the error, so a missing converter is kept as null and Open
        // reports it.
        m_iconv = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
    }
}

ExportFile::~ExportFile() {
    if (!m_committed) {
        Discard();
    }
    if (m_iconv) {
        iconv_close(static_cast<iconv_t>(m_iconv));
    }
}

bool ExportFile::Open(const std::string& path) {
    m_path = path;
    if (m_charset == ExportCharset::ShiftJis && !m_iconv) {
        MarkFailed("There is no Shift_JIS converter to write %s.", {path});
        return false;
    }
    m_temp = os::TempPathBeside(path);
    // O_EXCL makes creation fail if the name already exists, so another file is never overwritten
    // here.
    m_fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (m_fd < 0) {
        MarkFailed("Cannot create %s: %s", {path, strerror(errno)});
        return false;
    }
    return true;
}

namespace {
// Whether text needs the sanitizer: any control other than TAB, LF and CR,
// or any byte of a multi-byte sequence.
bool NeedsSanitizing(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            return true;
        }
    }
    return false;
}
}  // namespace

void ExportFile::Write(std::string_view text) {
    if (m_fd < 0 || m_failed) {
        return;
    }
    // Declared outside the if because text may point into it until the end of the function.
    std::string cleaned;
    if (NeedsSanitizing(text)) {
        cleaned = SanitizeExportText(text);
        text = cleaned;
    }
    // "a\nb" is encoded as "a", CRLF, "b". Cutting at LF cannot split a character, since no byte
    // of a multi-byte UTF-8 sequence is below 0x80.
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
        Encode(text.substr(start, nl - start));
        m_buffer += "\r\n";
        start = nl + 1;
    }
    Encode(text.substr(start));
    if (m_buffer.size() >= kFlushSize) {
        Flush();
    }
}

void ExportFile::Encode(std::string_view utf8) {
    if (m_charset == ExportCharset::Utf8) {
        m_buffer.append(utf8);
        return;
    }
    const bool sjis = m_charset == ExportCharset::ShiftJis;
    for (size_t i = 0; i < utf8.size();) {
        // A run of plain ASCII goes as it is.
        size_t run = i;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80 &&
               !(sjis && (utf8[run] == '\\' || utf8[run] == '~'))) {
            ++run;
        }
        if (run > i) {
            m_buffer.append(utf8.substr(i, run - i));
            i = run;
            continue;
        }
        // Here: a character past ASCII, or in Shift_JIS the backslash or
        // the tilde, which its readers take as the yen sign and the overline
        // (so they go as references).
        uint32_t cp = 0;
        const size_t n = Utf8Length(utf8, i, &cp);  // sanitised: always valid
        if (!sjis) {
            // Code points below 0x100 become the single byte of that value: U+00E9 is written as
            // E9, while U+20AC becomes "&#8364;".
            if (cp < 0x100) {
                m_buffer += static_cast<char>(cp);
            } else {
                AppendReference(m_buffer, cp);
            }
        } else {
            char in[4];
            memcpy(in, utf8.data() + i, n);
            char out[8];
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = n, outLeft = sizeof out;
            auto cd = static_cast<iconv_t>(m_iconv);
            // The backslash and tilde fail the first test and never reach iconv; they become
            // "&#92;" and "&#126;".
            if (cp >= 0x80 && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                inLeft == 0) {
                m_buffer.append(out, outPtr);
            } else {
                // Puts the converter back in its initial state, so a failed character cannot
                // affect the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                AppendReference(m_buffer, cp);
            }
        }
        // Relies on n being at least 1; unsanitised input could give 0 and loop forever.
        i += n;
    }
}

void ExportFile::Flush() {
    if (m_fd < 0 || m_buffer.empty()) {
        return;
    }
    if (!m_failed && !os::WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
        MarkFailed(kWriteError, {m_path, strerror(errno)});
    }
    // Cleared after a failure too, as the data can no longer be used.
    m_buffer.clear();
}

void ExportFile::Fail(const char* reason) {
    MarkFailed(reason, {m_path});
}

void ExportFile::MarkFailed(const char* reason, std::vector<std::string> args) {
    if (m_failed) {
        return;  // the first failure says why
    }
    m_failed = true;
    theLog().Error("[Export] " + prompt::FormatText(reason, args));
    // A sink that already holds a reason keeps it. The arguments are moved only here, after the
    // log line has used them.
    if (m_errorSink && m_errorSink->reason.empty()) {
        *m_errorSink = ExportFailure{reason, std::move(args)};
    }
}

// Returns true only when the target has been replaced. The data is synced before the rename, so
// that a crash should not leave the target name on unwritten contents.
bool ExportFile::Commit() {
    if (m_fd < 0) {
        return false;
    }
    Flush();
    if (!m_failed && fsync(m_fd) != 0) {
        MarkFailed(kWriteError, {m_path, strerror(errno)});
    }
    // close comes first in the condition so that the descriptor is released even after an earlier
    // failure.
    if (close(m_fd) != 0 && !m_failed) {
        MarkFailed(kWriteError, {m_path, strerror(errno)});
    }
    // Keeps Discard from closing the descriptor again, and makes later Write calls do nothing.
    m_fd = -1;
    if (!m_failed && rename(m_temp.c_str(), m_path.c_str()) != 0) {
        MarkFailed("Cannot replace %s: %s", {m_path, strerror(errno)});
    }
    if (m_failed) {
        Discard();
        return false;
    }
    m_committed = true;
    return true;
}

// Can run twice, as after a failed Commit and then in the destructor: the descriptor and the path
// are reset once used.
void ExportFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}

}  // namespace timechart
