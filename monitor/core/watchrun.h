// One status acquisition: for each marked panel that takes part, an echo,
// then (as the settings and the panel's plug-in allow) the on-air program,
// the screen capture and the panel status fetched into its cache folder,
// each outcome recorded in the panel and in PanelInfo.ini, and the failures
// in the log.
//
// The run owns what it shares with the window (WatchRunState, held by
// shared_ptr on both sides) and the objects it reads, so a window that goes
// away while a run still works leaves nothing dangling: it detaches its sink
// and lets the run finish alone. The window hears of progress and changed
// panels only through the sink, called from the run's thread; a window
// passes them on to its own thread (CallAfter).
//
//   auto worker = std::make_unique<CWatchWorker>(context);
//   list.MarkAll(); worker->Start(&sink);
//   ... worker->IsRunning() ... worker->Cancel() ...
//   worker->BeginClosing(); if (!worker->WaitFinished(30000)) worker->Abandon();
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CLog;
class CPluginList;
class CWatchPanel;
class CWatchPanelList;
class CWatchSettings;

// What a run tells its window. Called on the run's thread.
class WatchSink {
public:
    virtual ~WatchSink() = default;
    virtual void OnProgress(const std::string& text) = 0;
    // A panel's record and cache files changed: repaint it.
    virtual void OnPanelChanged(CWatchPanel& panel) = 0;
    // The run ended (stopped: by the cancel or closing flag).
    virtual void OnFinished(bool stopped) = 0;
};

// Shared by the window and one run.
class WatchRunState {
public:
    std::atomic<bool> closing{false};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};

    void SetSink(WatchSink* sink);
    // The last progress text handed over.
    std::string Progress() const;

    // For the run.
    void ReportProgress(const std::string& text);
    void PanelChanged(CWatchPanel& panel);
    void Finish(bool stopped);
    bool StopRequested() const { return closing || cancel; }

private:
    mutable std::mutex m_mutex;  // held around every call of the sink
    WatchSink* m_sink = nullptr;
    std::string m_progress;
};

// The objects a run reads; they live as long as the last run that holds
// them.
// The panel list refers to the settings and plug-ins, so it is declared
// last and let go first.
struct WatchContext {
    std::shared_ptr<const CWatchSettings> settings;
    std::shared_ptr<const CPluginList> plugins;
    std::shared_ptr<CLog> log;
    std::shared_ptr<CWatchPanelList> panels;
};

// The run's body on the calling thread: 0 after a complete run, 1 after a
// stopped one. Ends by clearing the cancel flag, handing over an empty
// progress text and setting `finished`.
int WatchThreadProc(const WatchContext& context, WatchRunState& state);

// At most one run at a time on a thread of its own.
class CWatchWorker {
public:
    explicit CWatchWorker(WatchContext context);
    // Joins a finished run; abandons one still working.
    ~CWatchWorker();
    CWatchWorker(const CWatchWorker&) = delete;
    CWatchWorker& operator=(const CWatchWorker&) = delete;

    // Starts a run over the panels marked now; false while one runs or when
    // no thread can be made.
    bool Start(WatchSink* sink);
    // True while a run works; a run seen finished is joined here.
    bool IsRunning();
    bool IsCancelling() const { return m_state && m_state->cancel; }
    // Asks the run to stop after its current step.
    void Cancel();
    // Sets the closing flag: the run stops after its current step and no new
    // run starts.
    void BeginClosing();
    // Waits up to timeoutMs for the run to end; true when none runs.
    bool WaitFinished(int timeoutMs);
    // Detaches the sink and the thread of a run that still works; it ends
    // alone, on its own references.
    void Abandon();
    std::string Progress() const;

private:
    WatchContext m_context;
    std::shared_ptr<WatchRunState> m_state;
    std::thread m_thread;
    bool m_closing = false;
};
