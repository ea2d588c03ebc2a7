// Endpoints between programs over Unix-domain sockets; the record format and
// the rules are in messages.h.
#include "os/messages.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "os/logsink.h"
#include "os/runtime.h"

namespace os {

namespace {

constexpr uint32_t kMagic = 0x47534D4C;
constexpr uint16_t kVersion = 1;
constexpr uint16_t kTypePost = 1;
constexpr uint16_t kTypeCopyData = 2;
constexpr uint16_t kTypeActivate = 3;
constexpr uint16_t kTypeFind = 4;
constexpr uint16_t kTypeReply = 0x81;

// How long a sender waits for a full accept queue, and a receiver for the
// rest of a record that has begun.
constexpr int kConnectWaitMs = 1000;
constexpr int kRecordWaitMs = 1000;
// Copy-data senders waiting at once on one endpoint; more are refused so a
// flood cannot exhaust the receiver's descriptors.
constexpr int kMaxPendingReplies = 64;

struct RecordHeader {
    uint32_t magic;
    uint16_t version;
    uint16_t type;
    uint32_t message;
    uint32_t length;
    uint64_t wParam;
    int64_t lParam;
    uint64_t number;
    uint64_t reserved;
};
static_assert(sizeof(RecordHeader) == 48, "record header layout is part of the wire format");

struct ReplyHeader {
    uint32_t magic;
    uint16_t version;
    uint16_t type;
    uint32_t length;
    uint32_t reserved;
    int64_t result;
};
static_assert(sizeof(ReplyHeader) == 24, "reply layout is part of the wire format");

RecordHeader MakeHeader(uint16_t type) {
    RecordHeader header;
    std::memset(&header, 0, sizeof(header));
    header.magic = kMagic;
    header.version = kVersion;
    header.type = type;
    return header;
}

RecordHeader MakePostHeader(uint32_t message, WPARAM wParam, LPARAM lParam) {
    RecordHeader header = MakeHeader(kTypePost);
    header.message = message;
    header.wParam = wParam;
    header.lParam = lParam;
    return header;
}

uint64_t HashName(const std::string& name) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

std::string Hex(uint64_t value, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof(buffer), "%0*llx", digits, static_cast<unsigned long long>(value));
    return buffer;
}

struct EndpointPaths {
    std::string socketPath;
    std::string ownerPath;
};

// The files of a class's endpoint; false when the runtime folder is missing
// or too long for a socket address.
bool EndpointPathsOf(const std::string& className, EndpointPaths& out) {
    std::string folder = GetRuntimeFolder();
    if (folder.empty() || className.empty()) {
        return false;
    }
    std::string base = SafeRuntimeName(className);
    if (base != className) {
        base += "-" + Hex(HashName(className) & 0xffffffffu, 8);
    }
    std::string stem = folder + "/wnd-" + base;
    if (stem.size() + 5 >= sizeof(sockaddr_un{}.sun_path)) {
        stem = folder + "/wnd-" + Hex(HashName(className), 16);
        if (stem.size() + 5 >= sizeof(sockaddr_un{}.sun_path)) {
            LogError("Message endpoint: the runtime folder \"" + folder +
                     "\" is too long for a socket address.");
            return false;
        }
    }
    out.socketPath = stem + ".sock";
    out.ownerPath = stem + ".owner";
    return true;
}

bool AddressOf(const std::string& path, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

int64_t MsLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    return left < 0 ? 0 : left;
}

// Reads up to size bytes before the deadline (no deadline when forever).
// Returns the count read (short on end of data), or -1 on timeout, error or a
// wake-up on wakeFd.
ssize_t ReadFull(int fd, void* buffer, size_t size, std::chrono::steady_clock::time_point deadline,
                 bool forever, int wakeFd = -1) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int timeout = forever ? -1 : static_cast<int>(MsLeft(deadline));
        int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (wakeFd >= 0 && fds[1].revents != 0)) {
            return -1;
        }
        ssize_t got = ::recv(fd, out + done, size - done, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += size_t(got);
    }
    return ssize_t(done);
}

bool SendAll(int fd, const void* data, size_t size) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t sent = ::send(fd, in, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        in += sent;
        size -= size_t(sent);
    }
    return true;
}

