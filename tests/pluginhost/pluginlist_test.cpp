/*
 * Lays out plug-in folders in a temporary program folder, loads them through CPluginList and
 * checks their order, numbering, lookup by ID and removal.
 */
#include "pluginhost/pluginlist/pluginlist.h"

#include <gtest/gtest.h>

#include "tests/fakes/plugins/plugin_folders.h"

TEST(PluginList, LoadsTheSubFoldersInNameOrderAndSkipsWhatDoesNotLoad) {
    PluginProgramFolder folder;
    // Made in an order that is not the names' order.
    folder.AddXml("c", PluginProgramFolder::BasicInfo("ZUNA-C"));
    CreateFolderPath(folder.Common() + "/b");  // no module: not loaded
    folder.AddXml("a", PluginProgramFolder::BasicInfo("ZUNA-A"));
    testsupport::WriteFile(folder.Common() + "/readme.txt", "not a plug-in");

    CPluginList list;
    ASSERT_EQ(list.LoadFolder(folder.Common()), 2);
    EXPECT_EQ(list.GetAt(0)->PluginId(), "ZUNA-A");
    EXPECT_EQ(list.GetAt(0)->Number(), 1);
    // Numbers count the plug-ins that loaded, not the folders: "b" holds no module, so "c" follows
    // "a" directly as number 2.
    EXPECT_EQ(list.GetAt(1)->PluginId(), "ZUNA-C");
    EXPECT_EQ(list.GetAt(1)->Number(), 2);
    EXPECT_EQ(list.FindById("ZUNA-C"), list.GetAt(1));
    EXPECT_EQ(list.FindById("zuna-c"), nullptr) << "IDs match exactly";
    EXPECT_EQ(list.FindById(""), nullptr);
    EXPECT_EQ(list.FindDuplicateId(), "");

    folder.AddXml("d", PluginProgramFolder::BasicInfo("ZUNA-A"));
    ASSERT_EQ(list.LoadFolder(folder.Common()), 3) << "a new load starts empty";
    // Folders "a" and "d" now carry the same ID. Both stay in the list; the duplicate is only
    // reported.
    EXPECT_EQ(list.FindDuplicateId(), "ZUNA-A");
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_NE(PluginProgramFolder::Calls(folder.Common() + "/a").find("OnUnInitPlugin"),
              std::string::npos);

    EXPECT_EQ(list.LoadFolder(folder.Common() + "/missing"), 0);
}
