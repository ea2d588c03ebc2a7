/*
 * Runs the panel check against a fake viewer that answers on several loopback addresses, then
 * compares what a run leaves behind: the panel fields, the cache folders, the log and the calls
 * made to the sink. The fixture writes all configuration files before LoadAll reads them, and each
 * test then marks the panels it wants checked, because an unmarked panel is skipped. Most tests
 * call WatchThreadProc directly with a fresh WatchRunState and look at its return value. The last
 * test goes through CWatchWorker instead, where the run and the test are on different threads and
 * share the sink.
 */
#include "monitor/core/watchrun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "os/fileio.h"
#include "os/profile.h"
#include "qvxcom/qvxcom.h"
#include "tests/monitor/core/monitorfixture.h"
#include "viewer/fake_viewer.h"

using testsupport::ListFolder;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The hosts file gives all six panels the same port, so the address alone tells the viewers apart.
constexpr const char* kLive = "127.0.0.2";
constexpr const char* kOff = "127.0.0.3";
constexpr const char* kPlugin = "127.0.0.4";
constexpr const char* kExcluded = "127.0.0.5";
constexpr const char* kNoLogin = "127.0.0.6";
constexpr const char* kPowered = "127.0.0.7";

// Records what the run tells its window.
class RecordingSink : public WatchSink {
public:
    void OnProgress(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back(text);
    }
    // Keeps the host text and not the panel, so the record can still be compared after the panel
    // list is released.
    void OnPanelChanged(CWatchPanel& panel) override {
        std::lock_guard<std::mutex> lock(mutex);
        changed.push_back(panel.Host);
    }
    void OnFinished(bool wasStopped) override {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        stopped = wasStopped;
    }
    // The last test reads progress while an abandoned run may still be going on its own thread, so
    // the callbacks and that read share this lock.
    std::mutex mutex;
    std::vector<std::string> progress;
    std::vector<std::string> changed;
    bool finished = false;
    // Stays false both for a run that completed and for one that never reported its end, so it
    // means something only together with finished.
    bool stopped = false;
};

}  // namespace

class WatchRunTest : public MonitorFixture {
protected:
    // The port is read after Start and goes into the hosts file, and every file must be on disk
    // before LoadAll. Each panel stands for one outcome, so changing a viewer here changes what
    // several tests expect.
    void SetUp() override {
        m_fake = std::make_unique<fakes::FakeViewer>(m_folder.DataFolder() + "/../viewers");
        m_fake->Add(kLive, "0011223344A2");
        m_fake->Add(kOff, "0011223344A3").on = false;
        m_fake->Add(kPlugin, "0011223344A4");
        m_fake->Add(kExcluded, "0011223344A5");
        m_fake->Add(kNoLogin).refuseLogin = true;
        m_fake->Add(kPowered, "0011223344A7");
        ASSERT_TRUE(m_fake->Start(120, 300));
        m_fake->WriteQvxComIni(DataFolder());
        // kPlugin gets all three files although its plug-in permits one. The two that are missing
        // from its cache later are therefore missing because of the plug-in, not because the
        // viewer had nothing to give.
        for (const char* host : {kLive, kPlugin, kPowered}) {
            m_fake->PutStatusFile(host, "OnAirProgram.ini", "[On Air]\r\nProgram=News\r\n");
            m_fake->PutStatusFile(host, "Capture.jpg", "\xFF\xD8 jpeg bytes");
            m_fake->PutStatusFile(host, "PanelStatus.ini", "[Panel Control]\r\nModel=NONE\r\n");
        }
        // The name given here must match the one in kPlugin's host entry below, or the restriction
        // would not apply to that panel.
        m_folder.AddXml("zuna", PluginInfo("ZUNA-CAPTURE", "<SCREENCAPTURE>1</SCREENCAPTURE>"));
        // Group 1 is the group of kLive and kOff in the hosts file, which is how "Tokyo" ends up
        // as the GroupName in kLive's PanelInfo.ini.
        WriteGroups("1,Tokyo,0,\r\n");
        const int port = m_fake->Port();
        WriteHosts({{kLive, "Live", 1, port},
                    {kOff, "Off", 1, port},
                    {kPlugin, "Plug", 0, port, "ZUNA-CAPTURE", "x"},
                    {kExcluded, "Excluded", 0, port},
                    {kNoLogin, "No login", 0, port},
                    {kPowered, "Powered", 0, port, "", "", "0011223344A7"}});
        // One second and one retry keep the wait for the silent kOff short; the defaults are 2 and
        // 3. Panel0 repeats the address of kExcluded as a literal, so the two must change
        // together.
        WriteFile(DataFolder() + "/VGsetup.ini",
                  "[Setup]\r\nEcho Timeout=1\r\nEcho Retry=1\r\nGet Program Info=1\r\n"
                  "Get Capture Image=1\r\nGet Panel Status=1\r\n"
                  "[Out of Control]\r\nPanel0=127.0.0.5\r\n");
        // The excluded panel is loaded like the others and counts among the six; it is left out
        // only when a run picks its panels.
        ASSERT_EQ(LoadAll(), 6);
        m_log = std::make_shared<CLog>(CLog::Base::kDataFolder);
        m_log->SetFilePath("Log/Vigilo.log");
    }

