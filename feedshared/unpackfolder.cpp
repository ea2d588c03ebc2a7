/*
 * Creates and deletes unpack folders, using a marker file as proof of ownership. MakeUnpackFolder
 * clears an earlier folder through RemoveUnpackFolder, which checks the mark and hands over to
 * RemoveFolderTree, which itself checks no mark. Names are examined with lstat, so a symbolic link
 * is judged as a link and not as its target.
 */
#include "feedshared/unpackfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "os/fileio.h"
#include "shared/datafolder.h"

namespace newsglass {

namespace {

bool HasMarker(const std::string& folder) {
    struct stat st {};
    return ::lstat(os::JoinPath(folder, kUnpackMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder that cannot be opened counts as not empty, so RemoveFolderTree reports failure and not
// success.
bool IsEmptyFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    bool empty = true;
    while (dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

}  // namespace

bool MakeUnpackFolder(const std::string& folder, CLog& log) {
    struct stat st {};
    // A dangling link also counts as a taken name here.
    if (::lstat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode) || !HasMarker(folder)) {
            log.Error("The folder " + folder +
                      " was not made by Newsglass and is left as it is; the package is not shown");
            return false;
        }
        if (!RemoveUnpackFolder(folder)) {
            log.Error("Unable to remove the earlier unpack folder " + folder);
            return false;
        }
    }
    if (::mkdir(folder.c_str(), 0775) != 0) {
        log.Error("Unable to create the unpack folder " + folder);
        return false;
    }
    int fd = ::open(os::JoinPath(folder, kUnpackMarker).c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
    if (fd < 0) {
        // Without its mark the new folder would be refused by the next call, so it is removed
        // again.
        log.Error("Unable to mark the unpack folder " + folder);
        ::rmdir(folder.c_str());
        return false;
    }
    ::close(fd);
    return true;
}

bool RemoveFolderTree(const std::string& folder, bool keepFolder) {
    std::string parent = folder;
    // The parent is handed to the delete helpers along with the folder; a path without one is
    // refused.
    if (!RemoveLastPathComponent(parent) || parent.empty()) {
        return false;
    }
    if (keepFolder) {
        return os::RemoveFolderContents(folder, parent) && IsEmptyFolder(folder);
    }
    struct stat st {};
    // The helper's result is not enough: the name itself must be gone from the disk.
    return os::RemoveTree(folder, parent) && ::lstat(folder.c_str(), &st) != 0;
}

bool RemoveUnpackFolder(const std::string& unpackFolder) {
    struct stat st {};
    if (::lstat(unpackFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !HasMarker(unpackFolder)) {
        return false;
    }
    return RemoveFolderTree(unpackFolder, false);
}

}  // namespace newsglass
