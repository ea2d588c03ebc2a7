// A temporary program folder laid out with the test plug-in modules, as a
// host finds them: plugins/Sample/<name>/Plugin.so (full kind) and
// plugins/Common/<name>/Hoister.so with PluginInfo.xml (xml kind). The
// running program appears as "<program folder>/Marvik", and the data folder
// is a private one (made at once, as a program's start makes it), for the
// life of the object.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/fileio.h"
#include "os/program_path.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

using testsupport::TextLines;

class PluginProgramFolder {
public:
    PluginProgramFolder() {
        CreateFolderPath(Program());
        CreateFolderPath(DataFolder());
        os::SetModulePathForTest(Program() + "/Marvik");
        ResetDataFolderCacheForTest();
    }
    ~PluginProgramFolder() {
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
    }
    PluginProgramFolder(const PluginProgramFolder&) = delete;
    PluginProgramFolder& operator=(const PluginProgramFolder&) = delete;

    std::string Program() const { return m_env.Root() / "program"; }
    std::string DataFolder() const { return m_env.DefaultDataFolder(); }
    std::string Sample() const { return Program() + "/plugins/Sample"; }
    std::string Common() const { return Program() + "/plugins/Common"; }

    // A full-kind plug-in folder holding `module` as Plugin.so, with its
    // fake.cfg.
    std::string AddFull(const std::string& name, const std::string& config = "",
                        const std::string& module = "fake_full_plugin.so") const {
        return Add(Sample() + "/" + name, "Plugin.so", module, config);
    }
    // An xml-kind plug-in folder holding `module` as Hoister.so, with the
    // given PluginInfo.xml (none when empty) and fake.cfg.
    std::string AddXml(const std::string& name, const std::string& pluginInfo,
                       const std::string& config = "",
                       const std::string& module = "fake_xml_plugin.so") const {
        const std::string folder = Add(Common() + "/" + name, "Hoister.so", module, config);
        if (!pluginInfo.empty()) {
            testsupport::WriteFile(folder + "/PluginInfo.xml", pluginInfo);
        }
        return folder;
    }
    // A PluginInfo.xml with just the two required keys.
    static std::string BasicInfo(const std::string& id, const std::string& name = "Fake") {
        return "<BASICINFO><PLUGINID>" + id + "</PLUGINID><PANELTYPENAME>" + name +
               "</PANELTYPENAME></BASICINFO>";
    }
    // What the plug-in in `folder` recorded, one call per line.
    static std::string Calls(const std::string& folder) {
        const std::string path = folder + "/calls.log";
        return os::PathExists(path) ? testsupport::ReadFile(path) : std::string();
    }

private:
    std::string Add(const std::string& folder, const char* file, const std::string& module,
                    const std::string& config) const {
        CreateFolderPath(folder);
        EXPECT_TRUE(os::CopyFileNoReplace(testsupport::HelperPath(module), folder + "/" + file))
            << module;
        if (!config.empty()) {
            testsupport::WriteFile(folder + "/fake.cfg", config);
        }
        return folder;
    }

    testsupport::ScopedTestEnvironment m_env;
};
