// CPluginArray: the plug-ins of one kind that a host keeps, numbered from 1
// in the order they loaded, with the load logs of every plug-in the loader
// tried. Emptying the list (or destroying it) unloads each plug-in and then
// destroys it.
//
//   CPluginArray<CXmlPlugin> xml;
//   LoadPluginFolder(xml, programFolder + "/plugins/Common");
//   if (CXmlPlugin* p = xml.FindById("ZUNA-FTP-PUSH")) ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pluginhost/pluginbase.h"

template <typename T>
class CPluginArray {
public:
    CPluginArray() = default;
    ~CPluginArray() { RemoveAll(); }
    CPluginArray(const CPluginArray&) = delete;
    CPluginArray& operator=(const CPluginArray&) = delete;

    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    T* GetAt(int index) const { return m_items[size_t(index)].get(); }
    // The plug-in numbered n, or null when n is outside 1..count.
    T* GetAtOneBased(int n) const {
        return n < 1 || n > GetCount() ? nullptr : m_items[size_t(n - 1)].get();
    }
    // The first plug-in whose ID equals the text exactly; null for "".
    T* FindById(const std::string& id) const {
        if (id.empty()) {
            return nullptr;
        }
        for (const auto& item : m_items) {
            if (item->PluginId() == id) {
                return item.get();
            }
        }
        return nullptr;
    }
    // Appends a loaded plug-in and numbers it.
    T* Add(std::unique_ptr<T> plugin) {
        plugin->SetNumber(GetCount() + 1);
        m_items.push_back(std::move(plugin));
        return m_items.back().get();
    }
    // Unloads and destroys every plug-in, last first; the load text stays.
    void RemoveAll() {
        while (!m_items.empty()) {
            m_items.back()->Unload();
            m_items.pop_back();
        }
    }
    typename std::vector<std::unique_ptr<T>>::const_iterator begin() const {
        return m_items.begin();
    }
    typename std::vector<std::unique_ptr<T>>::const_iterator end() const { return m_items.end(); }

    // The load logs of every plug-in the loader tried, kept across loads.
    std::string LoadText;
    // The plug-ins of the last load that did not load, and why.
    struct LoadFailure {
        std::string path;    // the module
        std::string reason;  // English, its one "%s" is arg
        std::string arg;
    };
    std::vector<LoadFailure> LoadFailures;

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// The sub-folders of a plug-in kind's folder in the order they are loaded:
// by name, byte order, "." and ".." left out. False when the folder cannot
// be listed.
bool ListPluginFolders(const std::string& folder, std::vector<std::string>& names);

// The loader of one kind: empties the list, then makes one object per
// sub-folder of `folder`, loads it, and keeps it when it loaded. Every
// object's load log is added to the list's text. Returns the number kept.
template <typename T>
int LoadPluginFolder(CPluginArray<T>& list, const std::string& folder) {
    list.RemoveAll();
    list.LoadFailures.clear();
    std::vector<std::string> names;
    if (!ListPluginFolders(folder, names)) {
        return 0;
    }
    for (const std::string& name : names) {
        auto plugin = std::make_unique<T>();
        plugin->SetFolder(folder + "/" + name);
        plugin->SetName(name);
        const int loaded = plugin->Load();
        list.LoadText += plugin->LoadLog();
        if (loaded) {
            list.Add(std::move(plugin));
        } else {
            list.LoadFailures.push_back(
                {plugin->ModulePath(), plugin->FailureReason(), plugin->FailureArg()});
        }
    }
    return list.GetCount();
}
