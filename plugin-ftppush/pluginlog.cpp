#include "pluginlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "os/datetime.h"
#include "os/fileio.h"

namespace {

// Holds the named mutex for a scope; after the wait times out (or the mutex
// could not be made) the work goes on without it.
class MutexScope {
public:
    explicit MutexScope(os::NamedMutex& mutex)
        : m_mutex(mutex),
          m_held(mutex.Wait(CPluginLog::kMutexWaitMs) == os::NamedMutex::kAcquired) {}
    ~MutexScope() {
        if (m_held) {
            m_mutex.Release();
        }
    }
    MutexScope(const MutexScope&) = delete;
    MutexScope& operator=(const MutexScope&) = delete;

private:
    os::NamedMutex& m_mutex;
    bool m_held;
};

// A text as a text-mode write stores it: every LF as CR LF.
std::string TextMode(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

CPluginLog::CPluginLog() : m_mutex(kMutexName) {}

CPluginLog::~CPluginLog() = default;

void CPluginLog::SetPath(const char* path) {
    m_path = path ? path : "";
}

int CPluginLog::OpenFile() {
    if (m_path.empty()) {
        return -1;
    }
    // The lock belongs to the file that was opened; when a cut replaced the
    // file meanwhile, the path is opened again so nothing goes to the old one.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd =
            ::open(m_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            return -1;
        }
        if (!os::LockFileExclusive(fd, kOpenRetries, kOpenRetryDelayMs)) {
            ::close(fd);
            return -1;
        }
        struct stat opened {};
        struct stat current {};
        if (::fstat(fd, &opened) == 0 && ::stat(m_path.c_str(), &current) == 0 &&
            opened.st_dev == current.st_dev && opened.st_ino == current.st_ino) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

void CPluginLog::WriteLine(const std::string& text) {
    MutexScope hold(m_mutex);
    const int fd = OpenFile();
    if (fd < 0) {
        return;
    }
    const std::string data = TextMode(text);
    os::WriteAll(fd, data.data(), data.size());
    ::close(fd);
}

void CPluginLog::Write(const char* kind, const std::string& message) {
    if (m_path.empty()) {
        return;
    }
    WriteLine(os::DateTime::Now().Format() + ": " + kind + ": " + message + "\n");
}

void CPluginLog::Error(const std::string& message) {
    Write("ERROR", message);
}

void CPluginLog::Trace(const std::string& message) {
    Write("Trace", message);
}

void CPluginLog::KeepLastLines(int n) {
    if (m_path.empty()) {
        return;
    }
    MutexScope hold(m_mutex);
    const int fd = OpenFile();
    if (fd < 0) {
        return;
    }
    // The last n lines in a ring, oldest at `next` once it is full.
    const size_t keep = n > 0 ? size_t(n) : 0;
    std::vector<std::string> ring;
    ring.reserve(std::min<size_t>(keep, 4096));
    size_t next = 0;
    const bool read = os::ForEachFileLine(m_path, [&](std::string_view line) {
        if (keep == 0) {
            return true;
        }
        if (ring.size() < keep) {
            ring.emplace_back(line);
        } else {
            ring[next].assign(line);
            next = (next + 1) % keep;
        }
        return true;
    });
    if (read) {
        std::string data;
        for (size_t i = 0; i < ring.size(); ++i) {
            data += ring[(next + i) % ring.size()];
            data += "\r\n";
        }
        os::WriteFileAtomic(m_path, data);
    }
    ::close(fd);
}
