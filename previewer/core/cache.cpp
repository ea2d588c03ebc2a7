/*
 * Looks up, fills, labels and cleans the folders of the preview cache. FindCacheFolder searches by
 * the ID in each label file, MakeCacheFolderName picks a free path, and ExtractSchedule unpacks a
 * package and labels the result through WriteCacheID. That label's modification time is what
 * CleanPreviewCache reads as last use: it sorts the folders by it, marks them by age and then by
 * size, and deletes the marked ones last. MakeCacheFolderName creates nothing, so its path stays
 * free only while the caller keeps the lock.
 */
#include "previewer/core/cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "cab/cab.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"

namespace {

// Calls onEntry(name, isFolder) for every entry but "." and "..", in the
// order the file system gives them; links are not folders.
template <class F>
void ForEachEntry(const std::string& folder, F&& onEntry) {
    // A folder that cannot be opened looks like an empty one to the caller: onEntry is not called
    // and no error is reported.
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (!onEntry(name, S_ISDIR(st.st_mode))) {
            break;
        }
    }
    closedir(dir);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // With lstat a link whose target is gone still counts as present, so MakeCacheFolderName does
    // not hand out its name.
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool FindCacheFolder(const std::string& cacheFolder, const std::string& cacheId,
                     std::string& folder) {
    bool found = false;
    ForEachEntry(cacheFolder, [&](const std::string& name, bool isFolder) {
        if (!isFolder) {
            return true;
        }
        std::string path = os::JoinPath(cacheFolder, name);
        // The file lies among what a downloaded package unpacked: read no
        // further than a bound.
        const os::Profile ids(os::JoinPath(path, kCacheIdFile), os::kOutsideProfileBytes);
        // cacheId must not be empty: a folder without an ID yields the default "" here and would
        // match. ReadCacheID refuses empty IDs.
        if (ids.GetString("DOWNLOAD", "CacheID", "") != cacheId) {
            return true;
        }
        found = path.size() <= kCachePathLimit;
        if (found) {
            folder = path;
        }
        return false;  // the first equal one ends the search either way
    });
    return found;
}

bool MakeCacheFolderName(const std::string& cacheFolder, std::string& folder) {
    for (int i = 0; i <= kLastCacheFolderNumber; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%08d", i);
        std::string path = os::JoinPath(cacheFolder, name);
        if (!Exists(path)) {
            // Every name has eight digits, so all later paths would be just as long and trying
            // them is pointless.
            if (path.size() > kCachePathLimit) {
                return false;
            }
            folder = path;
            return true;
        }
    }
    return false;
}

bool WriteCacheID(const std::string& folder, const std::string& cacheId) {
    // A file of the name that the package brought is not ours to edit (nor
    // to read whole): ours replaces it.
    const std::string path = os::JoinPath(folder, kCacheIdFile);
    ::unlink(path.c_str());
    return os::WriteProfileString("Download", "CacheID", cacheId, path);
}

bool ExtractSchedule(const std::string& packagePath, const std::string& folder,
                     const std::string& cacheId) {
    // Only packages for which this call answers 0 go through the cabinet checks. Nothing is
    // unpacked yet, so failing here leaves nothing to delete.
    if (QVXDB_IsNewArchiveFormat(packagePath.c_str()) == 0) {
        int64_t size = os::FileSize(packagePath);
        if (size < 0 || !cab::CheckArchive(packagePath) ||
            !CabinetSizeMatches(packagePath, uint64_t(size))) {
            return false;
        }
    }
    QVXDB_SCHEDULE_INFO schedule{};
    // The order matters: labelling comes last, so that our CacheID replaces one the package may
    // have unpacked.
    if (QVXDB_ExtractPackage(packagePath.c_str(), folder.c_str(), 0) == 0 ||
        QVXDB_EnumSchedules(folder.c_str(), &schedule, 1) != 1 || !WriteCacheID(folder, cacheId)) {
        DeleteFolderTree(folder);
        return false;
    }
    return true;
}

uint64_t GetFolderSize(const std::string& folder) {
    uint64_t total = 0;
    GetFolderTreeSize(folder, total);
    return total;
}

CacheLimits ReadCacheLimits(const std::string& httpSetupPath) {
    CacheLimits limits;
    // A negative setting wraps in the cast: -1 becomes 4294967295 days, which in practice expires
    // nothing.
    limits.expireDays =
        uint32_t(os::GetProfileInt("Peeker", "CacheExpire", int(limits.expireDays), httpSetupPath));
    limits.maxMegabytes =
        uint32_t(os::GetProfileInt("Peeker", "CacheMax", int(limits.maxMegabytes), httpSetupPath));
    return limits;
}

void InsertByLastUse(std::vector<PreviewCacheEntry>& list, PreviewCacheEntry entry) {
    auto it = list.begin();
    while (it != list.end() && it->lastUse <= entry.lastUse) {
        ++it;
    }
    list.insert(it, std::move(entry));
}

void MarkOverSizeLimit(std::vector<PreviewCacheEntry>& list, uint64_t limitBytes) {
    uint64_t total = 0;
    // With sizes 500, 900 and 800 from oldest to newest and a limit of 1500, the totals run 800,
    // 1700, 2200, so the two older entries are marked. Stopping at a marked entry is enough
    // because the list is sorted by age: everything before an expired entry has expired too.
    for (auto it = list.rbegin(); it != list.rend() && !it->remove; ++it) {
        total += it->size;
        if (total > limitBytes) {
            it->remove = true;
        }
    }
}

void CleanPreviewCache(const std::string& cacheFolder, os::NamedMutex* lock,
                       const CacheLimits& limits, time_t now) {
    if (!lock || !lock->IsOpen() || lock->Wait(-1) != os::NamedMutex::kAcquired) {
        return;
    }
    const int64_t threshold = int64_t(now) - int64_t(limits.expireDays) * 86400;
    const uint64_t limit = uint64_t(limits.maxMegabytes) * 1048576u;
    // Stands in as last use for a folder without a CacheID file, such as one left half unpacked,
    // so it sorts among the oldest and goes first.
    const int64_t neverUsed = int64_t(os::DateTime(2000, 1, 1).ToTimeT());

    std::vector<PreviewCacheEntry> list;
    ForEachEntry(cacheFolder, [&](const std::string& name, bool isFolder) {
        std::string path = os::JoinPath(cacheFolder, name);
        if (!isFolder) {
            ::unlink(path.c_str());  // a link goes itself, never its target
            return true;
        }
        PreviewCacheEntry entry;
        entry.path = path;
        entry.size = GetFolderSize(path);
        struct stat st {};
        entry.lastUse = stat(os::JoinPath(path, kCacheIdFile).c_str(), &st) == 0
                            ? int64_t(st.st_mtime)
                            : neverUsed;
        entry.remove = entry.lastUse < threshold;
        InsertByLastUse(list, std::move(entry));
        return true;
    });
    MarkOverSizeLimit(list, limit);
    // Deletion waits until here because the size rule needs the complete list, and it still
    // happens under the lock.
    for (const PreviewCacheEntry& entry : list) {
        if (entry.remove) {
            DeleteFolderTree(entry.path);
        }
    }
    lock->Release();
}
