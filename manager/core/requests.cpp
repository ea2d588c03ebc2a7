/*
 * Turns a copy-data text into work for the main window in two stages. Receive logs the text,
 * classifies it and either queues it, returning a command number for the window to post, or, for a
 * panel alert, acts at once. The posted command comes back through RunCommand, whose handler
 * drains the matching queue and calls the target. A path named by a request must pass the export
 * policy before the target is asked to write there. Queue emptiness and the pending flags decide
 * whether another command is needed, so a returned command has to be posted.
 */
#include "manager/core/requests.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "os/fileio.h"
#include "os/profile.h"
#include "os/text.h"

namespace requests {

namespace {

// None of these prefixes begins another, so the order of the tests in ClassifyRequest does not
// affect the result.
constexpr std::string_view kControlPrefix = "MRVKCTRL:";
constexpr std::string_view kPluginPrefix = "PLUGIN:";
constexpr std::string_view kViewerAddressPrefix = "VIEWER IPADDR UPDATED:";
constexpr std::string_view kPanelAlertPrefix = "PANELALERT:";

// compare clamps the range to the text's length, so a text shorter than the prefix simply compares
// unequal and needs no length test.
bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Without a zero byte, find gives npos and substr keeps everything. Empty input gives an empty
// text, which ClassifyRequest then treats as a refresh.
std::string RequestText(std::string_view bytes) {
    size_t end = bytes.find('\0');
    return std::string(bytes.substr(0, end));
}

Request ClassifyRequest(const std::string& text) {
    Request request;
    request.text = text;
    if (StartsWith(text, kControlPrefix)) {
        request.kind = RequestKind::Control;
    } else if (StartsWith(text, kPluginPrefix)) {
        request.kind = RequestKind::Plugin;
    } else if (StartsWith(text, kViewerAddressPrefix)) {
        request.kind = RequestKind::ViewerAddress;
        // The prefix holds no dash, so this finds the first one in the sender's part: "VIEWER
        // IPADDR UPDATED:10-HOST-7" gives the key "HOST-7". The key is not trimmed.
        size_t dash = text.find('-');
        if (dash != std::string::npos) {
            request.argument = text.substr(dash + 1);
            request.hasArgument = true;
        }
    } else if (StartsWith(text, kPanelAlertPrefix)) {
        request.kind = RequestKind::PanelAlert;
        request.argument =
            os::TrimWhiteSpace(std::string_view(text).substr(kPanelAlertPrefix.size()));
        request.hasArgument = true;
    } else {
        request.kind = RequestKind::Refresh;
    }
    return request;
}

ControlRequest ParseControlRequest(const std::string& text) {
    ControlRequest request;
    size_t colon = text.find(':');
    // For "MRVKCTRL:PUT PROGRAM,/out/a.xml" the rest is "PUT PROGRAM,/out/a.xml". The blank at
    // index 3 then splits it into the verb "PUT" and the arguments "PROGRAM,/out/a.xml".
    std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    std::string verb;
    size_t blank = rest.find(' ');
    if (blank == std::string::npos) {
        // Without a blank the verb stays None, and OnControlRequests drops the request. A blank
        // directly after the colon ends the same way, since the verb is then empty.
        request.arguments = rest;
    } else {
        verb = os::TrimWhiteSpace(std::string_view(rest).substr(0, blank));
        request.arguments = rest.substr(blank + 1);
    }
    if (os::EqualsNoCaseAscii(verb, "PUT")) {
        request.verb = ControlVerb::Put;
    } else if (os::EqualsNoCaseAscii(verb, "SCHEDULE")) {
        request.verb = ControlVerb::Schedule;
    } else if (os::EqualsNoCaseAscii(verb, "CONTROL")) {
        request.verb = ControlVerb::Control;
    }
    return request;
}

// Only the first comma separates, so a path may itself contain commas: "PROGRAM, /out/a,b.xml"
// gives "PROGRAM" and "/out/a,b.xml". Without a comma the empty first part matches no kind or
// target, so the callers ignore the request.
std::pair<std::string, std::string> SplitArguments(const std::string& arguments) {
    size_t comma = arguments.find(',');
    if (comma == std::string::npos) {
        return {std::string(), std::string(os::TrimWhiteSpace(arguments))};
    }
    return {std::string(os::TrimWhiteSpace(std::string_view(arguments).substr(0, comma))),
            std::string(os::TrimWhiteSpace(std::string_view(arguments).substr(comma + 1)))};
}

// Leaves *out untouched when it returns false, so callers must test the result before reading the
// kind.
bool PutKind(const std::string& kind, ReportKind* out) {
    static const std::pair<const char*, ReportKind> kKinds[] = {
        {"SCHEDULE", ReportKind::Schedule},
        {"PROGRAM", ReportKind::Program},
        {"TELOP", ReportKind::Telop},
        {"UPDATER", ReportKind::Updater},
        {"PANELSTATUS", ReportKind::PanelStatus},
        {"BASICINFO", ReportKind::BasicInfo},
    };
    for (const auto& [name, value] : kKinds) {
        if (os::EqualsNoCaseAscii(kind, name)) {
            *out = value;
            return true;
        }
    }
    return false;
}

// "PLUGIN:clock,show" gives "clock". A bare prefix gives an empty ID, which OnPluginRequests
// skips.
std::string PluginIdOf(const std::string& text) {
    std::string rest = text.size() > kPluginPrefix.size() ? text.substr(kPluginPrefix.size()) : "";
    size_t comma = rest.find(',');
    return comma == std::string::npos ? rest : rest.substr(0, comma);
}

std::string IntakeLogLine(const std::string& text) {
    std::string line = "[Message WM_COPYDATA] ";
    size_t keep = os::Utf8CutLength(text, kMaxLoggedTextBytes);
    for (size_t i = 0; i < keep; ++i) {
        // Unsigned, so that bytes of multi-byte characters (0x80 and up) do not compare as
        // negative and get escaped where char is signed.
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so a sender's literal "\x0A" is logged as "\x5Cx0A" and
        // cannot be mistaken for an escaped line feed.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            line += escaped;
        } else {
            line += static_cast<char>(c);
        }
    }
    if (keep < text.size()) {
        line += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return line;
}

void CExportPathPolicy::AddAllowedFolder(const std::string& folder) {
    if (!folder.empty()) {
        m_folders.push_back(folder);
    }
}

void CExportPathPolicy::AddFoldersFromIni(const std::string& iniPath) {
    std::string list = os::GetProfileString("Requests", "ExportDirs", "", iniPath);
    size_t start = 0;
    // The bound includes size() so that an empty last piece ends normally. For "/a;/b" the pieces
    // start at 0 and 3, then start becomes 6, past the size of 5, and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string folder(os::TrimWhiteSpace(std::string_view(list).substr(start, end - start)));
        // Relative entries are skipped without a log line, as are the empty pieces left by doubled
        // or trailing semicolons.
        if (!folder.empty() && folder[0] == '/') {
            AddAllowedFolder(folder);
        }
        start = end + 1;
    }
}

// The first failed test supplies the reason, and the cheap text tests run before those that touch
// the disk. With no folders added, every path is refused.
std::string CExportPathPolicy::Check(const std::string& path) const {
    if (path.empty() || path[0] != '/') {
        return "not an absolute path";
    }
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        // Compares whole components, so "/out/a..b.xml" passes this test while "/out/../b.xml"
        // does not.
        if (path.compare(start, end - start, "..") == 0) {
            return "path names \"..\"";
        }
        start = end + 1;
    }
    if (path.back() == '/') {
        return "path names a folder";
    }
    // A file directly under the root leaves an empty folder here and is refused.
    std::string folder = path.substr(0, path.rfind('/'));
    if (folder.empty() || !os::IsFolder(folder)) {
        return "its folder does not exist";
    }
    if (os::IsSymlink(path)) {
        return "path is a link";
    }
    struct stat st {};
    // A file that does not exist yet makes lstat fail and passes. An existing one must be a
    // regular file, not a folder, pipe or device.
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return "path is no plain file";
    }
    for (const std::string& allowed : m_folders) {
        if (os::IsPathInsideFolder(path, allowed)) {
            return std::string();
        }
    }
    return "outside the export folders";
}

