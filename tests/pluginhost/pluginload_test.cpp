// Loading, binding and unloading real plug-in modules (the test plug-ins of
// tests/fakes/plugins) laid out in a temporary program folder, and what the
// plug-ins receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/fileio.h"
#include "pluginhost/pluginarray.h"
#include "pluginhost/xmlplugin.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/testsupport.h"

namespace {

// The names a host looks up, in its order: the common ones, then the kind's.
template <size_t N>
std::vector<std::string> ExportNames(const PluginExport (&kind)[N]) {
    // The order matters: the load log has one line per export in the order the host binds them,
    // and ExpectedBinding walks this list by position.
    std::vector<std::string> names;
    for (const PluginExport& e : kCommonPluginExports) {
        names.emplace_back(e.name);
    }
    for (const PluginExport& e : kind) {
        names.emplace_back(e.name);
    }
    return names;
}
// Built from the host's own tables, so an export added there enters the expected logs by itself.
// FakeLacks needs its name too if the test plug-ins don't have it.
const std::vector<std::string> kFullExports = ExportNames(kFullPluginExports);
const std::vector<std::string> kXmlExports = ExportNames(kXmlPluginExports);
// Exports the test plug-ins leave out although optional.
bool FakeLacks(const std::string& name, bool full) {
    // Has to agree with the exports of the test modules. The two kinds differ, so a name can be
    // absent in one and present in the other.
    static const std::vector<std::string> fullLacks = {
        "OnPanelDeleted",       "OnScheduleDialog",        "OnPanelWatchStart",
        "OnQueryPanelStatus",   "OnPanelWatchEnd",         "OnRefreshInformationStart",
        "OnRefreshInformation", "OnRefreshInformationEnd", "OnDrawDistributionStatus"};
    static const std::vector<std::string> xmlLacks = {"OnPanelDeleted", "OnUnPackage", "OnOffline"};
    const auto& lacks = full ? fullLacks : xmlLacks;
    return std::find(lacks.begin(), lacks.end(), name) != lacks.end();
}

// Gives the binding lines of the first count exports, for logs that end early as well as complete
// ones. Count must not exceed the size of the list, which is indexed without a check.
std::vector<std::string> ExpectedBinding(const std::vector<std::string>& exports, bool full,
                                         size_t count) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        lines.push_back("[PLUGIN] " + exports[i] + "() " +
                        (FakeLacks(exports[i], full) ? "NOT Implemented ..." : "Implemented ..."));
    }
    return lines;
}

// The whole load log of a plug-in that loads.
std::vector<std::string> LoadedLog(const std::string& module,
                                   const std::vector<std::string>& exports, bool full,
                                   const std::string& id) {
    // A load logs its steps in a fixed order: the module's path, the opening of the library, one
    // line per export, then binding, initialisation and the ID. A failing step ends the log with
    // its own line, so this whole sequence stands for success.
    std::vector<std::string> lines = {"[Plugin] " + module, "[Plugin LoadLibrary] OK"};
    for (const auto& line : ExpectedBinding(exports, full, exports.size())) {
        lines.push_back(line);
    }
    lines.insert(lines.end(), {"[Plugin GetProcAddresses] OK", "[Plugin Initialize] OK",
                               "[Plugin GetPluginID] " + id});
    return lines;
}

// Prepares a plug-in without loading it, so tests can look at Load's result themselves. Its name
// is the last part of the folder's path; for a path without a slash, rfind gives npos, npos + 1
// wraps to 0, and the whole text is taken.
template <typename T>
std::unique_ptr<T> Make(const std::string& folder) {
    auto plugin = std::make_unique<T>();
    plugin->SetFolder(folder);
    plugin->SetName(folder.substr(folder.rfind('/') + 1));
    return plugin;
}

class PluginLoad : public ::testing::Test {
protected:
    // Each test gets a new fixture and with it a new folder. Plug-ins are locals of the test
    // bodies, so they are destroyed before the folder that holds their modules.
    PluginProgramFolder program;
};

}  // namespace

