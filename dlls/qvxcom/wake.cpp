// Power on: one Wake-on-LAN magic packet over UDP to the target of the
// settings (by default the limited broadcast address, port 9).
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qvxcom/internal.h"

namespace qvxcom {

// True means only that the whole packet was handed to the network: a UDP send gets no answer, so
// it does not show that the PC woke. Each failure leaves its reason through SetLastError.
bool SendMagicPacket(std::string_view mac, const Settings& settings) {
    uint8_t address[6];
    if (!ParseMacAddress(mac, address)) {
        SetLastError("The MAC address \"" + std::string(mac) +
                     "\" is not 12 hexadecimal digits; no power-on packet was sent.");
        return false;
    }
    if (!IsValidHost(settings.wakeTarget)) {
        SetLastError("The power-on target \"" + settings.wakeTarget +
                     "\" of QVXCom.ini is not a host name or an IP address.");
        return false;
    }
    addrinfo hints{};
    // Either IPv4 or IPv6 may come back; the socket below takes its family from the first result,
    // the only one tried.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(settings.wakePort);
    const int rc = getaddrinfo(BareHost(settings.wakeTarget).c_str(), port.c_str(), &hints, &list);
    if (rc != 0 || !list) {
        SetLastError("The power-on target " + settings.wakeTarget + " cannot be resolved (" +
                     gai_strerror(rc) + ").");
        return false;
    }
    uint8_t packet[kMagicPacketSize];
    BuildMagicPacket(address, packet);
    bool sent = false;
    std::string error;
    const int fd = ::socket(list->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
    } else {
        // Without SO_BROADCAST the system refuses a send to a broadcast address. The result is not
        // looked at, because a target that needs the option then fails in sendto.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        sent = ::sendto(fd, packet, sizeof packet, 0, list->ai_addr, list->ai_addrlen) ==
               ssize_t(sizeof packet);
        if (!sent) {
            // Taken before close, which may change errno.
            error = std::strerror(errno);
        }
        ::close(fd);
    }
    freeaddrinfo(list);
    if (!sent) {
        SetLastError("The power-on packet to " + settings.wakeTarget + ":" + port +
                     " could not be sent: " + error);
    }
    return sent;
}

}  // namespace qvxcom
