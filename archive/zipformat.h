// Byte-level pieces of the zip format shared by the reader and the writer:
// signatures, fixed header sizes and little-endian field access.
#pragma once

#include <cstdint>
#include <string>

namespace zipformat {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;

constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagMaximumCompression = 0x0002;
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kFlagDataDescriptor = 0x0008;

// Extended-timestamp extra block ("UT").
constexpr uint16_t kTimestampId = 0x5455;
constexpr uint8_t kTimestampModified = 0x01;
constexpr uint8_t kTimestampAccessed = 0x02;
constexpr uint8_t kTimestampCreated = 0x04;
constexpr size_t kLocalTimestampSize = 17;
constexpr size_t kCentralTimestampSize = 9;

// The largest offset or size a 32-bit field holds (there is no ZIP64).
constexpr uint64_t kMax32 = 0xFFFFFFFFu;

inline void Put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
inline void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((v >> (8 * i)) & 0xFF));
    }
}
inline uint16_t Get16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The run of fields a local and a central header share, from "version
// needed" to the extra field length; it starts at byte 4 of a local header
// and at byte 6 of a central one.
constexpr size_t kLocalFieldsAt = 4;
constexpr size_t kCentralFieldsAt = 6;
struct HeaderFields {
    uint16_t flags = 0, method = 0, dosTime = 0, dosDate = 0;
    uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    uint16_t nameLength = 0, extraLength = 0;
};
inline void PutHeaderFields(std::string& out, const HeaderFields& f) {
    Put16(out, kVersionNeeded);
    Put16(out, f.flags);
    Put16(out, f.method);
    Put16(out, f.dosTime);
    Put16(out, f.dosDate);
    Put32(out, f.crc);
    Put32(out, f.compressedSize);
    Put32(out, f.uncompressedSize);
    Put16(out, f.nameLength);
    Put16(out, f.extraLength);
}
inline HeaderFields GetHeaderFields(const unsigned char* p) {
    HeaderFields f;
    f.flags = Get16(p + 2);
    f.method = Get16(p + 4);
    f.dosTime = Get16(p + 6);
    f.dosDate = Get16(p + 8);
    f.crc = Get32(p + 10);
    f.compressedSize = Get32(p + 14);
    f.uncompressedSize = Get32(p + 18);
    f.nameLength = Get16(p + 22);
    f.extraLength = Get16(p + 24);
    return f;
}

}  // namespace zipformat