    // Takes the fixture's pointers as they are at the call, so it must be called before a test
    // resets them.
    WatchContext Context() const { return WatchContext{m_settings, m_plugins, m_log, m_list}; }
    // Marks kExcluded too, which lets a test show that the exclusion wins over the mark.
    void MarkAll() {
        for (int i = 0; i < m_list->GetPanelCount(); ++i) {
            m_list->GetPanel(i)->Marked = 1;
        }
    }
    // Each call has its own state, so no cancel flag or progress text carries over from an earlier
    // run. Without a sink the run has no window to tell. The result is 0 for a run that went to
    // its end and 1 for a cancelled one.
    int RunOnce(RecordingSink* sink = nullptr) {
        WatchRunState state;
        state.SetSink(sink);
        return WatchThreadProc(Context(), state);
    }
    std::string Log() const { return ReadFile(DataFolder() + "/Log/Vigilo.log"); }
    // The default "-" makes a missing key or file show up as a mismatch instead of passing for an
    // empty value.
    static std::string Info(const CWatchPanel& panel, const char* section, const char* key) {
        return os::GetProfileString(section, key, "-", panel.CacheFolder + "/PanelInfo.ini");
    }

    std::unique_ptr<fakes::FakeViewer> m_fake;
    std::shared_ptr<CLog> m_log;
};

TEST_F(WatchRunTest, ARunRecordsEveryMarkedPanelInItsCacheFolderAndTheLog) {
    MarkAll();
    RecordingSink sink;
    // The result is 0 although kOff and kNoLogin fail: a panel's failure is recorded on the panel
    // and does not fail the run.
    ASSERT_EQ(RunOnce(&sink), 0);

    const CWatchPanel& live = *Panel(kLive);
    EXPECT_EQ(live.Responding, 1);
    EXPECT_EQ(live.LastError, "");
    EXPECT_TRUE(live.LastCheck.IsValid());
    // The whole listing is compared, so an unexpected extra file fails the test as surely as a
    // missing one.
    EXPECT_EQ(ListFolder(live.CacheFolder),
              (std::vector<std::string>{"Capture.jpg", "OnAirProgram.ini", "PanelInfo.ini",
                                        "PanelStatus.ini"}));
    EXPECT_EQ(Info(live, "Panel", "Name"), "Live");
    EXPECT_EQ(Info(live, "Panel", "HostName"), kLive);
    EXPECT_EQ(Info(live, "Panel", "GroupName"), "Tokyo");
    EXPECT_EQ(Info(live, "Status", "Active"), "1");
    EXPECT_EQ(Info(live, "Status", "CheckTime"), live.LastCheck.Format());

    // A panel that gives no echo still gets its PanelInfo.ini, with Active=0, but nothing is
    // fetched from it.
    const CWatchPanel& off = *Panel(kOff);
    EXPECT_EQ(off.Responding, 0);
    EXPECT_NE(off.LastError, "");
    EXPECT_EQ(ListFolder(off.CacheFolder), std::vector<std::string>{"PanelInfo.ini"});
    EXPECT_EQ(Info(off, "Status", "Active"), "0");

    // The plug-in allows only the capture.
    EXPECT_EQ(ListFolder(Panel(kPlugin)->CacheFolder),
              (std::vector<std::string>{"Capture.jpg", "PanelInfo.ini"}));

    // Answers the echo, refuses the login: the first fetch ends its check.
    const CWatchPanel& noLogin = *Panel(kNoLogin);
    // Responding and Active follow the echo alone, so both are 1 here even though LastError is
    // set.
    EXPECT_EQ(noLogin.Responding, 1);
    EXPECT_NE(noLogin.LastError.find("refused the login"), std::string::npos) << noLogin.LastError;
    EXPECT_EQ(noLogin.LastError.find("Pw-0f-viewer"), std::string::npos);
    EXPECT_EQ(ListFolder(noLogin.CacheFolder), std::vector<std::string>{"PanelInfo.ini"});
    EXPECT_EQ(Info(noLogin, "Status", "Active"), "1");

    // Never checked, though marked.
    const CWatchPanel& excluded = *Panel(kExcluded);
    EXPECT_FALSE(excluded.LastCheck.IsValid());
    EXPECT_TRUE(ListFolder(excluded.CacheFolder).empty());

    // The Trace lines follow kLive through its four steps. The two ERROR lines come from different
    // panels: the echo error from kOff, the program information error from kNoLogin, whose first
    // fetch is refused.
    const std::string log = Log();
    for (const std::string& line :
         {std::string("Trace: ICMP ECHP confirmation to ") + kLive,
          std::string("Trace: Acquisition of program information from ") + kLive,
          std::string("Trace: Acquisition of screen capture from ") + kLive,
          std::string("Trace: Acquisition of panel status from ") + kLive,
          std::string("ERROR: ICMP ECHP transmitting error: \r\n"),
          std::string("ERROR: Acquisition error of program information:\r\n")}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find(kExcluded), std::string::npos);
    EXPECT_EQ(log.find("Pw-0f-viewer"), std::string::npos);

    std::lock_guard<std::mutex> lock(sink.mutex);
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_EQ(sink.progress.front(),
              std::string("Confirming the response of ECHO packet.... [") + kLive + "]");
    EXPECT_EQ(sink.progress.back(), "") << "the status bar is emptied at the end";
    EXPECT_TRUE(sink.finished);
    EXPECT_FALSE(sink.stopped);
    // One call for each checked panel, in the order of the hosts file. kExcluded is fourth there
    // and is missing here, which leaves five of the six.
    EXPECT_EQ(sink.changed, (std::vector<std::string>{kLive, kOff, kPlugin, kNoLogin, kPowered}));
}

