// The manager's log: one file per calendar day, "Log/Marvik-%Y%m%d.log" in
// the data folder, old day files deleted by age (CZSetup.ini [Log] Days,
// default 30), every write serialised with the suite's other programs on the
// named mutex "Global\QVX Log Lock".
//
// Lines: "YYYY/MM/DD HH:MM:SS: Trace: <message>" or ": ERROR: ", ended by
// CR LF. The manager writes through theLog(), which main() creates after the
// data folder is known.
#pragma once

#include <memory>
#include <string>

#include "os/datetime.h"

class CDailyLog {
public:
    CDailyLog();
    virtual ~CDailyLog();
    CDailyLog(const CDailyLog&) = delete;
    CDailyLog& operator=(const CDailyLog&) = delete;

    void Trace(const std::string& message);
    void Error(const std::string& message);
    // Appends one complete, formatted line (without its line end).
    void WriteLine(const std::string& line);

    // Deletes day files older than the keep-days value.
    void PurgeOldFiles(const os::DateTime& now);
    // Whether the day file `name` ("Marvik-YYYYMMDD.log") is young enough to keep.
    bool IsKeptFile(const std::string& name, const os::DateTime& today) const;

    int KeepDays() const { return m_keepDays; }
    const std::string& CurrentFilePath() const { return m_currentFilePath; }

    struct Impl;

private:
    int m_keepDays = 30;
    std::string m_currentFilePath;
    std::unique_ptr<Impl> m_impl;
};

// The manager's one log.
CDailyLog& theLog();
