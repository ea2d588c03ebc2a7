// Marvik started from the build folder on a fixture data folder (its own
// XDG_DATA_HOME and runtime folder): what an operator and the other
// programs see of it, and what it leaves on disk when it closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "endpoint/child_process.h"
#include "manager/core/marvikdocmodel.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "qvxdb/qvxdb.h"
#include "qvxdist/qvxdist.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/storelock.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"
#include "tests/support/xscreen.h"

namespace {

constexpr const char* kClass = "Lumelle Marvik MainWndClass";

using Child = fakes::ScopedChild;

// The whole screen as a PNG in the build's screenshot folder, once the
// window at its top left has painted (the screen is black before).
std::string SaveScreen(const std::string& name) {
    guitest::PumpUntil(
        [] {
            std::vector<unsigned char> rgb;
            int w = 0, h = 0;
            return guitest::GrabScreen(0, 0, 40, 40, rgb, &w, &h) &&
                   std::any_of(rgb.begin(), rgb.end(), [](unsigned char c) { return c != 0; });
        },
        20000);
    return guitest::SaveScreenRect(0, 0, 1280, 1024, name);
}

// The handle a log line gives the main window ("...(MainWnd=0x1f2e)"); 0
// when the line has none.
unsigned long long MainWndHandle(const std::string& log, const std::string& prefix) {
    const size_t at = log.find(prefix + "(MainWnd=0x");
    return at == std::string::npos
               ? 0
               : std::strtoull(log.c_str() + at + prefix.size() + 11, nullptr, 16);
}

// Whether a listening Unix socket with that inode has its file in the
// folder (/proc/net/unix: "... Inode Path").
bool SocketInFolder(unsigned long long inode, const std::string& folder) {
    std::istringstream table(testsupport::ReadFile("/proc/net/unix"));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field;
        std::vector<std::string> all;
        while (fields >> field) {
            all.push_back(field);
        }
        if (all.size() >= 8 && std::strtoull(all[6].c_str(), nullptr, 10) == inode &&
            all[7].rfind(folder, 0) == 0) {
            return true;
        }
    }
    return false;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class MarvikProcess : public ::testing::Test {
protected:
    void UseDataFolder(const std::string& data) {
        m_data = data;
        CreateFolderPath(m_data + "/Data/ETC");
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        for (const char* name : {"Station North", "Station South"}) {
            QVXDB_GROUP_DATA group{};
            std::strcpy(group.Name, name);
            QVXDB_InsertGroup(g, -1, &group);
            m_groupIds.push_back(group.GroupId);
        }
        QVXDB_SaveGroupTable(g, (m_data + "/Data/ETC/Groups.csv").c_str());
        QVXDB_CloseGroupTable(g);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        const char* keys[] = {"PANEL01", "PANEL02", "PANEL03"};
        for (int i = 0; i < 3; ++i) {
            QVXDB_HOST_DATA host{};
            host.GroupId = m_groupIds[i % 2];
            std::strcpy(host.Name, keys[i]);
            std::strcpy(host.HostKey, keys[i]);
            QVXDB_InsertHost(h, -1, &host);
        }
        QVXDB_SaveHostTable(h, (m_data + "/Data/ETC/Hosts.csv").c_str());
        QVXDB_CloseHostTable(h);
    }
    std::string Log() const {
        std::string text;
        for (const std::string& name : testsupport::ListFolder(m_data + "/Log")) {
            text += testsupport::ReadFile(m_data + "/Log/" + name);
        }
        return text;
    }
    bool LogHas(const std::string& line, int timeoutMs = 60000) const {
        return WaitFor([&] { return Log().find(line) != std::string::npos; }, timeoutMs);
    }
    std::string Work(const char* name) const { return m_data + "/Marvik/" + name; }

    // The state files of the fixture's panels as a manager that closed
    // leaves them, after `change` has set the records.
    void WriteStateFiles(const std::function<void(CMarvikDocModel&)>& change) {
        CreateFolderPath(m_data + "/Marvik");
        CMarvikDocModel model;
        model.SetDataFolder(m_data);
        model.SetWorkFolder(m_data + "/Marvik");
        std::vector<std::unique_ptr<CPanelItem>> items;
        std::vector<CPanelItem*> list;
        for (const char* key : {"PANEL01", "PANEL02", "PANEL03"}) {
            items.push_back(std::make_unique<CPanelItem>());
            items.back()->Name = items.back()->HostKey = key;
            list.push_back(items.back().get());
        }
        model.RebuildPanels(list);
        change(model);
        model.SaveAllStateFiles();
    }
    // PANEL01's record as Schedule.csv holds it now.
    bool StoredSchedule(CScheduleSection* out) const {
        CMarvikDocModel reread;
        reread.SetWorkFolder(m_data + "/Marvik");
        const CPanelStatus* p = reread.LoadScheduleCsv() ? reread.FindPanel("PANEL01") : nullptr;
        if (p) {
            *out = p->Schedule;
        }
        return p != nullptr;
    }

    // A program folder of the manager's own with a full-kind plug-in in
    // `plugin` below it.
    static void MakeProgramFolderWithFakePlugin(const std::string& program,
                                                const std::string& plugin) {
        CreateFolderPath(plugin);
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"Marvik", program + "/Marvik"},
                 {"libimagekit.so", program + "/libimagekit.so"},
                 {"fake_full_plugin.so", plugin + "/Plugin.so"}}) {
            ASSERT_TRUE(os::CopyFileNoReplace(testsupport::HelperPath(from), to)) << from;
            ::chmod(to.c_str(), 0755);
        }
    }

    testsupport::ScopedTestEnvironment m_env;
    std::string m_data;
    std::vector<uint32_t> m_groupIds;
};

