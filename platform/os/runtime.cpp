/*
 * Picks the runtime folder from the environment or the user id, creates it with its parents, and
 * returns it only after checking what really stands at that path. Names are mapped byte by byte to
 * a file-name alphabet, independently of the folder.
 */
#include "os/runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace os {

namespace {

// Makes each prefix in turn: "/tmp/a" gives "/tmp" with 0755, then "/tmp/a" with leafMode. EEXIST
// passes even for a plain file or a link, so the caller must check the result.
bool MakeFolderChain(const std::string& path, mode_t leafMode) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') {
            continue;
        }
        std::string part = path.substr(0, pos);
        bool leaf = pos == path.size();
        if (::mkdir(part.c_str(), leaf ? leafMode : 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string SafeRuntimeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        out += ok ? c : '_';
    }
    return out;
}

std::string GetRuntimeFolder() {
    std::string folder;
    const char* own = std::getenv("LUMELLE_RUNTIME_DIR");
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (own && *own) {
        folder = own;
    } else if (xdg && *xdg) {
        folder = std::string(xdg) + "/lumelle";
    } else {
        folder = "/tmp/lumelle-" + std::to_string(::getuid());
    }
    // With a trailing slash kept, "/x/y/" would get "/x/y" made as a parent with 0755, and lstat
    // would follow a link there.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (!MakeFolderChain(folder, 0700)) {
        return std::string();
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        // Someone else's folder (or a link) must never hold our locks.
        return std::string();
    }
    if ((st.st_mode & 0002) != 0) {
        ::chmod(folder.c_str(), 0700);
    }
    return folder;
}

}  // namespace os
