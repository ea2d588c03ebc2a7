// The manager's log: one file per calendar day, "Log/Marvik-%Y%m%d.log" in
// the data folder, old day files deleted by age (CZSetup.ini [Log] Days,
// default 30), every write serialised with the suite's other programs on the
// named mutex "Global\QVX Log Lock".
//
// Lines: "YYYY/MM/DD HH:MM:SS: Trace: <message>" or ": ERROR: ", ended by
// CR LF. Each line costs a stat of the Log folder (scanned for the purge only
// on a new day or after a change), a size check and an exclusive open, write
// and close; nothing stays open or buffered, so a crash loses no line written.
// A day file over 50 MiB takes no more lines until the next day. A line that
// cannot be written is lost without notice.
//
// The manager writes through theLog(), created on first use; main() asks for
// the data folder (creating it) before the first line. Any thread may log:
// the threads of one process write one at a time, even when the named mutex
// could not be had.
//
// A pass that writes thousands of lines (the status updates) opens a Batch:
// while it lives the day file stays open and locked, so each line is the
// named mutex and one write, still reaching the disk at once. The mutex is
// held for that line only: other programs' log writers never wait for the
// rest of the pass (nor for the outside programs it may wait on). Lines of
// other threads go into the same open file meanwhile.
//
//   {
//       CDailyLog::Batch batch(theLog());
//       ... theLog().Trace(...) ...
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/datetime.h"

namespace logfile {
class CLogFile;
}

class CDailyLog {
public:
    // Day files larger than this take no further line.
    static constexpr int64_t kSizeCap = 52428800;

    CDailyLog();
    virtual ~CDailyLog();
    CDailyLog(const CDailyLog&) = delete;
    CDailyLog& operator=(const CDailyLog&) = delete;

    void Trace(const std::string& message);
    void Error(const std::string& message);
    // Appends one formatted line as given ("...: Trace: x\n"); each line feed
    // reaches the disk as CR LF. A missing final line feed is added.
    void WriteLine(const std::string& line);
    // Opens the current day file for appending, denying other log writers
    // (retried while one holds it), creating the Log folder when missing.
    // False on failure and while the file is over the cap.
    bool OpenFile(logfile::CLogFile& file);

    // Deletes "Log/Marvik.log" and the day files that IsKeptFile rejects.
    void PurgeOldFiles(const os::DateTime& now);
    // Whether the day file `name` ("Marvik-YYYYMMDD.log") is young enough to
    // keep: dated from keep-days calendar days before `today` up to today.
    bool IsKeptFile(const std::string& name, const os::DateTime& today) const;

    int KeepDays() const { return m_keepDays; }
    // The day file of the latest line (a copy: another thread may be writing).
    std::string CurrentFilePath() const;

    // Keeps the day file open for the lines written while it lives. Batches
    // nest; only the outermost one (of the thread that opened it) opens and
    // closes. When the file cannot be opened, lines are written one by one
    // as without a batch.
    class Batch {
    public:
        explicit Batch(CDailyLog& log);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        CDailyLog& m_log;
        bool m_opened = false;
    };

    struct Impl;

private:
    bool OpenFileAt(const std::string& path, logfile::CLogFile& file);
    // The day file of `now` below `data` made current, the Log folder purged
    // when due, and the file opened.
    bool OpenDayFile(const std::string& data, const os::DateTime& now, logfile::CLogFile& file);
    void WriteBatchLine(const std::string& line);

    int m_keepDays = 30;
    std::unique_ptr<Impl> m_impl;
};

// The manager's one log.
CDailyLog& theLog();