const char* const kStateFiles[] = {"Schedule.csv",    "Interrupt.csv", "Telop.csv",
                                   "Updater.csv",     "Watch.csv",     "WatchPull.csv",
                                   "ControlPull.csv", "GetCabPull.csv"};

}  // namespace

TEST_F(MarvikProcess, StartsAnswersTakesRequestsRefusesASecondStartAndSavesOnClosing) {
    UseDataFolder(m_env.DefaultDataFolder());
    Child marvik({testsupport::HelperPath("Marvik")});
    ASSERT_TRUE(LogHas("########## START ##########"));
    EXPECT_NE(Log().find("Trace: ---------------------------\r\n"), std::string::npos);
    // No distributor beside the build's programs: the log says why the
    // requests will wait (the status bar shows the same line).
    EXPECT_NE(Log().find("ERROR: [Exec] Ferrow cannot be started: distributions wait until it "
                         "runs. Not installed: " +
                         testsupport::HelperPath("Ferrow")),
              std::string::npos);
    for (const char* folder : {"schedule", "interrupt", "telop", "updater", "panelwatch", "export",
                               "fromviewer", "Files"}) {
        EXPECT_TRUE(os::IsFolder(Work(folder))) << folder;
    }
    std::string caption;
    ASSERT_TRUE(os::FindWindowCaption(kClass, &caption));
    EXPECT_EQ(caption, "Kolta Orvanta Marvik");
    // A first start: the window takes the screen, every caption whole, the
    // first panel selected (once the window has settled).
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_NE(SaveScreen("marvik-first-start-en"), "");
    // The window's handle in the log is its endpoint's socket.
    const unsigned long long handle = MainWndHandle(Log(), "[WindowHandle]");
    EXPECT_NE(handle, 0u) << Log();
    EXPECT_TRUE(SocketInFolder(handle, m_env.RuntimeFolder())) << handle;

    // Requests of another process: logged, and a path outside the export
    // folders refused.
    os::LRESULT result = 0;
    ASSERT_EQ(os::SendCopyData(kClass, 0, "MRVKCTRL:PUT SCHEDULE,/tmp/x.xml", 10000, &result),
              os::SendResult::kOk);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(LogHas("[Message WM_COPYDATA] MRVKCTRL:PUT SCHEDULE,/tmp/x.xml"));
    EXPECT_TRUE(LogHas("[Request refused] outside the export folders: /tmp/x.xml"));
    ASSERT_EQ(os::SendCopyData(kClass, 0, "anything", 10000, &result), os::SendResult::kOk);
    EXPECT_TRUE(LogHas("[Message WM_COPYDATA] anything"));

    // A second start ends without a window of its own.
    Child second({testsupport::HelperPath("Marvik")});
    EXPECT_EQ(second.Exit(), 0);
    EXPECT_NE(Log().find("Terminate this program for prevention of multi-execution."),
              std::string::npos);

    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(), 0);
    EXPECT_TRUE(os::IsRegularFile(Work("AppSettings.csv")));
    for (const char* name : kStateFiles) {
        EXPECT_TRUE(os::IsRegularFile(Work(name))) << name;
    }
    EXPECT_NE(testsupport::ReadFile(Work("Schedule.csv")).find("PANEL03"), std::string::npos);
}

