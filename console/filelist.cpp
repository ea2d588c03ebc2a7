// "filelist": every folder below a tenant's data folder with its files'
// sizes and times. Written line by line as the walk goes, so a folder of
// any size needs memory only for the names of the folder being listed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "os/datetime.h"
#include "os/fileio.h"

namespace console {

namespace {

// "1,234 KB": whole kilobytes rounded up, thousands separated.
std::string KilobyteText(uint64_t bytes) {
    const std::string digits = std::to_string((bytes + 1023) / 1024);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text + " KB";
}

std::string LocalTime(const statx_timestamp& t) {
    return os::DateTime::FromTimeT(time_t(t.tv_sec)).Format();
}

void WriteFileLine(FILE* out, int dirFd, const std::string& name) {
    struct statx st {};
    if (::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0) {
        return;
    }
    // Creation times exist on most file systems; elsewhere the change time
    // is the nearest.
    const statx_timestamp& created = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
    std::fprintf(out, "%s\t(Size)%s (C)%s (LA)%s(LW)%s\r\n", name.c_str(),
                 KilobyteText(st.stx_size).c_str(), LocalTime(created).c_str(),
                 LocalTime(st.stx_atime).c_str(), LocalTime(st.stx_mtime).c_str());
}

// Lists the folder open at dirFd (taken over and closed), then its
// sub-folders in name order. Links are listed as entries of their own and
// never entered, so a link loop cannot make the walk endless.
void ListFolder(FILE* out, int dirFd, const std::string& path) {
    std::fprintf(out, "[%s]\r\n", path.c_str());
    std::vector<std::string> files, folders;
    if (DIR* dir = ::fdopendir(::dup(dirFd))) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                type = ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISDIR(st.st_mode)
                           ? DT_DIR
                           : DT_REG;
            }
            (type == DT_DIR ? folders : files).push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& name : files) {
        WriteFileLine(out, dirFd, name);
    }
    files = std::vector<std::string>();
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : folders) {
        const int child =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            ListFolder(out, child, os::JoinPath(path, name));
        }
    }
    ::close(dirFd);
}

}  // namespace

bool WriteFileList(const std::string& folder, const std::string& listFile) {
    const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        return false;
    }
    const std::string temp = os::TempPathBeside(listFile);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!out) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
        ::close(root);
        return false;
    }
    ListFolder(out, root, folder);
    const bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written || ::rename(temp.c_str(), listFile.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace console
