// The host callbacks: the data callbacks write XML for a fixture store and
// refuse names that leave their folder; the status callbacks reach the site
// the program sets, and answer 0 without one. Driven both directly and from
// inside a loaded test plug-in.
#include "pluginhost/hostcallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/fileio.h"
#include "os/logsink.h"
#include "pluginhost/xmlplugin.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The sink is installed as a plain function with no object behind it, so what it collects lives at
// namespace scope. The fixture's constructor empties it, and tests that count the lines of a
// single call clear it again themselves.
std::vector<std::string> g_errors;

// Keeps error lines only, so messages of other levels can't disturb the counts the tests make.
void CollectErrors(os::LogLevel level, const std::string& message) {
    if (level == os::LogLevel::kError) {
        g_errors.push_back(message);
    }
}

// One schedule, its timetable and its program, as the store folders hold
// them.
struct Store {
    // Must stay declared above folders: members are initialised in declaration order, and the
    // three paths below are built from root.
    testsupport::TempFolder root;
    PluginStoreFolders folders{root / "Schedules", root / "Timetables", root / "Programs"};

    // The files name one another: Spring.lsch lists Weekday.ltt for 2026-5-1, and Weekday.ltt
    // lists Morning.lprg. Whoever renames one has to change the file that names it, and the tests
    // that ask for it.
    Store() {
        CreateFolderPath(folders.Schedules);
        CreateFolderPath(folders.Timetables);
        CreateFolderPath(folders.Programs);
        WriteFile(folders.Schedules + "/Spring.lsch",
                  "LUMELLE SCHEDULE,1,\r\nNAME,Spring,\r\nDAY,2026,5,1,Weekday.ltt,\r\nEND,\r\n");
        WriteFile(folders.Timetables + "/Weekday.ltt",
                  "LUMELLE TIMETABLE,1,\r\nNAME,Weekday,\r\n"
                  "ITEM,0,9,0,0,12,0,0,Morning.lprg,\r\nEND,\r\n");
        WriteFile(folders.Programs + "/Morning.lprg",
                  "LUMELLE PROGRAM,1,\r\nNAME,Morning,\r\nPLAYTIME,60,\r\n"
                  "SCREEN,0,0,1920,1080,\r\nPANE,1,0,0,1920,1080,0,\r\nPLAY,2,news,\r\nEND,\r\n");
    }
};

// Gives each test its own store on disk and an empty error list. No folders and no site are set
// here; a test sets the ones it needs, which lets others check the callbacks without them.
class HostCallbacks : public ::testing::Test {
protected:
    HostCallbacks() {
        g_errors.clear();
        os::SetLogSink(&CollectErrors);
    }
    // The sink, both folder settings and the site are process-wide and would otherwise reach into
    // the next test. The site matters most: a TestSite is a local of the test body and is already
    // gone when this destructor runs, so its pointer must not stay registered.
    ~HostCallbacks() override {
        os::SetLogSink(nullptr);
        SetPluginStoreFolders("", "", "");
        CXmlPlugin::SetHostFolders("", "", "");
        SetPluginStatusSite(nullptr);
    }
    Store store;
    // Initialised after store, whose root it uses. Nothing creates this file beforehand, so its
    // absence after a call shows that the call wrote nothing.
    std::string out = store.root / "out.xml";
};

// A site over one panel "10.0.0.5" that records what it was given.
class TestSite : public CPluginStatusSite {
public:
    // An unknown key returns before last and sets are touched, so sets counts accepted records
    // only.
    int SetScheduleStatus(const std::string& hostKey, const PluginScheduleStatus& status) override {
        if (hostKey != "10.0.0.5") {
            return 0;
        }
        last = status;
        ++sets;
        return 1;
    }
    // Hands back the record of the latest accepted set, or the zeroed one if there was none. An
    // unknown key leaves the caller's record as it was.
    int GetScheduleStatus(const std::string& hostKey, PluginScheduleStatus& status) override {
        if (hostKey != "10.0.0.5") {
            return 0;
        }
        status = last;
        return 1;
    }
    PluginScheduleStatus last{};
    int sets = 0;
};

}  // namespace