bool SendReply(int fd, int64_t result, const std::string& data = std::string()) {
    ReplyHeader reply;
    std::memset(&reply, 0, sizeof(reply));
    reply.magic = kMagic;
    reply.version = kVersion;
    reply.type = kTypeReply;
    reply.length = static_cast<uint32_t>(data.size());
    reply.result = result;
    return SendAll(fd, &reply, sizeof(reply)) &&
           (data.empty() || SendAll(fd, data.data(), data.size()));
}

// Connects to the endpoint of a class: kOk, kNotFound when no socket exists
// or nothing listens on it (a dead program's file), or kFailed.
SendResult Connect(const std::string& className, int& fdOut) {
    fdOut = -1;
    EndpointPaths paths;
    sockaddr_un address;
    socklen_t length = 0;
    if (!EndpointPathsOf(className, paths) || !AddressOf(paths.socketPath, address, length)) {
        return SendResult::kNotFound;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LogError("Message endpoint: socket() failed: " + std::string(std::strerror(errno)));
        return SendResult::kFailed;
    }
    // A full accept queue makes connect wait; bound that wait.
    timeval wait{kConnectWaitMs / 1000, (kConnectWaitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int error = errno;
        ::close(fd);
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) {
            return SendResult::kNotFound;
        }
        LogError("Message endpoint \"" + className + "\": connect failed: " + std::strerror(error));
        return SendResult::kFailed;
    }
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        LogError("Message endpoint \"" + className + "\" belongs to another user; refused.");
        return SendResult::kFailed;
    }
    fdOut = fd;
    return SendResult::kOk;
}

bool PostRecord(const std::string& className, const RecordHeader& header) {
    int fd = -1;
    if (Connect(className, fd) != SendResult::kOk) {
        return false;
    }
    bool ok = SendAll(fd, &header, sizeof(header));
    ::close(fd);
    if (!ok) {
        LogError("Message endpoint \"" + className + "\": the record could not be sent.");
    }
    return ok;
}

// Reads a reply (its bytes into data when given); false on timeout (timedOut
// set), end of data or a garbled reply.
bool ReadReply(int fd, int timeoutMs, int64_t& result, std::string* data, bool& timedOut) {
    timedOut = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ReplyHeader reply;
    ssize_t got = ReadFull(fd, &reply, sizeof(reply), deadline, timeoutMs < 0);
    if (got < 0) {
        timedOut = MsLeft(deadline) == 0 && timeoutMs >= 0;
        return false;
    }
    if (got != ssize_t(sizeof(reply)) || reply.magic != kMagic || reply.version != kVersion ||
        reply.type != kTypeReply || reply.length > kMaxCopyData) {
        return false;
    }
    result = reply.result;
    if (reply.length > 0) {
        std::string bytes(reply.length, '\0');
        if (ReadFull(fd, bytes.data(), bytes.size(), deadline, timeoutMs < 0) !=
            ssize_t(bytes.size())) {
            return false;
        }
        if (data) {
            *data = std::move(bytes);
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Receiving side.

namespace {

struct Record {
    uint16_t type = 0;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uintptr_t number = 0;
    std::string data;
    int replyFd = -1;  // copy-data: where the result goes
};

// Shared by the endpoint, its reader thread and the calls scheduled on the UI
// thread, so a scheduled call that runs after Unregister finds it closed.
struct Shared {
    std::string caption;
    MessageHandlers handlers;
    std::mutex mutex;
    std::condition_variable changed;  // records queued, space freed, closed
    std::deque<Record> queue;
    std::function<void(std::function<void()>)> dispatcher;
    bool drainScheduled = false;
    bool closed = false;
    int pendingReplies = 0;
};

void Dispatch(Shared& shared, Record& record) {
    const MessageHandlers& h = shared.handlers;
    switch (record.type) {
        case kTypePost:
            if (h.onMessage) {
                h.onMessage(record.message, record.wParam, record.lParam);
            }
            break;
        case kTypeActivate:
            if (h.onActivate) {
                h.onActivate();
            }
            break;
        case kTypeCopyData: {
            LRESULT result = h.onCopyData ? h.onCopyData(record.number, record.data) : 0;
            // The sender may have given up already; that is its business.
            SendReply(record.replyFd, result);
            ::close(record.replyFd);
            std::lock_guard<std::mutex> lock(shared.mutex);
            --shared.pendingReplies;
            break;
        }
        default:
            break;
    }
}

// Dispatches what is queued now on the calling thread.
int Drain(const std::shared_ptr<Shared>& shared) {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->drainScheduled = false;
    }
    int count = 0;
    for (;;) {
        Record record;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->closed || shared->queue.empty()) {
                break;
            }
            record = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        shared->changed.notify_all();
        Dispatch(*shared, record);
        ++count;
    }
    return count;
}

void ScheduleDrain(const std::shared_ptr<Shared>& shared) {
    std::function<void(std::function<void()>)> dispatcher;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->dispatcher || shared->drainScheduled || shared->queue.empty() ||
            shared->closed) {
            return;
        }
        shared->drainScheduled = true;
        dispatcher = shared->dispatcher;
    }
    std::weak_ptr<Shared> weak = shared;
    dispatcher([weak] {
        if (auto alive = weak.lock()) {
            Drain(alive);
        }
    });
}

}  // namespace

