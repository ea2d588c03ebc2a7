// The plug-in host loads Hoister from plugins/Common/Hoister of its program
// folder, as the manager, the status monitor and the reservation scheduler
// do.
#include <gtest/gtest.h>

#include "pluginhost/xmlplugin.h"
#include "recorder/recorder.h"
#include "tests/fakes/plugins/plugin_folders.h"

// Loads the same folder twice, first without and then with the two outside programs, to show that
// the refusal comes from the module's init and passes once they are there.
TEST(HoisterHost, TheXmlPluginHostLoadsIt) {
    PluginProgramFolder folders;
    const std::string folder = folders.Common() + "/Hoister";
    CreateFolderPath(folder);
    for (const char* file : {"Hoister.so", "PluginInfo.xml"}) {
        ASSERT_TRUE(os::CopyFileNoReplace(
            testsupport::HelperPath(std::string("plugins/Common/Hoister/") + file),
            folder + "/" + file));
    }
    // The second attempt uses a new object, so nothing the failed Load left in this one can
    // influence it.
    CXmlPlugin refused;
    refused.SetFolder(folder);
    refused.SetName("Hoister");
    EXPECT_EQ(refused.Load(), 0) << "no zunaArchive and zunaSkedda beside the host";

    // These go into the program folder, not beside the module; the fake recorder stands under both
    // names.
    for (const char* program : {"zunaArchive", "zunaSkedda"}) {
        ASSERT_TRUE(os::CopyFileNoReplace(testsupport::HelperPath("fake_recorder"),
                                          folders.Program() + "/" + program));
    }
    CXmlPlugin plugin;
    plugin.SetFolder(folder);
    plugin.SetName("Hoister");
    ASSERT_EQ(plugin.Load(), 1) << plugin.LoadLog();
    // The values are those of the module's query record, here after the host has copied them into
    // its own fields.
    EXPECT_STREQ(plugin.GetPluginID(), "ZUNA-FTP-PUSH");
    EXPECT_EQ(plugin.GetPanelTypeName(), "ZUNA端末(FTP)");
    EXPECT_EQ(plugin.Info.Type.SpecVersionMajor, 2);
    EXPECT_EQ(plugin.Info.Type.PluginVersionMinor, 1);
    EXPECT_EQ(plugin.Info.Type.IconBitmap.Width, 40);
    EXPECT_EQ(plugin.Info.Functions.Schedule, 1);
    // The log and the Temp folder are made by the module's init, so finding them here shows which
    // work folder the host handed over.
    EXPECT_TRUE(os::IsRegularFile(plugin.WorkFolder + "/Log/zuna.log"));
    EXPECT_TRUE(os::IsFolder(plugin.WorkFolder + "/Temp"));
    EXPECT_EQ(plugin.Unload(), 1);
}
