// Echo: ICMP echo requests on a ping socket (unprivileged) or a raw socket,
// IPv4 and IPv6; a TCP connect to a set port when the settings ask for it
// or no ICMP socket can be had. Never a spawned ping.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "qvxcom/internal.h"

namespace qvxcom {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kPayloadSize = 16;

// Owns a descriptor and closes it on every way out of a scope. Copying is deleted because two
// owners would close the same number twice; -1 means nothing is owned.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

struct Address {
    sockaddr_storage storage{};
    socklen_t size = 0;
    bool ipv6 = false;
};

// Uses the first address the resolver returns and ignores the others. No service is given, so the
// port stays 0 until SetPort fills it in.
bool Resolve(const std::string& host, Address& out, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the list from repeating each address for every type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(BareHost(host).c_str(), nullptr, &hints, &list);
    if (rc != 0 || !list) {
        error = "The host " + host + " cannot be resolved (" + gai_strerror(rc) + ").";
        return false;
    }
    std::memcpy(&out.storage, list->ai_addr, list->ai_addrlen);
    out.size = list->ai_addrlen;
    out.ipv6 = list->ai_family == AF_INET6;
    freeaddrinfo(list);
    return true;
}

void SetPort(Address& address, int port) {
    if (address.ipv6) {
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(uint16_t(port));
    } else {
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(uint16_t(port));
    }
}

// Compares addresses only; ports mean nothing in ICMP.
bool SameHost(const sockaddr_storage& a, const Address& b) {
    if (b.ipv6) {
        return a.ss_family == AF_INET6 &&
               std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(&b.storage)->sin6_addr,
                           sizeof(in6_addr)) == 0;
    }
    return a.ss_family == AF_INET &&
           reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(&b.storage)->sin_addr.s_addr;
}

// Never negative, because poll takes a negative time-out as no limit; 0 makes it return at once.
// Fractions are dropped, so 1.9 ms left counts as 1.
int MillisecondsLeft(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
            .count();
    return left > 0 ? int(left) : 0;
}

// A ping socket when the system lets unprivileged processes have one, else a
// raw socket; -1 when neither can be had.
int OpenIcmpSocket(bool ipv6, bool& raw) {
    const int family = ipv6 ? AF_INET6 : AF_INET;
    const int protocol = ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    // Non-blocking, so a recvfrom that finds nothing after poll returns EAGAIN instead of hanging
    // past the deadline.
    int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    raw = false;
    if (fd < 0) {
        fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
        raw = true;
    }
    return fd;
}

uint16_t NextIdentifier() {
    // Seeded from the process id so that processes running side by side tend to start apart: pid
    // 1000 gives 131000 mod 65536 = 65464. Each echo takes the next number, wrapping from 65535 to
    // 0, and concurrent calls get different ones.
    static std::atomic<uint16_t> counter{uint16_t(::getpid() * 131)};
    return counter.fetch_add(1);
}

bool IcmpEcho(const Address& target, int socketFd, bool raw, const std::string& host,
              int timeoutSeconds, int retries, std::string& error) {
    uint8_t payload[kPayloadSize] = {'Q', 'V', 'X', 'C', 'O', 'M'};
    // Ten random bytes follow the six fixed ones and tell this call's replies from those to other
    // senders. If they cannot be had, the clock value takes their place.
    if (getrandom(payload + 6, kPayloadSize - 6, 0) != ssize_t(kPayloadSize - 6)) {
        const auto now = SteadyClock::now().time_since_epoch().count();
        std::memcpy(payload + 6, &now, std::min(sizeof now, kPayloadSize - 6));
    }
    const uint16_t id = NextIdentifier();
    EchoExpect expect;
    expect.ipv6 = target.ipv6;
    // A raw IPv4 socket delivers the IP header in front of the ICMP message; a raw IPv6 socket
    // does not.
    expect.ipHeader = raw && !target.ipv6;
    expect.checkId = raw;  // a ping socket's replies are already ours
    expect.id = id;
    expect.payload = payload;
    expect.payloadSize = kPayloadSize;
    for (int attempt = 0; attempt < retries; ++attempt) {
        // A new sequence for each try, from 1 up: an answer to try 1 that arrives during try 2 is
        // not accepted.
        const uint16_t sequence = uint16_t(attempt + 1);
        expect.sequence = sequence;
        const std::string request =
            BuildEchoRequest(target.ipv6, id, sequence, payload, kPayloadSize);
        // One deadline covers the whole try, so unrelated packets use up its time but cannot
        // extend it.
        const auto deadline = SteadyClock::now() + std::chrono::seconds(timeoutSeconds);
        if (::sendto(socketFd, request.data(), request.size(), 0,
                     reinterpret_cast<const sockaddr*>(&target.storage), target.size) < 0) {
            error = "ICMP echo to " + host + " could not be sent: " + std::strerror(errno);
            // An unreachable network answers at once; wait out the try anyway
            // so a flapping link gets its time.
            ::poll(nullptr, 0, MillisecondsLeft(deadline));
            continue;
        }
        for (;;) {
            const int wait = MillisecondsLeft(deadline);
            pollfd p{socketFd, POLLIN, 0};
            const int ready = ::poll(&p, 1, wait);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            // 0 means the deadline has passed; a negative value here is a poll error other than an
            // interruption. Both end this try.
            if (ready <= 0) {
                break;
            }
            uint8_t buffer[2048];
            sockaddr_storage from{};
            socklen_t fromSize = sizeof from;
            const ssize_t n = ::recvfrom(socketFd, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) {
                // Nothing to read after all: poll again for the time that is left.
                if (errno == EAGAIN || errno == EINTR) {
                    continue;
                }
                break;
            }
            // A packet that fails either test is dropped and the wait goes on, as a raw socket
            // also receives ICMP meant for other programs.
            if (SameHost(from, target) && MatchEchoReply(buffer, size_t(n), expect)) {
                return true;
            }
        }
        // Each try overwrites the text, so the caller sees the outcome of the last one.
        error = "The viewer PC " + host + " did not answer the ICMP echo within " +
                std::to_string(timeoutSeconds) + " s (" + std::to_string(retries) + " tries).";
    }
    return false;
}