struct MessageEndpoint::Impl {
    std::string className;
    std::function<void(std::function<void()>)> dispatcher;
    std::shared_ptr<Shared> shared;
    EndpointPaths paths;
    int listenFd = -1;
    int ownerFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread reader;

    void ReaderLoop();
    void HandleConnection(int fd);
    void Enqueue(Record record);
    void DropRecord(const std::string& why);
};

void MessageEndpoint::Impl::DropRecord(const std::string& why) {
    LogError("Message endpoint \"" + className + "\": dropped a record: " + why);
}

void MessageEndpoint::Impl::Enqueue(Record record) {
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        // Back-pressure: while the UI thread is behind, stop taking records so
        // senders wait (and fail after a while) instead of being lost here.
        shared->changed.wait(
            lock, [&] { return shared->closed || shared->queue.size() < kMaxQueuedRecords; });
        if (shared->closed) {
            if (record.replyFd >= 0) {
                ::close(record.replyFd);
                --shared->pendingReplies;
            }
            return;
        }
        shared->queue.push_back(std::move(record));
    }
    shared->changed.notify_all();
    ScheduleDrain(shared);
}

void MessageEndpoint::Impl::HandleConnection(int fd) {
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        LogError("Message endpoint \"" + className + "\": refused a peer of another user.");
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRecordWaitMs);
    RecordHeader header;
    ssize_t got = ReadFull(fd, &header, sizeof(header), deadline, false, wakeRead);
    if (got == 0) {
        ::close(fd);  // a liveness probe
        return;
    }
    if (got != ssize_t(sizeof(header))) {
        ::close(fd);
        DropRecord(got < 0 ? "timed out or failed" : "truncated header");
        return;
    }
    bool knownType = header.type == kTypePost || header.type == kTypeCopyData ||
                     header.type == kTypeActivate || header.type == kTypeFind;
    if (header.magic != kMagic || header.version != kVersion || !knownType) {
        ::close(fd);
        DropRecord("garbled header");
        return;
    }
    if (header.length > kMaxCopyData || (header.type != kTypeCopyData && header.length != 0)) {
        ::close(fd);
        DropRecord("bad length " + std::to_string(header.length));
        return;
    }
    Record record;
    record.type = header.type;
    record.message = header.message;
    record.wParam = static_cast<WPARAM>(header.wParam);
    record.lParam = static_cast<LPARAM>(header.lParam);
    record.number = static_cast<uintptr_t>(header.number);
    if (header.length > 0) {
        record.data.resize(header.length);
        if (ReadFull(fd, record.data.data(), header.length, deadline, false, wakeRead) !=
            ssize_t(header.length)) {
            ::close(fd);
            DropRecord("truncated data");
            return;
        }
    }
    if (header.type == kTypeFind) {
        SendReply(fd, 1, shared->caption);
        ::close(fd);
        return;
    }
    if (header.type == kTypeCopyData) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->pendingReplies >= kMaxPendingReplies) {
            ::close(fd);
            DropRecord("too many copy-data senders waiting");
            return;
        }
        ++shared->pendingReplies;
        record.replyFd = fd;
    } else {
        ::close(fd);
    }
    Enqueue(std::move(record));
}

