// Pieces of the communication library shared by its sources and reached by
// its tests and fuzz target: settings, last error, the checks of outside
// texts, and the echo packet matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvxcom {

// "QVXCom.ini" in the data folder, read at each call (PROTOCOL.md).
struct Settings {
    bool echoByTcp = false;  // [Echo] Method=tcp
    int echoPort = 21;       // [Echo] Port: the TCP port of method tcp and of the fallback
    std::string wakeTarget = "255.255.255.255";  // [PowerOn] Target
    int wakePort = 9;                            // [PowerOn] Port
    bool explicitTls = false;                    // [FTP] ExplicitTLS
    int connectTimeout = 10;                     // [FTP] ConnectTimeout, seconds
    int responseTimeout = 30;                    // [FTP] ResponseTimeout, seconds
    int fetchTimeout = 60;               // [FTP] FetchTimeout, seconds for a whole fetch or request
    int64_t maxStatusBytes = 1 << 20;    // [FTP] MaxStatusBytes
    int64_t maxCaptureBytes = 16 << 20;  // [FTP] MaxCaptureBytes
};
Settings LoadSettings();
constexpr const char* kSettingsFileName = "QVXCom.ini";

// The calling thread's last failure.
void SetLastError(const std::string& text);
void ClearLastError();
const std::string& LastError();

// A host name (letters, digits, '-', '_' and '.', labels not starting or
// ending with '-'), an IPv4 literal or an IPv6 literal (brackets allowed).
bool IsValidHost(std::string_view host);
// The host as an address literal or name, brackets removed.
std::string BareHost(std::string_view host);
// Exactly 12 hexadecimal digits, into six bytes.
bool ParseMacAddress(std::string_view text, uint8_t mac[6]);
// The 102-byte Wake-on-LAN packet: six 0xFF bytes, then the MAC 16 times.
constexpr size_t kMagicPacketSize = 102;
void BuildMagicPacket(const uint8_t mac[6], uint8_t packet[kMagicPacketSize]);
// A file name that may go into an FTP command: not empty, no '/', no
// control characters, not "." or "..".
bool IsSafeRemoteName(std::string_view name);
// The text with every occurrence of secret replaced by "****".
std::string Scrub(std::string text, std::string_view secret);

// Why a transfer failed, from libcurl's result: one of kTransferReasons.
const char* TransferFailureReason(int curlCode);
// libcurl's own account of a failure, for the log: its text for the code
// and its error buffer, the same words never twice.
std::string TransferFailureDetail(int curlCode, const char* errorBuffer);

// What an echo reply must carry.
struct EchoExpect {
    bool ipv6 = false;
    bool ipHeader = false;  // raw IPv4 sockets deliver the IP header first
    bool checkId = false;   // ping sockets let the kernel choose the identifier
    uint16_t id = 0;
    uint16_t sequence = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
};
// Whether the received bytes are the echo reply to our request.
bool MatchEchoReply(const uint8_t* data, size_t size, const EchoExpect& expect);
// An echo request (type 8, or 128 for IPv6) with checksum.
std::string BuildEchoRequest(bool ipv6, uint16_t id, uint16_t sequence, const uint8_t* payload,
                             size_t payloadSize);

// Echo by ICMP (falling back to a TCP connect when no ICMP socket can be
// had) or by TCP connect, as the settings say. False with the last error set.
bool Echo(const std::string& host, int timeoutSeconds, int retries, const Settings& settings);
// Whether this process can open an ICMP socket (unprivileged or raw) for
// the family of the address.
bool CanOpenIcmpSocket(bool ipv6);

// Sends the magic packet for the MAC to the settings' target. False with the
// last error set.
bool SendMagicPacket(std::string_view mac, const Settings& settings);

}  // namespace qvxcom
