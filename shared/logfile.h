// What the suite's two logs share: the day log of the manager (CDailyLog) and
// the single-file log of the other programs (CLog).
//
//   - the line: "YYYY/MM/DD HH:MM:SS: Trace: <message>\n" (or ": ERROR: "),
//     local time from os::Now();
//   - the named mutex "Global\QVX Log Lock" that every log writer of every
//     program waits for (10 s, then writes anyway);
//   - the exclusive open: the file is created when missing, never truncated,
//     and held with an advisory lock; while another writer holds it the open
//     is retried 101 times 100 ms apart;
//   - text mode: every line feed reaches the disk as CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/named_mutex.h"

namespace logfile {

constexpr const char* kLogMutexName = "Global\\QVX Log Lock";

// How long writers wait. Tests shorten them; programs never change them.
struct Timings {
    int mutexWaitMs = 10000;
    int openRetries = 101;
    int retryDelayMs = 100;
};
Timings GetTimings();
void SetTimingsForTest(const Timings& timings);

// The formatted line with its line feed, stamped with the current local time.
std::string FormatTraceLine(std::string_view message);
std::string FormatErrorLine(std::string_view message);

// Text-mode output: each LF not already preceded by CR becomes CR LF, so a
// line that already carries CR LF never turns into CR CR LF.
std::string ToDiskLineEnds(std::string_view text);

// Creates the folder that holds path (one level only); a failure shows when
// the file is opened.
void CreateParentFolder(const std::string& path);

// Holds the log mutex for a scope when it can be had within the wait; goes on
// without it otherwise, as every log writer does.
class ScopedLogLock {
public:
    explicit ScopedLogLock(os::NamedMutex& mutex);
    ~ScopedLogLock();
    ScopedLogLock(const ScopedLogLock&) = delete;
    ScopedLogLock& operator=(const ScopedLogLock&) = delete;
    bool Acquired() const { return m_acquired; }

private:
    os::NamedMutex& m_mutex;
    bool m_acquired = false;
};

// A log file opened for reading and writing, denying other log writers.
class CLogFile {
public:
    CLogFile() = default;
    ~CLogFile() { Close(); }
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    struct Options {
        // Creates the folder holding the file (one level) when it is missing.
        bool createFolder = false;
        // Fails, without waiting for the lock, while the file is larger.
        int64_t refuseAbove = -1;
        // Opens the path again when, once locked, the file no longer is the
        // one the path names (another writer replaced it while this one
        // waited), so nothing goes to a file that was cut away.
        bool reopenWhenReplaced = false;
    };

    // Opens (creating, never truncating) and locks the file; retries while
    // another writer holds it. False on any other failure or when the
    // retries run out.
    bool Open(const std::string& path) { return Open(path, Options()); }
    bool Open(const std::string& path, const Options& options);
    bool IsOpen() const { return m_fd >= 0; }
    // Appends text (line feeds as CR LF) at the end of the file.
    bool Append(std::string_view text);
    // Appends one log line, adding the final line feed when it is missing.
    bool AppendLine(std::string_view line);
    // Reads the whole file from its start; on a read error out holds what
    // was read before it and the result is false.
    bool ReadAll(std::string& out);
    // The file's size in bytes; -1 when it is not open or cannot be asked.
    int64_t Size() const;
    void Close();

private:
    bool OpenOnce(const std::string& path, const Options& options);

    int m_fd = -1;
};

}  // namespace logfile
