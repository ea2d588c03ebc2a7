/*
 * Runs one check over the marked panels, one panel after another on the run's own thread, and
 * gives the window a worker to start, stop and wait for it. Each panel goes through an echo and
 * then up to three fetches; the first failure ends that panel only, while a stop request, looked
 * at between steps, ends the run. Status fields are changed under the panel lock, which is not
 * held during network calls. Flags, progress text and sink sit in a state object shared by run and
 * worker, whose mutex makes detaching the sink final.
 */
#include "monitor/core/watchrun.h"

#include <chrono>

#include "archive/log.h"
#include "monitor/core/texts.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "qvxcom/qvxcom.h"
#include "shared/prompt.h"

namespace {

// The texts of one step: trace line, progress text, error line.
struct StepTexts {
    // The trace and progress texts take the host and the error text takes the failure message;
    // Format passes one argument, so each text has one %s.
    int traceId;
    const char* trace;
    int progressId;
    const char* progress;
    int errorId;
    const char* error;
};

const StepTexts kEcho{33019, "ICMP ECHP confirmation to %s",
                      33020, "Confirming the response of ECHO packet.... [%s]",
                      33021, "ICMP ECHP transmitting error: \n%s"};
const StepTexts kProgram{33022, "Acquisition of program information from %s",
                         33023, "Getting the program information showing picture... [%s]",
                         33024, "Acquisition error of program information:\n%s"};
const StepTexts kCapture{33025, "Acquisition of screen capture from %s",
                         33026, "Getting the current screen capture.... [%s]",
                         33027, "Acquisition error of screen capture:\n%s"};
const StepTexts kStatus{33028, "Acquisition of panel status from %s",
                        33029, "Getting panel status.... [%s]",
                        33030, "Acquisition error of panel status:\n%s"};

std::string Format(int id, const char* english, const std::string& arg) {
    return prompt::FormatText(monitor::Text(id, english), {arg});
}

class Run {
public:
    Run(const WatchContext& context, WatchRunState& state)
        : m_list(*context.panels),
          m_settings(*context.settings),
          m_plugins(*context.plugins),
          m_log(*context.log),
          m_state(state) {}