int CRequestRouter::Receive(std::string_view bytes) {
    // Tested before the bytes are copied or logged, so an oversized request costs only this one
    // line.
    if (bytes.size() > kMaxRequestBytes) {
        m_target.Log("[Message WM_COPYDATA] refused: " + std::to_string(bytes.size()) +
                     " bytes, more than a request may hold");
        return 0;
    }
    std::string text = RequestText(bytes);
    m_target.Log(IntakeLogLine(text));
    Request request = ClassifyRequest(text);
    switch (request.kind) {
        case RequestKind::Control:
            return Queue(m_controlTexts, std::move(text), ID_CONTROL_REQUESTS, "control");
        case RequestKind::Plugin:
            if (text.size() > kMaxPluginTextBytes) {
                text.resize(os::Utf8CutLength(text, kMaxPluginTextBytes));
            }
            return Queue(m_pluginTexts, std::move(text), ID_PLUGIN_REQUESTS, "plug-in");
        case RequestKind::ViewerAddress: {
            // A notice without a key still asks for a run, so that ViewerAddressesDone is called.
            // That is why this kind uses a pending flag and not the emptiness of its queue.
            if (request.hasArgument) {
                if (m_viewerAddressTexts.size() >= kMaxQueuedTexts) {
                    m_target.Log("[Message WM_COPYDATA] viewer address queue full; dropped");
                } else {
                    m_viewerAddressTexts.push_back(std::move(request.argument));
                }
            }
            if (m_viewerRunPending) {
                return 0;
            }
            m_viewerRunPending = true;
            return ID_VIEWER_ADDRESS_REQUESTS;
        }
        case RequestKind::PanelAlert:
            HandlePanelAlertRequest(request.argument);
            return 0;
        case RequestKind::Refresh:
            if (m_refreshPending) {
                return 0;
            }
            m_refreshPending = true;
            return ID_REFRESH_REQUEST;
    }
    return 0;
}

