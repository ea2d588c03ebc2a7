#include "shared/datafolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "os/fileio.h"
#include "os/locale.h"
#include "os/profile.h"
#include "os/program_path.h"
#include "shared/filefuncs.h"

namespace {

// Filled by the first successful GetDataFolder, then only read.
std::mutex g_cacheMutex;
std::string g_cache;
bool g_cacheKnown = false;

StringResourceLoader g_resourceLoader = nullptr;

constexpr const char* kTailJapanese = "Kolta/Lumelle";
constexpr const char* kTailEnglish = "Kolta/Orvanta";

std::string XdgDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return std::string(home) + "/.local/share";
    }
    return std::string();
}

}  // namespace

bool IsJapaneseSystem() {
    return os::IsJapaneseLocale();
}

bool RemoveLastPathComponent(std::string& path) {
    if (path.empty() || path == "/") {
        return false;
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        path.clear();
    } else if (slash == 0) {
        path = "/";
    } else {
        path.erase(slash);
    }
    return true;
}

bool GetModuleFolder(std::string& folder, size_t size) {
    std::string path = os::GetModulePath();
    if (path.empty() || path.size() >= size) {
        return false;
    }
    RemoveLastPathComponent(path);
    folder = path;
    return true;
}

std::string GetOemString(int id) {
    std::string folder;
    if (!GetModuleFolder(folder, os::MAX_PATH_LONG)) {
        return "";
    }
    const std::string ini = os::JoinPath(folder, "QVXOem.ini");
    struct stat st {};
    if (::stat(ini.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return "";
    }
    // Captions ask for these strings often: the file is read again only
    // when it changed.
    static std::mutex mutex;
    static std::optional<os::Profile> cached;
    static struct stat cachedStat {};
    std::lock_guard<std::mutex> lock(mutex);
    if (!cached || st.st_ino != cachedStat.st_ino || st.st_dev != cachedStat.st_dev ||
        st.st_size != cachedStat.st_size || st.st_mtim.tv_sec != cachedStat.st_mtim.tv_sec ||
        st.st_mtim.tv_nsec != cachedStat.st_mtim.tv_nsec) {
        cached.emplace(ini);
        cachedStat = st;
    }
    return cached->GetString("Strings", std::to_string(id), "");
}

namespace {

// The product folder below base: the locale's own name, or the other
// language's when only that one exists.
std::string ProductFolderBelow(const std::string& base) {
    const char* own = IsJapaneseSystem() ? kTailJapanese : kTailEnglish;
    const char* other = IsJapaneseSystem() ? kTailEnglish : kTailJapanese;
    std::string result = base + "/" + own;
    // The locale of a Linux session can differ from the one the folder was
    // made under; an existing folder of the other language wins over none.
    if (!os::IsFolder(result) && os::IsFolder(base + "/" + other)) {
        result = base + "/" + other;
    }
    return result;
}

// The folder "DataFolderPath.ini" beside the program names ("." = the
// program folder, which sets programFolder); "" when the file is missing or
// names no existing folder.
std::string ConfiguredDataFolder(bool* programFolder = nullptr) {
    std::string moduleFolder = os::GetModulePath();
    if (moduleFolder.size() >= os::MAX_PATH_LONG) {
        return std::string();
    }
    RemoveLastPathComponent(moduleFolder);
    const std::string ini = moduleFolder + "/DataFolderPath.ini";
    if (!os::IsRegularFile(ini)) {
        return std::string();
    }
    std::string value = os::GetProfileString("DataFolder", "Path", "", ini);
    // Only a folder can be the data folder: a value that names a file falls
    // back to the default like a missing path does.
    if (value.empty() || value.size() >= os::MAX_PATH_LONG || !os::IsFolder(value)) {
        return std::string();
    }
    if (programFolder) {
        *programFolder = value == ".";
    }
    return value == "." ? moduleFolder : value;
}

}  // namespace

std::string FindDataFolder() {
    std::string folder = ConfiguredDataFolder();
    if (folder.empty()) {
        const std::string base = XdgDataHome();
        if (!base.empty()) {
            folder = ProductFolderBelow(base);
        }
    }
    return folder;
}

bool GetCommonDataFolder(std::string& folder, size_t size) {
    if (size < os::MAX_PATH) {
        return false;
    }
    std::string base = XdgDataHome();
    if (base.empty()) {
        return false;
    }
    // The shell made the common folder when it was missing; so do we.
    if (!os::IsFolder(base) && CreateFolderPath(base) != os::S_OK) {
        return false;
    }
    std::string result = ProductFolderBelow(base);
    if (result.size() >= size) {
        return false;
    }
    folder = result;
    return true;
}

bool GetDefaultDataFolder(std::string& folder, size_t size, bool create) {
    if (!GetCommonDataFolder(folder, size)) {
        return false;
    }
    if (create) {
        std::string parent = folder;
        RemoveLastPathComponent(parent);
        if (parent.size() < os::MAX_PATH_LONG) {
            CreateFolderPath(parent);
        }
        // The product folder is shared by the suite's programs: 0775 whatever
        // the umask. Failure is ignored here; callers notice later.
        if (::mkdir(folder.c_str(), 0775) == 0) {
            ::chmod(folder.c_str(), 0775);
        }
    }
    return true;
}

bool GetDataFolder(std::string& folder, size_t size, bool create) {
    if (size == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (g_cacheKnown) {
        if (g_cache.size() >= size - 1) {
            return false;
        }
        folder = g_cache;
        return true;
    }
    g_cache.clear();
    bool programFolder = false;
    const std::string configured = ConfiguredDataFolder(&programFolder);
    // A configured path too long for this caller's buffer counts as none; the
    // program folder is kept even then, for a later caller with room.
    if (!configured.empty() && (programFolder || configured.size() < size - 1)) {
        g_cacheKnown = true;
        g_cache = configured;
        if (configured.size() >= size - 1) {
            return false;
        }
        folder = configured;
        return true;
    }
    std::string result;
    if (!GetDefaultDataFolder(result, size, create)) {
        return false;
    }
    folder = result;
    if (size > os::MAX_PATH_LONG) {
        return false;
    }
    g_cache = result;
    g_cacheKnown = true;
    return true;
}

namespace {

bool GetPanelTablePath(const char* name, std::string& path) {
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, true)) {
        return false;
    }
    folder = os::JoinPath(folder, kPanelTableFolder);
    if (!os::IsFolder(folder) && CreateFolderPath(folder) != os::S_OK) {
        return false;
    }
    path = os::JoinPath(folder, name);
    return true;
}

}  // namespace

