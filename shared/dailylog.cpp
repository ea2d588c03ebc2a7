#include "shared/dailylog.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <mutex>
#include <string_view>

#include "os/named_mutex.h"
#include "os/profile.h"
#include "os/text.h"
#include "shared/datafolder.h"
#include "shared/logfile.h"

namespace {

constexpr std::string_view kDayFilePrefix = "Marvik-";
constexpr std::string_view kDayFileSuffix = ".log";
constexpr std::string_view kOldSingleFile = "Marvik.log";

// Matches "Marvik-*.log".
bool IsDayFileName(std::string_view name) {
    return name.size() >= kDayFilePrefix.size() + kDayFileSuffix.size() &&
           name.substr(0, kDayFilePrefix.size()) == kDayFilePrefix &&
           name.substr(name.size() - kDayFileSuffix.size()) == kDayFileSuffix;
}

std::string_view Part(std::string_view s, size_t pos, size_t count = std::string_view::npos) {
    return pos < s.size() ? s.substr(pos, count) : std::string_view();
}

std::string DayFilePath(const std::string& data, const os::DateTime& now) {
    return data + "/" + now.Format("Log/Marvik-%Y%m%d.log");
}

}  // namespace

struct CDailyLog::Impl {
    os::NamedMutex mutex;
    // One writer thread at a time: the named mutex may time out, and what
    // follows here is this object's own state.
    mutable std::mutex writing;
    std::string currentFilePath;

    // The folder scan is the costliest part of a line. A scan made on the
    // same day over an unchanged Log folder would delete nothing, so it is
    // skipped then. A change within the file system's timestamp granularity
    // could hide behind an equal time, so a folder changed less than two
    // seconds before it was looked at is scanned again.
    bool lastScanTrusted = false;
    int64_t lastScanDay = 0;
    struct timespec lastScanMtime {};
    ino_t lastScanInode = 0;

    bool PurgeNeeded(const std::string& folder, const os::DateTime& today);

    // The open batch: the day file stays open while batchOpen is set (by
    // the thread that opened it, which alone ends it). The named mutex is
    // taken for each line only, so other programs' writers wait for one
    // line, not for the pass and whatever it waits on between lines.
    bool batchOpen = false;
    logfile::CLogFile batchFile;
    std::string batchData;
};

bool CDailyLog::Impl::PurgeNeeded(const std::string& folder, const os::DateTime& today) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        lastScanTrusted = false;
        return true;
    }
    if (lastScanTrusted && lastScanDay == today.DayNumber() && lastScanInode == st.st_ino &&
        lastScanMtime.tv_sec == st.st_mtim.tv_sec && lastScanMtime.tv_nsec == st.st_mtim.tv_nsec) {
        return false;
    }
    struct timespec wall {};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    lastScanTrusted = wall.tv_sec - st.st_mtim.tv_sec >= 2;
    lastScanDay = today.DayNumber();
    lastScanMtime = st.st_mtim;
    lastScanInode = st.st_ino;
    return true;
}

CDailyLog::CDailyLog() : m_impl(std::make_unique<Impl>()) {
    m_impl->mutex.Open(logfile::kLogMutexName);
    std::string data;
    if (GetDataFolder(data, os::MAX_PATH, false)) {
        m_keepDays = os::GetProfileInt("Log", "Days", 30, data + "/CZSetup.ini");
    }
}

CDailyLog::~CDailyLog() = default;

void CDailyLog::Trace(const std::string& message) {
    WriteLine(logfile::FormatTraceLine(message));
}

void CDailyLog::Error(const std::string& message) {
    WriteLine(logfile::FormatErrorLine(message));
}

void CDailyLog::WriteLine(const std::string& line) {
    std::lock_guard<std::mutex> writing(m_impl->writing);
    if (m_impl->batchOpen) {
        WriteBatchLine(line);
        return;
    }
    const os::DateTime now = os::DateTime::Now();
    std::string data;
    if (!GetDataFolder(data, os::MAX_PATH, false)) {
        return;
    }
    logfile::ScopedLogLock lock(m_impl->mutex);
    logfile::CLogFile file;
    if (!OpenDayFile(data, now, file)) {
        return;
    }
    file.AppendLine(line);
}

// Called with `writing` and the named mutex held.
bool CDailyLog::OpenDayFile(const std::string& data, const os::DateTime& now,
                            logfile::CLogFile& file) {
    m_impl->currentFilePath = DayFilePath(data, now);
    if (m_impl->PurgeNeeded(data + "/Log", now.Date())) {
        PurgeOldFiles(now);
    }
    // The open makes a missing Log folder and refuses a day file over the
    // cap before it waits for the file.
    return OpenFileAt(m_impl->currentFilePath, file);
}