TEST_F(MarvikProcess, UnderAJapaneseLocaleTheCaptionIsJapanese) {
    setenv("LANG", "ja_JP.UTF-8", 1);
    UseDataFolder(m_env.DataHome() + "/Kolta/Lumelle");
    Child marvik({testsupport::HelperPath("Marvik")});
    ASSERT_TRUE(LogHas("########## START ##########"));
    std::string caption;
    ASSERT_TRUE(os::FindWindowCaption(kClass, &caption));
    EXPECT_EQ(caption, "Lumelle Marvik");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_NE(SaveScreen("marvik-first-start-ja"), "");
    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(), 0);
}

TEST(MarvikProgram, ExportsTheHostPromptItsPluginsLookUp) {
    EXPECT_EQ(testsupport::DefinedDynamicSymbols(testsupport::HelperPath("Marvik"))
                  .count("LumelleHostPrompt"),
              1u);
}

TEST_F(MarvikProcess, ReportsRequestedByOtherProgramsAreWrittenWhole) {
    UseDataFolder(m_env.DefaultDataFolder());
    Child marvik({testsupport::HelperPath("Marvik")});
    ASSERT_TRUE(LogHas("########## START ##########"));
    ASSERT_TRUE(WaitFor([&] { return os::IsFolder(Work("export")); }));
    const std::string xml = Work("export/status.xml");
    const std::string html = Work("export/status.htm");
    const std::string alert = Work("export/alert.csv");
    testsupport::WriteFile(xml, std::string(100000, 'x'));  // longer than the report
    const std::string victim = m_data + "/victim.txt";
    testsupport::WriteFile(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), alert.c_str()), 0);

    os::LRESULT result = 0;
    ASSERT_EQ(os::SendCopyData(kClass, 0, "PANELALERT:" + alert, 10000, &result),
              os::SendResult::kOk);
    // A link at the named path is refused, and nothing is written through it.
    EXPECT_TRUE(LogHas("[Request refused]"));
    EXPECT_EQ(testsupport::ReadFile(victim), "keep");
    ASSERT_EQ(::unlink(alert.c_str()), 0);
    ASSERT_EQ(os::SendCopyData(kClass, 0, "PANELALERT:" + alert, 10000, &result),
              os::SendResult::kOk);
    // Written before the send returns.
    EXPECT_EQ(testsupport::ReadFile(alert).substr(0, 4), "3,\r\n");

    ASSERT_EQ(os::SendCopyData(kClass, 0, "MRVKCTRL:PUT SCHEDULE," + xml, 10000, &result),
              os::SendResult::kOk);
    ASSERT_EQ(os::SendCopyData(kClass, 0, "MRVKCTRL:SCHEDULE PANELSTATUS," + html, 10000, &result),
              os::SendResult::kOk);
    ASSERT_TRUE(WaitFor([&] { return os::IsRegularFile(html); }));
    const std::string written = testsupport::ReadFile(xml);
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<SCHEDULE>\r\n", 0),
              0u);
    EXPECT_NE(written.find("<HOSTNAME>PANEL03</HOSTNAME>"), std::string::npos);
    EXPECT_EQ(written.find("xxx"), std::string::npos) << "the old file replaced whole";
    EXPECT_EQ(written.substr(written.size() - 13), "</SCHEDULE>\r\n");
    EXPECT_NE(testsupport::ReadFile(html).find("<H2>Status Monitoring</H2>"), std::string::npos);

    // A report that cannot be written keeps the file that stands there: a
    // name so long that no temporary fits beside it.
    const std::string longName = Work(("export/" + std::string(245, 'r') + ".csv").c_str());
    testsupport::WriteFile(longName, "previous");
    ASSERT_EQ(os::SendCopyData(kClass, 0, "PANELALERT:" + longName, 10000, &result),
              os::SendResult::kOk);
    EXPECT_EQ(testsupport::ReadFile(longName), "previous");
    EXPECT_TRUE(LogHas("ERROR: [Export] Cannot create " + longName));

    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(), 0);
}

