// Fixtures of the previewer tests: a download-information file, and a small
// schedule store packed by our database layer the way the web application
// serves it (one schedule, its timetables, its programs).
#pragma once

#include <map>
#include <string>

namespace peekertest {

// A complete [DOWNLOAD] file; `changes` replace or add keys (an empty value
// removes the key).
std::string DownloadInfoText(const std::map<std::string, std::string>& changes = {});

// The store: "Web.lsch" plays "Day.ltt" on 2026/05/01 and "Other.ltt" on
// every other day. Day.ltt: "Morning.lprg" 09:00:00-12:00:00, "Evening.lprg"
// 13:00:00-24:00:00. Other.ltt: "Morning.lprg" all day.
struct ScheduleStore {
    explicit ScheduleStore(const std::string& root);
    // Packs it into cabPath (large format when `largeFormat`). True on success.
    bool Pack(const std::string& cabPath, bool largeFormat = false) const;

    std::string root;
    std::string schedule;
};

// The web application's two pages, as paths on the server.
constexpr char kPreviewInfoPage[] = "/webapp/Lumelle/Uploader/checkpreview.ejs";
constexpr char kSchedulePage[] = "/webapp/Lumelle/Uploader/peekeriew.ejs";

// A stand-in player "Showbox" in the folder: it writes its arguments, one a
// line, to argv.txt and a copy of the file after /config to
// config-copy.ini, then stays while a file "hold" exists beside it.
void WriteStubPlayer(const std::string& folder);

// A cabinet holding one schedule file whose member is named "..\Web.lsch".
void WriteCabinetWithParentMember(const std::string& folder, const std::string& cabPath);

}  // namespace peekertest
