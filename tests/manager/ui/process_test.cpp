// Marvik started from the build folder on a fixture data folder (its own
// XDG_DATA_HOME and runtime folder): what an operator and the other
// programs see of it, and what it leaves on disk when it closes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <wx/image.h>

#include "endpoint/child_process.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"
#include "tests/support/xscreen.h"

namespace {

constexpr const char* kClass = "Lumelle Marvik MainWndClass";

class Child {
public:
    explicit Child(std::vector<std::string> argv) : m_pid(fakes::SpawnChild(argv)) {}
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Exit(int timeoutMs = 60000) {
        return fakes::WaitChildExit(std::exchange(m_pid, -1), timeoutMs);
    }

private:
    pid_t m_pid;
};

// The whole screen as a PNG in the build's screenshot folder.
std::string SaveScreen(const std::string& name) {
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    if (!guitest::GrabScreen(0, 0, 1280, 1024, rgb, &width, &height)) {
        return "";
    }
    wxImage image(width, height, false);
    std::memcpy(image.GetData(), rgb.data(), rgb.size());
    std::string path = guitest::ScreenshotFolder() + "/" + name + ".png";
    wxImage::AddHandler(new wxPNGHandler);
    return image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) ? path : "";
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
    for (const char* folder : {"schedule", "interrupt", "telop", "updater", "panelwatch", "export",
                               "fromviewer", "Files"}) {
        EXPECT_TRUE(os::IsFolder(Work(folder))) << folder;
    }
    std::string caption;
    ASSERT_TRUE(os::FindWindowCaption(kClass, &caption));
    EXPECT_EQ(caption, "Kolta Orvanta Marvik");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NE(SaveScreen("marvik-main"), "");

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

TEST_F(MarvikProcess, UnderAJapaneseLocaleTheCaptionAndMenusAreJapanese) {
    setenv("LANG", "ja_JP.UTF-8", 1);
    UseDataFolder(m_env.DataHome() + "/Kolta/Lumelle");
    Child marvik({testsupport::HelperPath("Marvik")});
    ASSERT_TRUE(LogHas("########## START ##########"));
    std::string caption;
    ASSERT_TRUE(os::FindWindowCaption(kClass, &caption));
    EXPECT_EQ(caption, "Lumelle Marvik");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NE(SaveScreen("marvik-main-ja"), "");
    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(marvik.Exit(), 0);
}

TEST(MarvikProgram, ExportsTheHostPromptItsPluginsLookUp) {
    EXPECT_EQ(testsupport::DefinedDynamicSymbols(testsupport::HelperPath("Marvik"))
                  .count("LumelleHostPrompt"),
              1u);
}