TEST_F(MarvikProcess, TheDistributorEndsAHeldRequestAndScheduleCsvShowsIt) {
    UseDataFolder(m_env.DefaultDataFolder());
    // PANEL01 holds a schedule request that waits in the store.
    int32_t id = -1;
    {
        fakes::ScopedStore store;
        ASSERT_TRUE(store.Opened());
        QVXDIST_RESERVE_DATA r{};
        ASSERT_TRUE(qvxdist::SetText(r.HostKey, "PANEL01", "host key"));
        ASSERT_EQ(QVXDIST_AddReserveArray(QVXDIST_SIDE_PUSH, &r, 1), 1);
        id = r.Id;
    }
    const std::string spring = m_data + "/Data/Schedules/Spring.lsch";
    CreateFolderPath(m_data + "/Data/Schedules");
    testsupport::WriteFile(spring, "LUMELLE SCHEDULE,1,\r\nNAME,Spring,\r\nEND,\r\n");
    WriteStateFiles([&](CMarvikDocModel& model) {
        CScheduleSection& s = model.FindPanel("PANEL01")->Schedule;
        s.State = SCHEDULE_STATE_REQUESTED;
        s.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
        s.RequestId = id;
        s.Name = s.RequestedName = "Spring";
        s.File = s.RequestedFile = spring;
    });

    Child marvik({testsupport::HelperPath("Marvik")});
    ASSERT_TRUE(LogHas("########## START ##########"));
    CScheduleSection held;
    ASSERT_TRUE(StoredSchedule(&held));
    EXPECT_EQ(held.RequestId, id) << "still held after the start";

    const std::string ferrowLog = m_data + "/ferrow.log";
    Child ferrow(
        {testsupport::HelperPath("fake_ferrow"), "--log", ferrowLog, "--lifetime-ms", "60000"});
    CScheduleSection ended;
    ASSERT_TRUE(WaitFor([&] { return StoredSchedule(&ended) && ended.RequestId == -1; }, 30000))
        << testsupport::ReadFile(ferrowLog);
    EXPECT_EQ(ended.Flags & (DIST_FLAG_FINISHED | DIST_FLAG_ERROR), DIST_FLAG_FINISHED);
    EXPECT_EQ(ended.Name, "Spring");
    EXPECT_NE(testsupport::ReadFile(ferrowLog).find("posted 1"), std::string::npos);
    // The status message's line names the window's handle, as the start did.
    EXPECT_EQ(MainWndHandle(Log(), "[OnServerStatusChanged]"),
              MainWndHandle(Log(), "[WindowHandle]"));
    EXPECT_NE(MainWndHandle(Log(), "[OnServerStatusChanged]"), 0u);
    EXPECT_NE(SaveScreen("marvik-distributed"), "");

    ASSERT_TRUE(os::PostMessageToClass("Lumelle Ferrow MainWndClass", os::WM_CLOSE, 0, 0));
    EXPECT_EQ(ferrow.Exit(), 0);
    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(), 0);
}

// The kinds of request the other programs send, each from this process:
// a plug-in's text reaches the plug-in, the status watch is switched on and
// off, a viewer's new address is taken.
TEST_F(MarvikProcess, RequestsOfEachKindFromAnotherProcessReachTheirTarget) {
    UseDataFolder(m_env.DefaultDataFolder());
    WriteStateFiles([](CMarvikDocModel& model) { model.FindPanel("PANEL01")->AutoWatch = 1; });
    // A program folder of its own, with a full-kind plug-in beside it.
    testsupport::TempFolder program;
    const std::string plugin = program / "plugins/Sample/Fake";
    ASSERT_NO_FATAL_FAILURE(MakeProgramFolderWithFakePlugin(program.Path(), plugin));

    Child marvik({program / "Marvik"});
    ASSERT_TRUE(LogHas("########## START ##########"));
    os::LRESULT result = 0;
    auto send = [&](const std::string& text) {
        return os::SendCopyData(kClass, 0, text, 10000, &result) == os::SendResult::kOk &&
               result == 1;
    };

    ASSERT_TRUE(send("PLUGIN:FAKE-FULL,volume 3"));
    EXPECT_TRUE(WaitFor([&] {
        return testsupport::ReadFile(plugin + "/calls.log")
                   .find("OnMessageReceived PLUGIN:FAKE-FULL,volume 3") != std::string::npos;
    }));

    // The automatic watch presses the main view's start button: PANEL01's
    // watch goes into the store at once.
    ASSERT_TRUE(send("MRVKCTRL:CONTROL WATCHAUTO,1"));
    EXPECT_TRUE(LogHas("[PanelWatch Timer]"));
    auto watchQueued = [] {
        fakes::ScopedStore store;
        QVXDIST_COMMAND_DATA r{};
        return QVXDIST_EnumCommandData(QVXDIST_SIDE_PUSH, 1, &r) == 1 &&
               qvxdist::GetText(r.HostKey) == "PANEL01" && r.CommandClass == 1;
    };
    EXPECT_TRUE(WaitFor(watchQueued, 20000));
    ASSERT_TRUE(send("MRVKCTRL:CONTROL WATCHAUTO,0"));
    EXPECT_TRUE(LogHas("[User Event] WatchAllCancel"));

    ASSERT_TRUE(send("VIEWER IPADDR UPDATED:PANEL02"));
    EXPECT_TRUE(LogHas("[Message WM_COPYDATA] VIEWER IPADDR UPDATED:PANEL02"));

    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(), 0);
}