// The calls share one output path, so each result is read before the next call writes there.
TEST_F(HostCallbacks, DataCallbacksDescribeStoreFiles) {
    SetPluginStoreFolders(store.folders.Schedules, store.folders.Timetables,
                          store.folders.Programs);
    ASSERT_EQ(PluginGetScheduleData("Spring.lsch", 1, 0, out.c_str()), 1);
    EXPECT_NE(ReadFile(out).find("<NAME>Spring</NAME>"), std::string::npos);
    ASSERT_EQ(PluginGetTimetableData("Weekday.ltt", 0, out.c_str()), 1);
    EXPECT_NE(ReadFile(out).find("<NAME>Weekday</NAME>"), std::string::npos);
    ASSERT_EQ(PluginGetProgramData("Morning.lprg", out.c_str()), 1);
    EXPECT_NE(ReadFile(out).find("<W>1920</W>"), std::string::npos);
    EXPECT_EQ(PluginGetProgramData("None.lprg", out.c_str()), 0) << "the store's own failure";
    // The bound covers the whole test: three successful calls and the failed one together may log
    // at most one error line.
    EXPECT_TRUE(g_errors.size() <= 1u);
}

TEST_F(HostCallbacks, NamesThatLeaveTheirFolderOrAreTooLongGiveZeroAndAnErrorLine) {
    // A real schedule sits one level above the Schedules folder, so "../Secret.lsch" names a file
    // that exists. A 0 for it then comes from refusing the name and not from a failed search.
    WriteFile(store.root / "Secret.lsch", ReadFile(store.folders.Schedules + "/Spring.lsch"));
    CXmlPlugin::SetHostFolders(store.folders.Schedules, store.folders.Timetables,
                               store.folders.Programs);
    const std::string tooLong(600, 'a');
    const char* names[] = {
        "../Secret.lsch", "..\\Secret.lsch", "sub/Spring.lsch", "..", ".", "", tooLong.c_str(),
        nullptr};
    // Clearing the list in each round ties exactly one error line to each refused name, the empty
    // and the null one included.
    for (const char* name : names) {
        g_errors.clear();
        EXPECT_EQ(CXmlPlugin::HostGetScheduleData(name, 1, 0, out.c_str()), 0)
            << (name ? name : "(null)");
        EXPECT_EQ(g_errors.size(), 1u) << (name ? name : "(null)");
        EXPECT_FALSE(os::PathExists(out));
    }
    // This path leads back into the Programs folder and to an existing file, yet it is refused:
    // the form of the name decides, not where it ends up.
    EXPECT_EQ(CXmlPlugin::HostGetProgramData("../Programs/Morning.lprg", out.c_str()), 0);
    EXPECT_EQ(CXmlPlugin::HostGetTimetableData("Weekday.ltt", 0, nullptr), 0) << "no output";
    EXPECT_LT(g_errors.back().size(), 200u) << "the shown name is cut";

    // A name just inside the limit is looked up (and is simply not there).
    const std::string fits(519 - store.folders.Schedules.size() - 1, 'b');
    g_errors.clear();
    EXPECT_EQ(CXmlPlugin::HostGetScheduleData(fits.c_str(), 1, 0, out.c_str()), 0);
    ASSERT_EQ(g_errors.size(), 1u);
    // The name's length makes folder, separator and name add up to 519 characters; a folder of 30
    // gives a name of 488, since 30 + 1 + 488 = 519. The single error line must therefore be about
    // something other than the length.
    EXPECT_EQ(g_errors[0].find("too long"), std::string::npos) << g_errors[0];
}

TEST_F(HostCallbacks, WithoutStoreFoldersTheDataCallbacksAnswerZeroQuietly) {
    // The status monitor and the scheduler leave the folders empty.
    EXPECT_EQ(CXmlPlugin::HostGetScheduleData("Spring.lsch", 1, 0, out.c_str()), 0);
    EXPECT_EQ(PluginGetProgramData("Morning.lprg", out.c_str()), 0);
    // One empty folder is enough to switch the schedule callback off, even though the schedule's
    // own folder is set.
    CXmlPlugin::SetHostFolders(store.folders.Schedules, "", store.folders.Programs);
    EXPECT_EQ(CXmlPlugin::HostGetScheduleData("Spring.lsch", 1, 0, out.c_str()), 0);
    // Missing folders are a normal state and log no error, unlike a refused name, which logs one
    // line.
    EXPECT_TRUE(g_errors.empty());
    EXPECT_FALSE(os::PathExists(out));
}

