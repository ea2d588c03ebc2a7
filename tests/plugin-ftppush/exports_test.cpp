// Hoister.so as a host sees it: loaded with dlopen from the build's
// plugins/Common/Hoister, called through its exports. The test program is a
// host with a scripted LumelleHostPrompt.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <span>

#include "endpoint/child_process.h"
#include "os/fileio.h"
#include "plugin/pluginapi.h"
#include "plugin/pluginexports.h"
#include "runner_fixture.h"
#include "schedule_fixture.h"

using namespace hoistertest;

namespace {

// The scripted operator of this host.
std::vector<Box> g_boxes;
// Answers are taken from the front, one for each box, so a test lists them in the order it expects
// the questions. Like g_boxes this is global, since the exported function has no object to work
// with; the ExportsTest constructor empties both.
std::vector<int> g_answers;

}  // namespace

// C linkage keeps the name unmangled, so the loaded module can find this function in the test
// program by its plain name.
extern "C" PLUGIN_EXPORT int LumelleHostPrompt(unsigned int style, const char* title,
                                               const char* text) {
    g_boxes.push_back({style, title, text});
    // A box without a scripted answer is still recorded, then gets No for a yes/no question and OK
    // otherwise, so a test that forgets an answer fails on its expectations instead of blocking.
    if (g_answers.empty()) {
        return (style & PLUGIN_MB_YESNO) ? PLUGIN_IDNO : PLUGIN_IDOK;
    }
    const int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

namespace {

std::string ModulePath() {
    return testsupport::HelperPath("plugins/Common/Hoister/Hoister.so");
}

// Linux keeps one entry in this folder for each thread of the process. The test below compares two
// counts, so only the difference matters.
size_t ThreadCount() {
    return testsupport::ListFolder("/proc/self/task").size();
}

// The module, loaded for the life of the object; unloading must really free it.
class Module {
public:
    // RTLD_NOW resolves the functions the module needs at load, so one that is missing fails here
    // and not at some later call. A failed load leaves the handle null, which Loaded() reports.
    Module() { m_handle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL); }
    ~Module() {
        if (m_handle) {
            // The module's own clean-up has to run before dlclose, while its code is still mapped.
            // It is called whether or not the test got through a successful init.
            if (auto uninit = Get<OnUnInitPluginProc>("OnUnInitPlugin")) {
                uninit();
            }
            dlclose(m_handle);
            // RTLD_NOLOAD loads nothing and gives a handle only when the library is still
            // resident, so null proves that dlclose dropped the last reference.
            EXPECT_EQ(dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
                << "the module stays loaded after dlclose";
        }
    }
    bool Loaded() const { return m_handle != nullptr; }
    // Nothing checks that the name and the function type belong together; the caller must pair
    // them correctly. A name that is not exported gives null.
    template <typename Proc>
    Proc Get(const char* name) const {
        return reinterpret_cast<Proc>(dlsym(m_handle, name));
    }

private:
    void* m_handle = nullptr;
};

class ExportsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so boxes and answers left by one test
    // cannot reach the next.
    ExportsTest() {
        g_boxes.clear();
        g_answers.clear();
    }
    // OnInitPlugin with the fake callbacks and this work folder.
    int Init(const Module& module, const std::string& programFolder) {
        // The record is a local and ends with this call, while the strings it points to belong to
        // the caller and the fixture.
        const PluginHostInfo head{1, 0, 2, 0, programFolder.c_str(), "/unused", work.c_str()};
        return module.Get<OnInitPluginProc>("OnInitPlugin")(&head, &FakeDescriptions::Callbacks());
    }

    // Members are initialised in the order of declaration, and work is built from env.Root(), so
    // env must stay first.
    testsupport::ScopedTestEnvironment env;
    std::string work = env.Root() / "work";
};

}  // namespace

TEST(HoisterModule, ExportsTheTenNamesAndNothingElseOfOurs) {
    testsupport::ScopedTestEnvironment env;
    // Names the linker itself defines in every shared object.
    const std::set<std::string> linker = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    std::set<std::string> ours;
    for (const std::string& name : testsupport::DefinedDynamicSymbols(ModulePath())) {
        if (!linker.count(name)) {
            ours.insert(name);
        }
    }
    std::set<std::string> expected;
    // The spans give both tables one element type, which the braced list of the loop needs.
    for (const auto& list : {std::span<const PluginExport>(kCommonPluginExports),
                             std::span<const PluginExport>(kXmlPluginExports)}) {
        for (const PluginExport& e : list) {
            expected.insert(e.name);
        }
    }
    // Comparing whole sets catches both directions: an export that is gone and a helper symbol
    // that has become visible by accident.
    EXPECT_EQ(ours, expected);

    // Counted before loading and again after the block has unloaded the module, so a thread that
    // outlives the module shows up as a difference.
    const size_t threads = ThreadCount();
    {
        Module module;
        ASSERT_TRUE(module.Loaded()) << dlerror();
        // Two exported names must lead to the same function, so dlsym has to give one address for
        // both.
        EXPECT_EQ(module.Get<void*>("OnPanelAdded"), module.Get<void*>("OnPanelDeleted"));
    }
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(ExportsTest, InitNeedsBothOutsidePrograms) {
    struct Case {
        bool archive, distributor;
        int result;
    } cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "archive " << c.archive << ", distributor " << c.distributor);
        // A new program folder in each round holds just the programs of this case. The module is
        // declared later and is therefore unloaded before the folder object goes.
        RecorderPrograms programs(c.archive, c.distributor);
        // Each round starts with an empty work folder, so the listing after a refusal shows what
        // this init made and nothing from an earlier round.
        os::RemoveTree(work, env.Root().Path());
        ASSERT_TRUE(os::IsFolder(env.Root().Path()));
        ::mkdir(work.c_str(), 0775);
        Module module;
        EXPECT_EQ(Init(module, programs.Folder()), c.result) << c.archive << c.distributor;
        if (c.result) {
            EXPECT_TRUE(os::IsFolder(work + "/Temp"));
            EXPECT_TRUE(os::IsRegularFile(work + "/Log/zuna.log"));
        } else {
            EXPECT_TRUE(testsupport::ListFolder(work).empty()) << "a refusal makes nothing";
        }
    }
}