// A distribution store the manager cannot use: it tells the operator why
// in a message box (kept as a screenshot), ends with a non-zero status once
// the box is answered, never shows its main window, and leaves the store
// as it was. A damaged store is named so in the log once; one that another
// program holds locked is in use, after the busy time-out of 10 s, and not
// called damaged. A suite of its own: each start waits for its box.
class MarvikUnusableStore : public MarvikProcess {};

TEST_F(MarvikUnusableStore, EndsWithANonZeroStatusAfterSayingWhy) {
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    UseDataFolder(m_env.DefaultDataFolder());
    const std::string store = m_data + "/QVXDist.db";
    struct Case {
        const char* screenshot;
        bool locked;
        const char* logged;
    } cases[] = {
        {"marvik-store-damaged", false, "\" is damaged and is not used"},
        {"marvik-store-locked", true, "\" is in use: another program held it locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        for (const std::string& name : testsupport::ListFolder(m_data + "/Log")) {
            ::unlink((m_data + "/Log/" + name).c_str());
        }
        ::unlink(store.c_str());
        if (c.locked) {
            fakes::ScopedStore sound;
            ASSERT_TRUE(sound.Opened());
        } else {
            testsupport::WriteFile(store, testsupport::ReadFile(DAMAGED_STORE));
        }
        // Read before the lock is taken: closing any descriptor of the file
        // would drop this process's lock on it.
        const std::string before = testsupport::ReadFile(store);
        std::optional<testsupport::StoreLock> other;
        if (c.locked) {
            other.emplace(store);
            ASSERT_TRUE(other->Held());
        }
        Child marvik({testsupport::HelperPath("Marvik")});
        ASSERT_TRUE(WaitFor(
            [] {
                return testsupport::RunXdotool(
                    {"search", "--onlyvisible", "--name", "^Kolta Orvanta Marvik$"});
            },
            60000));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_NE(guitest::SaveScreenRect(0, 0, 1280, 1024, c.screenshot), "");
        ASSERT_TRUE(testsupport::AnswerBox("Kolta Orvanta Marvik"));
        EXPECT_EQ(marvik.Exit(), EXIT_FAILURE);
        other.reset();
        EXPECT_FALSE(os::FindWindowByClass(kClass));
        EXPECT_EQ(testsupport::ReadFile(store), before);
        const std::string log = Log();
        const size_t at = log.find(c.logged);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(c.logged, at + 1), std::string::npos) << "said once: " << log;
        EXPECT_EQ(c.locked, log.find("damaged") == std::string::npos) << log;
        EXPECT_EQ(log.find("########## START ##########"), std::string::npos) << log;
    }
}

// Started while two viewers wait for acceptance, the manager shows the list
// over Panel Management; the operator registers both by the keyboard alone
// (Alt+A, then Enter for the group) and closes with Escape. A suite of its
// own: the starts are slow under the sanitizers.
class MarvikWaitingViewers : public MarvikProcess {};

