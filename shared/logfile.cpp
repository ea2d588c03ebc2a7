/*
 * Opens, locks, appends to and reads log files, and formats their lines. CLogFile::Open repeats
 * OpenOnce until the locked descriptor is still the file the path names, if the caller asks for
 * that check. m_fd is set only once the lock is held, so an open CLogFile is a locked one, and
 * Close ends both. ScopedLogLock is separate: callers hold it around their work, and nothing here
 * takes it for them.
 */
#include "shared/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "os/datetime.h"
#include "os/fileio.h"

namespace logfile {

namespace {

// Guards g_timings; readers get a copy, so a wait under way keeps the values it began with.
std::mutex g_timingsMutex;
Timings g_timings;

std::string FormatLine(std::string_view kind, std::string_view message) {
    std::string line = os::DateTime::Now().Format();
    line += kind;
    line += message;
    line += '\n';
    return line;
}

}  // namespace

Timings GetTimings() {
    std::lock_guard<std::mutex> lock(g_timingsMutex);
    return g_timings;
}

void SetTimingsForTest(const Timings& timings) {
    std::lock_guard<std::mutex> lock(g_timingsMutex);
    g_timings = timings;
}

std::string FormatTraceLine(std::string_view message) {
    return FormatLine(": Trace: ", message);
}

std::string FormatErrorLine(std::string_view message) {
    return FormatLine(": ERROR: ", message);
}

std::string ToDiskLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks only inside this text: "a\nb\r\n" becomes "a\r\nb\r\n". A CR LF pair must
        // therefore arrive in one call, since an LF at index 0 gets a CR.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

void CreateParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A slash at index 0 means the file lies in the root folder, which needs no creating.
    if (slash != std::string::npos && slash > 0) {
        ::mkdir(path.substr(0, slash).c_str(), 0775);
    }
}

ScopedLogLock::ScopedLogLock(os::NamedMutex& mutex) : m_mutex(mutex) {
    // Any other result of Wait leaves m_acquired false, and the destructor then releases nothing.
    m_acquired = m_mutex.Wait(GetTimings().mutexWaitMs) == os::NamedMutex::kAcquired;
}

ScopedLogLock::~ScopedLogLock() {
    if (m_acquired) {
        m_mutex.Release();
    }
}

namespace {

bool NamesTheSameFile(int fd, const std::string& path) {
    struct stat opened {};
    struct stat current {};
    // Device and inode together identify a file. If the path is gone, stat fails and the answer is
    // false, so Open tries again and creates it anew.
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &current) == 0 &&
           opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
}

}  // namespace

bool CLogFile::Open(const std::string& path, const Options& options) {
    // Bounds the loop in case the file is replaced again during every wait.
    constexpr int kReopens = 10;
    for (int attempt = 0; attempt < kReopens; ++attempt) {
        if (!OpenOnce(path, options)) {
            return false;
        }
        if (!options.reopenWhenReplaced || NamesTheSameFile(m_fd, path)) {
            return true;
        }
    }
    Close();
    return false;
}

bool CLogFile::OpenOnce(const std::string& path, const Options& options) {
    Close();
    // Never through a link: the Log folder is writable by the suite's group,
    // and a link planted there must not turn a log line into a write
    // elsewhere.
    constexpr int kFlags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.c_str(), kFlags, 0664);
    // Only a missing folder is worth a second try; other errors would come back the same.
    if (fd < 0 && errno == ENOENT && options.createFolder) {
        CreateParentFolder(path);
        fd = ::open(path.c_str(), kFlags, 0664);
    }
    if (fd < 0) {
        return false;
    }
    // A negative limit means no limit, and a file of exactly refuseAbove bytes is accepted.
    if (options.refuseAbove >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_size > options.refuseAbove) {
            ::close(fd);
            return false;
        }
    }
    Timings t = GetTimings();
    if (!os::LockFileExclusive(fd, t.openRetries, t.retryDelayMs)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool CLogFile::Append(std::string_view text) {
    if (m_fd < 0) {
        return false;
    }
    const std::string data = ToDiskLineEnds(text);
    return os::WriteAll(m_fd, data.data(), data.size());
}

bool CLogFile::AppendLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        return Append(line);
    }
    return Append(std::string(line) + '\n');
}

bool CLogFile::ReadAll(std::string& out) {
    // Moving the offset does not disturb Append: O_APPEND sends each write to the end of the file.
    if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) < 0) {
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            out = std::move(data);
            return false;
        }
        if (n == 0) {
            break;
        }
        data.append(buf, size_t(n));
    }
    out = std::move(data);
    return true;
}

int64_t CLogFile::Size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        return -1;
    }
    return int64_t(st.st_size);
}

void CLogFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);  // also drops the lock
        m_fd = -1;
    }
}

}  // namespace logfile