// Called with `writing` held while a batch is open: the file is open
// already, so a line is the mutex, a size check and a write; a new day
// closes the file and opens (and purges for) the next one as a first line
// would.
void CDailyLog::WriteBatchLine(const std::string& line) {
    Impl& im = *m_impl;
    logfile::ScopedLogLock lock(im.mutex);
    const os::DateTime now = os::DateTime::Now();
    if (DayFilePath(im.batchData, now) != im.currentFilePath || !im.batchFile.IsOpen()) {
        im.batchFile.Close();
        if (!OpenDayFile(im.batchData, now, im.batchFile)) {
            return;
        }
    }
    if (im.batchFile.Size() > kSizeCap) {
        return;
    }
    im.batchFile.AppendLine(line);
}

CDailyLog::Batch::Batch(CDailyLog& log) : m_log(log) {
    Impl& im = *log.m_impl;
    std::lock_guard<std::mutex> writing(im.writing);
    if (im.batchOpen) {
        return;  // nested, or another thread's: these lines join the open one
    }
    std::string data;
    if (!GetDataFolder(data, os::MAX_PATH, false)) {
        return;
    }
    const os::DateTime now = os::DateTime::Now();
    logfile::ScopedLogLock lock(im.mutex);
    // A file that cannot be had now (over the cap, held too long) leaves the
    // lines to the one-by-one road, which tries again for each.
    if (!log.OpenDayFile(data, now, im.batchFile)) {
        return;
    }
    im.batchData = data;
    im.batchOpen = true;
    m_opened = true;
}

CDailyLog::Batch::~Batch() {
    if (!m_opened) {
        return;
    }
    Impl& im = *m_log.m_impl;
    std::lock_guard<std::mutex> writing(im.writing);
    im.batchFile.Close();
    im.batchOpen = false;
}

std::string CDailyLog::CurrentFilePath() const {
    std::lock_guard<std::mutex> writing(m_impl->writing);
    return m_impl->currentFilePath;
}

bool CDailyLog::OpenFile(logfile::CLogFile& file) {
    return OpenFileAt(CurrentFilePath(), file);
}

bool CDailyLog::OpenFileAt(const std::string& path, logfile::CLogFile& file) {
    logfile::CLogFile::Options options;
    options.createFolder = true;
    options.refuseAbove = kSizeCap;
    return file.Open(path, options);
}

void CDailyLog::PurgeOldFiles(const os::DateTime& now) {
    const os::DateTime today = now.Date();
    std::string data;
    if (!GetDataFolder(data, os::MAX_PATH, false)) {
        return;
    }
    const std::string folder = data + "/Log";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    // One scan finds the day files and the old single file "Marvik.log",
    // which is deleted whenever it is found.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const bool single = name == kOldSingleFile;
        if (!single && !IsDayFileName(name)) {
            continue;
        }
        const std::string path = folder + "/" + entry->d_name;
        if (entry->d_type == DT_DIR) {
            continue;
        }
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
                continue;
            }
        }
        if (single || !IsKeptFile(entry->d_name, today)) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(dir);
}

bool CDailyLog::IsKeptFile(const std::string& name, const os::DateTime& today) const {
    if (name.compare(0, kDayFilePrefix.size(), kDayFilePrefix) != 0 || !today.IsValid()) {
        return false;
    }
    const std::string_view text = std::string_view(name).substr(kDayFilePrefix.size());
    const int year = os::ParseLeadingInt(Part(text, 0, 4));
    if (year < 1970 || year > 3000) {
        return false;
    }
    const int month = os::ParseLeadingInt(Part(text, 4, 2));
    if (month < 1 || month > 12) {
        return false;
    }
    const int day = os::ParseLeadingInt(Part(text, 6));
    if (day < 1 || day > 31) {
        return false;
    }
    // Whole calendar days, so a day of 23 or 25 hours (daylight saving)
    // counts as one day like any other. A day past the month's end counts
    // into the next month (February 31 is March 3 or 2).
    const int64_t days = today.DayNumber() - os::DaysFromCivil(year, month, day);
    return days >= 0 && days <= m_keepDays;
}

CDailyLog& theLog() {
    static CDailyLog* log = new CDailyLog();  // lives to process exit
    return *log;
}
