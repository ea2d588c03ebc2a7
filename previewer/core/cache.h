// The preview cache: the folder "PreviewCache" in the data folder, shared by
// every previewer on the machine under the lock "QVX_PEEKER_CACHE_ACCESS".
// It holds the two downloads of the latest preview ("DlInfo.xml",
// "Schedule.cab") and one sub-folder per cached program, named "00000000"
// to "00099999", holding the unpacked schedule package and a file "CacheID"
// ([Download] CacheID=<the program's cache ID>) whose modification time is
// the folder's last use. At exit, folders older than CacheExpire days or
// outside the newest CacheMax megabytes are deleted.
//
// Every function here runs while the caller holds the cache lock, except
// CleanPreviewCache, which takes it itself. Nothing here follows a link:
// only real folders count as cache folders, and deleting a folder or a file
// of the cache never touches what a link points to.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "os/named_mutex.h"

constexpr char kPreviewCacheFolder[] = "PreviewCache";
constexpr char kPreviewCacheMutex[] = "Global\\QVX_PEEKER_CACHE_ACCESS";
constexpr char kPreviewInfoFile[] = "DlInfo.xml";
constexpr char kSchedulePackageFile[] = "Schedule.cab";
constexpr char kCacheIdFile[] = "CacheID";
constexpr int kLastCacheFolderNumber = 99999;
// Paths and IDs of the cache were held in 520-character buffers; longer
// results fail.
constexpr size_t kCachePathLimit = 519;

// The first line of DlInfo.xml holding "<CacheID>" and "</CacheID>" gives the
// ID between them, without surrounding blanks. False without such a line, for
// an ID of 519 characters or more, and for one the CacheID file cannot hold
// as it is (empty, a carriage return, enclosed in quotes).
bool ReadCacheID(const std::string& previewInfoPath, std::string& cacheId);

// The sub-folder whose CacheID file names this ID (compared exactly).
bool FindCacheFolder(const std::string& cacheFolder, const std::string& cacheId,
                     std::string& folder);

// The first "<cache>/%08d" under which nothing exists; false past 99999.
bool MakeCacheFolderName(const std::string& cacheFolder, std::string& folder);

// Writes [Download] CacheID into the folder's CacheID file (renewing its
// last-use time).
bool WriteCacheID(const std::string& folder, const std::string& cacheId);

// A cabinet's header (its first 36 bytes) states the file's size at offset
// 8 (32-bit little-endian); a truncated download disagrees.
bool CabinetSizeMatches(const std::string& path, uint64_t fileSize);

// Unpacks a downloaded package into the new folder and labels it with the
// cache ID. A cabinet must pass the full check and the size check first; the
// package must hold exactly one schedule. On failure no folder stays.
bool ExtractSchedule(const std::string& packagePath, const std::string& folder,
                     const std::string& cacheId);

// The sum of the sizes of every file below the folder.
uint64_t GetFolderSize(const std::string& folder);

// "HTTPSetup.ini" [Peeker].
struct CacheLimits {
    uint32_t expireDays = 10;
    uint32_t maxMegabytes = 2048;
};
CacheLimits ReadCacheLimits(const std::string& httpSetupPath);

struct PreviewCacheEntry {
    std::string path;
    int64_t lastUse = 0;  // seconds since 1970
    uint64_t size = 0;
    bool remove = false;
};

// Inserts keeping the list oldest first; an entry goes after those of the
// same time.
void InsertByLastUse(std::vector<PreviewCacheEntry>& list, PreviewCacheEntry entry);
// From the newest entry back to the first already marked: once the running
// total exceeds the limit, that entry and every older one are marked.
void MarkOverSizeLimit(std::vector<PreviewCacheEntry>& list, uint64_t limitBytes);

// Takes the lock (waiting as long as it takes), deletes the plain files of
// the cache folder, and the sub-folders that expired or fall outside the
// size limit. Does nothing without a lock.
void CleanPreviewCache(const std::string& cacheFolder, os::NamedMutex* lock,
                       const CacheLimits& limits, time_t now);