TEST_F(ExportsTest, ASecondInitTrimsTheLogAgain) {
    RecorderPrograms programs;
    ::mkdir(work.c_str(), 0775);
    Module module;
    ASSERT_EQ(Init(module, programs.Folder()), 1);
    std::string lines;
    for (int i = 0; i < 1500; ++i) {
        // Ten bytes with its line end, which makes the expected size below easy to work out: 1500
        // lines are 15000 bytes.
        lines += "old line\r\n";
    }
    testsupport::WriteFile(work + "/Log/zuna.log", lines);
    // Init runs again on the loaded module, with no OnUnInitPlugin between the two calls.
    ASSERT_EQ(Init(module, programs.Folder()), 1);
    // 1024 lines of ten bytes remain, 10240 in all. The exact size also shows that init adds no
    // line of its own.
    EXPECT_EQ(testsupport::ReadFile(work + "/Log/zuna.log").size(), 1024u * 10);
}

TEST(HoisterModule, TheQueryRecordHoldsItsValuesAndZerosElsewhere) {
    testsupport::ScopedTestEnvironment env;
    Module module;
    ASSERT_TRUE(module.Loaded());
    PluginQueryInfo info;
    // The filler makes a byte that the export leaves unwritten differ from the zero expected
    // there.
    std::memset(&info, 0xAB, sizeof info);
    module.Get<OnQueryPluginInfoProc>("OnQueryPluginInfo")(&info);

    PluginQueryInfo expected;
    // memset also clears padding between the fields, which memcmp compares along with them.
    std::memset(&expected, 0, sizeof expected);
    expected.SpecVersionMajor = 2;
    expected.PluginVersionMajor = 1;
    expected.PluginVersionMinor = 1;
    std::strcpy(expected.PluginId, "ZUNA-FTP-PUSH");
    std::strcpy(expected.PanelTypeName, "ZUNA端末(FTP)");
    expected.PanelIcon = 1;
    // The address cannot be known beforehand, so it is copied to let the comparison pass; the
    // image behind it is checked separately below.
    expected.IconBitmap = info.IconBitmap;
    expected.IconTransparentColour = 0xFFFFFF;
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);

    ASSERT_NE(info.IconBitmap, nullptr);
    const PluginImage& icon = *info.IconBitmap;
    ASSERT_EQ(icon.Width, 40);
    ASSERT_EQ(icon.Height, 16);
    int teal = 0, white = 0;
    // 640 pixels of four bytes each, in the order red, green, blue, alpha. No pixel can be counted
    // as both colours, so a sum of 640 leaves no room for a third one.
    for (int i = 0; i < 40 * 16; ++i) {
        const uint8_t* p = icon.Rgba + i * 4;
        teal += p[0] == 0 && p[1] == 128 && p[2] == 128 && p[3] == 255;
        white += p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
    }
    EXPECT_EQ(teal + white, 40 * 16) << "two colours only";
    // Without this an entirely white image would pass the sum above.
    EXPECT_GT(teal, 100);
    EXPECT_EQ(std::memcmp(icon.Rgba, "\xFF\xFF\xFF\xFF", 4), 0) << "a white corner";
}

