/*
 * Reads the download-information file into a DownloadInfo and decides whether it is complete.
 * ReadDownloadInfo fetches each value through ReadValue, lets SplitServer and SplitPlayTerm break
 * up the two compound ones, and only then checks the required fields. The start time is converted
 * last, because its fixed positions rely on the lengths checked before.
 */
#include "previewer/core/downloadinfo.h"

#include <algorithm>

#include "os/profile.h"
#include "os/text.h"

namespace {

constexpr char kSection[] = "DOWNLOAD";

std::string ReadValue(const os::Profile& file, const char* key) {
    // A missing key reads as an empty string, which the completeness check later refuses for
    // required fields. Overlong values are shortened, not refused.
    std::string value = file.GetString(kSection, key, "");
    value.resize(os::Utf8CutLength(value, kDownloadInfoValueLimit));
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The decimal number of `count` characters from `from` (atoi rules).
int NumberAt(const std::string& word, size_t from, size_t count) {
    // substr throws when from lies past the end of word, so callers must check the length first.
    return os::ParseLeadingInt(std::string_view(word).substr(from, count));
}

}  // namespace

void SplitServer(std::string_view server, std::string& host, int& port) {
    size_t colon = server.find(':');
    host = std::string(server.substr(0, colon));
    if (colon == std::string_view::npos) {
        port = 80;
        return;
    }
    std::string_view digits = server.substr(colon + 1);
    // The first character must be a digit, so a sign or a blank gives 0 even where the number
    // parser would accept it: "host:+80" yields 0, and "host:70000" yields 65536.
    port = !digits.empty() && digits[0] >= '0' && digits[0] <= '9'
               ? std::min(os::ParseLeadingInt(digits), 65536)
               : 0;
}

bool IsUsableHost(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed, which
        // would make them count as control characters.
        if (c == '/' || c == '@' || c == '?' || c == '#' || c == '\\' ||
            static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
            return false;
        }
    }
    return true;
}

void SplitPlayTerm(std::string_view text, std::string& date, std::string& start, std::string& end) {
    std::string* words[] = {&date, &start, &end};
    size_t pos = 0;
    for (std::string* word : words) {
        while (pos < text.size() && IsBlank(text[pos])) {
            ++pos;
        }
        // At the end of the text stop equals pos, so a missing word is overwritten with an empty
        // string.
        size_t stop = pos;
        while (stop < text.size() && !IsBlank(text[stop])) {
            ++stop;
        }
        *word = std::string(text.substr(pos, stop - pos));
        pos = stop;
    }
}

bool ReadDownloadInfo(const std::string& path, DownloadInfo& info) {
    // Written by the web application's side: read no further than a bound.
    const os::Profile file(path, os::kOutsideProfileBytes);
    SplitServer(ReadValue(file, "Server"), info.host, info.port);
    info.sessionId = ReadValue(file, "SessionID");
    info.tenantId = ReadValue(file, "TenantID");
    info.tenantName = ReadValue(file, "TenantName");
    info.panelId = ReadValue(file, "PanelID");
    info.panelName = ReadValue(file, "PanelName");
    info.programName = ReadValue(file, "ProgramName");
    SplitPlayTerm(ReadValue(file, "DateTime"), info.playDate, info.playStart, info.playEnd);
    info.infoUrl = ReadValue(file, "InfoURL");
    info.scheduleUrl = ReadValue(file, "ScheduleURL");

    // The port test also catches the 0 and 65536 that SplitServer gives for unusable ports. The
    // minimum lengths cover the highest positions read below, 8 in the date and 6 in the time.
    if (!IsUsableHost(info.host) || info.port < 1 || info.port > 65535 || info.sessionId.empty() ||
        info.tenantId.empty() || info.panelId.empty() || info.playDate.size() < 10 ||
        info.playStart.size() < 8 || info.playEnd.size() < 8) {
        return false;
    }
    // Taken by position; the separators are not looked at.
    os::DateTime start(NumberAt(info.playDate, 0, 4), NumberAt(info.playDate, 5, 2),
                       NumberAt(info.playDate, 8, 2), NumberAt(info.playStart, 0, 2),
                       NumberAt(info.playStart, 3, 2), NumberAt(info.playStart, 6, 2));
    if (!start.IsValid()) {
        return false;
    }
    // Reached only by a complete file; after a false return both time fields still hold what the
    // caller passed in.
    info.previewTime = start.ToTimeT();
    info.conditionDateTime = start;
    return true;
}