TEST_F(MarvikWaitingViewers, ShowTheListAtStartAndTheOperatorRegistersThemByKeys) {
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    UseDataFolder(m_env.DefaultDataFolder());
    const std::string db = m_data + "/ViewerInfo.db";
    ASSERT_NE(QVXSQLITE_MigrateDB(db.c_str()), 0);
    for (const char* id : {"@gate", "@hall"}) {
        const char* mac = id[1] == 'g' ? "00AABBCCDD01" : "00AABBCCDD02";
        ASSERT_NE(QVXSQLITE_SetRequestForAcceptance(db.c_str(), id, "2", mac, "", "", "21"), 0);
    }
    auto waiting = [&db] {
        char** table = nullptr;
        int rows = 0, cols = 0;
        if (!QVXSQLITE_GetViewerInfoTable(db.c_str(), &table, &rows, &cols, "viewerid",
                                          "request=1")) {
            return -1;
        }
        QVXSQLITE_FreeViewerInfoTable(table);
        return rows;
    };
    auto shown = [](const std::string& name) {
        return WaitFor(
            [&] {
                return testsupport::RunXdotool(
                    {"search", "--onlyvisible", "--name", "^" + name + "$"});
            },
            30000);
    };
    auto keyIn = [](const std::string& name, const std::string& key) {
        return testsupport::RunXdotool({"search", "--onlyvisible", "--name", "^" + name + "$",
                                        "windowfocus", "--sync"}) &&
               testsupport::RunXdotool({"key", key});
    };

    // An HTTP server runs, as on a site with pull viewers: Panel Management
    // then closes without asking the operator to start one.
    Child strata({testsupport::HelperPath("fake_endpoint_program"), "--class",
                  "StrataManager_ClassName", "--caption", "Kolta Orvanta HTTP Server"});
    ASSERT_TRUE(WaitFor([] { return os::FindWindowByClass("StrataManager_ClassName"); }, 10000));
    Child marvik({testsupport::HelperPath("Marvik")});
    ASSERT_TRUE(shown("List of panels requesting data"));
    EXPECT_TRUE(shown("Panel Management"));
    EXPECT_NE(SaveScreen("marvik-start-waiting-viewers"), "");
    ASSERT_TRUE(keyIn("List of panels requesting data", "alt+a"));
    ASSERT_TRUE(shown("Add all selected panels "));
    ASSERT_TRUE(keyIn("Add all selected panels ", "Return"));
    EXPECT_TRUE(WaitFor([&] { return waiting() == 0; }, 20000));

    // Both are panels of the table now, at the top level (the root was
    // selected), and the list does not come back.
    const std::string hosts = m_data + "/Data/ETC/Hosts.csv";
    for (const char* key : {"@gate", "@hall"}) {
        QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
        ASSERT_NE(h, 0u);
        QVXDB_HOST_DATA panel{};
        EXPECT_GE(QVXDB_FindHost(h, key, &panel), 0) << key;
        QVXDB_CloseHostTable(h);
        EXPECT_EQ(panel.GroupId, 0u) << key;
        EXPECT_STREQ(panel.PluginId, "PC-HTTP-PULL") << key;
    }
    ASSERT_TRUE(shown("Panel Management"));
    EXPECT_FALSE(testsupport::RunXdotool(
        {"search", "--onlyvisible", "--name", "^List of panels requesting data$"}));
    ASSERT_TRUE(keyIn("Panel Management", "Escape"));
    EXPECT_TRUE(WaitFor(
        [] {
            return !testsupport::RunXdotool(
                {"search", "--onlyvisible", "--name", "^Panel Management$"});
        },
        20000));
    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(), 0);
}

// Under a window manager the window opens where the operator left it, start
// after start: AppSettings.csv keeps the whole window's rectangle, frame
// included. A place partly off the screen gives the screen's corner, which
// the toolkit takes for no place asked unless told. A suite of its own: the
// starts are slow under the sanitizers.
class MarvikPlacement : public MarvikProcess {
protected:
    // Starts the manager, which must open at `where`, and closes it once the
    // operator has moved it to `moveTo` when given. The screen in a shot.
    void ExpectOpensAt(const wxRect& where, const std::string& shot,
                       std::optional<wxPoint> moveTo = std::nullopt) {
        Child marvik({testsupport::HelperPath("Marvik")});
        EXPECT_TRUE(guitest::SettlesAt(kCaption, where));
        EXPECT_NE(guitest::SaveScreenRect(0, 0, 1280, 1024, shot), "");
        if (moveTo) {
            ASSERT_TRUE(testsupport::RunXdotool(
                {"search", "--sync", "--onlyvisible", "--name", std::string("^") + kCaption + "$",
                 "windowmove", "%1", std::to_string(moveTo->x), std::to_string(moveTo->y)}));
            EXPECT_TRUE(guitest::SettlesAt(kCaption, wxRect(*moveTo, where.GetSize())));
        }
        ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
        EXPECT_EQ(marvik.Exit(), 0);
    }
    void StoreLayout(const std::string& line1) {
        testsupport::WriteFile(Work("AppSettings.csv"), line1 + "\r\n0,24,\r\n");
    }
    static constexpr const char* kCaption = "Kolta Orvanta Marvik";
};