// Only the text that makes the queue non-empty yields the command, because one handler run drains
// everything. Of three control texts arriving in a row, the first returns 32918 and the others 0.
int CRequestRouter::Queue(std::deque<std::string>& list, std::string text, int command,
                          const char* name) {
    if (list.size() >= kMaxQueuedTexts) {
        m_target.Log(std::string("[Message WM_COPYDATA] ") + name + " queue full; dropped");
        return 0;
    }
    bool wasEmpty = list.empty();
    list.push_back(std::move(text));
    return wasEmpty ? command : 0;
}

void CRequestRouter::RunCommand(int command) {
    switch (command) {
        case ID_CONTROL_REQUESTS:
            OnControlRequests();
            break;
        case ID_PLUGIN_REQUESTS:
            OnPluginRequests();
            break;
        case ID_VIEWER_ADDRESS_REQUESTS:
            OnViewerAddressRequests();
            break;
        case ID_REFRESH_REQUEST:
            OnRefreshRequest();
            break;
        default:
            break;
    }
}

void CRequestRouter::OnControlRequests() {
    while (!m_controlTexts.empty()) {
        // Taken off the queue before it is handled, so a Receive call made while the target works
        // finds the queue consistent, and its text is picked up by this same loop.
        std::string text = std::move(m_controlTexts.front());
        m_controlTexts.pop_front();
        ControlRequest request = ParseControlRequest(text);
        switch (request.verb) {
            case ControlVerb::Put:
                HandlePutRequest(request.arguments);
                break;
            case ControlVerb::Schedule:
                HandleScheduleRequest(request.arguments);
                break;
            case ControlVerb::Control:
                RunControlRequest(request.arguments);
                break;
            case ControlVerb::None:
                break;
        }
    }
}

bool CRequestRouter::PathAllowed(const std::string& path) {
    std::string why = m_policy.Check(path);
    if (why.empty()) {
        return true;
    }
    // Reuses the log line's escaping and cutting for the path, then strips its fixed start. The
    // literal must match the one in IntakeLogLine, and the -1 leaves out its terminating zero.
    m_target.Log("[Request refused] " + why + ": " +
                 IntakeLogLine(path).substr(sizeof("[Message WM_COPYDATA] ") - 1));
    return false;
}

void CRequestRouter::HandlePutRequest(const std::string& arguments) {
    auto [kind, path] = SplitArguments(arguments);
    ReportKind report;
    // The kind is tested first, so an unknown one is ignored without a refusal being logged for
    // its path.
    if (PutKind(kind, &report) && PathAllowed(path)) {
        m_target.ExportStatusXml(report, path);
    }
}

// HTML export knows three of the six report kinds; the others are ignored without a log line.
void CRequestRouter::HandleScheduleRequest(const std::string& arguments) {
    auto [kind, path] = SplitArguments(arguments);
    ReportKind report;
    bool known = false;
    if (os::EqualsNoCaseAscii(kind, "SCHEDULE")) {
        report = ReportKind::Schedule;
        known = true;
    } else if (os::EqualsNoCaseAscii(kind, "PROGRAM")) {
        report = ReportKind::Program;
        known = true;
    } else if (os::EqualsNoCaseAscii(kind, "PANELSTATUS")) {
        report = ReportKind::PanelStatus;
        known = true;
    }
    if (known && PathAllowed(path)) {
        m_target.ExportStatusHtml(report, path);
    }
}

void CRequestRouter::RunControlRequest(const std::string& arguments) {
    auto [target, number] = SplitArguments(arguments);
    // Matched with exact case, unlike the verbs. "WATCHAUTO,1" presses the start button and
    // "WATCHAUTO,0" the stop button.
    if (target != "WATCHAUTO") {
        return;
    }
    m_target.PressMainViewButton(os::ParseLeadingInt(number) != 0 ? ID_WATCH_AUTO_START
                                                                  : ID_WATCH_AUTO_STOP);
}

void CRequestRouter::OnPluginRequests() {
    while (!m_pluginTexts.empty()) {
        std::string text = std::move(m_pluginTexts.front());
        m_pluginTexts.pop_front();
        std::string id = PluginIdOf(text);
        if (!id.empty()) {
            m_target.SendToPlugin(id, text);
        }
    }
}

void CRequestRouter::OnViewerAddressRequests() {
    // Cleared before the work, so a notice that arrives during the run gets a command of its own.
    m_viewerRunPending = false;
    while (!m_viewerAddressTexts.empty()) {
        std::string key = std::move(m_viewerAddressTexts.front());
        m_viewerAddressTexts.pop_front();
        m_target.RereadNextAccessTime(key);
    }
    m_target.ViewerAddressesDone();
}

void CRequestRouter::OnRefreshRequest() {
    // Cleared first, so a refresh requested while RefreshAll runs is not swallowed.
    m_refreshPending = false;
    m_target.RefreshAll();
}

// Runs inside Receive, not from a posted command, so the summary is written before the sender's
// call returns.
void CRequestRouter::HandlePanelAlertRequest(const std::string& path) {
    if (PathAllowed(path)) {
        m_target.WritePanelAlertSummary(path);
    }
}

}  // namespace requests