TEST_F(WatchRunTest, WithEveryFetchOffACheckIsTheEchoAlone) {
    WriteFile(DataFolder() + "/VGsetup.ini",
              "[Setup]\r\nEcho Timeout=1\r\nEcho Retry=1\r\nGet Program Info=0\r\n"
              "Get Capture Image=0\r\nGet Panel Status=0\r\n");
    // SetUp has already loaded the earlier file, so the new values count only after this reload.
    m_settings->LoadSetup();
    Panel(kLive)->Marked = 1;
    // With every fetch off nothing could overwrite this file, so its absence after the run proves
    // that it was deleted.
    WriteFile(Panel(kLive)->CacheFolder + "/Capture.jpg", "old");
    ASSERT_EQ(RunOnce(), 0);
    EXPECT_EQ(Panel(kLive)->Responding, 1);
    EXPECT_EQ(Panel(kLive)->LastError, "");
    EXPECT_EQ(ListFolder(Panel(kLive)->CacheFolder), std::vector<std::string>{"PanelInfo.ini"})
        << "the old files are deleted after a good echo";
    EXPECT_FALSE(Panel(kOff)->LastCheck.IsValid()) << "not marked";
}

TEST_F(WatchRunTest, PowerOffThroughTheArrayIsSeenByTheNextRunAndPowerOnBringsItBack) {
    // The reference is kept across three runs, which works because a run updates the panel object
    // in the list and does not replace it.
    CWatchPanel& panel = *Panel(kPowered);
    panel.Marked = 1;
    ASSERT_EQ(RunOnce(), 0);
    ASSERT_EQ(panel.Responding, 1) << panel.LastError;

    // One record serves both commands. Power-on needs the 12-digit MAC address, which is why
    // kPowered has one in the hosts file; the FTP fields let the power-off request be stored on
    // the viewer.
    QVXCOM_POWER_CONTROL_DATA record{};
    QVXCOM_SetText(record.Host, panel.Host.c_str());
    QVXCOM_SetText(record.MacAddress, panel.MacAddress.c_str());
    QVXCOM_SetText(record.FtpUser, panel.FtpUser.c_str());
    QVXCOM_SetText(record.FtpPassword, panel.FtpPassword.c_str());
    record.FtpPort = panel.FtpPort;
    ASSERT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_OFF, &record, 1), 1)
        << record.ResultText;
    // A successful call means only that the request was delivered. Without waiting for the viewer
    // to act on it, the next run could still get an echo.
    ASSERT_TRUE(m_fake->WaitForJournal(std::string(kPowered) + " OFF"));
    ASSERT_EQ(RunOnce(), 0);
    EXPECT_EQ(panel.Responding, 0);
    EXPECT_EQ(Info(panel, "Status", "Active"), "0");

    record.Result = 0;
    ASSERT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_ON, &record, 1), 1)
        << record.ResultText;
    ASSERT_TRUE(m_fake->WaitForJournal(std::string(kPowered) + " ON"));
    ASSERT_EQ(RunOnce(), 0);
    EXPECT_EQ(panel.Responding, 1) << panel.LastError;
    EXPECT_EQ(Info(panel, "Status", "Active"), "1");
}

