// The download-information file the previewer is started with: an INI file
// written by the web application's side, section [DOWNLOAD], naming the
// server, the session, the tenant, the panel, the program and its play term.
//
//   DownloadInfo info;
//   if (!ReadDownloadInfo(path, info)) { ...message 102: the file is incomplete }
//
// Reading fills every field it finds even when the file proves incomplete.
// A file is complete when the host is usable, the port lies in 1..65535,
// SessionID, TenantID and PanelID are set, and DateTime holds a date of at
// least 10 and two times of at least 8 characters that make a real local
// date and time.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "os/datetime.h"

// The longest value read from the file (the original read with a
// 520-character buffer).
constexpr size_t kDownloadInfoValueLimit = 519;

struct DownloadInfo {
    std::string host;
    int port = 0;
    std::string sessionId;
    std::string tenantId;
    std::string tenantName;
    std::string panelId;
    std::string panelName;
    std::string programName;
    std::string playDate;  // the three words of DateTime, as shown
    std::string playStart;
    std::string playEnd;
    std::string infoUrl;  // optional base URLs of the two pages
    std::string scheduleUrl;
    // Set only for a complete file: the play date and start time as a
    // calendar time (what the program lookup looks for), and as the default
    // of the play-condition date-time.
    time_t previewTime = 0;
    os::DateTime conditionDateTime;
};

// "host" -> port 80; "host:8080" -> 8080; "host:" -> 0. The port is the
// decimal number after the first ':' (a non-digit ends it); a number past
// the port range reads as 65536 so it is refused like 0.
void SplitServer(std::string_view server, std::string& host, int& port);

// A host that cannot change what a URL built around it means: not empty, no
// '/', '@', '?', '#', '\' or blanks or control characters.
bool IsUsableHost(std::string_view host);

// The three words of DateTime, split at runs of blanks and tabs; missing
// words are empty, words past the third are ignored.
void SplitPlayTerm(std::string_view text, std::string& date, std::string& start, std::string& end);

bool ReadDownloadInfo(const std::string& path, DownloadInfo& info);
