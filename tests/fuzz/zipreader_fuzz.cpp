// Fuzzes the zip reader with whole archive files: open, list every entry and
// extract it under its own name, as the feed programs do. Besides crashes,
// hangs and leaks (the sanitizers), it stops on any write outside the base
// folder: the base folder holds a link to a folder beside it and a hard link
// to a file there, and after each input that folder must be as it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/zipreader.h"
#include "os/fileio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Entries extracted per input: enough to reach every code path, few enough
// that one input stays fast.
constexpr int kMaxEntries = 64;
// Bytes the extractions of one input may write. Entries may all point at one
// run of deflated data, each of which inflates to a thousand times its
// size: without a bound a few kilobytes would write a hundred megabytes.
constexpr uint64_t kMaxExtractedBytes = 8ull << 20;
// Raw deflate's largest expansion: 258 bytes from a 2-bit code.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr char kSecret[] = "outside the base folder";

std::string g_root;
std::string g_base;
std::string g_outside;
std::string g_archivePath;
int g_archiveFd = -1;

void Die(const char* what) {
    std::fprintf(stderr, "zipreader_fuzz: %s\n", what);
    std::abort();
}

void ResetBase() {
    os::RemoveFolderContents(g_base, g_root);
    if (symlink(g_outside.c_str(), (g_base + "/link").c_str()) != 0 ||
        link((g_outside + "/secret").c_str(), (g_base + "/hard").c_str()) != 0) {
        Die("cannot prepare the base folder");
    }
}

void CheckOutside() {
    DIR* dir = opendir(g_outside.c_str());
    if (!dir) {
        Die("the outside folder is gone");
    }
    int count = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "secret") {
            Die(("written outside the base folder: " + name).c_str());
        }
        ++count;
    }
    closedir(dir);
    char buffer[64] = {};
    int fd = open((g_outside + "/secret").c_str(), O_RDONLY);
    ssize_t n = fd >= 0 ? read(fd, buffer, sizeof buffer - 1) : -1;
    if (fd >= 0) {
        close(fd);
    }
    if (n != ssize_t(sizeof kSecret - 1) || std::string(buffer) != kSecret) {
        Die("a file outside the base folder changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // On a memory file system: an input extracts up to 8 MiB.
    fuzzsupport::Start("zipreader");
    g_root = fuzzsupport::Folder();
    g_base = g_root + "/base";
    g_outside = g_root + "/outside";
    if (mkdir(g_base.c_str(), 0700) != 0 || mkdir(g_outside.c_str(), 0700) != 0) {
        Die("cannot make the folders");
    }
    int fd = open((g_outside + "/secret").c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0 || write(fd, kSecret, sizeof kSecret - 1) != ssize_t(sizeof kSecret - 1)) {
        Die("cannot write the outside file");
    }
    close(fd);
    g_archiveFd = memfd_create("archive", MFD_CLOEXEC);
    if (g_archiveFd < 0) {
        Die("memfd_create failed");
    }
    g_archivePath = "/proc/self/fd/" + std::to_string(g_archiveFd);
    ResetBase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(g_archiveFd, 0) != 0 ||
        (size > 0 && pwrite(g_archiveFd, data, size, 0) != ssize_t(size))) {
        Die("cannot write the archive");
    }
    ZipArchiveHandle* zip = OpenZipArchive(g_archivePath, g_base);
    if (zip) {
        ZipArchiveItem item;
        GetZipArchiveItem(zip, -1, &item);
        const int count = item.index < kMaxEntries ? item.index : kMaxEntries;
        uint64_t budget = kMaxExtractedBytes;
        // The reader writes no more than the declared size, nor more than the
        // compressed data can inflate to.
        const auto fits = [&budget](const ZipArchiveItem& entry) {
            const uint64_t most = std::min<uint64_t>(
                uint32_t(entry.uncompressedSize),
                uint64_t(uint32_t(entry.compressedSize)) * kMaxInflateRatio + 258);
            if (most > budget) {
                return false;
            }
            budget -= most;
            return true;
        };
        for (int i = 0; i < count; ++i) {
            if (GetZipArchiveItem(zip, i, &item) == kZipOk && fits(item)) {
                ExtractZipArchiveItem(zip, i, item.name);
            }
        }
        // Once more from the start: the reader walks back to entry 0.
        if (count > 1 && GetZipArchiveItem(zip, 0, &item) == kZipOk && fits(item)) {
            ExtractZipArchiveItem(zip, 0, "again.bin");
        }
        CloseZipArchive(zip);
        CheckOutside();
        ResetBase();
    }
    return 0;
}
