#include "shared/dailylog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

#include "os/named_mutex.h"
#include "os/profile.h"
#include "shared/datafolder.h"
#include "shared/logfile.h"

namespace {

constexpr const char* kDayFilePrefix = "Marvik-";
constexpr const char* kDayFilePattern = "Marvik-*.log";

// The number at the start of text, read the way atoi reads it: leading
// blanks, an optional sign, then digits up to the first other character.
int LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value < 100000000) {  // far beyond every accepted range; no overflow
            value = value * 10 + (text[i] - '0');
        }
    }
    return int(negative ? -value : value);
}

std::string SafeSubstr(const std::string& s, size_t pos, size_t count = std::string::npos) {
    return pos < s.size() ? s.substr(pos, count) : std::string();
}

}  // namespace

struct CDailyLog::Impl {
    os::NamedMutex mutex;
};

CDailyLog::CDailyLog() : m_impl(std::make_unique<Impl>()) {
    m_impl->mutex.Open(logfile::kLogMutexName);
    std::string data;
    if (GetDataFolder(data, MAX_PATH, false)) {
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
    const os::DateTime now = os::DateTime::Now();
    std::string data;
    if (!GetDataFolder(data, MAX_PATH, false)) {
        return;
    }
    m_currentFilePath = data + "/" + now.Format("Log/Marvik-%Y%m%d.log");
    ::mkdir((data + "/Log").c_str(), 0775);  // one level; failure shows at the open

    logfile::ScopedLogLock lock(m_impl->mutex);
    PurgeOldFiles(now);

    struct stat st {};
    if (::stat(m_currentFilePath.c_str(), &st) == 0 && st.st_size > kSizeCap) {
        return;
    }
    logfile::CLogFile file;
    if (!OpenFile(file)) {
        return;
    }
    if (!line.empty() && line.back() == '\n') {
        file.Append(line);
    } else {
        file.Append(line + "\n");
    }
}

bool CDailyLog::OpenFile(logfile::CLogFile& file) {
    return file.Open(m_currentFilePath);
}

void CDailyLog::PurgeOldFiles(const os::DateTime& now) {
    const os::DateTime today = now.Date();
    std::string data;
    if (!GetDataFolder(data, MAX_PATH, false)) {
        return;
    }
    const std::string folder = data + "/Log";
    ::unlink((folder + "/Marvik.log").c_str());  // the old single file

    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (::fnmatch(kDayFilePattern, entry->d_name, 0) != 0) {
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
        if (!IsKeptFile(entry->d_name, today)) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(dir);
}

bool CDailyLog::IsKeptFile(const std::string& name, const os::DateTime& today) const {
    const std::string prefix = kDayFilePrefix;
    if (name.compare(0, prefix.size(), prefix) != 0 || !today.IsValid()) {
        return false;
    }
    const std::string text = name.substr(prefix.size());
    const int year = LeadingNumber(SafeSubstr(text, 0, 4));
    if (year < 1970 || year > 3000) {
        return false;
    }
    const int month = LeadingNumber(SafeSubstr(text, 4, 2));
    if (month < 1 || month > 12) {
        return false;
    }
    const int day = LeadingNumber(SafeSubstr(text, 6));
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
