// The raw bytes another process may write to a program's endpoint socket:
// each input goes over one connection of its own, which is then closed for
// writing. Besides crashes, hangs and leaks (the sanitizers), it stops when
// the endpoint no longer serves afterwards (a post of our own must still
// arrive), or when an input that begins with a well-formed post or copy-data
// record does not hand exactly that record to the handlers, once, whatever
// follows it (the endpoint refuses the rest, so the send may fail part way).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "os/messages.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

constexpr const char* kClass = "Lumelle_Fuzz_ClassName";
constexpr uint32_t kProbe = 0x7FFF;
constexpr uint32_t kMagic = 0x47534D4C;
constexpr size_t kHeaderSize = 48;

struct Received {
    uint32_t message = 0;
    os::WPARAM wParam = 0;
    os::LPARAM lParam = 0;
    bool copyData = false;
    uintptr_t number = 0;
    std::string data;
};

os::MessageEndpoint* g_endpoint = nullptr;
os::PreparedEndpoint g_address;
std::vector<Received> g_received;
bool g_probed = false;

// The record the input begins with, when it is one the endpoint must deliver.
bool Expected(const uint8_t* data, size_t size, Received& out) {
    if (size < kHeaderSize) {
        return false;
    }
    uint32_t magic = 0, message = 0, length = 0;
    uint16_t version = 0, type = 0;
    uint64_t wParam = 0, number = 0;
    int64_t lParam = 0;
    std::memcpy(&magic, data, 4);
    std::memcpy(&version, data + 4, 2);
    std::memcpy(&type, data + 6, 2);
    std::memcpy(&message, data + 8, 4);
    std::memcpy(&length, data + 12, 4);
    std::memcpy(&wParam, data + 16, 8);
    std::memcpy(&lParam, data + 24, 8);
    std::memcpy(&number, data + 32, 8);
    if (magic != kMagic || version != 1) {
        return false;
    }
    if (type == 1 && length == 0) {
        out.message = message;
        out.wParam = os::WPARAM(wParam);
        out.lParam = os::LPARAM(lParam);
        return message != kProbe;
    }
    if (type == 2 && length <= os::kMaxCopyData && size - kHeaderSize >= length) {
        out.copyData = true;
        out.number = uintptr_t(number);
        out.data.assign(reinterpret_cast<const char*>(data) + kHeaderSize, length);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("messages");
    os::MessageHandlers handlers;
    handlers.onMessage = [](uint32_t message, os::WPARAM wParam, os::LPARAM lParam) {
        if (message == kProbe) {
            g_probed = true;
        } else {
            g_received.push_back(Received{message, wParam, lParam, false, 0, {}});
        }
        return os::LRESULT(0);
    };
    handlers.onCopyData = [](uintptr_t number, const std::string& data) {
        Received r;
        r.copyData = true;
        r.number = number;
        r.data = data;
        g_received.push_back(std::move(r));
        return os::LRESULT(1);
    };
    handlers.onActivate = [] {};
    g_endpoint = new os::MessageEndpoint;
    if (!g_endpoint->Register(kClass, "Fuzz", handlers) ||
        !os::PrepareEndpoint(kClass, g_address)) {
        Die("cannot register the endpoint");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_received.clear();
    g_probed = false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, g_address.Address(), g_address.length) != 0) {
        Die("cannot connect to the endpoint");
    }
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;  // refused: a garbled record, or bytes after the first record
        }
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    if (!os::PostMessageToClass(kClass, kProbe, 0, 0)) {
        Die("the endpoint is gone");
    }
    for (int i = 0; i < 100 && !g_probed; ++i) {
        g_endpoint->Pump(100);
    }
    ::close(fd);
    if (!g_probed) {
        Die("the endpoint stopped serving");
    }
    Received expected;
    // The endpoint reads a well-formed first record whole before it refuses
    // anything, so the record arrives even when the send failed after it.
    if (Expected(data, size, expected)) {
        if (g_received.size() != 1) {
            Die("a well-formed record was not delivered once");
        }
        const Received& got = g_received[0];
        if (got.copyData != expected.copyData || got.message != expected.message ||
            got.wParam != expected.wParam || got.lParam != expected.lParam ||
            got.number != expected.number || got.data != expected.data) {
            Die("a record arrived with other fields than were sent");
        }
    }
    return 0;
}