TEST_F(MarvikPlacement, TheWindowOpensWhereItWasLeft) {
    UseDataFolder(m_env.DefaultDataFolder());
    CreateFolderPath(m_data + "/Marvik");
    guitest::WindowManager openbox;
    ASSERT_TRUE(openbox.Ok());

    StoreLayout("700,600,900,640,250,200,");
    ExpectOpensAt(wxRect(0, 0, 900, 640), "marvik-opened-off-screen-at-corner");

    StoreLayout("120,80,900,640,250,200,");
    ExpectOpensAt(wxRect(120, 80, 900, 640), "marvik-opened-where-left", wxPoint(300, 200));
    EXPECT_EQ(testsupport::ReadFile(Work("AppSettings.csv")).rfind("300,200,900,640,", 0), 0u)
        << testsupport::ReadFile(Work("AppSettings.csv"));
    ExpectOpensAt(wxRect(300, 200, 900, 640), "marvik-opened-where-moved");
}

// What the start asks while its splash window shows, under a window manager:
// each box is in front of the splash (the window manager's stacking order),
// centred on it, and holds the keyboard's focus, so the operator answers by
// keys. A panel table that holds a panel of a plug-in that is not installed
// asks whether to delete it, in English and in Japanese: Yes deletes the
// panel, keeps the old table as Hosts.csv.1 and starts; No tells that the
// manager ends, in front as well, and ends it with a non-zero status, the
// table as it was. A plug-in's own question at its start comes in front too.
// Suites of their own: each start waits for its boxes.
class MarvikStartQuestions : public MarvikProcess {
protected:
    static constexpr const char* kSplash = "SplashWnd";

    void SetUp() override {
        ASSERT_TRUE(m_display.Ok()) << m_display.Error();
        ASSERT_TRUE(m_openbox.Ok());
    }

    // The fixture's table and one panel of a plug-in no folder holds.
    void UseTableWithMissingPlugin(const std::string& data) {
        UseDataFolder(data);
        m_hosts = m_data + "/Data/ETC/Hosts.csv";
        QVXDB_HANDLE h = QVXDB_OpenHostTable(m_hosts.c_str());
        ASSERT_NE(h, 0u);
        QVXDB_HOST_DATA kiosk{};
        kiosk.GroupId = m_groupIds[0];
        std::strcpy(kiosk.Name, "KIOSK");
        std::strcpy(kiosk.HostKey, "KIOSK");
        std::strcpy(kiosk.PluginId, "GONE-SIGNAGE");
        ASSERT_TRUE(QVXDB_InsertHost(h, -1, &kiosk));
        ASSERT_TRUE(QVXDB_SaveHostTable(h, m_hosts.c_str()));
        QVXDB_CloseHostTable(h);
    }

    // Waits for a box of that caption, other than `after`, stacked above the
    // splash window and holding the keyboard's focus, and checks that it is
    // centred on the splash; its window, or 0 with what the screen had.
    static unsigned long BoxInFront(const std::string& caption, unsigned long after = 0) {
        std::vector<guitest::ManagedWindow> stacked;
        guitest::ManagedWindow focused;
        unsigned long box = 0;
        WaitFor(
            [&] {
                stacked = guitest::StackedWindows();
                focused = guitest::FocusedWindow();
                bool splashBelow = false;
                for (const guitest::ManagedWindow& w : stacked) {
                    splashBelow = splashBelow || w.caption == kSplash;
                    if (splashBelow && w.caption == caption && w.id == focused.id &&
                        w.id != after) {
                        box = w.id;
                    }
                }
                return box != 0;
            },
            60000);
        if (box == 0) {
            std::string order;
            for (const guitest::ManagedWindow& w : stacked) {
                order += " [" + w.caption + "]";
            }
            ADD_FAILURE() << "no box [" << caption << "] in front; stacked bottom to top:" << order
                          << "; focus on [" << focused.caption << "]";
            return 0;
        }
        // Centred, though the start has kept the event loop busy since the
        // splash showed.
        int outer[4] = {}, splash[4] = {};
        if (guitest::ManagedFrameRect(caption, outer) &&
            guitest::ManagedFrameRect(kSplash, splash)) {
            const wxSize off =
                guitest::OffCentre(wxRect(outer[0], outer[1], outer[2], outer[3]),
                                   wxRect(splash[0], splash[1], splash[2], splash[3]));
            EXPECT_LE(std::abs(off.x), 30)
                << caption << " off the splash's middle by " << off.x << "," << off.y;
            EXPECT_LE(std::abs(off.y), 30)
                << caption << " off the splash's middle by " << off.x << "," << off.y;
        } else {
            ADD_FAILURE() << "no frame of [" << caption << "] or of the splash";
        }
        return box;
    }

