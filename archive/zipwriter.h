// Zip writer of the feed package: create an archive, add files one by one
// under names the caller chooses, close.
//
//   ZipArchiveHandle* zip = CreateZipArchive("/path/Feed.zip");
//   AddZipArchiveItem(zip, "Css/style.css", "/work/Css/style.css");
//   ZipResult r = CloseZipArchive(zip);  // writes the central directory
//
// The archive is a plain single-disk zip: no data descriptors (each local
// header is rewritten in place once the entry's sizes and CRC are known), no
// encryption, no comments, no ZIP64. Entries are raw-deflated by zlib at level
// 8, except names with an already-compressed suffix (".zip", ".gz" ...), which
// are stored. Names are stored as given (UTF-8), with '\' turned into '/'; a
// folder becomes an empty stored entry whose name ends in '/'. A failed add
// leaves nothing of itself in the file. Data moves in 16 KB pieces, so memory
// does not grow with an entry's size. The output is never opened through a
// link.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/ziparchive.h"
#include "archive/zipformat.h"

// A writer handle, or null when the file cannot be created (code 0x200). An
// existing file is replaced.
ZipArchiveHandle* CreateZipArchive(const std::string& path);
// Adds the file at sourcePath under name. 0, or an error code; a failed add is
// not listed in the archive.
ZipResult AddZipArchiveItem(ZipArchiveHandle* handle, const std::string& name,
                            const std::string& sourcePath);
// Writes the central directory and frees the handle (in every case).
ZipResult CloseZipWriter(ZipArchiveHandle* handle);

// True when the name's last "." starts one of the suffixes stored without
// compression (compared without regard to case).
bool IsZipStoredName(const std::string& name);

class CZipWriter {
public:
    explicit CZipWriter(int fd) : m_fd(fd) {}
    ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    ZipResult AddItem(const std::string& name, const std::string& sourcePath);
    ZipResult Close();

private:
    // The shared header fields; extraLength is set per header as written.
    struct Entry : zipformat::HeaderFields {
        uint32_t externalAttributes = 0;
        uint32_t localHeaderOffset = 0;
        uint32_t modified = 0, accessed = 0, created = 0;  // Unix times
        std::string name;
    };

    // Writes all bytes at the current end of the output and counts them.
    ZipResult Output(const void* data, size_t size);
    std::string LocalHeader(const Entry& e) const;
    // Reads the next piece of the source into m_buffer and counts it into
    // the entry's size and CRC-32: its length, 0 at the end, -1 on a read
    // error or once the entry outgrows the 32-bit size fields.
    ssize_t ReadPiece(int source);
    ZipResult CopyStored(int source);
    ZipResult CopyDeflated(int source, Entry& e);
    // Drops everything from offset on (a failed add's bytes).
    void CutBack(uint64_t offset);

    int m_fd = -1;
    uint64_t m_written = 0;  // offset of the next byte
    ZipResult m_stickyError = kZipOk;
    bool m_closed = false;
    std::vector<Entry> m_entries;
    // Current source: bytes read so far and the running CRC-32.
    uint64_t m_sourceRead = 0;
    uint32_t m_sourceCrc = 0;
    uint64_t m_compressedSize = 0;
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(kZipPieceSize);
    std::vector<unsigned char> m_outBuffer = std::vector<unsigned char>(kZipPieceSize);
};