void MessageEndpoint::Impl::ReaderLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            LogError("Message endpoint \"" + className +
                     "\": poll failed: " + std::strerror(errno));
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                LogError("Message endpoint \"" + className +
                         "\": accept failed: " + std::strerror(errno));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        HandleConnection(fd);
    }
}

MessageEndpoint::MessageEndpoint() : m_impl(std::make_unique<Impl>()) {}

MessageEndpoint::~MessageEndpoint() {
    Unregister();
}

bool MessageEndpoint::Register(const std::string& className, const std::string& caption,
                               MessageHandlers handlers) {
    Unregister();
    Impl& impl = *m_impl;
    EndpointPaths paths;
    if (!EndpointPathsOf(className, paths)) {
        LogError("Message endpoint \"" + className + "\": no runtime folder.");
        return false;
    }
    int ownerFd = ::open(paths.ownerPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (ownerFd < 0) {
        LogError("Message endpoint \"" + className + "\": cannot open \"" + paths.ownerPath +
                 "\": " + std::strerror(errno));
        return false;
    }
    if (::flock(ownerFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(ownerFd);
        LogError("Message endpoint \"" + className +
                 "\" is already registered by a running window.");
        return false;
    }
    // We own the class now: any socket file left is a dead program's.
    ::unlink(paths.socketPath.c_str());
    sockaddr_un address;
    socklen_t length = 0;
    AddressOf(paths.socketPath, address, length);
    int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int wake[2] = {-1, -1};
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::chmod(paths.socketPath.c_str(), 0600) != 0 || ::listen(listenFd, SOMAXCONN) != 0 ||
        ::pipe2(wake, O_CLOEXEC) != 0) {
        LogError("Message endpoint \"" + className + "\": cannot listen on \"" + paths.socketPath +
                 "\": " + std::strerror(errno));
        if (listenFd >= 0) {
            ::close(listenFd);
            ::unlink(paths.socketPath.c_str());
        }
        ::close(ownerFd);
        return false;
    }
    auto shared = std::make_shared<Shared>();
    shared->caption = caption;
    shared->handlers = std::move(handlers);
    shared->dispatcher = impl.dispatcher;
    impl.className = className;
    impl.shared = shared;
    impl.paths = paths;
    impl.listenFd = listenFd;
    impl.ownerFd = ownerFd;
    impl.wakeRead = wake[0];
    impl.wakeWrite = wake[1];
    impl.reader = std::thread([&impl] { impl.ReaderLoop(); });
    return true;
}

void MessageEndpoint::Unregister() {
    Impl& impl = *m_impl;
    if (!impl.shared) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl.shared->mutex);
        impl.shared->closed = true;
    }
    impl.shared->changed.notify_all();
    char byte = 1;
    while (::write(impl.wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    if (impl.reader.joinable()) {
        impl.reader.join();
    }
    // Remove the file while still owning the class, so a newcomer's socket
    // is never the one removed.
    ::unlink(impl.paths.socketPath.c_str());
    ::close(impl.listenFd);
    ::close(impl.ownerFd);
    ::close(impl.wakeRead);
    ::close(impl.wakeWrite);
    impl.listenFd = impl.ownerFd = impl.wakeRead = impl.wakeWrite = -1;
    {
        // Waiting copy-data senders learn at once that nobody will answer.
        std::lock_guard<std::mutex> lock(impl.shared->mutex);
        for (Record& record : impl.shared->queue) {
            if (record.replyFd >= 0) {
                ::close(record.replyFd);
            }
        }
        impl.shared->queue.clear();
    }
    impl.shared.reset();
}

bool MessageEndpoint::IsRegistered() const {
    return m_impl->shared != nullptr;
}

const std::string& MessageEndpoint::ClassName() const {
    return m_impl->className;
}

int MessageEndpoint::Pump(int timeoutMs) {
    std::shared_ptr<Shared> shared = m_impl->shared;
    if (!shared) {
        return 0;
    }
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        auto ready = [&] { return shared->closed || !shared->queue.empty(); };
        if (timeoutMs < 0) {
            shared->changed.wait(lock, ready);
        } else {
            shared->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        }
    }
    return Drain(shared);
}