// The address is taken by value because SetPort changes it. Only a completed connection counts: a
// host that refuses the port is up but still fails here.
bool TcpEcho(Address target, int port, const std::string& host, int timeoutSeconds, int retries,
             std::string& error) {
    SetPort(target, port);
    std::string reason;
    for (int attempt = 0; attempt < retries; ++attempt) {
        // Each try gets a fresh socket, since one whose connect failed cannot be relied on for
        // another. Fd closes it at the end of the pass, also on continue.
        Fd fd(::socket(target.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.Get() < 0) {
            reason = std::strerror(errno);
            continue;
        }
        const auto deadline = SteadyClock::now() + std::chrono::seconds(timeoutSeconds);
        int rc =
            ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&target.storage), target.size);
        if (rc == 0) {
            return true;
        }
        // EINPROGRESS is the normal answer of a non-blocking connect. Another error is final for
        // this try, and the next one follows without a pause.
        if (errno != EINPROGRESS) {
            reason = std::strerror(errno);
            continue;
        }
        for (;;) {
            pollfd p{fd.Get(), POLLOUT, 0};
            // The socket turns writable when the connect has finished, whether it succeeded or
            // failed.
            rc = ::poll(&p, 1, MillisecondsLeft(deadline));
            if (rc < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        if (rc <= 0) {
            reason = "no answer within " + std::to_string(timeoutSeconds) + " s";
            continue;
        }
        // SO_ERROR holds how the connect ended: 0 for connected, else an errno value such as
        // ECONNREFUSED.
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError == 0) {
            return true;
        }
        reason = std::strerror(soError);
    }
    error = "The viewer PC " + host + " did not accept a connection on port " +
            std::to_string(port) + " (" + std::to_string(retries) + " tries): " + reason + ".";
    return false;
}

}  // namespace

// Opens a socket only to see whether it can be had; Fd closes it again on return.
bool CanOpenIcmpSocket(bool ipv6) {
    bool raw = false;
    Fd fd(OpenIcmpSocket(ipv6, raw));
    return fd.Get() >= 0;
}

bool Echo(const std::string& host, int timeoutSeconds, int retries, const Settings& settings) {
    if (!IsValidHost(host)) {
        SetLastError("The host \"" + host + "\" is not a host name or an IP address.");
        return false;
    }
    // A time-out below one second or no try at all would never reach anyone.
    timeoutSeconds = std::min(std::max(timeoutSeconds, 1), 600);
    // Both limits bound the call: 0 tries become 1 and 500 become 100.
    retries = std::min(std::max(retries, 1), 100);
    Address target;
    std::string error;
    if (!Resolve(host, target, error)) {
        SetLastError(error);
        return false;
    }
    if (!settings.echoByTcp) {
        bool raw = false;
        Fd fd(OpenIcmpSocket(target.ipv6, raw));
        // Once an ICMP socket is open its result is final; a host that stays silent is not tried
        // again over TCP. The TCP connect below stands in only when no such socket could be
        // opened, and the error text then says so.
        if (fd.Get() >= 0) {
            if (IcmpEcho(target, fd.Get(), raw, host, timeoutSeconds, retries, error)) {
                return true;
            }
            SetLastError(error);
            return false;
        }
        if (TcpEcho(target, settings.echoPort, host, timeoutSeconds, retries, error)) {
            return true;
        }
        SetLastError(error + " No ICMP socket could be opened, so a TCP connect was tried.");
        return false;
    }
    if (TcpEcho(target, settings.echoPort, host, timeoutSeconds, retries, error)) {
        return true;
    }
    SetLastError(error);
    return false;
}

}  // namespace qvxcom
