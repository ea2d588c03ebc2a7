// Checks of the texts that come from the panel table and of the bytes that
// come back from the network; pure, so the tests and the fuzz target reach
// them directly.
#include <arpa/inet.h>

#include <cstring>

#include "os/fileio.h"
#include "qvxcom/internal.h"

namespace qvxcom {

namespace {

constexpr size_t kMaxHostLength = 253;

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Internet checksum: adds big-endian 16-bit words, folds the carries back in and inverts. An odd
// last byte counts as the high half of a word. The words 0800, 0000, 0001, 0001 add up to 0802 and
// give F7FD. The packet's checksum field must be zero on entry.
uint16_t Checksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    }
    if (size % 2) {
        sum += uint32_t(data[size - 1]) << 8;
    }
    // One fold can carry again: 1FFFF becomes 10000, then 1.
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return uint16_t(~sum);
}

}  // namespace

// Removes one pair of brackets, so "[::1]" becomes "::1"; a lone "[" is left as it is.
std::string BareHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return std::string(host);
}

bool IsValidHost(std::string_view host) {
    const std::string bare = BareHost(host);
    if (bare.empty() || bare.size() > kMaxHostLength) {
        return false;
    }
    in6_addr v6{};
    if (bare.find(':') != std::string::npos) {
        // inet_pton reads up to a NUL; the whole text must be the literal.
        return bare.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos &&
               inet_pton(AF_INET6, bare.c_str(), &v6) == 1;
    }
    // The sizes differ only when BareHost removed brackets, so "[name]" is refused here.
    if (bare.size() != host.size()) {
        return false;  // brackets only around an IPv6 literal
    }
    // A host name, or an IPv4 literal (which has the same characters).
    size_t start = 0;
    // The <= gives a final dot one more pass with an empty label. "pc." ends with start 3 and size
    // 3 and is accepted; "a..b" meets its empty label at 2 and is refused, as is "." at 0.
    while (start <= bare.size()) {
        size_t end = bare.find('.', start);
        if (end == std::string::npos) {
            end = bare.size();
        }
        const std::string_view label(bare.data() + start, end - start);
        if (label.empty()) {
            // Only a final dot (a rooted name) may leave an empty label.
            return end == bare.size() && start == bare.size() && start > 0;
        }
        if (label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!IsHostChar(c)) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

// Takes exactly 12 hex digits without separators: "001A2B3C4D5E" gives 0x1A as the second byte. On
// false, mac may already be partly written, so use it only after true.
bool ParseMacAddress(std::string_view text, uint8_t mac[6]) {
    if (text.size() != 12) {
        return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        mac[i] = uint8_t(high << 4 | low);
    }
    return true;
}

// Six FF bytes and then the address 16 times: 6 + 16 * 6 = 102 bytes, the last copy starting at
// offset 96.
void BuildMagicPacket(const uint8_t mac[6], uint8_t packet[kMagicPacketSize]) {
    std::memset(packet, 0xFF, 6);
    for (size_t i = 0; i < 16; ++i) {
        std::memcpy(packet + 6 + 6 * i, mac, 6);
    }
}

bool IsSafeRemoteName(std::string_view name) {
    if (!os::IsBareFileName(name)) {
        return false;
    }
    // The unsigned type matters: where plain char is signed, the bytes of non-ASCII UTF-8 text
    // would be negative and refused as below 0x20.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string Scrub(std::string text, std::string_view secret) {
    // An empty secret would be found at every position.
    if (secret.empty()) {
        return text;
    }
    size_t at = 0;
    while ((at = text.find(secret, at)) != std::string::npos) {
        text.replace(at, secret.size(), "****");
        // Step over the replacement, or a secret such as "*" would be found in it again without
        // end.
        at += 4;
    }
    return text;
}

std::string BuildEchoRequest(bool ipv6, uint16_t id, uint16_t sequence, const uint8_t* payload,
                             size_t payloadSize) {
    // The zero fill also sets the code byte, and keeps the checksum bytes at 0 while the sum is
    // taken.
    std::string packet(8 + payloadSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(packet.data());
    p[0] = ipv6 ? 128 : 8;
    p[4] = uint8_t(id >> 8);
    p[5] = uint8_t(id);
    p[6] = uint8_t(sequence >> 8);
    p[7] = uint8_t(sequence);
    if (payloadSize) {
        std::memcpy(p + 8, payload, payloadSize);
    }
    if (!ipv6) {
        // The kernel fills in the IPv6 checksum (it covers the addresses).
        const uint16_t sum = Checksum(p, packet.size());
        p[2] = uint8_t(sum >> 8);
        p[3] = uint8_t(sum);
    }
    return packet;
}

bool MatchEchoReply(const uint8_t* data, size_t size, const EchoExpect& expect) {
    if (expect.ipHeader) {
        if (size < 20 || (data[0] >> 4) != 4) {
            return false;
        }
        // The low four bits count 32-bit words: 0x45 means a 20-byte header, 0x46 one of 24 with
        // options. The bounds checked next keep the subtraction from wrapping.
        const size_t headerSize = size_t(data[0] & 0x0F) * 4;
        if (headerSize < 20 || headerSize > size) {
            return false;
        }
        data += headerSize;
        size -= headerSize;
    }
    // Covers every read below, the 8 header bytes as well as the payload.
    if (size < 8 + expect.payloadSize) {
        return false;
    }
    const uint8_t replyType = expect.ipv6 ? 129 : 0;
    if (data[0] != replyType || data[1] != 0) {
        return false;
    }
    const uint16_t id = uint16_t(data[4] << 8 | data[5]);
    const uint16_t sequence = uint16_t(data[6] << 8 | data[7]);
    // The sequence is compared even when the id is not, so a late answer to an earlier try does
    // not count for this one.
    if ((expect.checkId && id != expect.id) || sequence != expect.sequence) {
        return false;
    }
    return expect.payloadSize == 0 ||
           std::memcmp(data + 8, expect.payload, expect.payloadSize) == 0;
}

}  // namespace qvxcom
