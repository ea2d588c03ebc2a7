// Fuzzes what the communication library takes from outside: host texts and
// MAC addresses from the panel table, names it puts into FTP commands, and
// the bytes an ICMP socket receives. Besides crashes (the sanitizers), it
// stops when a host it accepts could change a URL, a name it accepts could
// end an FTP command, or a reply built from our own request is not matched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qvxcom/internal.h"

namespace {

void Die(const char* what) {
    std::fprintf(stderr, "qvxcom_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (qvxcom::IsValidHost(text) &&
        qvxcom::BareHost(text).find_first_of("/@?#% \t\r\n\\") != std::string::npos) {
        Die("a host with URL characters was accepted");
    }
    uint8_t mac[6];
    if (qvxcom::ParseMacAddress(text, mac) && size != 12) {
        Die("a MAC address that is not 12 characters was accepted");
    }
    if (qvxcom::IsSafeRemoteName(text) && text.find_first_of("\r\n/") != std::string_view::npos) {
        Die("a name that ends an FTP command was accepted");
    }

    // The received bytes as every kind of socket delivers them.
    for (int form = 0; form < 4; ++form) {
        qvxcom::EchoExpect expect;
        expect.ipv6 = form & 1;
        expect.ipHeader = !expect.ipv6 && (form & 2);
        expect.checkId = form & 2;
        expect.id = 0x4242;
        expect.sequence = 1;
        expect.payload = data;
        expect.payloadSize = size < 16 ? size : 16;
        qvxcom::MatchEchoReply(data, size, expect);

        std::string reply = qvxcom::BuildEchoRequest(expect.ipv6, expect.id, expect.sequence, data,
                                                     expect.payloadSize);
        reply[0] = char(expect.ipv6 ? 129 : 0);
        if (expect.ipHeader) {
            reply = std::string("\x45", 1) + std::string(19, '\0') + reply;
        }
        if (!qvxcom::MatchEchoReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size(),
                                    expect)) {
            Die("the reply to our own request was not matched");
        }
    }
    return 0;
}