TEST_F(HostCallbacks, StatusCallbacksReachTheSiteByHostKey) {
    PluginScheduleStatus status{};
    status.Mask = PLUGIN_STATUS_RESULT;
    status.Result = 1;
    EXPECT_EQ(PluginSetScheduleStatus("10.0.0.5", &status), 0) << "no site";
    EXPECT_EQ(PluginGetScheduleStatus("10.0.0.5", &status), 0);

    // From here on the same calls get through, so the zeros above came from the missing site and
    // not from the record or the key.
    TestSite site;
    SetPluginStatusSite(&site);
    EXPECT_EQ(PluginSetScheduleStatus("10.0.0.5", &status), 1);
    EXPECT_EQ(site.last.Result, 1);
    EXPECT_EQ(PluginSetScheduleStatus("Front door", &status), 0);
    EXPECT_EQ(PluginSetScheduleStatus(nullptr, &status), 0);
    // A null key or record has to be answered before the site is reached, because the site takes
    // both by reference. The count of 1 below shows that none of the three refused calls stored
    // anything.
    EXPECT_EQ(PluginSetScheduleStatus("10.0.0.5", nullptr), 0);
    EXPECT_EQ(site.sets, 1);
    // A fresh zeroed record, so the mask checked below can only have come from the site.
    PluginScheduleStatus read{};
    EXPECT_EQ(PluginGetScheduleStatus("10.0.0.5", &read), 1);
    EXPECT_EQ(read.Mask, PLUGIN_STATUS_RESULT);
}

TEST_F(HostCallbacks, APluginCallsThemFromInsideAnExport) {
    PluginProgramFolder program;
    // Both folder settings are filled because this test drives both kinds of plug-in. The program
    // folder and the site are declared before the plug-ins, so they are destroyed after them.
    SetPluginStoreFolders(store.folders.Schedules, store.folders.Timetables,
                          store.folders.Programs);
    CXmlPlugin::SetHostFolders(store.folders.Schedules, store.folders.Timetables,
                               store.folders.Programs);
    TestSite site;
    SetPluginStatusSite(&site);

    const std::string fullFolder = program.AddFull("Full");
    CFullPlugin full;
    full.SetFolder(fullFolder);
    full.SetName("Full");
    ASSERT_EQ(full.Load(), 1) << full.LoadLog();
    // Mask 17: phase date 1 and the result; the other dates are zeros.
    std::string set = "set 10.0.0.5 17 2026 5 1 9 30";
    // A date takes five numbers, here 2026 5 1 9 30 for the first. The other three dates need 3 x
    // 5 = 15 zeros, after which come the result 1 and the message "x".
    for (int i = 0; i < 15; ++i) {
        set += " 0";
    }
    full.CallOnMessageReceived((set + " 1 x").c_str());
    full.CallOnMessageReceived("get 10.0.0.5");
    // The same timetable is asked for twice, once by its plain name and once by a path that leaves
    // the folder. The two calls account for the "-> 1" and "-> 0" lines looked for below.
    full.CallOnMessageReceived(("timetable Weekday.ltt " + out).c_str());
    full.CallOnMessageReceived(("timetable ../Timetables/Weekday.ltt " + out).c_str());
    const std::string calls = PluginProgramFolder::Calls(fullFolder);
    EXPECT_NE(calls.find("set -> 1"), std::string::npos) << calls;
    EXPECT_EQ(site.last.Phase[0].Minute, 30);
    EXPECT_EQ(std::string(site.last.Message), "x");
    EXPECT_NE(calls.find("get -> 1 mask=17 2026-5-1 9:30"), std::string::npos) << calls;
    // The line end belongs to the searched text, so "-> 1" can't match the start of a longer
    // number.
    EXPECT_NE(calls.find("timetable -> 1\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("timetable -> 0\n"), std::string::npos) << calls;

    const std::string xmlFolder = program.AddXml("Xml", PluginProgramFolder::BasicInfo("X"));
    CXmlPlugin xml;
    xml.SetFolder(xmlFolder);
    xml.SetName("Xml");
    ASSERT_EQ(xml.Load(), 1) << xml.LoadLog();
    const std::string package = store.root / "package";
    CreateFolderPath(package);
    // The third entry is the folder in which the test plug-in has the callback write schedule.xml,
    // which is read back below.
    const char* args[3] = {"Spring.lsch", "Spring", package.c_str()};
    EXPECT_EQ(xml.CallOnCheckScheduleValidation(nullptr, args), 1);
    EXPECT_NE(PluginProgramFolder::Calls(xmlFolder).find("schedule -> 1"), std::string::npos);
    EXPECT_NE(ReadFile(package + "/schedule.xml").find("<NAME>Spring</NAME>"), std::string::npos);
}
