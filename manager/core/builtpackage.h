// CBuiltPackage and CBuiltPackageList: the packages built during one confirm
// batch, so that panels given the same content in the batch share one
// package. The document keeps one list per kind (schedule, break-in
// program, scroll message, updater); the builders add to them and the batch
// empties its kind's list before it starts.
//
//   const CBuiltPackage* built = list.Find(panel.Schedule.File, OwnerOf(panel));
//   if (!built) ... build, then list.Add(file, owner, id, cabinetPath) ...
//
// A package is shared only by panels of one side (pull or push) and one
// plug-in: their packages lie in other folders, are checked and packed by
// other plug-ins, or are built by another builder. Files match when they
// are the same file (same device and inode when both exist, so two
// spellings of one file share), otherwise when their texts are equal.
// Used on the user-interface thread only.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class CPanelStatus;

// What a package is built for, beside its content.
struct CBuiltPackageOwner {
    bool Pull = false;
    std::string PluginId;  // the panel's xml- or full-kind plug-in; empty for none

    bool operator==(const CBuiltPackageOwner&) const = default;
};

// The owner a panel's packages are built for.
CBuiltPackageOwner BuiltPackageOwnerOf(const CPanelStatus& panel);

class CBuiltPackage {
public:
    CBuiltPackage(std::string key, CBuiltPackageOwner owner, std::string packageId,
                  std::string packagePath);

    // An entry that records a failed build of its key in this batch.
    bool IsFailure() const { return PackageId.empty() && PackagePath.empty(); }

    std::string Key;          // the assigned file the package was built for
    std::string PackageId;    // empty in a failure entry
    std::string PackagePath;  // cabinet, Telop.tlp or System.dat; empty in a failure entry
    CBuiltPackageOwner Owner;

private:
    friend class CBuiltPackageList;
    bool m_known = false;  // the key named an existing file when added
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

class CBuiltPackageList {
public:
    // The first entry for the same file and owner, or null.
    const CBuiltPackage* Find(const std::string& file, const CBuiltPackageOwner& owner) const;
    void Add(const std::string& file, const CBuiltPackageOwner& owner, std::string packageId,
             std::string packagePath);
    void AddFailure(const std::string& file, const CBuiltPackageOwner& owner) {
        Add(file, owner, std::string(), std::string());
    }
    void Clear() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }
    const CBuiltPackage& GetAt(size_t index) const { return *m_entries[index]; }

private:
    std::vector<std::unique_ptr<CBuiltPackage>> m_entries;
};
