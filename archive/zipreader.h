// Zip reader of the feed package: open an archive, list its entries and
// extract them below the base folder named at opening (never the current
// directory, which every thread of a program shares).
//
//   ZipArchiveHandle* zip = OpenZipArchive("/path/Feed.zip", workFolder);
//   ZipArchiveItem item;
//   GetZipArchiveItem(zip, -1, &item);           // item.index = entry count
//   for (int i = 0; i < item.index; ++i) {
//       ZipArchiveItem entry;
//       if (GetZipArchiveItem(zip, i, &entry) == kZipOk)
//           ExtractZipArchiveItem(zip, i, entry.name);
//   }
//   CloseZipArchive(zip);
//
// Reads single-disk archives with stored and deflated entries, from any zip
// tool, also with data in front of the archive. Extraction refuses absolute
// names and ".." components, never follows a link below the base folder,
// replaces an existing file rather than writing through it, and fails with
// 0x400 when the data is damaged, shorter or longer than declared or does not
// match its CRC. A name ending in '/' or '\' is a folder, whatever its
// attributes say. An entry that cannot be read at all (encrypted) fails with
// 0x400 before any file is made. Data moves in 16 KB pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ziparchive.h"
#include "archive/zipformat.h"
#include "os/datetime.h"

// Windows file attributes of an entry.
constexpr uint32_t kZipAttrReadOnly = 0x01;
constexpr uint32_t kZipAttrHidden = 0x02;
constexpr uint32_t kZipAttrSystem = 0x04;
constexpr uint32_t kZipAttrFolder = 0x10;
constexpr uint32_t kZipAttrArchive = 0x20;
constexpr uint32_t kZipAttrNormal = 0x80;

struct ZipArchiveItem {
    // The entry's index; for a query with index -1, the number of entries.
    int32_t index = 0;
    // The name as stored, cut to 259 bytes (at a character boundary).
    std::string name;
    uint32_t attributes = 0;
    os::FileTime accessTime;
    os::FileTime creationTime;
    os::FileTime modificationTime;
    int32_t compressedSize = 0;
    int32_t uncompressedSize = 0;
};

// A reader handle, or null when the file cannot be opened or is not a valid
// archive, or the base folder cannot be opened. Extractions go below
// baseFolder; with an empty one the reader only lists (extractions fail with
// 0x10000).
ZipArchiveHandle* OpenZipArchive(const std::string& path, const std::string& baseFolder);
// Describes entry `index`, or with -1 gives the entry count in out->index.
ZipResult GetZipArchiveItem(ZipArchiveHandle* handle, int index, ZipArchiveItem* out);
// Extracts entry `index` to target, a path relative to the base folder.
// A folder entry makes the folders of its name instead.
ZipResult ExtractZipArchiveItem(ZipArchiveHandle* handle, int index, const std::string& target);
// Frees the reader and the handle; 0.
ZipResult CloseZipReader(ZipArchiveHandle* handle);

// Attributes of an entry from its external attributes.
uint32_t ZipItemAttributes(uint32_t external);

class CZipReader {
public:
    // Null when the file cannot be opened or holds no valid archive, or the
    // base folder (when not empty) cannot be opened.
    static std::unique_ptr<CZipReader> Open(const std::string& path, const std::string& baseFolder);
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    int Count() const { return m_count; }
    // The folder extractions go below, absolute and with a trailing '/';
    // empty for a reader that only lists.
    const std::string& BaseFolder() const { return m_baseFolder; }
    ZipResult GetItem(int index, ZipArchiveItem& out);
    ZipResult Extract(int index, const std::string& target);

private:
    struct CentralEntry : zipformat::HeaderFields {
        uint16_t commentLength = 0;
        uint32_t externalAttributes = 0, localHeaderOffset = 0;
        std::string name;
    };

    CZipReader() = default;
    bool ReadAt(uint64_t offset, void* buffer, size_t size) const;
    bool FindEndRecord(uint64_t& position) const;
    bool ReadCentralHeader();
    bool GoToEntry(int index);
    // Builds the record of entry `index` (which becomes current) and gives
    // the file position of its data.
    ZipResult BuildItem(int index, ZipArchiveItem& out, uint64_t& dataStart);
    ZipResult CopyData(uint64_t dataStart, int out, uint32_t& crc);

    int m_fd = -1;
    uint64_t m_fileSize = 0;
    uint64_t m_bytesBefore = 0;
    int m_count = 0;
    uint64_t m_directoryOffset = 0;
    uint64_t m_directorySize = 0;
    int m_currentIndex = -1;  // -1: no current entry
    uint64_t m_currentPosition = 0;
    CentralEntry m_current;
    std::string m_baseFolder;  // with a trailing '/'
    int m_baseFd = -1;
    int m_cachedIndex = -2;
    ZipArchiveItem m_cached;
    std::vector<unsigned char> m_inBuffer;
    std::vector<unsigned char> m_outBuffer;
};
