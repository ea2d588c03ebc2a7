#include "archive/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "os/fileio.h"
#include "os/logsink.h"
#include "os/text.h"
#include "shared/datafolder.h"

namespace {

// The longest program path the feed programs accept.
constexpr size_t kModulePathLimit = 1040;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Which log takes the platform layer's lines, under the lock that a line
// and a log that ends take turns on. Never destroyed, so a log that ends
// late in the program's exit still finds it.
struct PlatformLines {
    std::mutex mutex;
    std::condition_variable done;  // a line in flight was written
    CLog* log = nullptr;
};

PlatformLines& Platform() {
    static PlatformLines* const lines = new PlatformLines;
    return *lines;
}

}  // namespace

void CLog::ToPlatformLog(os::LogLevel level, const std::string& message) {
    PlatformLines& lines = Platform();
    CLog* log = nullptr;
    {
        std::lock_guard<std::mutex> lock(lines.mutex);
        log = lines.log;
        if (log) {
            ++log->m_platformLinesInFlight;
        }
    }
    if (!log) {
        // Its log is going away: the line goes where it would without one.
        os::LogToStderr(level, message);
        return;
    }
    if (level == os::LogLevel::kError) {
        log->Error(message);
    } else {
        log->Trace(message);
    }
    {
        std::lock_guard<std::mutex> lock(lines.mutex);
        --log->m_platformLinesInFlight;
    }
    lines.done.notify_all();
}

CLog::CLog(Base base) : m_base(base), m_mutex(logfile::kLogMutexName) {}

CLog::~CLog() {
    PlatformLines& lines = Platform();
    std::unique_lock<std::mutex> lock(lines.mutex);
    if (lines.log == this) {
        lines.log = nullptr;
        os::SetLogSink(nullptr);
    }
    // New lines no longer find this log; those that found it already are
    // written before it goes.
    lines.done.wait(lock, [this] { return m_platformLinesInFlight == 0; });
}

void CLog::TakePlatformLines() {
    PlatformLines& lines = Platform();
    std::lock_guard<std::mutex> lock(lines.mutex);
    lines.log = this;
    os::SetLogSink(&ToPlatformLog);
}

void CLog::SetFilePath(const char* path) {
    m_filePath = path ? path : "";
}

void CLog::Trace(const std::string& message) {
    WriteOrShow(logfile::FormatTraceLine(message));
}

void CLog::Error(const std::string& message) {
    WriteOrShow(logfile::FormatErrorLine(message));
}

void CLog::WriteOrShow(const std::string& line) {
    if (!m_filePath.empty()) {
        WriteLine(line);
    } else if (m_prompt) {
        m_prompt->ShowMessage(line);
    } else {
        std::fputs(line.c_str(), stderr);
    }
}

bool CLog::GetFilePath(std::string& out) {
    const std::string name = m_filePath.empty() ? std::string("unknown.log") : m_filePath;
    std::string full;
    if (name.front() == '/') {
        full = name;
    } else {
        std::string base;
        const bool found = m_base == Base::kProgramFolder ? GetModuleFolder(base, kModulePathLimit)
                                                          : GetDataFolder(base, os::MAX_PATH, true);
        if (!found) {
            return false;
        }
        full = os::JoinPath(base, name);
    }
    out = full;
    logfile::CreateParentFolder(full);
    return true;
}

bool CLog::OpenFile(logfile::CLogFile& file) {
    std::string path;
    return GetFilePath(path) && file.Open(path);
}

void CLog::WriteLine(const std::string& line) {
    logfile::ScopedLogLock lock(m_mutex);
    std::string path;
    if (!GetFilePath(path)) {
        return;
    }
    std::string carried;
    if (os::FileSize(path) > m_sizeLimit) {
        carried = Rotate(path);
    }
    // The path and its folder are known already: open it as OpenFile would.
    logfile::CLogFile file;
    if (!file.Open(path)) {
        return;
    }
    if (!carried.empty() && !file.Append(carried)) {
        return;
    }
    file.AppendLine(line);
}

std::string CLog::Rotate(const std::string& path) {
    // rename() replaces the old backup in one step: when it fails, the old
    // backup and the log are both still there, and the line goes to the log.
    const std::string backup = path + ".bak";
    if (::rename(path.c_str(), backup.c_str()) != 0) {
        return std::string();
    }
    // A link renamed into the backup's place would carry the tail of the
    // file it points at into the new log.
    const int fd = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::string();
    }
    std::string tail;
    bool ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0;  // keeps other log writers out
    const off_t end = ok ? ::lseek(fd, 0, SEEK_END) : -1;
    if (end < 0) {
        ok = false;
    } else {
        const off_t start = std::max<off_t>(0, end - off_t(m_sizeLimit / 4));
        tail.resize(size_t(end - start));
        size_t got = 0;
        while (ok && got < tail.size()) {
            const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, start + off_t(got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ok = false;
            } else {
                got += size_t(n);
            }
        }
    }
    ::close(fd);
    if (!ok) {
        return std::string();
    }

    // The first line is usually the tail of a line cut by the seek: drop it.
    // Lines come back with plain LF (CR LF again on disk), so a line never
    // ends in CR CR LF.
    std::string carried;
    size_t pos = tail.find('\n');
    if (pos == std::string::npos) {
        return carried;
    }
    os::ForEachLine(std::string_view(tail).substr(pos + 1), [&](std::string_view line) {
        carried.append(line);
        carried += '\n';
    });
    return carried;
}

void CLog::DeleteLogFile() {
    std::string path;
    if (!GetFilePath(path)) {
        return;
    }
    logfile::ScopedLogLock lock(m_mutex);
    ::unlink(path.c_str());
}

int CLog::ReadAllLines(std::string& out) {
    if (m_filePath.empty()) {
        return 0;
    }
    logfile::ScopedLogLock lock(m_mutex);
    logfile::CLogFile file;
    if (!OpenFile(file)) {
        return 0;
    }
    std::string data;
    const bool complete = file.ReadAll(data);
    std::string text;
    int lines = 0;
    os::ForEachLine(data, [&](std::string_view line) {
        while (!line.empty() && IsBlank(line.back())) {
            line.remove_suffix(1);
        }
        text.append(line);
        text += "\r\n";
        ++lines;
    });
    if (complete) {
        out = std::move(text);
    }
    return lines;
}
