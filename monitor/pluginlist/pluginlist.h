// The plug-ins of the xml kind that the status monitor and the reservation
// scheduler use: one per sub-folder of plugins/Common, loaded in the order
// of the sub-folders' names (byte order, so a plug-in's number does not
// depend on the file system), unloaded all at once at the end.
//
//   CPluginList plugins;
//   plugins.LoadFolder(programFolder + "/plugins/Common");
//   if (const CXmlPlugin* p = plugins.FindById(panel.PluginId)) ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "manager/core/pluginhost/xmlplugin.h"

class CPluginList {
public:
    CPluginList() = default;
    ~CPluginList();
    CPluginList(const CPluginList&) = delete;
    CPluginList& operator=(const CPluginList&) = delete;

    // Unloads what was loaded, then loads every sub-folder; a sub-folder
    // whose plug-in does not load is skipped. Returns the number loaded.
    int LoadFolder(const std::string& folder);
    // The first plug-in whose ID equals id exactly; null for an empty id.
    CXmlPlugin* FindById(const std::string& id) const;
    // Unloads and deletes every plug-in.
    void RemoveAll();

    int GetCount() const { return int(m_plugins.size()); }
    CXmlPlugin* GetAt(int index) const {
        return index >= 0 && index < GetCount() ? m_plugins[size_t(index)].get() : nullptr;
    }
    // The ID that two loaded plug-ins share (the first such pair in list
    // order), or an empty text when every ID is unique.
    std::string FindDuplicateId() const;

private:
    std::vector<std::unique_ptr<CXmlPlugin>> m_plugins;
};
