// What the status monitor's tests share: a program folder with plug-ins and
// a private data folder, the panel and group tables written through the
// database layer, and the core's objects over them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/log.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "qvxdb/qvxdb.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/scriptedprompt.h"

struct HostSpec {
    HostSpec(std::string host_, std::string name_ = {}, uint32_t group_ = 0, int port_ = 21,
             std::string pluginId_ = {}, std::string pluginText_ = {}, std::string mac_ = {},
             std::string password_ = "Pw-0f-viewer", uint32_t next_ = 0)
        : host(std::move(host_)),
          name(std::move(name_)),
          group(group_),
          port(port_),
          pluginId(std::move(pluginId_)),
          pluginText(std::move(pluginText_)),
          mac(std::move(mac_)),
          password(std::move(password_)),
          next(next_) {}
    std::string host;
    std::string name;
    uint32_t group;
    int port;
    std::string pluginId;
    std::string pluginText;
    std::string mac;
    std::string password;
    uint32_t next;
};

// Writes Hosts.csv of the data folder.
void WriteHosts(const std::vector<HostSpec>& hosts);
// Writes Groups.csv of the data folder as it is given (lines of the table).
void WriteGroups(const std::string& lines);
// An xml plug-in in plugins/Common/<folder> with the ID and the supported
// functions given as "<SCREENCAPTURE>1</SCREENCAPTURE>"...
std::string PluginInfo(const std::string& id, const std::string& functions = std::string());

class MonitorFixture : public ::testing::Test {
protected:
    MonitorFixture();
    // The settings, plug-ins and panel list, made from the files as they are
    // now; the panels are loaded into a fresh Watcher folder.
    int LoadAll();
    std::string Watcher() const { return m_folder.DataFolder() + "/Watcher"; }
    std::string DataFolder() const { return m_folder.DataFolder(); }
    CWatchPanel* Panel(const std::string& host) const;

    PluginProgramFolder m_folder;
    testsupport::ScriptedPrompt m_prompt;
    std::shared_ptr<CWatchSettings> m_settings;
    std::shared_ptr<CPluginList> m_plugins;
    std::shared_ptr<CWatchPanelList> m_list;
};
