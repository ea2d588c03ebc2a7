// The zip handle shared by the reader and the writer of the feed package, and
// their result codes.
//
// A handle is a small record {kind, object}: kind 1 holds a CZipReader, kind 2
// a CZipWriter. Every holder closes it through CloseZipArchive, which frees
// it; a handle is never used after its close. Results are 0 on success or one
// of the codes below.
#pragma once

#include <cstddef>
#include <cstdint>

using ZipResult = uint32_t;

constexpr ZipResult kZipOk = 0;
constexpr ZipResult kZipCannotOpen = 0x200;      // a file cannot be created or opened
constexpr ZipResult kZipIoFailed = 0x400;        // reading, writing or compressing failed
constexpr ZipResult kZipBadLocalHeader = 0x700;  // local header does not match the central one
constexpr ZipResult kZipBadExtraField = 0x800;   // local extra field cannot be read
constexpr ZipResult kZipBadArguments = 0x10000;
constexpr ZipResult kZipFailedBefore = 0x40000;  // the writer failed before (sticky)
constexpr ZipResult kZipAlreadyClosed = 0x50000;
constexpr ZipResult kZipWrongKind = 0x80000;
constexpr ZipResult kZipNoOutputFile = 0x1000000;
constexpr ZipResult kZipSeekFailed = 0x2000000;

// Longest name, in bytes, that an entry may have.
constexpr size_t kZipMaxNameBytes = 259;
// Size of the pieces data moves in, reading and writing.
constexpr size_t kZipPieceSize = 16384;

constexpr int kZipReaderKind = 1;
constexpr int kZipWriterKind = 2;

struct ZipArchiveHandle {
    int kind = 0;
    void* object = nullptr;
};

// Closes a reader or a writer handle and frees it. For a writer this writes
// the central directory, so its result tells whether the archive is complete.
ZipResult CloseZipArchive(ZipArchiveHandle* handle);
