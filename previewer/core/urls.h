// The addresses of the two web-application pages the previewer downloads:
// the preview information ("DlInfo.xml") and the schedule package
// ("Schedule.cab"). In order of precedence the base comes from the
// download-information file's InfoURL / ScheduleURL, from "HTTPSetup.ini"
// [Server] in the data folder, or from the file's own host and port. The
// query names the tenant, the panel and the session; each value is
// percent-encoded, so no value can add parameters or cut the URL.
//
//   ServerSetup setup = ReadServerSetup(dataFolder + "/HTTPSetup.ini", info.port);
//   std::string url = BuildDownloadUrl(info, setup, PeekerPage::kPreviewInfo);
//   if (url.empty()) { ...the configured host is refused: a failed download }
//
// The URLs hold the session ID: never log or show them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "previewer/core/downloadinfo.h"

enum class PeekerPage { kPreviewInfo, kSchedule };

// "HTTPSetup.ini" [Server]; `use` is false when the file is missing or its
// Server value is empty.
struct ServerSetup {
    bool use = false;
    std::string host;     // at most 259 characters
    int port = 0;         // the download-information file's port when the key is missing
    int protocol = 0;     // 2: https
    std::string rootDir;  // trailing '/' removed
};

ServerSetup ReadServerSetup(const std::string& iniPath, int defaultPort);

// Every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view text);

// The page's URL, or "" when the host it would use is not usable.
std::string BuildDownloadUrl(const DownloadInfo& info, const ServerSetup& setup, PeekerPage page);

// A download URL as the user may see it: without its query, which carries
// the session.
std::string ShownUrl(const std::string& url);

// Why a download failed, for the second line of its message: an English
// text and its arguments (the shown URL, the HTTP status, the local file).
struct DownloadFailure {
    std::string reason;
    std::vector<std::string> args;
};
DownloadFailure DescribeDownloadFailure(int result, long httpStatus, const std::string& url,
                                        const std::string& localPath);
