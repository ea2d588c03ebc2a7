// Cabinets written byte by byte in shapes libgcab never writes: many
// folders, folders that claim the same data blocks, folders that hold no
// member. Their data blocks are headers only (no bytes, one byte of data
// each by their headers): what a hostile sender can make to keep a header
// check busy. The check reads them; an unpack would fail to decode them.
// WriteStored makes cabinets that unpack, with member names and places as
// given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace craftedcab {

struct Shape {
    // Block headers written after the tables, one after another.
    uint32_t dataBlocks = 0;
    // Each folder: the index of its first block in that row, and how many
    // blocks it claims.
    std::vector<std::pair<uint32_t, uint16_t>> folders;
    // The folder of each member; a member is the last byte of its folder's
    // data, so it needs every block the folder claims.
    std::vector<uint16_t> members;
};

inline void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xff);
    out += char(v >> 8);
}

inline void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xffff));
    Put16(out, uint16_t(v >> 16));
}

inline std::string Write(const Shape& shape) {
    std::string files;
    for (size_t i = 0; i < shape.members.size(); ++i) {
        const uint16_t folder = shape.members[i];
        Put32(files, 1);                                   // cbFile
        Put32(files, shape.folders[folder].second - 1u);   // uoffFolderStart
        Put16(files, folder);                              // iFolder
        Put16(files, 0x5a21);                              // date
        Put16(files, 0);                                   // time
        Put16(files, 0x20);                                // attribs
        files += "m" + std::to_string(i) + ".bin" + '\0';  // name
    }
    const uint32_t filesAt = uint32_t(36 + 8 * shape.folders.size());
    const uint32_t dataAt = uint32_t(filesAt + files.size());
    const uint32_t size = dataAt + 8 * shape.dataBlocks;
    std::string out = "MSCF";
    Put32(out, 0);
    Put32(out, size);
    Put32(out, 0);
    Put32(out, filesAt);
    Put32(out, 0);
    out += char(3);  // versionMinor
    out += char(1);  // versionMajor
    Put16(out, uint16_t(shape.folders.size()));
    Put16(out, uint16_t(shape.members.size()));
    Put16(out, 0);  // flags
    Put16(out, 0);  // setID
    Put16(out, 0);  // iCabinet
    for (const auto& [first, blocks] : shape.folders) {
        Put32(out, dataAt + 8 * first);
        Put16(out, blocks);
        Put16(out, 1);  // MSZIP
    }
    out += files;
    out.reserve(size);
    for (uint32_t b = 0; b < shape.dataBlocks; ++b) {
        Put32(out, 0);  // checksum
        Put16(out, 0);  // cbData
        Put16(out, 1);  // cbUncomp
    }
    return out;
}

// The check value of a data block: its bytes taken as 32-bit words
// (little-endian; the last one to three bytes in the format's own order),
// XORed, then folded with the block's two sizes.
inline uint32_t BlockChecksum(const std::string& data) {
    const auto fold = [](const uint8_t* p, size_t n, uint32_t sum) {
        for (; n >= 4; p += 4, n -= 4) {
            sum ^=
                uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        uint32_t tail = 0;
        for (size_t i = 0; i < n; ++i) {
            tail |= uint32_t(p[i]) << (8 * (n - 1 - i));
        }
        return sum ^ tail;
    };
    const uint32_t sizes = uint32_t(data.size()) << 16 | uint32_t(data.size());
    const uint8_t le[4] = {uint8_t(sizes), uint8_t(sizes >> 8), uint8_t(sizes >> 16),
                           uint8_t(sizes >> 24)};
    return fold(le, 4, fold(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0));
}

// A member of a stored cabinet: its name and its range in the folder's data.
struct StoredMember {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A cabinet of one folder of stored (uncompressed) data that unpacks: `bytes`
// bytes of 'x' in blocks of `blockBytes`, and the members as given, in that
// order in the file table.
inline std::string WriteStored(const std::vector<StoredMember>& members, uint32_t bytes,
                               uint16_t blockBytes) {
    std::string files;
    for (const StoredMember& m : members) {
        Put32(files, m.size);
        Put32(files, m.offset);
        Put16(files, 0);       // iFolder
        Put16(files, 0x5a21);  // date
        Put16(files, 0);       // time
        Put16(files, 0x20);    // attribs
        files += m.name + '\0';
    }
    std::string data;
    uint16_t blocks = 0;
    for (uint32_t at = 0; at < bytes; at += blockBytes, ++blocks) {
        const std::string block(std::min<uint32_t>(blockBytes, bytes - at), 'x');
        Put32(data, BlockChecksum(block));
        Put16(data, uint16_t(block.size()));
        Put16(data, uint16_t(block.size()));
        data += block;
    }
    const uint32_t filesAt = 36 + 8;
    const uint32_t dataAt = uint32_t(filesAt + files.size());
    std::string out = "MSCF";
    Put32(out, 0);
    Put32(out, uint32_t(dataAt + data.size()));
    Put32(out, 0);
    Put32(out, filesAt);
    Put32(out, 0);
    out += char(3);  // versionMinor
    out += char(1);  // versionMajor
    Put16(out, 1);   // folders
    Put16(out, uint16_t(members.size()));
    Put16(out, 0);  // flags
    Put16(out, 0);  // setID
    Put16(out, 0);  // iCabinet
    Put32(out, dataAt);
    Put16(out, blocks);
    Put16(out, 0);  // stored
    return out + files + data;
}

// Members of 2 bytes each over blocks of 1 byte, so each one ends in a later
// block than it starts, every one with an empty member at its own offset
// listed before it: an unpack that gave the empty ones to libgcab would decode
// the folder again from its start for each.
inline std::vector<StoredMember> EmptyMembersBesideEach(uint32_t pairs) {
    std::vector<StoredMember> members;
    for (uint32_t i = 0; i < pairs; ++i) {
        members.push_back({"e" + std::to_string(i), 2 * i, 0});
        members.push_back({"m" + std::to_string(i), 2 * i, 2});
    }
    return members;
}

// `folders` folders that all claim one run of `blocks` blocks; the first
// `withMembers` of them hold a member each.
inline Shape SharedRun(int folders, uint16_t blocks, int withMembers) {
    Shape shape;
    shape.dataBlocks = blocks;
    shape.folders.assign(size_t(folders), {0u, blocks});
    for (int i = 0; i < withMembers; ++i) {
        shape.members.push_back(uint16_t(i));
    }
    return shape;
}

}  // namespace craftedcab
