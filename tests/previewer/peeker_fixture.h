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

// A cabinet holding one schedule file whose member is named "..\Web.lsch".
void WriteCabinetWithParentMember(const std::string& folder, const std::string& cabPath);

}  // namespace peekertest
