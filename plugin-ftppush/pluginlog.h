// CPluginLog: the plug-in's own log, "zuna.log" in the Log folder of its
// work folder. Every process that loads the plug-in writes to the same
// file; the named mutex "Global\QVX ZUNA-FTP-PUSH Log Lock" serialises each
// open-write-close and each cut, and the file is opened exclusively (an
// advisory lock, retried) for the case where a process stopped waiting for
// the mutex after 10 seconds. Lines end in CR LF, as the suite's other logs:
//
//   "2026/04/01 08:00:00: ERROR: <message>\r\n"
//   "2026/04/01 08:00:00: Trace: <message>\r\n"
//
// The log never rotates by size; the plug-in cuts it to its last 1024 lines
// each time it is initialised. Until a path is set nothing is written.
// Nothing is ever shown: a line that cannot be written is lost. The line
// forms, the lock waits, the exclusive open and the line ends are the suite's
// log writer's (shared/logfile.h); only the mutex and the path are its own.
#pragma once

#include <string>

#include "os/named_mutex.h"

class CPluginLog {
public:
    static constexpr const char* kMutexName = "Global\\QVX ZUNA-FTP-PUSH Log Lock";

    CPluginLog();
    virtual ~CPluginLog();
    CPluginLog(const CPluginLog&) = delete;
    CPluginLog& operator=(const CPluginLog&) = delete;

    // Null leaves the path empty.
    void SetPath(const char* path);
    const std::string& Path() const { return m_path; }

    // Cuts the file to its last n lines (a line feed inside a message counts
    // as a line end). The kept lines go to a temporary file beside the log,
    // which then replaces it, so a failure leaves the old file whole; the
    // file is read in pieces, so memory does not grow with its size.
    void KeepLastLines(int n);
    void Error(const std::string& message);
    void Trace(const std::string& message);
    // Appends the text, each line feed not already after a CR stored as
    // CR LF.
    void WriteLine(const std::string& text);

private:
    std::string m_path;
    os::NamedMutex m_mutex;
};
