#include "pluginlog.h"

#include <algorithm>
#include <vector>

#include "os/fileio.h"
#include "shared/logfile.h"

namespace {

// The file is opened again when a cut by another process replaced it while
// this one waited for the lock, so no line goes to the old file.
bool OpenLocked(const std::string& path, logfile::CLogFile& file) {
    logfile::CLogFile::Options options;
    options.reopenWhenReplaced = true;
    return !path.empty() && file.Open(path, options);
}

}  // namespace

CPluginLog::CPluginLog() : m_mutex(kMutexName) {}

CPluginLog::~CPluginLog() = default;

void CPluginLog::SetPath(const char* path) {
    m_path = path ? path : "";
}

void CPluginLog::WriteLine(const std::string& text) {
    logfile::ScopedLogLock hold(m_mutex);
    logfile::CLogFile file;
    if (OpenLocked(m_path, file)) {
        file.Append(text);
    }
}

void CPluginLog::Error(const std::string& message) {
    if (!m_path.empty()) {
        WriteLine(logfile::FormatErrorLine(message));
    }
}

void CPluginLog::Trace(const std::string& message) {
    if (!m_path.empty()) {
        WriteLine(logfile::FormatTraceLine(message));
    }
}

void CPluginLog::KeepLastLines(int n) {
    logfile::ScopedLogLock hold(m_mutex);
    logfile::CLogFile file;
    if (!OpenLocked(m_path, file)) {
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
}
