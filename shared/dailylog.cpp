// Minimal day log: appends lines to the day file. Purge, size cap, the shared
// mutex and the exclusive open come with the log work.
#include "shared/dailylog.h"

#include <cstdio>

#include "shared/datafolder.h"
#include "shared/filefuncs.h"

struct CDailyLog::Impl {};

CDailyLog::CDailyLog() = default;
CDailyLog::~CDailyLog() = default;

void CDailyLog::Trace(const std::string& message) {
    WriteLine(os::DateTime::Now().Format() + ": Trace: " + message);
}

void CDailyLog::Error(const std::string& message) {
    WriteLine(os::DateTime::Now().Format() + ": ERROR: " + message);
}

void CDailyLog::WriteLine(const std::string& line) {
    std::string data;
    if (!GetDataFolder(data, MAX_PATH, false)) {
        return;
    }
    CreateFolderPath(data + "/Log");
    m_currentFilePath = data + "/Log/" + os::DateTime::Now().Format("Marvik-%Y%m%d.log");
    if (FILE* f = std::fopen(m_currentFilePath.c_str(), "ab")) {
        std::fprintf(f, "%s\r\n", line.c_str());
        std::fclose(f);
    }
}

void CDailyLog::PurgeOldFiles(const os::DateTime&) {}

bool CDailyLog::IsKeptFile(const std::string&, const os::DateTime&) const {
    return true;
}

CDailyLog& theLog() {
    static CDailyLog* log = new CDailyLog();  // lives to process exit
    return *log;
}
