/*
 * Writes the host and group tables of the test's data folder and builds the monitor's settings,
 * plug-in list and panel list over them. A test writes its files first, then calls LoadAll, then
 * finds panels by host with Panel. LoadAll replaces the panel list, so a pointer from an earlier
 * Panel call has to be fetched again.
 */
#include "tests/monitor/core/monitorfixture.h"

#include <cstring>

#include "os/fileio.h"
#include "shared/datafolder.h"

namespace {

template <size_t N>
void Set(char (&field)[N], const std::string& text) {
    // strncpy leaves no end mark when the text fills the field, so the last byte is set below;
    // longer text is cut to N - 1 bytes.
    std::strncpy(field, text.c_str(), N - 1);
    field[N - 1] = '\0';
}

}  // namespace

void WriteHosts(const std::vector<HostSpec>& hosts) {
    std::string path;
    ASSERT_TRUE(GetHostsCsvPath(path));
    const QVXDB_HANDLE table = QVXDB_OpenHostTable(nullptr);
    ASSERT_NE(table, 0u);
    for (const HostSpec& h : hosts) {
        QVXDB_HOST_DATA r{};
        r.GroupId = h.group;
        Set(r.Name, h.name.empty() ? "Panel " + h.host : h.name);
        Set(r.HostKey, h.host);
        Set(r.MacAddress, h.mac);
        Set(r.FtpUser, "viewer");
        Set(r.FtpPassword, h.password);
        r.FtpPort = uint32_t(h.port);
        r.Reserved = h.next;
        Set(r.PluginId, h.pluginId);
        Set(r.Custom1, h.pluginText);
        ASSERT_NE(QVXDB_InsertHost(table, -1, &r), 0) << QVXDB_GetLastErrorMessage();
    }
    ASSERT_NE(QVXDB_SaveHostTable(table, path.c_str()), 0) << QVXDB_GetLastErrorMessage();
    QVXDB_CloseHostTable(table);
}

void WriteGroups(const std::string& lines) {
    std::string path;
    ASSERT_TRUE(GetGroupsCsvPath(path));
    testsupport::WriteFile(path, lines);
}

std::string PluginInfo(const std::string& id, const std::string& functions) {
    return PluginProgramFolder::BasicInfo(id) + "<SUPPORTEDFUNCTIONS>" + functions +
           "</SUPPORTEDFUNCTIONS>";
}

MonitorFixture::MonitorFixture() = default;

int MonitorFixture::LoadAll() {
    // The old list was built over the old settings and plug-ins, so it goes before they are
    // replaced.
    m_list.reset();
    m_plugins = std::make_shared<CPluginList>();
    m_plugins->LoadFolder(m_folder.Common());
    m_settings = std::make_shared<CWatchSettings>(VirtualScreen{1920, 1080});
    m_list = std::make_shared<CWatchPanelList>(*m_settings, *m_plugins, m_prompt);
    os::RemoveTree(Watcher(), DataFolder());
    CreateFolderPath(Watcher());
    m_list->Lock();
    const int count = m_list->Load(Watcher());
    m_list->Unlock();
    return count;
}

CWatchPanel* MonitorFixture::Panel(const std::string& host) const {
    for (int i = 0; i < m_list->GetPanelCount(); ++i) {
        if (m_list->GetPanel(i)->Host == host) {
            return m_list->GetPanel(i);
        }
    }
    // Null for a host that was not loaded; tests dereference the result, so the host must be in
    // the table.
    return nullptr;
}