TEST_F(PluginLoad, FullKindLoadsBindsInOrderAndUnloadsOnce) {
    const std::string folder = program.AddFull("Shelf", "id=SHELF\nicon=1\n");
    // The second argument of AddFull holds the test plug-in's settings, one per line; they choose
    // its ID, whether it offers an icon and, in other tests, which step goes wrong.
    auto plugin = Make<CFullPlugin>(folder);
    ASSERT_EQ(plugin->Load(), 1) << plugin->LoadLog();

    // The full kind's module is called Plugin.so; the XML kind's is Hoister.so.
    const auto expected = LoadedLog(folder + "/Plugin.so", kFullExports, true, "SHELF");
    EXPECT_EQ(TextLines(plugin->LoadLog()), expected);
    EXPECT_EQ(plugin->PluginId(), "SHELF");

    // What the plug-in received: the head's values and folders, all five
    // callbacks; its work folder exists.
    const std::string work = program.DataFolder() + "/plugins/Sample/Shelf";
    // The last part of the record has one letter for each callback the plug-in was given, so five
    // letters mean it got all of them. For the XML kind the first two places hold "-".
    EXPECT_EQ(TextLines(PluginProgramFolder::Calls(folder)),
              (std::vector<std::string>{"OnInitPlugin 1 0 2 0|" + program.Program() + "|" + folder +
                                            "|" + work + "|SGDTP",
                                        "OnQueryPluginInfo"}));
    EXPECT_TRUE(os::IsFolder(work));
    EXPECT_EQ(plugin->WorkFolder, work);

    // What the host kept of the query record.
    EXPECT_EQ(plugin->Type.SpecVersionMajor, 2);
    EXPECT_EQ(plugin->Type.PluginVersionMinor, 4);
    EXPECT_EQ(plugin->GetPanelTypeName(), "Fake terminal");
    EXPECT_EQ(plugin->Type.PanelIcon, 7);
    EXPECT_EQ(plugin->Type.TextColour, 0x112233u);
    EXPECT_EQ(plugin->Type.BackgroundColour, 0x445566u);
    EXPECT_EQ(plugin->Type.IconTransparentColour, 0x00FF00u);
    ASSERT_TRUE(plugin->Type.IconBitmap.IsOk());
    // Two pixels of four bytes each, red, green, blue and opacity: an opaque red one and an opaque
    // blue one.
    EXPECT_EQ(plugin->Type.IconBitmap.Rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    EXPECT_EQ(plugin->Custom1.Type, PLUGIN_CUSTOM_COMBO);
    EXPECT_EQ(plugin->Custom1.Label, "Shelf");
    EXPECT_EQ(plugin->Custom1.Preset, "A; B;;C ");
    EXPECT_EQ(plugin->Custom2.Type, PLUGIN_CUSTOM_EDIT);
    EXPECT_EQ(plugin->Custom2.Preset, "") << "a null preset reads as empty";
    EXPECT_EQ(plugin->PackageValue, 5);

    // The refusal comes before anything is logged, so the log of the successful load stays as it
    // was.
    EXPECT_EQ(plugin->Load(), 0) << "already loaded";
    EXPECT_EQ(TextLines(plugin->LoadLog()).size(), expected.size()) << "and nothing logged";

    // Wrappers: present exports answer, missing ones give the table's value.
    PluginPanelInfo panel{"Front", "10.0.0.5", 3, "c1", ""};
    // The wrappers can be called whether or not the export exists. A missing one, or one whose
    // answer doesn't count, gives a fixed value, so callers need no check of their own.
    EXPECT_EQ(plugin->CallOnPanelAdded(&panel), 1);
    EXPECT_EQ(plugin->CallOnPanelDeleted(&panel), 1) << "missing: accept";
    const char* args[3] = {"Spring.lsch", "Spring", "/tmp/package"};
    EXPECT_EQ(plugin->CallOnScheduleAssigned("<YEAR>2026</YEAR>", &panel, args), 1);
    EXPECT_EQ(plugin->CallOnScheduleClear(&panel), 1) << "the export's 0 is ignored";
    EXPECT_EQ(plugin->CallOnScheduleAssignStart("x"), 1) << "the export's 0 is ignored";
    EXPECT_EQ(plugin->CallOnMessageReceived("hello"), 1);

    EXPECT_EQ(plugin->Unload(), 1);
    EXPECT_FALSE(plugin->IsLoaded());
    EXPECT_EQ(plugin->Unload(), 0) << "nothing loaded";
    // Runs the destructor after an explicit Unload. The count of 1 below shows that it doesn't
    // send OnUnInitPlugin a second time.
    plugin.reset();
    const std::vector<std::string> calls = TextLines(PluginProgramFolder::Calls(folder));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnUnInitPlugin"), 1);
    EXPECT_EQ(calls.back(), "OnUnInitPlugin");
    // Entries 0 and 1 are OnInitPlugin and OnQueryPluginInfo from the load, so the first wrapper
    // call is entry 2. Its fields are those of the panel above, the empty last one included.
    EXPECT_EQ(calls[2], "OnPanelAdded Front|10.0.0.5|3|c1|");
}

TEST_F(PluginLoad, MissingRequiredExportStopsTheBindingThere) {
    // Without OnScheduleAssigned: bound up to it, then refused; its
    // OnUnInitPlugin still runs once although OnInitPlugin never did.
    const std::string noAssigned =
        program.AddFull("NoAssigned", "", "fake_full_noassigned_plugin.so");
    auto plugin = Make<CFullPlugin>(noAssigned);
    EXPECT_EQ(plugin->Load(), 0);
    std::vector<std::string> lines = TextLines(plugin->LoadLog());
    // OnScheduleAssigned is the tenth name in the binding order, and nothing after it is looked
    // up. FakeLacks doesn't know about this special module, so the tenth line is replaced by hand.
    std::vector<std::string> binding = ExpectedBinding(kFullExports, true, 10);
    binding.back() = "[PLUGIN] OnScheduleAssigned() NOT Implemented ...";
    std::vector<std::string> expected = {"[Plugin] " + noAssigned + "/Plugin.so",
                                         "[Plugin LoadLibrary] OK"};
    expected.insert(expected.end(), binding.begin(), binding.end());
    expected.push_back(
        "[Plugin GetProcAddresses] NG: It lacks the plug-in function OnScheduleAssigned.");
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(plugin->IsLoaded());
    // The comparison is with the whole record, so OnUnInitPlugin is the only export that ran.
    EXPECT_EQ(PluginProgramFolder::Calls(noAssigned), "OnUnInitPlugin\n");

    // Without OnUnInitPlugin: the third line says so and nothing follows.
    for (const bool full : {true, false}) {
        const std::string folder =
            full ? program.AddFull("NoUnInit", "", "fake_full_nouninit_plugin.so")
                 : program.AddXml("NoUnInit", PluginProgramFolder::BasicInfo("X"), "",
                                  "fake_xml_nouninit_plugin.so");
        // Held through the base class so that both kinds pass through the same checks.
        std::unique_ptr<CPluginBase> p;
        if (full) {
            p = Make<CFullPlugin>(folder);
        } else {
            p = Make<CXmlPlugin>(folder);
        }
        EXPECT_EQ(p->Load(), 0);
        lines = TextLines(p->LoadLog());
        // The module line, the library line, three bindings and the reason make six. The three
        // exports are common to both kinds, which is why one set of checks fits both.
        ASSERT_EQ(lines.size(), 6u) << p->LoadLog();
        EXPECT_EQ(lines[2], "[PLUGIN] OnInitPlugin() Implemented ...");
        EXPECT_EQ(lines[3], "[PLUGIN] OnQueryPluginInfo() Implemented ...");
        EXPECT_EQ(lines[4], "[PLUGIN] OnUnInitPlugin() NOT Implemented ...");
        EXPECT_EQ(lines[5],
                  "[Plugin GetProcAddresses] NG: It lacks the plug-in function OnUnInitPlugin.");
        // The record is empty: binding ended before OnInitPlugin could be called, and there is no
        // OnUnInitPlugin to call.
        EXPECT_EQ(PluginProgramFolder::Calls(folder), "");
    }
}

TEST_F(PluginLoad, FailingStepsEndWithTheirNgLine) {
    // The config makes the test plug-in fail at a chosen step, and that step's line must be the
    // last one logged.
    struct Case {
        const char* name;
        const char* config;
        const char* lastLine;
        bool uninitialised;  // OnUnInitPlugin ran before the module was freed
    };
    // These failures come after binding, from the plug-in's own answers. The reserved ID is
    // recognised in any case, and the message repeats the plug-in's spelling: "pc-http-pull" is
    // refused like the upper-case form but shown as written.
    const Case cases[] = {
        {"Refuses", "init=0\n", "[Plugin Initialize] NG: Its initialization failed.", true},
        {"Pull", "id=PC-HTTP-PULL\n",
         "[Plugin GetPluginID] NG: It claims the reserved plug-in ID PC-HTTP-PULL.", true},
        {"PullLower", "id=pc-http-pull\n",
         "[Plugin GetPluginID] NG: It claims the reserved plug-in ID pc-http-pull.", true},
        {"NoId", "id=\n", "[Plugin GetPluginID] NG: It names no plug-in ID.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = program.AddFull(c.name, c.config);
        auto plugin = Make<CFullPlugin>(folder);
        EXPECT_EQ(plugin->Load(), 0) << c.name;
        EXPECT_EQ(TextLines(plugin->LoadLog()).back(), c.lastLine) << c.name;
        EXPECT_FALSE(plugin->IsLoaded());
        // The record is read while the plug-in object still exists, so OnUnInitPlugin was called
        // by the failing Load and not by the destructor.
        EXPECT_EQ(PluginProgramFolder::Calls(folder).find("OnUnInitPlugin") != std::string::npos,
                  c.uninitialised)
            << c.name;
        // No ID is left behind by a failed load, even where the plug-in had reported one.
        EXPECT_EQ(plugin->PluginId(), "");
    }

    // A file that is no loadable module, and no file at all.
    const std::string junk = program.Sample() + "/Junk";
    CreateFolderPath(junk);
    testsupport::WriteFile(junk + "/Plugin.so", "MZ this is not a module");
    const std::string empty = program.Sample() + "/Empty";
    CreateFolderPath(empty);
    // The loader's own words say what is wrong with a file; a missing one is
    // said so.
    auto junkPlugin = Make<CFullPlugin>(junk);
    EXPECT_EQ(junkPlugin->Load(), 0);
    std::vector<std::string> lines = TextLines(junkPlugin->LoadLog());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Plugin] " + junk + "/Plugin.so");
    // rfind with position 0 tests whether the line starts with the given text. The loader's
    // wording after it differs between systems, so the next check only asks that there is some.
    EXPECT_EQ(lines[1].rfind("[Plugin LoadLibrary] NG: " + junk + "/Plugin.so: ", 0), 0u)
        << lines[1];
    EXPECT_GT(lines[1].size(), ("[Plugin LoadLibrary] NG: " + junk + "/Plugin.so: ").size());
    // The reason is a format whose argument is kept apart. Text from the loader has no fixed part
    // and gives "%s" alone, while the missing module below gives a sentence with the file name as
    // its argument.
    EXPECT_EQ(junkPlugin->FailureReason(), "%s");
    auto emptyPlugin = Make<CFullPlugin>(empty);
    EXPECT_EQ(emptyPlugin->Load(), 0);
    EXPECT_EQ(TextLines(emptyPlugin->LoadLog()),
              (std::vector<std::string>{"[Plugin] " + empty + "/Plugin.so",
                                        "[Plugin LoadLibrary] NG: The folder holds no module "
                                        "Plugin.so."}));
    EXPECT_EQ(emptyPlugin->FailureReason(), "The folder holds no module %s.");
    EXPECT_EQ(emptyPlugin->FailureArg(), "Plugin.so");
}

// The settings make the plug-in fill its text fields to the last byte without a terminator and
// pass null for the custom texts.
TEST_F(PluginLoad, QueryTextsAreReadWithinTheirFieldsAndNullPointersAreEmpty) {
    const std::string folder = program.AddFull("Unterminated", "noterm=1\nnullcustom=1\n");
    auto plugin = Make<CFullPlugin>(folder);
    ASSERT_EQ(plugin->Load(), 1) << plugin->LoadLog();
    // 256 characters is the field's full length. Reading until a zero byte would run on into
    // whatever follows the field.
    EXPECT_EQ(plugin->PluginId(), std::string(256, 'I'));
    EXPECT_EQ(plugin->GetPanelTypeName(), std::string(256, 'N'));
    EXPECT_EQ(plugin->Custom1.Label, "");
    EXPECT_EQ(plugin->Custom1.Preset, "");
    // This plug-in was not configured with icon=1, so it offers no bitmap, and the load succeeds
    // without one.
    EXPECT_FALSE(plugin->Type.IconBitmap.IsOk());
}

TEST_F(PluginLoad, XmlKindGetsOnlyTheDataCallbacksAndReadsItsFolder) {
    const std::string folder =
        program.AddXml("Zuna",
                       "<BASICINFO><PLUGINID>ZUNA-FTP-PUSH</PLUGINID>"
                       "<PANELTYPENAME>ZUNA &amp; FTP</PANELTYPENAME><BGCOLOR>008080</BGCOLOR>"
                       "</BASICINFO><SUPPORTEDFUNCTIONS><SCHEDULE>1</SCHEDULE>"
                       "<POWERON>1</POWERON></SUPPORTEDFUNCTIONS>",
                       "icon=1\n");
    auto plugin = Make<CXmlPlugin>(folder);
    ASSERT_EQ(plugin->Load(), 1) << plugin->LoadLog();

    // The log has the same form as the full kind's, but the ID in its last line comes from
    // PluginInfo.xml.
    EXPECT_EQ(TextLines(plugin->LoadLog()),
              LoadedLog(folder + "/Hoister.so", kXmlExports, false, "ZUNA-FTP-PUSH"));

    const std::string work = program.DataFolder() + "/plugins/Common/Zuna";
    // The work folder lies under plugins/Common, where the full kind's lies under plugins/Sample.
    // The two dashes stand for callbacks this kind is not given; the data callbacks D, T and P are
    // there.
    EXPECT_EQ(TextLines(PluginProgramFolder::Calls(folder))[0],
              "OnInitPlugin 1 0 2 0|" + program.Program() + "|" + folder + "|" + work + "|--DTP");
    EXPECT_TRUE(os::IsFolder(work));
    EXPECT_EQ(plugin->GetPanelTypeName(), "ZUNA & FTP");
    // "008080" is red 00, green 80 and blue 80. With blue in the highest byte that is 0x808000.
    EXPECT_EQ(plugin->Info.Type.BackgroundColour, 0x808000u);
    EXPECT_EQ(plugin->Info.Type.TextColour, 0x112233u) << "the plug-in's value";
    EXPECT_EQ(plugin->Info.Type.SpecVersionMajor, 2);
    EXPECT_EQ(plugin->Info.Functions.Schedule, 1);
    EXPECT_EQ(plugin->Info.Functions.PowerOn, 1);
    EXPECT_EQ(plugin->Info.Functions.Reboot, 0);
    EXPECT_EQ(plugin->Info.Type.IconBitmap.Width, 2) << "the plug-in's icon without icon.bmp";
    EXPECT_NE(plugin->GetOnPackage(), nullptr);
    // OnUnPackage is among the exports the XML test plug-in lacks, so its getter gives null. Code
    // that calls through these getters has to check first.
    EXPECT_EQ(plugin->GetOnUnPackage(), nullptr);
    const char* args[3] = {"Spring.lsch", "Spring", "/nowhere"};
    // The panel may be null here. It is passed on as it is, and the plug-in records it as
    // "(null)".
    EXPECT_EQ(plugin->CallOnCheckScheduleValidation(nullptr, args), 1);
    EXPECT_NE(PluginProgramFolder::Calls(folder).find(
                  "OnCheckScheduleValidation (null) Spring.lsch Spring /nowhere"),
              std::string::npos);
}

TEST_F(PluginLoad, XmlKindFolderFilesDecide) {
    // A 1 x 1 white icon.bmp.
    const std::string bmp = std::string("BM") + std::string(8, '\0') +
                            std::string("\x36\0\0\0", 4) +
                            std::string("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16) +
                            std::string(24, '\0') + std::string("\xff\xff\xff\0", 4);
    // One folder's files and the outcome. Id does double duty: it is the ID a successful load must
    // report, and an empty one means the load has to fail.
    struct Case {
        const char* name;
        std::string pluginInfo;  // "-": no file
        const char* deny;
        const char* icon;
        const char* id;  // "": the load fails
        int iconWidth;
    };
    // A missing or empty PluginInfo.xml fails the load, though ReadPluginInfoXml itself accepts an
    // empty text. A single blank is enough to load, and then the plug-in's own ID FAKE-XML stays.
    // A BASICINFO section that lacks the ID or the type name fails, while having no such section
    // does not.
    const Case cases[] = {
        {"Plain", PluginProgramFolder::BasicInfo("A&amp;B"), nullptr, nullptr, "A&B", 0},
        {"NoBasicInfo", "<SUPPORTEDFUNCTIONS></SUPPORTEDFUNCTIONS>", nullptr, nullptr, "FAKE-XML",
         0},
        {"NoFile", "-", nullptr, nullptr, "", 0},
        {"EmptyFile", "", nullptr, nullptr, "", 0},
        {"Blank", " ", nullptr, nullptr, "FAKE-XML", 0},
        {"NoId", "<BASICINFO><PANELTYPENAME>x</PANELTYPENAME></BASICINFO>", nullptr, nullptr, "",
         0},
        {"BlankTag",
         "<BASICINFO><PLUGINID >X</PLUGINID ><PANELTYPENAME>x</PANELTYPENAME></BASICINFO>", nullptr,
         nullptr, "", 0},
        {"DenyAll", PluginProgramFolder::BasicInfo("D1"), " all \r\n", nullptr, "", 0},
        {"DenyMe", PluginProgramFolder::BasicInfo("D2"), "Vigilo.exe\nmarvik.exe\n", nullptr, "",
         0},
        {"DenyOther", PluginProgramFolder::BasicInfo("D3"), "Vigilo.exe\nTempora.exe\n", nullptr,
         "D3", 0},
        {"Icon", PluginProgramFolder::BasicInfo("I1"), nullptr, "bmp", "I1", 1},
        {"BadIcon", PluginProgramFolder::BasicInfo("I2"), nullptr, "junk", "I2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = program.AddXml(c.name, "");
        if (c.pluginInfo != "-") {
            testsupport::WriteFile(folder + "/PluginInfo.xml", c.pluginInfo);
        }
        if (c.deny) {
            testsupport::WriteFile(folder + "/Deny.txt", c.deny);
        }
        if (c.icon) {
            // The other content is a one-byte file that is no bitmap. It costs the plug-in its
            // icon, width 0, but not the load.
            testsupport::WriteFile(folder + "/icon.bmp", std::string(c.icon) == "bmp" ? bmp : "x");
        }
        // Comes after the files are written, because Load reads them.
        auto plugin = Make<CXmlPlugin>(folder);
        const bool loads = *c.id != '\0';
        EXPECT_EQ(plugin->Load(), loads ? 1 : 0) << c.name << "\n" << plugin->LoadLog();
        EXPECT_EQ(plugin->PluginId(), c.id) << c.name;
        EXPECT_EQ(plugin->Info.Type.IconBitmap.Width, c.iconWidth) << c.name;
        if (!loads) {
            // A denied program and a bad PluginInfo.xml end with the same line, so the log alone
            // doesn't tell them apart. Either way the plug-in still gets its OnUnInitPlugin, as
            // the next check shows.
            EXPECT_EQ(TextLines(plugin->LoadLog()).back(),
                      "[Plugin Initialize] NG: Its initialization failed.")
                << c.name;
            EXPECT_NE(PluginProgramFolder::Calls(folder).find("OnUnInitPlugin"), std::string::npos);
        }
    }
}

TEST_F(PluginLoad, FolderLoaderKeepsWhatLoadsNumberedInNameOrder) {
    // The folders are made out of name order, so the order in the list must come from sorting the
    // names. The third plug-in refuses to initialise.
    program.AddFull("b", "id=B\n");
    program.AddFull("a", "id=A\n");
    program.AddFull("c", "init=0\n");
    // A plain file among the folders is passed over and adds nothing to the log or the failures.
    testsupport::WriteFile(program.Sample() + "/not-a-folder", "");

    CPluginArray<CFullPlugin> list;
    EXPECT_EQ(LoadPluginFolder(list, program.Sample()), 2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAtOneBased(1)->PluginId(), "A");
    EXPECT_EQ(list.GetAtOneBased(2)->PluginId(), "B");
    // A plug-in's number is its one-based place in the list. Places 0 and 3 lie just outside the
    // two entries and give null.
    EXPECT_EQ(list.GetAtOneBased(2)->Number(), 2);
    EXPECT_EQ(list.GetAtOneBased(0), nullptr);
    EXPECT_EQ(list.GetAtOneBased(3), nullptr);
    EXPECT_EQ(list.FindById("B"), list.GetAtOneBased(2));
    EXPECT_EQ(list.FindById("b"), nullptr) << "IDs compare case-sensitively";
    EXPECT_EQ(list.FindById(""), nullptr);
    // The text joins the logs of the plug-ins tried in name order, so it opens with "a" and closes
    // with "c".
    const std::vector<std::string> text = TextLines(list.LoadText);
    EXPECT_EQ(text.front(), "[Plugin] " + program.Sample() + "/a/Plugin.so");
    EXPECT_EQ(text.back(), "[Plugin Initialize] NG: Its initialization failed.")
        << "the failed one's log is kept too";
    // The list keeps which one failed and why.
    ASSERT_EQ(list.LoadFailures.size(), 1u);
    EXPECT_EQ(list.LoadFailures[0].path, program.Sample() + "/c/Plugin.so");
    EXPECT_EQ(list.LoadFailures[0].reason, "Its initialization failed.");

    // A second load starts from an empty list; the text grows.
    const size_t before = list.LoadText.size();
    EXPECT_EQ(LoadPluginFolder(list, program.Sample()), 2);
    // The same folders give the same log again, so the text is exactly twice as long. Loading
    // clears the plug-ins but not this text.
    EXPECT_EQ(list.LoadText.size(), 2 * before);
    list.RemoveAll();
    // Removing the plug-ins unloads them, which is why the last thing "a" recorded is
    // OnUnInitPlugin.
    EXPECT_EQ(TextLines(PluginProgramFolder::Calls(program.Sample() + "/a")).back(),
              "OnUnInitPlugin");
    EXPECT_EQ(LoadPluginFolder(list, program.Program() + "/nowhere"), 0);
}

// This kind is built into the program and needs no module, so empty folders are enough to have it
// tried three times.
TEST_F(PluginLoad, OnlyTheFirstBuiltInLoadsInAProcess) {
    for (const char* name : {"one", "two", "three"}) {
        CreateFolderPath(program.Program() + "/" + name);
    }
    CPluginArray<CHttpPullStandardPlugin> list;
    // The names sort as one, three, two. The first folder gives the working instance; the other
    // two are turned away with a single log line each.
    EXPECT_EQ(LoadPluginFolder(list, program.Program()), 1);
    EXPECT_EQ(TextLines(list.LoadText),
              (std::vector<std::string>{"[Plugin] *HttpPullStandard*", "[Plugin Initialize] OK",
                                        "[Plugin GetPluginID] PC-HTTP-PULL",
                                        "[Plugin] --DUMMY FILE--", "[Plugin] --DUMMY FILE--"}));
    CHttpPullStandardPlugin* pull = list.FindById("PC-HTTP-PULL");
    ASSERT_NE(pull, nullptr);
    EXPECT_EQ(pull->Type.BackgroundColour, 0x666699u);
    EXPECT_EQ(pull->Type.PanelIcon, 13);
    EXPECT_EQ(pull->GetPanelTypeName(), "Viewer PC(PULL type distribution)");
    // The count belongs to the class and not to the list, which is how later instances find out
    // that one is already loaded.
    EXPECT_EQ(CHttpPullStandardPlugin::LoadedCount(), 1);

    // An instance outside the list is refused too, so the limit holds for the process and not per
    // list.
    CHttpPullStandardPlugin another;
    EXPECT_EQ(another.Load(), 0);
    // Removing the loaded instance brings the count back to 0. If it stayed at 1, no later load in
    // this process could succeed.
    list.RemoveAll();
    EXPECT_EQ(CHttpPullStandardPlugin::LoadedCount(), 0);
}