bool GetHostsCsvPath(std::string& path) {
    return GetPanelTablePath("Hosts.csv", path);
}

bool GetGroupsCsvPath(std::string& path) {
    return GetPanelTablePath("Groups.csv", path);
}

void ResetDataFolderCacheForTest() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.clear();
    g_cacheKnown = false;
}

bool GetProgramIniPath(std::string& path, size_t size) {
    std::string name = os::GetModulePath();
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    name += ".ini";
    std::string folder;
    if (!GetDataFolder(folder, size, true)) {
        return false;
    }
    std::string result = folder + "/" + name;
    if (result.size() >= size) {
        return false;
    }
    path = result;
    return true;
}

bool GetMyContentsFolder(std::string& folder, size_t size) {
    std::string data;
    GetDataFolder(data, os::MAX_PATH, false);
    std::string ini = data + "/FTPsetup.ini";
    std::string def = data + "/My Contents";
    std::string value = os::GetProfileString("Setup", "MyContents", def, ini);
    if (value.size() >= os::MAX_PATH_LONG) {
        value.resize(os::MAX_PATH_LONG - 1);
    }
    if (value.empty()) {
        value = def;
    }
    if (value.size() >= size) {
        return false;
    }
    folder = value;
    return true;
}

bool GetDataFilePath(int id, const std::string& subFolder, std::string& path, size_t size) {
    std::string result;
    // Without a data folder the path would start at "/": fail instead.
    if (!GetDataFolder(result, size, true) || result.empty()) {
        return false;
    }
    result += "/Data";
    if (!os::IsFolder(result)) {
        ::mkdir(result.c_str(), 0775);
    }
    result += "/" + subFolder;
    if (!os::IsFolder(result)) {
        ::mkdir(result.c_str(), 0775);
    }
    if (!os::IsFolder(result)) {
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%d.dat", id);
    result += name;
    if (result.size() >= size) {
        return false;
    }
    path = result;
    return true;
}

bool GetProgramTreeFilePath(int id, std::string& path, size_t size) {
    return GetDataFilePath(id, "PrgTree", path, size);
}

bool GetScheduleTreeFilePath(int id, std::string& path, size_t size) {
    return GetDataFilePath(id, "SchTree", path, size);
}

void SetStringResourceLoader(StringResourceLoader loader) {
    g_resourceLoader = loader;
}

std::string LoadLocalizedString(int id, const std::string& japanese, const std::string& english) {
    std::string text;
    if (id != 0 && g_resourceLoader && g_resourceLoader(id, text)) {
        return text;
    }
    return IsJapaneseSystem() ? japanese : english;
}
