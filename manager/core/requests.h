// Requests that other programs send the manager as copy-data texts: the
// grammar (pure functions), the policy for the paths they name, and the
// router that queues them for the main window and carries them out one
// queue at a time. The main frame owns one router; tests drive it with a
// recording target.
//
//   CRequestRouter router(target, policy);
//   int command = router.Receive(bytes);        // in the copy-data handler
//   if (command) PostCommandToSelf(command);
//   ...
//   router.OnControlRequests();                 // command 32918
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace requests {

// Commands the main window posts to itself for queued requests.
constexpr int ID_REFRESH_REQUEST = 32911;
constexpr int ID_CONTROL_REQUESTS = 32918;
constexpr int ID_PLUGIN_REQUESTS = 32920;
constexpr int ID_VIEWER_ADDRESS_REQUESTS = 32960;
// The main view's buttons that a WATCHAUTO control request presses.
constexpr int ID_WATCH_AUTO_START = 139;
constexpr int ID_WATCH_AUTO_STOP = 140;

// Bounds on what another program can make the manager hold.
constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr size_t kMaxPluginTextBytes = 4096;
constexpr size_t kMaxQueuedTexts = 1000;
constexpr size_t kMaxLoggedTextBytes = 512;

enum class RequestKind { Control, Plugin, ViewerAddress, PanelAlert, Refresh };

struct Request {
    RequestKind kind = RequestKind::Refresh;
    std::string text;          // the whole request text
    std::string argument;      // viewer address: the host key; panel alert: the path
    bool hasArgument = false;  // viewer address: the text held a "-"
};

// The text of copy-data bytes: up to the first zero byte.
std::string RequestText(std::string_view bytes);
// Which kind a request text is, by its case-sensitive prefix.
Request ClassifyRequest(const std::string& text);

enum class ControlVerb { None, Put, Schedule, Control };
struct ControlRequest {
    ControlVerb verb = ControlVerb::None;
    std::string arguments;  // untrimmed
};
// The verb and arguments of a "MRVKCTRL:" text.
ControlRequest ParseControlRequest(const std::string& text);
// The part before the first "," and the part after it, both trimmed; without
// a "," the first part is empty and the second is the whole text.
std::pair<std::string, std::string> SplitArguments(const std::string& arguments);

// Report kinds a control request names.
enum class ReportKind { Schedule, Program, Telop, Updater, PanelStatus, BasicInfo };
// The kind of a "PUT" (XML export); false when the text names none.
bool PutKind(const std::string& kind, ReportKind* out);
// The plug-in ID of a "PLUGIN:" text (up to the first ",").
std::string PluginIdOf(const std::string& text);
// The intake log line: "[Message WM_COPYDATA] " and the text, cut at
// kMaxLoggedTextBytes (whole UTF-8 characters) and with control characters
// written as \xNN, so that one request cannot forge or flood log lines.
std::string IntakeLogLine(const std::string& text);

// Where requests may have reports written: absolute paths without ".."
// whose folder exists and lies inside one of the allowed folders (the
// work folder's "export" and any folders the operator lists), and that are
// not themselves a link.
class CExportPathPolicy {
public:
    void AddAllowedFolder(const std::string& folder);
    // ExportDirs of [Requests] in the ini file: folders separated by ";".
    void AddFoldersFromIni(const std::string& iniPath);
    // Empty when allowed, else why not (for the log).
    std::string Check(const std::string& path) const;
    const std::vector<std::string>& Folders() const { return m_folders; }

private:
    std::vector<std::string> m_folders;
};

// What the requests do; the main frame forwards to the time chart view,
// the main view and the document.
class CRequestTarget {
public:
    virtual ~CRequestTarget() = default;
    virtual void ExportStatusXml(ReportKind kind, const std::string& path) = 0;
    virtual void ExportStatusHtml(ReportKind kind, const std::string& path) = 0;
    virtual void WritePanelAlertSummary(const std::string& path) = 0;
    // Presses ID_WATCH_AUTO_START or ID_WATCH_AUTO_STOP of the main view.
    virtual void PressMainViewButton(int id) = 0;
    // Hands the whole text to the full-kind plug-in with the ID; false when
    // there is none.
    virtual bool SendToPlugin(const std::string& pluginId, const std::string& text) = 0;
    // Re-reads the panel's next access time; false when no panel has the key.
    virtual bool RereadNextAccessTime(const std::string& hostKey) = 0;
    // Called once after a run of viewer address notices.
    virtual void ViewerAddressesDone() = 0;
    virtual void RefreshAll() = 0;
    // Day log lines.
    virtual void Log(const std::string& line) = 0;
};

class CRequestRouter {
public:
    CRequestRouter(CRequestTarget& target, const CExportPathPolicy& policy)
        : m_target(target), m_policy(policy) {}

    // Takes one copy-data request (the raw bytes). Logs it, then queues it
    // or (panel alert) carries it out at once. Returns the command the
    // window must post to itself, or 0 when none is needed: a command is
    // posted only when its queue was empty, and one refresh stands for any
    // number of refresh requests until it runs.
    int Receive(std::string_view bytes);

    // The command handlers: each empties its queue in arrival order.
    void OnControlRequests();
    void OnPluginRequests();
    void OnViewerAddressRequests();
    void OnRefreshRequest();
    // Dispatches a command posted by Receive.
    void RunCommand(int command);

    void HandlePutRequest(const std::string& arguments);
    void HandleScheduleRequest(const std::string& arguments);
    void RunControlRequest(const std::string& arguments);
    void HandlePanelAlertRequest(const std::string& path);

    size_t QueuedCount() const {
        return m_controlTexts.size() + m_pluginTexts.size() + m_viewerAddressTexts.size();
    }

private:
    // False (and logged) when the path is refused.
    bool PathAllowed(const std::string& path);
    int Queue(std::deque<std::string>& list, std::string text, int command, const char* name);

    CRequestTarget& m_target;
    const CExportPathPolicy& m_policy;
    std::deque<std::string> m_controlTexts;
    std::deque<std::string> m_pluginTexts;
    std::deque<std::string> m_viewerAddressTexts;
    bool m_refreshPending = false;
    bool m_viewerRunPending = false;
};

}  // namespace requests
