/*
 * Keeps the xml plug-ins found in the sub-folders of one folder and looks them up by ID. The list
 * owns them, so a pointer got from it is good only until the next LoadFolder or RemoveAll, since a
 * load empties the list first.
 */
#include "monitor/pluginlist/pluginlist.h"

#include <dirent.h>

#include <algorithm>

#include "os/fileio.h"

CPluginList::~CPluginList() {
    RemoveAll();
}

int CPluginList::LoadFolder(const std::string& folder) {
    RemoveAll();
    // The names are gathered before any load because readdir gives no fixed order. A folder that
    // cannot be opened leaves them empty, and the result is 0.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && os::IsFolder(os::JoinPath(folder, name))) {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto plugin = std::make_unique<CXmlPlugin>();
        plugin->SetFolder(os::JoinPath(folder, name));
        plugin->SetName(name);
        if (plugin->Load()) {
            // Numbers start at 1 and leave no gap for a skipped folder: with a, b and c, where b
            // fails, c gets 2.
            plugin->SetNumber(GetCount() + 1);
            m_plugins.push_back(std::move(plugin));
        }
    }
    return GetCount();
}

CXmlPlugin* CPluginList::FindById(const std::string& id) const {
    if (id.empty()) {
        return nullptr;
    }
    for (const auto& plugin : m_plugins) {
        if (plugin->PluginId() == id) {
            return plugin.get();
        }
    }
    return nullptr;
}

void CPluginList::RemoveAll() {
    for (auto& plugin : m_plugins) {
        plugin->Unload();
    }
    m_plugins.clear();
}

std::string CPluginList::FindDuplicateId() const {
    for (size_t i = 0; i < m_plugins.size(); ++i) {
        for (size_t j = i + 1; j < m_plugins.size(); ++j) {
            if (m_plugins[i]->PluginId() == m_plugins[j]->PluginId()) {
                return m_plugins[i]->PluginId();
            }
        }
    }
    return std::string();
}
