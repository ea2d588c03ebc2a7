// The readers of the two downloaded files: the cache ID of DlInfo.xml and the
// size a cabinet's header states. Kept apart from the rest of the cache so
// the fuzz target needs nothing else.
#include "previewer/core/cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string_view>

#include "os/text.h"

namespace {

constexpr char kOpenTag[] = "<CacheID>";
constexpr char kCloseTag[] = "</CacheID>";
constexpr size_t kCabinetHeaderSize = 36;

}  // namespace

bool ReadCacheID(const std::string& previewInfoPath, std::string& cacheId) {
    std::ifstream in(previewInfoPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find(kOpenTag);
        size_t close = line.find(kCloseTag);
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        size_t begin = open + sizeof kOpenTag - 1;
        if (close < begin || close - begin >= kCachePathLimit) {
            return false;
        }
        // The ID is stored in and compared from an INI file, which trims
        // values and drops enclosing quotes: an ID that would not read back
        // as itself is not usable.
        std::string_view id = os::TrimBlanks(std::string_view(line).substr(begin, close - begin));
        if (id.empty() || id.find('\r') != std::string_view::npos ||
            (id.size() >= 2 && (id[0] == '"' || id[0] == '\'') && id.back() == id[0])) {
            return false;
        }
        cacheId = std::string(id);
        return true;
    }
    return false;
}

bool CabinetSizeMatches(const std::string& path, uint64_t fileSize) {
    unsigned char header[kCabinetHeaderSize];
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != ssize_t(sizeof header) || fileSize >= (uint64_t(1) << 32)) {
        return false;
    }
    uint32_t stated = uint32_t(header[8]) | uint32_t(header[9]) << 8 | uint32_t(header[10]) << 16 |
                      uint32_t(header[11]) << 24;
    return stated == fileSize;
}