TEST_F(ExportsTest, TheCheckAsksThroughTheHost) {
    RecorderPrograms programs;
    ::mkdir(work.c_str(), 0775);
    Module module;
    // Fetched once and used both before and after init; the pointer stays good for as long as the
    // module is loaded.
    const auto check = module.Get<OnCheckScheduleValidationProc>("OnCheckScheduleValidation");
    FakeDescriptions fakes;
    fakes.Programs["P1"] = GoodProgram();
    fakes.Schedules["s.sch"] =
        ScheduleXml("Lobby", {{"2008/04/01", {}, {{"08:00:00", "2"}}}}, {"P1"});
    const char* const args[] = {"s.sch", "Lobby", "/pkg"};

    // Before a successful init: 0, and nobody is asked.
    EXPECT_EQ(check(nullptr, args), 0);
    EXPECT_TRUE(g_boxes.empty());
    // This export answers 1 even before init and with null arguments, unlike the check, which
    // answers 0.
    EXPECT_EQ(module.Get<OnPanelInfoEditedProc>("OnPanelInfoEdited")(nullptr, nullptr), 1);

    ASSERT_EQ(Init(module, programs.Folder()), 1);
    // No to the first question, Yes to the second. Both boxes are expected, so the first No does
    // not end the questions, and the later Yes does not turn the result back to 1.
    g_answers = {PLUGIN_IDNO, PLUGIN_IDYES};
    EXPECT_EQ(check(nullptr, args), 0);
    EXPECT_EQ(g_boxes, (std::vector<Box>{WarnBox(SCHEDULE_WARN_NO_POWER_OFF, "Lobby"),
                                         WarnBox(SCHEDULE_WARN_NO_FINAL_POWER_OFF, "Lobby")}));
    // The description is read from a numbered file in the module's Temp folder, not from the path
    // the host passed in.
    EXPECT_EQ(fakes.Paths.front(), work + "/Temp/schedule0.xml");
}

TEST_F(ExportsTest, OfflineHandsOverTheWindowTheSkeddaStandInShows) {
    RecorderPrograms programs;
    ::mkdir(work.c_str(), 0775);
    Module module;
    ASSERT_EQ(Init(module, programs.Folder()), 1);
    const auto offline = module.Get<OnOfflineProc>("OnOffline");
    const std::string caption = "Distribution Tool of Schedule - Kolta Orvanta";
    // Each child has a log of its own, so waiting for "ready" cannot be satisfied by an earlier
    // child. Without the wait offline() could look before the window is there. The returned
    // pointer owns the child, and the blocks below end it before the next one starts.
    auto skedda = [&](const std::string& name, std::vector<std::string> extra) {
        const std::string log = env.Root() / (name + ".log");
        std::vector<std::string> argv = {testsupport::HelperPath("fake_endpoint_program"),
                                         "--class", "Lumelle_Skedda_ClassName", "--log", log};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto child = std::make_unique<fakes::ScopedChild>(argv);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a lambda that returns the child.
        EXPECT_TRUE(fakes::WaitForLine(log, "ready")) << name;
        return child;
    };
    {
        // Skedda with its dialog open at 120,80: the dialog's place is handed over.
        auto shown = skedda("shown", {"--caption", caption, "--owned-at", "120:80"});
        EXPECT_EQ(offline(), 1);
    }
    {
        auto plain = skedda("plain", {"--caption", caption});
        EXPECT_EQ(offline(), 1);
    }
    {
        auto japanese = skedda(
            "japanese", {"--caption", "スケジュール配信ツール － Lumelle", "--owned-at", "120:80"});
        EXPECT_EQ(offline(), 0) << "the other language's caption";
    }
    const std::string distributor = programs.Folder() + "/zunaSkedda";
    const auto runs = programs.Runs();
    // Three calls but two runs: the window with the Japanese caption has the right class and still
    // starts nothing.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Argv, (std::vector<std::string>{distributor, "-m", "-p", "120:80"}));
    // With no owned window there is no position to pass, so -p is left out altogether.
    EXPECT_EQ(runs[1].Argv, (std::vector<std::string>{distributor, "-m"}));
    const std::string log = testsupport::ReadFile(work + "/Log/zuna.log");
    // The log names the program without its folder, while the argument list above starts with the
    // full path.
    EXPECT_NE(log.find("PARAMS='zunaSkedda -m -p 120:80'"), std::string::npos) << log;
}

TEST_F(ExportsTest, PackingRunsTheArchiverInTheHostFolder) {
    RecorderPrograms programs;
    ::mkdir(work.c_str(), 0775);
    Module module;
    const auto pack = module.Get<OnPackageProc>("OnPackage");
    EXPECT_EQ(pack("/a", "/b"), 0) << "nothing starts before init";
    ASSERT_EQ(Init(module, programs.Folder()), 1);
    EXPECT_EQ(pack("/a b", "/c"), 1);
    // The fake gets its exit code through the environment, so this affects programs started from
    // here on and not the pack that has already run.
    programs.SetExitCode(1);
    EXPECT_EQ(module.Get<OnUnPackageProc>("OnUnPackage")("/c", "/d"), 0);
    EXPECT_EQ(module.Get<OnOfflineProc>("OnOffline")(), 0) << "no Skedda";
    const auto runs = programs.Runs();
    // The pack before init and the offline call started nothing. The unpack counts although it
    // returned 0, because its program ran and ended with exit code 1.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Argv,
              (std::vector<std::string>{programs.Folder() + "/zunaArchive", "arc", "/a b", "/c"}));
    EXPECT_EQ(runs[0].WorkingFolder, programs.Folder());
    const std::string log = testsupport::ReadFile(work + "/Log/zuna.log");
    EXPECT_NE(log.find("Trace: CreateProcess() Succeeded"), std::string::npos);
    EXPECT_NE(log.find("ERROR: CreateProcess() Error [ret=1]"), std::string::npos);
}
