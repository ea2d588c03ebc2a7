/*
 * Records the packages of a batch and finds one again by owner and file. Add stores the file's
 * identity as it is at that moment, and Find compares it with the identity at look-up.
 */
#include "manager/core/builtpackage.h"

#include <sys/stat.h>

#include "manager/core/panelstatus.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"

CBuiltPackageOwner BuiltPackageOwnerOf(const CPanelStatus& panel) {
    CBuiltPackageOwner owner;
    owner.Pull = panel.IsPull();
    if (panel.XmlPlugin) {
        // An xml plug-in wins when a panel has both.
        owner.PluginId = panel.XmlPlugin->PluginId();
    } else if (panel.FullPlugin) {
        owner.PluginId = panel.FullPlugin->PluginId();
    }
    return owner;
}

CBuiltPackage::CBuiltPackage(std::string key, CBuiltPackageOwner owner, std::string packageId,
                             std::string packagePath)
    : Key(std::move(key)),
      PackageId(std::move(packageId)),
      PackagePath(std::move(packagePath)),
      Owner(std::move(owner)) {}

const CBuiltPackage* CBuiltPackageList::Find(const std::string& file,
                                             const CBuiltPackageOwner& owner) const {
    struct stat st {};
    const bool known = !file.empty() && ::stat(file.c_str(), &st) == 0;
    for (const auto& entry : m_entries) {
        if (!(entry->Owner == owner)) {
            continue;
        }
        // "/data/a.lsch" and "/data/./a.lsch" match by inode while the file exists. If it is
        // missing on either side, only equal text matches. A file replaced under the same name has
        // a new inode and is built again.
        const bool same = known && entry->m_known
                              ? entry->m_device == st.st_dev && entry->m_inode == st.st_ino
                              : entry->Key == file;
        if (same) {
            return entry.get();
        }
    }
    return nullptr;
}

void CBuiltPackageList::Add(const std::string& file, const CBuiltPackageOwner& owner,
                            std::string packageId, std::string packagePath) {
    auto entry =
        std::make_unique<CBuiltPackage>(file, owner, std::move(packageId), std::move(packagePath));
    struct stat st {};
    if (!file.empty() && ::stat(file.c_str(), &st) == 0) {
        entry->m_known = true;
        entry->m_device = st.st_dev;
        entry->m_inode = st.st_ino;
    }
    // Repeated keys are kept, and Find returns the earliest match. Entries are held by pointer, so
    // a result of Find stays valid while the list grows.
    m_entries.push_back(std::move(entry));
}
