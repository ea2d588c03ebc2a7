// The plug-ins of the xml kind that the status monitor and the reservation
// scheduler use: one per sub-folder of plugins/Common, loaded in the order
// of the sub-folders' names (byte order, so a plug-in's number does not
// depend on the file system), unloaded all at once at the end. The list is
// the plug-in host's own array and loader; this class adds the bounds-checked
// access and the duplicate-ID check of the two programs' start-up.
//
//   CPluginList plugins;
//   plugins.LoadFolder(programFolder + "/plugins/Common");
//   if (const CXmlPlugin* p = plugins.FindById(panel.PluginId)) ...
#pragma once

#include <string>

#include "pluginhost/pluginarray.h"
#include "pluginhost/xmlplugin.h"

class CPluginList {
public:
    CPluginList() = default;
    CPluginList(const CPluginList&) = delete;
    CPluginList& operator=(const CPluginList&) = delete;

    // Unloads what was loaded, then loads every sub-folder; a sub-folder
    // whose plug-in does not load is skipped. Returns the number loaded.
    int LoadFolder(const std::string& folder) { return LoadPluginFolder(m_plugins, folder); }
    // The first plug-in whose ID equals id exactly; null for an empty id.
    CXmlPlugin* FindById(const std::string& id) const { return m_plugins.FindById(id); }
    // Unloads and deletes every plug-in.
    void RemoveAll() { m_plugins.RemoveAll(); }

    int GetCount() const { return m_plugins.GetCount(); }
    CXmlPlugin* GetAt(int index) const {
        return index >= 0 && index < GetCount() ? m_plugins.GetAt(index) : nullptr;
    }
    // The sub-folders of the last load whose plug-in did not load, and why.
    const std::vector<CPluginArray<CXmlPlugin>::LoadFailure>& LoadFailures() const {
        return m_plugins.LoadFailures;
    }
    // One log line per such plug-in: "[Plugin] <module> cannot be loaded: <why>".
    std::vector<std::string> LoadFailureLines() const;
    // The ID that two loaded plug-ins share (the first such pair in list
    // order), or an empty text when every ID is unique.
    std::string FindDuplicateId() const;

private:
    CPluginArray<CXmlPlugin> m_plugins;
};
