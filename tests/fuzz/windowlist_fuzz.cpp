// The replies another process may give when a program lists the windows (a
// describe record: class, caption, owner and position): each input is the
// reply a stand-in endpoint writes before it closes the connection. Besides
// crashes, hangs and leaks (the sanitizers), it stops when a well-formed
// reply is not taken with exactly its fields, or a malformed one is taken.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "os/messages.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

constexpr const char* kClass = "Lumelle_Fuzz_Listed";
constexpr uint32_t kMagic = 0x47534D4C;
constexpr size_t kRecordSize = 48;
constexpr size_t kReplySize = 24;
constexpr size_t kBlockSize = 24;

int g_listen = -1;

uint32_t U32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// The window the reply describes, when it is a well-formed one.
bool Expected(const uint8_t* data, size_t size, os::WindowInfo& out) {
    if (size < kReplySize + kBlockSize) {
        return false;
    }
    uint16_t version, type;
    std::memcpy(&version, data + 4, 2);
    std::memcpy(&type, data + 6, 2);
    const uint32_t length = U32(data + 8);
    // Bytes after the reply's length are never read.
    if (U32(data) != kMagic || version != 1 || type != 0x81 || length > os::kMaxCopyData ||
        length > size - kReplySize || length < kBlockSize) {
        return false;
    }
    const uint8_t* block = data + kReplySize;
    const uint64_t texts = uint64_t(U32(block)) + U32(block + 4) + U32(block + 8);
    if (texts != length - kBlockSize) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(block + kBlockSize);
    out.className.assign(text, U32(block));
    out.caption.assign(text + U32(block), U32(block + 4));
    out.ownerId.assign(text + U32(block) + U32(block + 4), U32(block + 8));
    int32_t hasPosition, left, top;
    std::memcpy(&hasPosition, block + 12, 4);
    std::memcpy(&left, block + 16, 4);
    std::memcpy(&top, block + 20, 4);
    out.position.reset();
    if (hasPosition) {
        out.position = os::WindowPosition{left, top};
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("windowlist");
    // A stand-in endpoint of the class: a plain listening socket at its place.
    os::PreparedEndpoint endpoint;
    if (!os::PrepareEndpoint(kClass, endpoint)) {
        Die("no endpoint address");
    }
    ::unlink(endpoint.SocketPath());
    g_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (g_listen < 0 || ::bind(g_listen, endpoint.Address(), endpoint.length) != 0 ||
        ::listen(g_listen, 4) != 0) {
        Die("cannot listen");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::thread server([&] {
        const int fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            Die("accept failed");
        }
        char record[kRecordSize];
        size_t got = 0;
        while (got < sizeof record) {
            const ssize_t n = ::recv(fd, record + got, sizeof record - got, 0);
            if (n <= 0) {
                break;
            }
            got += size_t(n);
        }
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += size_t(n);
        }
        ::close(fd);
    });
    os::WindowInfo found;
    const bool taken = os::FindWindow(kClass, std::string(), &found);
    server.join();
    os::WindowInfo expected;
    const bool wellFormed = Expected(data, size, expected);
    if (taken != wellFormed) {
        Die(taken ? "a malformed reply was taken" : "a well-formed reply was refused");
    }
    if (taken && (found.className != expected.className || found.caption != expected.caption ||
                  found.ownerId != expected.ownerId || found.position != expected.position)) {
        Die("a reply was taken with other fields than were sent");
    }
    return 0;
}