    // False when the run was stopped.
    bool Execute() {
        // The flags are read when a panel's turn comes, so a change during the run still counts
        // for panels not yet reached.
        for (int i = 0; i < m_list.GetPanelCount(); ++i) {
            CWatchPanel* panel = m_list.GetPanel(i);
            if (!panel || panel->Acquiring != 1 || panel->Marked != 1) {
                continue;
            }
            // A panel that failed also returns true here; only a stop ends the loop early.
            if (!CheckPanel(*panel)) {
                return false;
            }
        }
        return true;
    }

private:
    // False when the run was stopped.
    bool CheckPanel(CWatchPanel& panel) {
        // A panel without a plug-in ID keeps all three, leaving the choice to the settings alone.
        bool program = true;
        bool capture = true;
        bool status = true;
        if (!panel.PluginId.empty()) {
            const CXmlPlugin* plugin = m_plugins.FindById(panel.PluginId);
            if (!plugin) {
                // An unknown plug-in skips the panel with its record untouched, and the run goes
                // on.
                return true;
            }
            program = plugin->Info.Functions.PlayingInfo != 0;
            capture = plugin->Info.Functions.ScreenCapture != 0;
            status = plugin->Info.Functions.PanelStatus != 0;
        }
        if (m_state.StopRequested()) {
            return false;
        }
        // One copy serves the whole panel: settings changed meanwhile take effect from the next
        // panel on.
        const WatchSetup setup = m_settings.Setup();
        Begin(kEcho, panel);
        if (!QVXCOM_Echo(panel.Host.c_str(), setup.EchoTimeout, setup.EchoRetry)) {
            // No answer to the echo is the one failure recorded as not responding (0). The cache
            // files of the last check stay, as they are removed only further down.
            Failure(kEcho, panel, 0);
            return true;
        }
        Success(panel);
        if (m_state.StopRequested()) {
            return false;
        }
        // Old files go before any fetch, so a step that fails or is switched off leaves no earlier
        // result to be taken for a new one. A file that does not exist is no error here.
        for (const char* file : {CWatchPanelList::kOnAirProgramFile, CWatchPanelList::kCaptureFile,
                                 CWatchPanelList::kPanelStatusFile}) {
            ::unlink(os::JoinPath(panel.CacheFolder, file).c_str());
        }
        using Fetch = int (*)(const char*, const char*, const char*, const char*, int, int);
        // The three fetches share one signature, so a single loop runs them in the order of the
        // table. A step is on only when both the setting and the plug-in allow it.
        struct Step {
            bool on;
            const StepTexts& texts;
            Fetch fetch;
            const char* file;
        };
        const Step steps[] = {
            {setup.GetProgramInfo != 0 && program, kProgram, QVXCOM_GetOnAirProgram,
             CWatchPanelList::kOnAirProgramFile},
            {setup.GetCaptureImage != 0 && capture, kCapture, QVXCOM_GetScreenCapture,
             CWatchPanelList::kCaptureFile},
            {setup.GetPanelStatus != 0 && status, kStatus, QVXCOM_GetPanelStatus,
             CWatchPanelList::kPanelStatusFile},
        };
        for (const Step& step : steps) {
            if (step.on) {
                Begin(step.texts, panel);
                const std::string path = os::JoinPath(panel.CacheFolder, step.file);
                // Runs without the panel lock, so a slow host does not hold up others who need it;
                // the arguments are identity fields, which stay fixed after the load.
                if (!step.fetch(path.c_str(), panel.Host.c_str(), panel.FtpUser.c_str(),
                                panel.FtpPassword.c_str(), panel.FtpPort, panel.Next)) {
                    // The echo was answered, so the panel counts as responding (1) although the
                    // step failed. The remaining steps are dropped: after a failed capture, the
                    // panel status is not fetched.
                    Failure(step.texts, panel, 1);
                    return true;
                }
                Success(panel);
            }
            if (m_state.StopRequested()) {
                return false;
            }
        }
        // Record and PanelInfo.ini are updated under one hold of the lock, so the file matches the
        // fields. The sink is told after the unlock and so does not run under the panel lock.
        m_list.Lock();
        Record(panel, 1, std::string());
        m_list.WritePanelInfo(panel);
        m_list.Unlock();
        m_state.PanelChanged(panel);
        return !m_state.StopRequested();
    }

    void Begin(const StepTexts& texts, const CWatchPanel& panel) {
        m_log.Trace(Format(texts.traceId, texts.trace, panel.Host));
        m_state.ReportProgress(Format(texts.progressId, texts.progress, panel.Host));
    }

    // Callers hold the panel lock. An empty error clears the one from an earlier check.
    static void Record(CWatchPanel& panel, int responding, std::string error) {
        panel.Reload = 1;
        panel.Responding = responding;
        panel.LastCheck = os::DateTime::Now();
        panel.LastError = std::move(error);
    }

    void Success(CWatchPanel& panel) {
        m_list.Lock();
        Record(panel, 1, std::string());
        m_list.Unlock();
    }

    void Failure(const StepTexts& texts, CWatchPanel& panel, int responding) {
        // The panel keeps the message as received; the log gets it after CommunicationText.
        const std::string error = QVXCOM_GetErrorMessage();
        m_list.Lock();
        Record(panel, responding, error);
        m_list.WritePanelInfo(panel);
        m_list.Unlock();
        m_log.Error(Format(texts.errorId, texts.error, monitor::CommunicationText(error.c_str())));
        m_state.PanelChanged(panel);
    }

    CWatchPanelList& m_list;
    const CWatchSettings& m_settings;
    const CPluginList& m_plugins;
    CLog& m_log;
    WatchRunState& m_state;
};

}  // namespace