void MessageEndpoint::SetDispatcher(std::function<void(std::function<void()>)> runOnUiThread) {
    m_impl->dispatcher = runOnUiThread;
    if (m_impl->shared) {
        {
            std::lock_guard<std::mutex> lock(m_impl->shared->mutex);
            m_impl->shared->dispatcher = std::move(runOnUiThread);
        }
        ScheduleDrain(m_impl->shared);
    }
}

// ---------------------------------------------------------------------------
// Sending side.

bool FindWindowByClass(const std::string& className) {
    int fd = -1;
    if (Connect(className, fd) != SendResult::kOk) {
        return false;
    }
    ::close(fd);
    return true;
}

bool FindWindowCaption(const std::string& className, std::string* caption) {
    int fd = -1;
    if (Connect(className, fd) != SendResult::kOk) {
        return false;
    }
    RecordHeader header = MakeHeader(kTypeFind);
    int64_t result = 0;
    bool timedOut = false;
    std::string text;
    bool ok = SendAll(fd, &header, sizeof(header)) &&
              ReadReply(fd, kRecordWaitMs, result, &text, timedOut);
    ::close(fd);
    if (ok && caption) {
        *caption = std::move(text);
    }
    return ok;
}

bool PostMessageToClass(const std::string& className, uint32_t message, WPARAM wParam,
                        LPARAM lParam) {
    return PostRecord(className, MakePostHeader(message, wParam, lParam));
}

SendResult SendCopyData(const std::string& className, uintptr_t number, const std::string& data,
                        int timeoutMs, LRESULT* result) {
    if (data.size() > kMaxCopyData) {
        LogError("Message endpoint \"" + className + "\": copy-data of " +
                 std::to_string(data.size()) + " bytes is above the limit.");
        return SendResult::kFailed;
    }
    int fd = -1;
    if (SendResult connected = Connect(className, fd); connected != SendResult::kOk) {
        return connected;
    }
    RecordHeader header = MakeHeader(kTypeCopyData);
    header.length = static_cast<uint32_t>(data.size());
    header.number = number;
    if (!SendAll(fd, &header, sizeof(header)) || !SendAll(fd, data.data(), data.size())) {
        ::close(fd);
        LogError("Message endpoint \"" + className + "\": the copy-data could not be sent.");
        return SendResult::kFailed;
    }
    int64_t answer = 0;
    bool timedOut = false;
    bool ok = ReadReply(fd, timeoutMs, answer, nullptr, timedOut);
    ::close(fd);
    if (!ok) {
        return timedOut ? SendResult::kTimeout : SendResult::kFailed;
    }
    if (result) {
        *result = static_cast<LRESULT>(answer);
    }
    return SendResult::kOk;
}

bool ActivateWindowByClass(const std::string& className) {
    return PostRecord(className, MakeHeader(kTypeActivate));
}

static_assert(sizeof(PreparedEndpoint::address) == sizeof(sockaddr_un) &&
              alignof(PreparedEndpoint) >= alignof(sockaddr_un) &&
              offsetof(sockaddr_un, sun_path) == 2);

bool PrepareEndpoint(const std::string& className, PreparedEndpoint& out) {
    out = PreparedEndpoint();
    EndpointPaths paths;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!EndpointPathsOf(className, paths) || !AddressOf(paths.socketPath, address, length)) {
        return false;
    }
    std::memcpy(out.address, &address, sizeof address);
    out.length = length;
    out.valid = true;
    return true;
}

bool PostMessageSignalSafe(const PreparedEndpoint& endpoint, uint32_t message, WPARAM wParam,
                           LPARAM lParam) {
    if (!endpoint.valid) {
        return false;
    }
    // Non-blocking: a crashing program must not hang on a full accept queue.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    if (::connect(fd, endpoint.Address(), endpoint.length) != 0) {
        ::close(fd);
        return false;
    }
    // Building the header only fills memory, which is safe in a handler.
    RecordHeader header = MakePostHeader(message, wParam, lParam);
    ssize_t sent = ::send(fd, &header, sizeof(header), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    return sent == ssize_t(sizeof(header));
}

}  // namespace os
