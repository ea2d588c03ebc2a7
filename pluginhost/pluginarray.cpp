#include "pluginhost/pluginarray.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "os/fileio.h"

bool ListPluginFolders(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        return false;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            break;
        }
        const std::string name = it->path().filename().string();
        if (name != "." && name != ".." && os::IsFolder(os::JoinPath(folder, name))) {
            names.push_back(name);
        }
    }
    // The directory's own order differs between file systems; plug-in
    // numbers and the day log should not.
    std::sort(names.begin(), names.end());
    return true;
}
