/*
 * Calls the helper functions of qvxcom directly and compares their results with literals built in
 * memory, so neither a viewer nor a settings file is involved. The inputs move from plain text
 * checks (hosts, MAC addresses, remote names) to the wording of libcurl failures, ICMP reply
 * matching and the fixed-size text fields of a record. The tests share no state and can run in any
 * order.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qvxcom/internal.h"
#include "qvxcom/qvxcom.h"

TEST(QvxComChecks, HostsAreNamesOrAddressLiteralsOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.2", true},  {"viewer-01.shop.example", true},
        {"PC_NAME", true},    {"::1", true},
        {"[fe80::1]", true},  {"host.", true},
        {"", false},          {"@viewer01", false},
        {"-oProxy", false},   {"a b", false},
        {"user@host", false}, {"host/path", false},
        {"host?x", false},    {"host#x", false},
        {"host:21", false},   {"[127.0.0.1]", false},
        {"a..b", false},      {".host", false},
        {"host-.x", false},   {"h\xC3\xA9te", false},
        {"x\r\nUSER", false},
    };
    for (const auto& [host, valid] : cases) {
        EXPECT_EQ(qvxcom::IsValidHost(host), valid) << host;
    }
    // This is one label of 254 characters, so it is over the 63 a label may have, whatever the
    // limit for a whole name.
    EXPECT_FALSE(qvxcom::IsValidHost(std::string(254, 'a')));
    // The explicit length 8 keeps the NUL and the "/x]" behind it in the string (4 + 1 + 3 bytes).
    // Without it the constructor would stop at the NUL and test "[::1" instead.
    EXPECT_FALSE(qvxcom::IsValidHost(std::string("[::1\0/x]", 8))) << "a NUL ends no check";
    EXPECT_FALSE(qvxcom::IsValidHost(std::string(64, 'a') + ".b")) << "a label is at most 63";
}

TEST(QvxComChecks, MacAddressIsExactlyTwelveHexDigits) {
    uint8_t mac[6] = {};
    ASSERT_TRUE(qvxcom::ParseMacAddress("0011aaBBccFF", mac));
    const uint8_t expected[6] = {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0xFF};
    EXPECT_EQ(std::memcmp(mac, expected, 6), 0);
    // The last two entries are twelve characters long, so the 'G' and the space must fail them,
    // not the length.
    for (const char* bad :
         {"", "0011AABBCCF", "0011AABBCCFF0", "00:11:AA:BB:CC", "0011AABBCCFG", "00 11AABBCCF"}) {
        EXPECT_FALSE(qvxcom::ParseMacAddress(bad, mac)) << bad;
    }
    uint8_t packet[qvxcom::kMagicPacketSize];
    qvxcom::BuildMagicPacket(expected, packet);
    EXPECT_EQ(std::memcmp(packet, "\xFF\xFF\xFF\xFF\xFF\xFF", 6), 0);
    // Six 0xFF bytes come first, then sixteen copies of the address. The last copy starts at 6 +
    // 15 * 6 = 96.
    EXPECT_EQ(std::memcmp(packet + 96, expected, 6), 0);
}

TEST(QvxComChecks, RemoteNamesCannotCarryCommandsOrPaths) {
    for (const char* good : {"Pkg 1.cab", "sched\xC3\xA9.lsch", ".hidden"}) {
        EXPECT_TRUE(qvxcom::IsSafeRemoteName(good)) << good;
    }
    // A slash of either kind would lead into another folder, and a CR LF would end one FTP command
    // and begin the next.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\r\nDELE y", "tab\there"}) {
        EXPECT_FALSE(qvxcom::IsSafeRemoteName(bad)) << bad;
    }
    // Both occurrences must be masked, not just the first.
    EXPECT_EQ(qvxcom::Scrub("530 user pw pw", "pw"), "530 user **** ****");
}

// A failed transfer ends its error in a short reason the programs
// translate; libcurl's own text goes to the log, each part once.
TEST(QvxComChecks, ATransferFailureHasAShortReasonAndLibcurlsDetailOnce) {
    const char* const connect = "cannot connect to the viewer PC.";
    const char* const refused = "the viewer PC refused the file.";
    const char* const other = "the transfer failed (details in the log).";
    // Several codes share a reason. The last three have no wording of their own and get the
    // general one that points to the log.
    const std::pair<CURLcode, const char*> reasons[] = {
        {CURLE_COULDNT_CONNECT, connect},
        {CURLE_COULDNT_RESOLVE_HOST, connect},
        {CURLE_OPERATION_TIMEDOUT, "the viewer PC did not answer in time."},
        {CURLE_LOGIN_DENIED, "the viewer PC refused the login."},
        {CURLE_UPLOAD_FAILED, refused},  // STOR answered 550
        {CURLE_QUOTE_ERROR, refused},    // the rename after the upload
        {CURLE_REMOTE_ACCESS_DENIED, refused},
        {CURLE_REMOTE_FILE_NOT_FOUND, "the file is not on the viewer PC."},
        {CURLE_RECV_ERROR, other},
        {CURLE_WEIRD_SERVER_REPLY, other},
        {CURLE_PEER_FAILED_VERIFICATION, other},
    };
    for (const auto& [code, reason] : reasons) {
        EXPECT_STREQ(qvxcom::TransferFailureReason(code), reason) << curl_easy_strerror(code);
    }

    const std::string couldNot = curl_easy_strerror(CURLE_COULDNT_CONNECT);
    const std::string buffer = "Failed to connect to 127.0.0.9 port 2121 after 0 ms: " + couldNot;
    // The newline added here must be trimmed off again, and the code's text must not be appended a
    // second time.
    EXPECT_EQ(qvxcom::TransferFailureDetail(CURLE_COULDNT_CONNECT, (buffer + "\n").c_str()), buffer)
        << "libcurl's text for the code is in its buffer already";
    // This buffer lacks the code's own text, so that text goes in front and the buffer follows in
    // brackets.
    EXPECT_EQ(qvxcom::TransferFailureDetail(CURLE_UPLOAD_FAILED, "Failed FTP upload: 550"),
              std::string(curl_easy_strerror(CURLE_UPLOAD_FAILED)) + " (Failed FTP upload: 550)");
    // With an empty buffer the code's text stands alone, without empty brackets.
    EXPECT_EQ(qvxcom::TransferFailureDetail(CURLE_LOGIN_DENIED, ""),
              curl_easy_strerror(CURLE_LOGIN_DENIED));
}

TEST(QvxComChecks, EchoRepliesMatchOnlyOurRequest) {
    const uint8_t payload[4] = {1, 2, 3, 4};
    // A reply is our request with type 0 (and a new checksum).
    std::string reply = qvxcom::BuildEchoRequest(false, 0x1234, 7, payload, 4);
    // Byte 0 is the ICMP type. The checksum stays as it was built, and the reply must match all
    // the same.
    reply[0] = 0;
    qvxcom::EchoExpect expect;
    expect.checkId = true;
    expect.id = 0x1234;
    expect.sequence = 7;
    expect.payload = payload;
    expect.payloadSize = 4;
    // The lambda holds expect by reference, so the changes made to it below count in the next
    // call.
    auto match = [&](const std::string& bytes) {
        return qvxcom::MatchEchoReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      expect);
    };
    EXPECT_TRUE(match(reply));
    std::string request = reply;
    request[0] = 8;
    EXPECT_FALSE(match(request)) << "our own request seen on a raw socket";
    // The whole message is 8 bytes of header and 4 of payload; ten bytes lose half the payload.
    EXPECT_FALSE(match(reply.substr(0, 10))) << "cut short";
    std::string other = reply;
    other[11] = 9;
    EXPECT_FALSE(match(other)) << "another program's payload";
    expect.sequence = 8;
    EXPECT_FALSE(match(reply)) << "an older try's answer";
    expect.sequence = 7;

    // Raw IPv4 sockets deliver the IP header first; its length is checked.
    expect.ipHeader = true;
    std::string ip(20, '\0');
    // The low four bits count 32-bit words: 5 is a header of 20 bytes, while the 0xF used below
    // claims 60 in a packet of 32.
    ip[0] = 0x45;
    EXPECT_TRUE(match(ip + reply));
    ip[0] = 0x4F;  // a header longer than the packet
    EXPECT_FALSE(match(ip + reply.substr(0, 30)));
    // The first byte claims a 20-byte header, but only three bytes are there.
    EXPECT_FALSE(match(std::string(3, '\x45')));
}

TEST(QvxComChecks, RecordTextsAreCutAtACharacterBoundary) {
    QVXCOM_POWER_CONTROL_DATA record{};
    // Filling the record with 'x' leaves no terminator anywhere, so a write past a field or a
    // missing NUL shows up.
    std::memset(&record, 'x', sizeof record);
    // This is 30 + 2 + 1 = 33 bytes. A cut by bytes alone could leave the first half of the
    // two-byte character at the end.
    const std::string host = std::string(30, 'h') + "\xC3\xA9" + "z";
    QVXCOM_SetText(record.Host, host.c_str());
    EXPECT_EQ(std::string(record.Host), std::string(30, 'h'))
        << "the two-byte character does not fit";
    EXPECT_EQ(record.MacAddress[0], 'x') << "nothing beyond the field";
    QVXCOM_SetText(record.PanelName, nullptr);
    EXPECT_EQ(record.PanelName[0], '\0');
    std::memset(record.MacAddress, 'm', sizeof record.MacAddress);
    EXPECT_EQ(QVXCOM_GetText(record.MacAddress), std::string(16, 'm'))
        << "an unterminated field is read to its end, not beyond";
    EXPECT_EQ(QVXCOM_GetText(record.Host), std::string(30, 'h'));
}