TEST_F(WatchRunTest, ACancelStopsTheRunAfterItsCurrentStep) {
    MarkAll();
    WatchRunState state;
    // Cancels as soon as the first step is under way.
    class CancellingSink : public RecordingSink {
    public:
        explicit CancellingSink(WatchRunState& s) : state(s) {}
        // Called from inside the run, so the flag is set while kLive's echo is still ahead. That
        // echo is finished and recorded, and the run stops before the next step.
        void OnProgress(const std::string& text) override {
            RecordingSink::OnProgress(text);
            state.cancel = !text.empty();
        }
        WatchRunState& state;
    } sink(state);
    // The sink holds a reference to the state and the state points back to the sink, so the state
    // is made first and the sink is attached afterwards.
    state.SetSink(&sink);
    EXPECT_EQ(WatchThreadProc(Context(), state), 1);
    EXPECT_TRUE(sink.stopped);
    EXPECT_FALSE(state.cancel) << "cleared at the end";
    EXPECT_EQ(state.Progress(), "");
    EXPECT_EQ(Panel(kLive)->Responding, 1) << "the echo under way was recorded";
    EXPECT_FALSE(os::PathExists(Panel(kLive)->CacheFolder + "/PanelInfo.ini"))
        << "a panel stopped between steps gets no PanelInfo.ini";
    // kOff is second in the list and was marked, so an invalid LastCheck shows that the run never
    // reached it.
    EXPECT_FALSE(Panel(kOff)->LastCheck.IsValid());
}

TEST_F(WatchRunTest, AWorkerRunsOneRunAtATimeAndOutlivesAWindowThatLeaves) {
    MarkAll();
    RecordingSink sink;
    {
        CWatchWorker worker(Context());
        ASSERT_TRUE(worker.Start(&sink));
        EXPECT_FALSE(worker.Start(&sink)) << "one run at a time";
        ASSERT_TRUE(worker.WaitFinished(30000));
        EXPECT_FALSE(worker.IsRunning());
        // Starting again needs no new worker: once WaitFinished has returned true, the same object
        // accepts another run.
        EXPECT_TRUE(worker.Start(&sink)) << "a finished run was joined";
        worker.Cancel();
        EXPECT_TRUE(worker.WaitFinished(30000));
        worker.BeginClosing();
        EXPECT_FALSE(worker.Start(&sink)) << "no run starts while closing";
    }

    // A window that goes away during a run: the run keeps its own objects
    // and tells the departed window nothing more.
    std::weak_ptr<CWatchPanelList> list = m_list;
    // Lives until the end of the test, well past the worker, so a late call from the run would be
    // counted here and would not touch a destroyed object.
    RecordingSink leaving;
    {
        CWatchWorker worker(Context());
        ASSERT_TRUE(worker.Start(&leaving));
        worker.Abandon();
    }
    // Taken after Abandon has returned, so any growth beyond this number is a call the departed
    // window should not get.
    const size_t heard = [&] {
        std::lock_guard<std::mutex> lock(leaving.mutex);
        return leaving.progress.size();
    }();
    // With the fixture's own pointers gone, only the run still holds the panel list. The weak
    // pointer expiring therefore marks the end of the run.
    m_list.reset();
    m_settings.reset();
    m_plugins.reset();
    // The worker is destroyed and there is nothing left to wait on, so the list is polled every 20
    // ms, for 30 seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!list.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(list.expired()) << "the abandoned run ended and let its objects go";
    std::lock_guard<std::mutex> lock(leaving.mutex);
    EXPECT_EQ(leaving.progress.size(), heard);
    EXPECT_FALSE(leaving.finished);
}