    // The whole screen, once the box has painted.
    static std::string SaveBox(const std::string& name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return guitest::SaveScreenRect(0, 0, 1280, 1024, name);
    }

    // Both answers to the missing plug-in's question, each on a start of its
    // own; `language` names the screenshots.
    void AnswerNoThenYes(const std::string& caption, const std::string& language) {
        const std::string table = testsupport::ReadFile(m_hosts);
        ASSERT_NE(table.find("GONE-SIGNAGE"), std::string::npos);
        {
            SCOPED_TRACE("No");
            Child marvik({testsupport::HelperPath("Marvik")});
            const unsigned long question = BoxInFront(caption);
            ASSERT_NE(question, 0u);
            EXPECT_NE(SaveBox("marvik-start-plugin-question-" + language), "");
            // Keys go where the focus is, as the operator's do.
            ASSERT_TRUE(testsupport::RunXdotool({"key", "alt+n"}));
            ASSERT_NE(BoxInFront(caption, question), 0u);
            EXPECT_NE(SaveBox("marvik-start-terminated-" + language), "");
            ASSERT_TRUE(testsupport::RunXdotool({"key", "Return"}));
            EXPECT_EQ(marvik.Exit(60000), EXIT_FAILURE);
            EXPECT_EQ(testsupport::ReadFile(m_hosts), table);
            EXPECT_FALSE(os::PathExists(m_hosts + ".1"));
        }
        {
            SCOPED_TRACE("Yes");
            // The start that stopped logged its end of the start as well.
            for (const std::string& name : testsupport::ListFolder(m_data + "/Log")) {
                ::unlink((m_data + "/Log/" + name).c_str());
            }
            Child marvik({testsupport::HelperPath("Marvik")});
            ASSERT_NE(BoxInFront(caption), 0u);
            ASSERT_TRUE(testsupport::RunXdotool({"key", "alt+y"}));
            ASSERT_TRUE(LogHas("########## START ##########"));
            EXPECT_EQ(testsupport::ReadFile(m_hosts + ".1"), table);
            const std::string now = testsupport::ReadFile(m_hosts);
            EXPECT_EQ(now.find("GONE-SIGNAGE"), std::string::npos);
            EXPECT_NE(now.find("PANEL03"), std::string::npos);
            ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
            EXPECT_EQ(marvik.Exit(60000), 0);
        }
    }

    std::string m_hosts;

private:
    testsupport::PrivateDisplay m_display;
    guitest::WindowManager m_openbox;
};

TEST_F(MarvikStartQuestions, TheMissingPlugInQuestionIsInFrontOfTheSplashAndAnsweredByKeys) {
    UseTableWithMissingPlugin(m_env.DefaultDataFolder());
    AnswerNoThenYes("Kolta Orvanta Marvik", "en");
}

TEST_F(MarvikStartQuestions, APlugInsQuestionAtItsStartIsInFrontOfTheSplash) {
    UseDataFolder(m_env.DefaultDataFolder());
    testsupport::TempFolder program;
    const std::string plugin = program / "plugins/Sample/Fake";
    ASSERT_NO_FATAL_FAILURE(MakeProgramFolderWithFakePlugin(program.Path(), plugin));
    testsupport::WriteFile(plugin + "/fake.cfg", "ask=Use the new screen layout?\n");

    Child marvik({program / "Marvik"});
    ASSERT_NE(BoxInFront("Fake"), 0u);
    EXPECT_NE(SaveBox("marvik-start-plugin-asks-en"), "");
    ASSERT_TRUE(testsupport::RunXdotool({"key", "alt+y"}));
    ASSERT_TRUE(LogHas("########## START ##########"));
    EXPECT_NE(testsupport::ReadFile(plugin + "/calls.log").find("Asked 6"), std::string::npos)
        << testsupport::ReadFile(plugin + "/calls.log");
    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(60000), 0);
}

class MarvikStartQuestionsJapanese : public MarvikStartQuestions {};

TEST_F(MarvikStartQuestionsJapanese,
       TheMissingPlugInQuestionIsInFrontOfTheSplashAndAnsweredByKeys) {
    setenv("LANG", "ja_JP.UTF-8", 1);
    UseTableWithMissingPlugin(m_env.DataHome() + "/Kolta/Lumelle");
    AnswerNoThenYes("Lumelle Marvik", "ja");
}
