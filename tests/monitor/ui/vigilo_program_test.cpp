// Vigilo as a program: a second start brings the first one forward and
// ends, and the first ends when another program asks its window to close.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "endpoint/child_process.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/process.h"
#include "os/single_instance.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/guisuite.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"
#include "tests/support/xscreen.h"

namespace {

constexpr const char* kFrameClass = "Lumelle_Vigilo_ClassName";
constexpr const char* kCaption = "Kolta Orvanta Status Monitoring Tool";

int CountText(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines) {
        n += line.find(text) != std::string::npos;
    }
    return n;
}

// openbox on the current display while the object lives.
class Openbox {
public:
    Openbox() : m_child({os::FindProgram("openbox"), "--sm-disable"}) {}
    bool Ok() const {
        for (int i = 0; i < 200 && m_child.Pid() > 0; ++i) {
            if (guitest::WindowManagerRunning()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    fakes::ScopedChild m_child;
};

// The window, as the operator left it (800 x 600), at (x, y) on the screen,
// frame included; the screen in a shot.
void ExpectOpenedAt(int x, int y) {
    EXPECT_TRUE(guitest::SettlesAt(kCaption, wxRect(x, y, 800, 600)));
    EXPECT_NE(
        guitest::SaveScreenRect(0, 0, 1280, 1024,
                                "vigilo-opened-at-" + std::to_string(x) + "-" + std::to_string(y)),
        "");
}

}  // namespace

TEST(VigiloProgram, ASecondStartEndsAndTheFirstClosesWhenAsked) {
    // A data folder of its own: the log holds this test's starts only.
    testsupport::ScopedTestEnvironment env;
    std::string data;
    ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
    const std::string log = data + "/Log/Vigilo.log";
    const pid_t first = fakes::SpawnChild({testsupport::HelperPath("Vigilo")});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(os::SingleInstance::WaitForWindow(kFrameClass, 20000));
    EXPECT_TRUE(fakes::WaitForText(log, "Vigilo Start... *****************************"));

    const pid_t second = fakes::SpawnChild({testsupport::HelperPath("Vigilo")});
    EXPECT_EQ(fakes::WaitChildExit(second, 20000), 0);
    EXPECT_EQ(CountText(fakes::ReadLines(log), "Vigilo Start"), 1) << "the second did not start";

    ASSERT_TRUE(os::PostMessageToClass(kFrameClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(fakes::WaitChildExit(first, 40000), 0);
}

// A second start looks for the first one's window by class and this
// locale's title: a window of the class under another title is left alone.
TEST(VigiloProgram, ASecondStartActivatesOnlyTheWindowWithItsTitle) {
    const struct {
        const char* caption;
        int activations;
    } cases[] = {{"Kolta Orvanta Status Monitoring Tool", 1}, {"Kolta Orvanta Tempora", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        os::SingleInstance first;
        ASSERT_EQ(first.Take("Global\\Vigilo App"), os::SingleInstance::kFirst);
        std::atomic<int> activations{0};
        os::MessageHandlers handlers;
        handlers.onActivate = [&] { ++activations; };
        os::MessageEndpoint window;
        ASSERT_TRUE(window.Register(kFrameClass, c.caption, std::move(handlers)));
        std::atomic<bool> stop{false};
        std::thread pump([&] {
            while (!stop) {
                window.Pump(50);
            }
        });
        const pid_t second = fakes::SpawnChild({testsupport::HelperPath("Vigilo")});
        EXPECT_EQ(fakes::WaitChildExit(second, 20000), 0);
        // The record was sent before the child ended; give the pump a round.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
        pump.join();
        EXPECT_EQ(activations, c.activations);
    }
}

// The thumbnails' context menu up when another program posts WM_CLOSE: the
// close waits for the menu; once the user has dismissed it the program ends
// as any close ends it, and a new start runs (the instance lock is free).
TEST(VigiloProgramWithInput, AClosePostedWhileTheContextMenuIsUpEndsTheProgramAfterIt) {
    std::string data;
    ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
    // A known layout: the thumbnails take the window right of x 150.
    testsupport::WriteFile(data + "/VGsetup.ini",
                           "[Setup]\r\nAuto Polling=0\r\n[Window]\r\nMain Zoom=0\r\n"
                           "Main Left=0\r\nMain Top=0\r\nMain Right=800\r\n"
                           "Main Bottom=600\r\nSplitter Width=150\r\n");
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    fakes::ScopedChild vigilo({testsupport::HelperPath("Vigilo")});
    ASSERT_TRUE(os::SingleInstance::WaitForWindow(kFrameClass, 20000));
    ASSERT_TRUE(testsupport::RunXdotool({"search", "--sync", "--onlyvisible", "--name",
                                         "Status Monitoring Tool", "mousemove", "--window", "%1",
                                         "500", "300", "click", "3"}));
    // The menu is up (a close that did not wait would end the program now).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(os::PostMessageToClass(kFrameClass, os::WM_CLOSE, 0, 0));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(os::FindWindowByClass(kFrameClass)) << "closed under its menu";
    ASSERT_TRUE(testsupport::RunXdotool({"key", "Escape"}));
    EXPECT_EQ(vigilo.Exit(40000), 0);

    fakes::ScopedChild again({testsupport::HelperPath("Vigilo")});
    ASSERT_TRUE(os::SingleInstance::WaitForWindow(kFrameClass, 20000))
        << "the new start found the lock held";
    ASSERT_TRUE(os::PostMessageToClass(kFrameClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(again.Exit(40000), 0);
}

TEST(VigiloProgramWithInput, TwoPlugInsWithOneIdStopTheStart) {
    std::string data;
    ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
    // A program folder of its own: the plug-ins are looked for beside the
    // executable, the imaging kit too.
    testsupport::TempFolder tmp;
    const std::string folder = tmp / "program";
    auto copy = [](const std::string& from, const std::string& to) {
        EXPECT_TRUE(os::CopyFileNoReplace(from, to)) << from;
        ::chmod(to.c_str(), 0755);
    };
    CreateFolderPath(folder);
    copy(testsupport::HelperPath("Vigilo"), folder + "/Vigilo");
    copy(testsupport::HelperPath("libimagekit.so"), folder + "/libimagekit.so");
    for (const char* name : {"A", "B"}) {
        const std::string plugin = folder + "/plugins/Common/" + name;
        CreateFolderPath(plugin);
        copy(testsupport::HelperPath("fake_xml_plugin.so"), plugin + "/Hoister.so");
        testsupport::WriteFile(plugin + "/PluginInfo.xml", PluginProgramFolder::BasicInfo("TWIN"));
    }

    const std::string log = data + "/Log/Vigilo.log";
    const int starts = CountText(fakes::ReadLines(log), "Vigilo Start");
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    fakes::ScopedChild vigilo({folder + "/Vigilo"});
    ASSERT_TRUE(testsupport::AnswerBox("Kolta Orvanta Status Monitoring Tool"))
        << "the message about the twins";
    EXPECT_GT(vigilo.Exit(20000), 0) << "the start ends, as a failed start";
    EXPECT_FALSE(os::FindWindowByClass(kFrameClass));
    EXPECT_EQ(CountText(fakes::ReadLines(log), "Vigilo Start"), starts + 1)
        << "it started, then stopped at the plug-ins";
}

// Under a window manager the window opens where the operator left it, start
// after start: the screen's corner included, which the toolkit takes for no
// place asked.
TEST(VigiloProgram, TheWindowOpensWhereItWasLeft) {
    std::string data;
    ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
    testsupport::WriteFile(data + "/VGsetup.ini",
                           "[Setup]\r\nAuto Polling=0\r\n[Window]\r\nMain Zoom=0\r\n"
                           "Main Left=120\r\nMain Top=80\r\nMain Right=920\r\n"
                           "Main Bottom=680\r\n");
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    Openbox openbox;
    ASSERT_TRUE(openbox.Ok());

    const struct {
        int x, y;  // where the operator moves it
    } moves[] = {{0, 0}, {360, 240}};
    int x = 120, y = 80;
    for (const auto& move : moves) {
        SCOPED_TRACE("opened at " + std::to_string(x) + "," + std::to_string(y));
        fakes::ScopedChild vigilo({testsupport::HelperPath("Vigilo")});
        ASSERT_TRUE(os::SingleInstance::WaitForWindow(kFrameClass, 20000));
        ExpectOpenedAt(x, y);
        ASSERT_TRUE(testsupport::RunXdotool({"search", "--sync", "--onlyvisible", "--name",
                                             kCaption, "windowmove", "%1", std::to_string(move.x),
                                             std::to_string(move.y)}));
        EXPECT_TRUE(guitest::SettlesAt(kCaption, wxRect(move.x, move.y, 800, 600)));
        ASSERT_TRUE(os::PostMessageToClass(kFrameClass, os::WM_CLOSE, 0, 0));
        EXPECT_EQ(vigilo.Exit(40000), 0);
        x = move.x;
        y = move.y;
    }
    fakes::ScopedChild vigilo({testsupport::HelperPath("Vigilo")});
    ASSERT_TRUE(os::SingleInstance::WaitForWindow(kFrameClass, 20000));
    ExpectOpenedAt(x, y);
    ASSERT_TRUE(os::PostMessageToClass(kFrameClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(vigilo.Exit(40000), 0);
}