void WatchRunState::SetSink(WatchSink* sink) {
    // The same mutex is held around sink calls, so this waits for a call in progress, and after
    // SetSink(nullptr) returns the old sink is not called again. A sink must not call SetSink or
    // Progress from its callbacks: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = sink;
}

std::string WatchRunState::Progress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

void WatchRunState::ReportProgress(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored even without a sink, so Progress can be polled.
    m_progress = text;
    if (m_sink) {
        m_sink->OnProgress(text);
    }
}

void WatchRunState::PanelChanged(CWatchPanel& panel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_sink) {
        m_sink->OnPanelChanged(panel);
    }
}

void WatchRunState::Finish(bool stopped) {
    cancel = false;
    // Takes the mutex itself, hence the separate block for OnFinished below.
    ReportProgress(std::string());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sink) {
            m_sink->OnFinished(stopped);
        }
    }
    // Set last, after the final sink call: IsRunning joins once it sees this, and the join then
    // has almost nothing to wait for. During OnFinished the run still counts as running, so Start
    // refuses.
    finished = true;
}

int WatchThreadProc(const WatchContext& context, WatchRunState& state) {
    if (!context.panels || !context.settings || !context.plugins || !context.log) {
        // Finish is called here too, or IsRunning would stay true after the thread had ended.
        state.Finish(true);
        return 1;
    }
    const bool complete = Run(context, state).Execute();
    state.Finish(!complete);
    return complete ? 0 : 1;
}

CWatchWorker::CWatchWorker(WatchContext context) : m_context(std::move(context)) {}

CWatchWorker::~CWatchWorker() {
    if (m_thread.joinable()) {
        // Destroying a std::thread that is still joinable terminates the program, so it is either
        // joined or detached here.
        if (m_state && m_state->finished) {
            m_thread.join();
        } else {
            Abandon();
        }
    }
}

bool CWatchWorker::Start(WatchSink* sink) {
    // IsRunning also joins a finished run, which leaves m_thread free for the assignment below;
    // assigning over a joinable thread would terminate the program.
    if (m_closing || IsRunning()) {
        return false;
    }
    // A new state for each run, so no flag or sink of an earlier run carries over.
    auto state = std::make_shared<WatchRunState>();
    state->SetSink(sink);
    try {
        // The thread holds its own references: it may outlive this object.
        m_thread = std::thread([context = m_context, state] { WatchThreadProc(context, *state); });
    } catch (const std::system_error&) {
        return false;
    }
    m_state = std::move(state);
    return true;
}

bool CWatchWorker::IsRunning() {
    if (!m_thread.joinable()) {
        return false;
    }
    // m_state is set whenever m_thread is joinable, since Start assigns both before it returns.
    if (m_state->finished) {
        m_thread.join();
        return false;
    }
    return true;
}

void CWatchWorker::Cancel() {
    // Without this check the flag would be set on a finished run, with nothing left to clear it,
    // and IsCancelling would stay true.
    if (IsRunning()) {
        m_state->cancel = true;
    }
}

void CWatchWorker::BeginClosing() {
    // Blocks later starts; the flag in the state stops the current run and, unlike cancel, is not
    // cleared by Finish.
    m_closing = true;
    if (m_state) {
        m_state->closing = true;
    }
}

bool CWatchWorker::WaitFinished(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 20 ms and looks at the run before the clock, so a timeout of 0 still returns
    // true when no run works. IsRunning does the join.
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void CWatchWorker::Abandon() {
    if (m_state) {
        m_state->closing = true;
        // May wait for a sink call in progress, so that call must not itself be waiting for this
        // thread. Once it returns, the sink may be destroyed.
        m_state->SetSink(nullptr);
    }
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

std::string CWatchWorker::Progress() const {
    return m_state ? m_state->Progress() : std::string();
}
