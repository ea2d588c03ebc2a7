// The single-file log of the feed editor and viewer, the status monitor and
// the reservation scheduler: one named file that is cut back once it grows
// past 512 KiB. The whole old file is kept as "<file>.bak" (replacing the
// previous backup) and the new file starts with the whole lines of the old
// file's last 128 KiB.
//
// Lines, the log mutex and the exclusive open are those of the manager's day
// log (shared/logfile.h). Each program makes one CLog, sets its path early at
// start and keeps it for its life:
//
//   CLog log(CLog::Base::kDataFolder);   // status monitor, scheduler
//   log.SetFilePath("Log/Vigilo.log");   // below the data folder
//   log.Trace("started");
//
// The feed programs use Base::kProgramFolder for relative paths and set
// absolute ones. Until a path is set, each line goes to the message box
// (a CLogPrompt the program supplies; stderr otherwise) and nothing is
// written.
#pragma once

#include <cstdint>
#include <string>

#include "os/logsink.h"
#include "os/named_mutex.h"
#include "shared/logfile.h"

// Shows a text to the user; the programs with windows pass one that opens a
// message box with an OK button.
class CLogPrompt {
public:
    virtual ~CLogPrompt() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

class CLog {
public:
    // What a relative file path is relative to.
    enum class Base {
        kProgramFolder,  // the running program's folder (feed editor and viewer)
        kDataFolder,     // the data folder, created when missing (monitor, scheduler)
    };

    // Files larger than this are rotated before the next line.
    static constexpr int64_t kSizeLimit = 524288;

    explicit CLog(Base base = Base::kDataFolder);
    virtual ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Null or empty leaves the path empty.
    void SetFilePath(const char* path);
    void SetFilePath(const std::string& path) { SetFilePath(path.c_str()); }
    const std::string& FilePath() const { return m_filePath; }
    // Where lines go while no path is set; null restores stderr. Not owned.
    void SetPrompt(CLogPrompt* prompt) { m_prompt = prompt; }
    // Makes this log the platform layer's log sink (os/logsink.h), so what
    // the platform layer and the libraries writing through it log (the
    // communication library's transfer details, say) lands here. Until
    // another log takes the lines or this one is destroyed; then they go
    // to stderr again. Lines may come from any thread: one that comes while
    // the log is destroyed is written before it goes, or goes to stderr.
    void TakePlatformLines();

    void Trace(const std::string& message);
    void Error(const std::string& message);
    // Rotates when needed, then appends one formatted line ("...\n"); line
    // feeds reach the disk as CR LF. A missing final line feed is added.
    void WriteLine(const std::string& line);
    // Opens the log file for appending, denying other log writers.
    bool OpenFile(logfile::CLogFile& file);
    // The full path of the log file ("unknown.log" while no path is set);
    // creates the folder that holds it (one level). False when the base
    // folder cannot be found.
    bool GetFilePath(std::string& out);

    // Deletes the log file (the scheduler's log view clears it so).
    void DeleteLogFile();
    // Every line of the log, trailing blanks removed, each ended by CR LF;
    // returns the number of lines. 0 while no path is set. A missing file is
    // created empty.
    int ReadAllLines(std::string& out);

private:
    // The platform layer's sink: the line goes to the log that took the
    // lines, or to stderr while none has.
    static void ToPlatformLog(os::LogLevel level, const std::string& message);
    // Writes the line, or shows it while no path is set (no lock taken).
    void WriteOrShow(const std::string& line);
    // Moves the oversized log to the backup and returns the lines to carry.
    std::string Rotate(const std::string& path);

    Base m_base;
    std::string m_filePath;
    int64_t m_sizeLimit = kSizeLimit;
    os::NamedMutex m_mutex;
    CLogPrompt* m_prompt = nullptr;
    // Platform lines being written to this log now, under the platform
    // lines' lock: the log waits for them before it goes.
    int m_platformLinesInFlight = 0;
};
