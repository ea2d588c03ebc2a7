// Endpoints between programs over Unix-domain sockets; the record format and
// the rules are in messages.h.
#include "os/messages.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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

// Checked in every header on both sides: on a mismatch the receiver drops the record and the
// sender rejects the reply. Headers travel in host byte order, as both ends of a Unix-domain
// socket run on one machine.
constexpr uint32_t kMagic = 0x47534D4C;
constexpr uint16_t kVersion = 1;
constexpr uint16_t kTypePost = 1;
constexpr uint16_t kTypeCopyData = 2;
constexpr uint16_t kTypeActivate = 3;
constexpr uint16_t kTypeFind = 4;
constexpr uint16_t kTypeDescribe = 5;
// Lies outside the types HeaderAcceptable lets in, so a reply sent back as a request is dropped as
// garbled.
constexpr uint16_t kTypeReply = 0x81;

// How long a sender waits for a full accept queue, and a receiver for the
// rest of a record that has begun.
constexpr int kConnectWaitMs = 1000;
// Describe and FindWindowCaption also wait this long for their answer, so a window that hangs
// holds up ListWindows by as much.
constexpr int kRecordWaitMs = 1000;
// Copy-data senders waiting at once on one endpoint; more are refused so a
// flood cannot exhaust the receiver's descriptors.
constexpr int kMaxPendingReplies = 64;
// Connections read at once; more wait to be accepted.
constexpr size_t kMaxReadingConnections = 64;
// Windows that may share one class.
constexpr int kMaxWindowsOfClass = 64;

// Sent as raw memory, so the order and sizes of the fields are the protocol: 4+2+2+4+4+8+8+8+8 =
// 48 bytes with no padding. `length` counts the data bytes that follow and must be 0 except for
// copy-data.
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

// Clears the whole struct first, so fields a record type does not use, `reserved` included, go out
// as zeros rather than stack contents.
RecordHeader MakeHeader(uint16_t type) {
    RecordHeader header;
    std::memset(&header, 0, sizeof(header));
    header.magic = kMagic;
    header.version = kVersion;
    header.type = type;
    return header;
}

// PostMessageSignalSafe builds its record here inside a signal handler, so this function and
// MakeHeader must not allocate, lock or log.
RecordHeader MakePostHeader(uint32_t message, WPARAM wParam, LPARAM lParam) {
    RecordHeader header = MakeHeader(kTypePost);
    header.message = message;
    header.wParam = wParam;
    header.lParam = lParam;
    return header;
}

// Sender and receiver are different programs and must arrive at the same file name, so this hash
// has no random key. The per-process key of os::HashBytes would give each program another name,
// and no endpoint would be found.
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

// The path of a class's endpoint files without ".sock" or ".owner"; false
// when the runtime folder is missing or too long for a socket address.
bool EndpointStemOf(const std::string& className, std::string& out) {
    std::string folder = GetRuntimeFolder();
    if (folder.empty() || className.empty()) {
        return false;
    }
    // If SafeRuntimeName changes the name, two classes could end up with the same text; the low 32
    // bits of the original name's hash, as 8 hex digits, tell them apart. An unchanged name gets
    // no suffix.
    std::string base = SafeRuntimeName(className);
    if (base != className) {
        base += "-" + Hex(HashName(className) & 0xffffffffu, 8);
    }
    std::string stem = folder + "/wnd-" + base;
    // The 5 is ".sock". With Linux's 108-byte sun_path a stem of up to 102 characters passes and
    // leaves room for the terminator. ".owner" is longer but is opened as a plain file, where this
    // limit does not apply.
    if (stem.size() + 5 >= sizeof(sockaddr_un{}.sun_path)) {
        // "/wnd-" and 16 digits make 21 characters, so this fits a folder of up to 81 characters
        // however long the class name is.
        stem = folder + "/wnd-" + Hex(HashName(className), 16);
        if (stem.size() + 5 >= sizeof(sockaddr_un{}.sun_path)) {
            LogError("Message endpoint: the runtime folder \"" + folder +
                     "\" is too long for a socket address.");
            return false;
        }
    }
    out = stem;
    return true;
}

// The files of a class's endpoint: slot 1 is the window that holds the
// class, slots 2 and up windows sharing it.
bool EndpointPathsOf(const std::string& className, EndpointPaths& out, int slot = 1) {
    std::string stem;
    if (!EndpointStemOf(className, stem)) {
        return false;
    }
    // The suffix can push a stem that fitted over the limit: with "~2", 101 characters become 103,
    // and 103 + 5 reaches 108. Register then stops looking for a slot.
    if (slot > 1) {
        stem += "~" + std::to_string(slot);
        if (stem.size() + 5 >= sizeof(sockaddr_un{}.sun_path)) {
            return false;
        }
    }
    out.socketPath = stem + ".sock";
    out.ownerPath = stem + ".owner";
    return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names of the socket files in the runtime folder that begin with prefix.
std::vector<std::string> SocketFilesOf(const std::string& folder, const std::string& prefix) {
    // Names come in directory order, which is arbitrary, so callers sort them. A folder that
    // cannot be opened gives an empty list, like one without endpoints.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && EndsWith(name, ".sock")) {
            names.push_back(std::move(name));
        }
    }
    ::closedir(dir);
    return names;
}

// The socket files of the windows sharing a class, in slot order.
std::vector<std::string> SharedSocketPaths(const std::string& stem) {
    const size_t slash = stem.rfind('/');
    const std::string folder = stem.substr(0, slash);
    const std::string prefix = stem.substr(slash + 1) + "~";
    std::vector<std::pair<int, std::string>> slots;
    for (const std::string& name : SocketFilesOf(folder, prefix)) {
        // Cuts out the slot number: "wnd-a~12.sock" has 13 characters; less 6 for "wnd-a~" and 5
        // for ".sock", 2 remain: "12". The subtraction cannot wrap, as the prefix ends in "~" and
        // so cannot overlap ".sock".
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        // With at most three digits std::stoi cannot throw.
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        slots.emplace_back(std::stoi(digits), folder + "/" + name);
    }
    // Sorts by number, so slot 2 comes before slot 10; sorting the names would put "~10" first.
    std::sort(slots.begin(), slots.end());
    std::vector<std::string> paths;
    for (auto& slot : slots) {
        paths.push_back(std::move(slot.second));
    }
    return paths;
}

// Where a listed window's endpoint is; false for an id that names no
// endpoint file of the runtime folder.
bool SocketPathOfId(const std::string& id, std::string& path) {
    // The id becomes part of a path, so one with a slash is refused: it could lead out of the
    // runtime folder.
    if (id.compare(0, 4, "wnd-") != 0 || !EndsWith(id, ".sock") ||
        id.find('/') != std::string::npos) {
        return false;
    }
    std::string folder = GetRuntimeFolder();
    if (folder.empty()) {
        return false;
    }
    path = folder + "/" + id;
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

std::string BaseName(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is returned.
    return path.substr(path.rfind('/') + 1);
}

bool AddressOf(const std::string& path, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // Counts the family field, the path and its terminator, which the memset has supplied: a
    // 20-character path gives 2 + 20 + 1 = 23.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// The kernel records these credentials, so a peer cannot make them up. A failed query counts as
// another user. Both sides ask: ConnectPath about the listener, ReaderLoop about each sender it
// accepts.
bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

// Rounds down to whole milliseconds and never goes below 0, because poll takes a negative timeout
// as "wait without end".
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
        // Worked out anew in each round, so a peer that sends byte by byte cannot stretch the
        // deadline.
        int timeout = forever ? -1 : static_cast<int>(MsLeft(deadline));
        int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (wakeFd >= 0 && fds[1].revents != 0)) {
            return -1;
        }
        // Readiness can prove false; with MSG_DONTWAIT recv then gives EAGAIN and the loop returns
        // to poll, where the deadline still holds, instead of blocking here.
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
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; without it SIGPIPE would by
        // default end the program. On connections from ConnectPath the send timeout set there
        // still holds, so a receiver that stops reading ends in false.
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

// Connects to one endpoint file: kOk, kNotFound when no socket exists or
// nothing listens on it (a dead program's file), or kFailed.
SendResult ConnectPath(const std::string& socketPath, const std::string& label, int& fdOut) {
    // Stays -1 unless kOk is returned; the caller then owns the descriptor and has to close it.
    fdOut = -1;
    sockaddr_un address;
    socklen_t length = 0;
    if (!AddressOf(socketPath, address, length)) {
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
        // Saved at once, since close may change errno before it is looked at.
        int error = errno;
        ::close(fd);
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) {
            return SendResult::kNotFound;
        }
        LogError("Message endpoint \"" + label + "\": connect failed: " + std::strerror(error));
        return SendResult::kFailed;
    }
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        LogError("Message endpoint \"" + label + "\" belongs to another user; refused.");
        return SendResult::kFailed;
    }
    fdOut = fd;
    return SendResult::kOk;
}

// The endpoint files of a class: the window holding it, then those sharing it.
std::vector<std::string> ClassSocketPaths(const std::string& className) {
    std::vector<std::string> paths;
    std::string stem;
    if (EndpointStemOf(className, stem)) {
        paths.push_back(stem + ".sock");
        for (std::string& path : SharedSocketPaths(stem)) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

// Connects to the first live window of a class (the one holding the class
// unless it is gone): kOk, kNotFound, or kFailed when none answered and one
// failed otherwise.
SendResult Connect(const std::string& className, int& fdOut) {
    fdOut = -1;
    std::string stem;
    if (!EndpointStemOf(className, stem)) {
        return SendResult::kNotFound;
    }
    // Slot 1 comes first, then the shared slots in order, and the first live one wins. A kFailed
    // met on the way outranks kNotFound, so kNotFound means that no file tried led to a listener.
    SendResult outcome = ConnectPath(stem + ".sock", className, fdOut);
    if (outcome == SendResult::kOk) {
        return outcome;
    }
    for (const std::string& path : SharedSocketPaths(stem)) {
        SendResult shared = ConnectPath(path, className, fdOut);
        if (shared == SendResult::kOk) {
            return shared;
        }
        if (shared == SendResult::kFailed) {
            outcome = shared;
        }
    }
    return outcome;
}

// Takes over `fd` and closes it in either case. True means that the kernel took the record, not
// that the window has handled it.
bool SendRecord(int fd, const std::string& label, const RecordHeader& header) {
    bool ok = SendAll(fd, &header, sizeof(header));
    ::close(fd);
    if (!ok) {
        LogError("Message endpoint \"" + label + "\": the record could not be sent.");
    }
    return ok;
}

bool PostRecord(const std::string& className, const RecordHeader& header) {
    int fd = -1;
    if (Connect(className, fd) != SendResult::kOk) {
        return false;
    }
    return SendRecord(fd, className, header);
}

// Reads a reply (its bytes into data when given); false on timeout (timedOut
// set), end of data or a garbled reply.
bool ReadReply(int fd, int timeoutMs, int64_t& result, std::string* data, bool& timedOut) {
    timedOut = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ReplyHeader reply;
    ssize_t got = ReadFull(fd, &reply, sizeof(reply), deadline, timeoutMs < 0);
    if (got < 0) {
        // ReadFull returns -1 for a timeout and for an error alike, so the clock decides. A
        // negative timeoutMs means no deadline, and `timedOut` stays false.
        timedOut = MsLeft(deadline) == 0 && timeoutMs >= 0;
        return false;
    }
    // The length is tested before the buffer below is allocated, so a garbled reply cannot make
    // this ask for up to 4 GB.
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

// The block a describe reply carries (see messages.h).
struct DescribeBlock {
    uint32_t classLength;
    uint32_t captionLength;
    uint32_t ownerLength;
    // A flag of its own, because 0, 0 is a position a window can have.
    int32_t hasPosition;
    int32_t left;
    int32_t top;
};
static_assert(sizeof(DescribeBlock) == 24, "describe layout is part of the wire format");

std::string EncodeDescription(const std::string& className, const std::string& caption,
                              const std::string& ownerId,
                              const std::optional<WindowPosition>& position) {
    DescribeBlock block{};
    block.classLength = static_cast<uint32_t>(className.size());
    block.captionLength = static_cast<uint32_t>(caption.size());
    block.ownerLength = static_cast<uint32_t>(ownerId.size());
    block.hasPosition = position ? 1 : 0;
    block.left = position ? position->left : 0;
    block.top = position ? position->top : 0;
    // The texts follow without separators or terminators: class "Day", caption "Log" and no owner
    // give 24 + 3 + 3 = 30 bytes.
    std::string bytes(reinterpret_cast<const char*>(&block), sizeof(block));
    return bytes + className + caption + ownerId;
}

bool DecodeDescription(const std::string& bytes, WindowInfo& info) {
    DescribeBlock block;
    if (bytes.size() < sizeof(block)) {
        return false;
    }
    std::memcpy(&block, bytes.data(), sizeof(block));
    // Summed in 64 bits, where three 32-bit lengths cannot overflow; in 32 bits a garbled block
    // could wrap round to a matching total. The total must match exactly (6 = 30 - 24 for a
    // 30-byte reply), which keeps the substr calls below inside the text.
    const uint64_t texts = uint64_t(block.classLength) + block.captionLength + block.ownerLength;
    if (texts != bytes.size() - sizeof(block)) {
        return false;
    }
    size_t at = sizeof(block);
    info.className = bytes.substr(at, block.classLength);
    at += block.classLength;
    info.caption = bytes.substr(at, block.captionLength);
    at += block.captionLength;
    info.ownerId = bytes.substr(at, block.ownerLength);
    info.position.reset();
    if (block.hasPosition) {
        info.position = WindowPosition{block.left, block.top};
    }
    return true;
}

// Asks one endpoint file who it is; false when nothing live answers.
bool Describe(const std::string& socketPath, WindowInfo& info) {
    int fd = -1;
    if (ConnectPath(socketPath, BaseName(socketPath), fd) != SendResult::kOk) {
        return false;
    }
    RecordHeader header = MakeHeader(kTypeDescribe);
    int64_t result = 0;
    bool timedOut = false;
    std::string bytes;
    bool ok = SendAll(fd, &header, sizeof(header)) &&
              ReadReply(fd, kRecordWaitMs, result, &bytes, timedOut);
    ::close(fd);
    if (!ok || !DecodeDescription(bytes, info)) {
        return false;
    }
    // The file name under which the window was reached, not something it reports; SocketPathOfId
    // turns it back into the path.
    info.id = BaseName(socketPath);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Receiving side.

namespace {

// Carries one record from the reader thread to the UI thread. It does not close `replyFd` by
// itself: whoever disposes of the record has to, or the sender would wait until its own timeout.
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
    std::string className;
    std::string caption;
    std::string ownerId;
    std::optional<WindowPosition> position;  // under mutex: the UI thread moves it
    // Set by Register before the reader thread starts and not changed afterwards, so Dispatch
    // reads it without the mutex.
    MessageHandlers handlers;
    std::mutex mutex;
    std::condition_variable changed;  // records queued, space freed, closed
    std::deque<Record> queue;
    std::function<void(std::function<void()>)> dispatcher;
    // True from the moment a drain is handed to the dispatcher until a drain starts, so a burst of
    // records schedules one call, not one per record.
    bool drainScheduled = false;
    bool closed = false;
    // Copy-data connections held open for an answer; raised in HandleRecord, lowered once answered
    // or when Enqueue finds the endpoint closed.
    int pendingReplies = 0;
};

void Dispatch(Shared& shared, Record& record) {
    // Runs without the mutex: a handler may take long, and may itself call SetPosition, Pump or
    // Unregister, which lock it.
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
            // Without a handler the sender still gets an answer, 0, instead of waiting for its
            // timeout.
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
        // Cleared before the queue is read, so a record that arrives later schedules a new drain.
        // If it were cleared after the loop, a record slipping in behind the last look would be
        // left with no drain to come.
        shared->drainScheduled = false;
    }
    int count = 0;
    for (;;) {
        Record record;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // Looked at again before each record: once a handler unregisters the endpoint, this
            // drain runs no further handler.
            if (shared->closed || shared->queue.empty()) {
                break;
            }
            // Taken off the queue before it is dispatched, so a handler that calls Pump gets the
            // next record, not the same one again.
            record = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        // Lets the reader go on if Enqueue holds it because the queue is full.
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
        // Copied so that the call below happens with the mutex released: Drain locks it, and a
        // dispatcher that ran the call at once would lock it twice.
        dispatcher = shared->dispatcher;
    }
    // A call still waiting in the UI thread's own queue does not keep the state alive after
    // Unregister; it finds nothing and returns.
    std::weak_ptr<Shared> weak = shared;
    dispatcher([weak] {
        if (auto alive = weak.lock()) {
            Drain(alive);
        }
    });
}

}  // namespace

// Owns the descriptors and the reader thread. That thread works on this object by reference, so
// Register fills the members before starting it, and Unregister closes the descriptors only after
// joining it.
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

    // A connection whose record is still coming.
    struct Incoming {
        // Set to -1 once the connection is done with; ReaderLoop then removes the entry.
        int fd = -1;
        std::chrono::steady_clock::time_point deadline;
        std::string bytes;  // the header and the data so far
    };

    void ReaderLoop();
    bool ReadSome(Incoming& in, std::string& why);
    void EndReading(int fd);
    void HandleRecord(int fd, const std::string& bytes);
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
        // Closed while waiting, so the record will not be handled. Closing its connection gives a
        // copy-data sender an end of data, and it fails at once rather than at its timeout.
        if (shared->closed) {
            if (record.replyFd >= 0) {
                ::close(record.replyFd);
                --shared->pendingReplies;
            }
            return;
        }
        shared->queue.push_back(std::move(record));
    }
    // notify_all, because Pump and the reader wait on the same condition variable for different
    // things, and notify_one could wake the wrong one.
    shared->changed.notify_all();
    ScheduleDrain(shared);
}

namespace {

// Whether the header may start a record; why not in `why`.
bool HeaderAcceptable(const RecordHeader& header, std::string& why) {
    bool knownType = header.type == kTypePost || header.type == kTypeCopyData ||
                     header.type == kTypeActivate || header.type == kTypeFind ||
                     header.type == kTypeDescribe;
    if (header.magic != kMagic || header.version != kVersion || !knownType) {
        why = "garbled header";
        return false;
    }
    // Copy-data alone may carry bytes after the header. As ReadSome asks before it reads any data,
    // the limit also bounds what one connection can make it store.
    if (header.length > kMaxCopyData || (header.type != kTypeCopyData && header.length != 0)) {
        why = "bad length " + std::to_string(header.length);
        return false;
    }
    return true;
}

}  // namespace

// Reads what has come on the connection without waiting. Done (true) once
// the record is whole or the connection failed (fd closed, `why` set, or
// left empty for a liveness probe); false while more is to come.
bool MessageEndpoint::Impl::ReadSome(Incoming& in, std::string& why) {
    for (;;) {
        // `want` starts at the header's 48 bytes and grows by `length` once the header is there:
        // copy-data of 100 bytes makes 148. The first reads ask for no more than the header, so
        // the size stops at exactly 48 and the header check cannot be skipped.
        size_t want = sizeof(RecordHeader);
        if (in.bytes.size() >= want) {
            RecordHeader header;
            std::memcpy(&header, in.bytes.data(), sizeof(header));
            if (in.bytes.size() == want && !HeaderAcceptable(header, why)) {
                ::close(in.fd);
                return true;
            }
            want += header.length;
        }
        if (in.bytes.size() == want) {
            return true;
        }
        const size_t had = in.bytes.size();
        // Grows as data comes, so a peer that only announces a length holds
        // no memory for it.
        in.bytes.resize(had + std::min<size_t>(want - had, 65536));
        ssize_t got = ::recv(in.fd, in.bytes.data() + had, in.bytes.size() - had, MSG_DONTWAIT);
        // The size of `bytes` is the record of progress, so it is cut back to what really came;
        // after an error or end of data nothing is added.
        in.bytes.resize(had + size_t(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        }
        if (got <= 0) {
            ::close(in.fd);
            if (got < 0) {
                why = "timed out or failed";
            } else if (had != 0) {
                why = had < sizeof(RecordHeader) ? "truncated header" : "truncated data";
            }  // else a liveness probe
            return true;
        }
    }
}

// A connection carries one record: once it is whole, the sender may write
// no more. Shutting the read side makes a sender that goes on fail at once
// (EPIPE) instead of blocking on a buffer nobody empties, as a copy-data
// connection is held until the UI thread answers. What it wrote beyond the
// record already is dropped, so a held connection keeps no more than its
// record.
void MessageEndpoint::Impl::EndReading(int fd) {
    ::shutdown(fd, SHUT_RD);
    size_t extra = 0;
    char scratch[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // After the shutdown nothing more can be added, so the loop ends once the bytes already
        // waiting are taken.
        if (got <= 0) {
            break;
        }
        extra += size_t(got);
    }
    if (extra > 0) {
        LogError("Message endpoint \"" + className +
                 "\": a connection carried more than one record; dropped the " +
                 std::to_string(extra) + " bytes after the first.");
    }
}

void MessageEndpoint::Impl::HandleRecord(int fd, const std::string& bytes) {
    EndReading(fd);
    RecordHeader header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    Record record;
    record.type = header.type;
    record.message = header.message;
    record.wParam = static_cast<WPARAM>(header.wParam);
    record.lParam = static_cast<LPARAM>(header.lParam);
    record.number = static_cast<uintptr_t>(header.number);
    record.data = bytes.substr(sizeof(header));
    // Find and describe are answered on the reader thread, past the queue, so they get their
    // answer even while a handler keeps the UI thread busy.
    if (header.type == kTypeFind) {
        SendReply(fd, 1, shared->caption);
        ::close(fd);
        return;
    }
    if (header.type == kTypeDescribe) {
        std::optional<WindowPosition> position;
        {
            // The position is the one part of the description that changes after Register, so it
            // alone is copied under the mutex.
            std::lock_guard<std::mutex> lock(shared->mutex);
            position = shared->position;
        }
        SendReply(fd, 1,
                  EncodeDescription(shared->className, shared->caption, shared->ownerId, position));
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
        // From here the connection belongs to the record; Dispatch, Enqueue or Unregister closes
        // it.
        record.replyFd = fd;
    } else {
        ::close(fd);
    }
    Enqueue(std::move(record));
}

// Each round polls, goes on with the open connections, then accepts new ones. Enqueue may hold
// this thread while the queue is full; until it returns nothing is read or accepted, and find and
// describe wait too.
void MessageEndpoint::Impl::ReaderLoop() {
    // Connections whose record is still coming, in the order accepted: a
    // slow or silent peer holds only its own connection, never the others.
    std::deque<Incoming> reading;
    std::vector<pollfd> fds;
    // True means that the descriptor is no longer this loop's to close: ReadSome closed it on a
    // failure, or HandleRecord took it over. Neither a reason nor bytes means a liveness probe,
    // which is passed over without a log line.
    const auto finish = [this](Incoming& in) {
        std::string why;
        if (!ReadSome(in, why)) {
            return false;
        }
        if (!why.empty()) {
            DropRecord(why);
        } else if (!in.bytes.empty()) {
            HandleRecord(in.fd, in.bytes);
        }
        return true;
    };
    // Accepts until none waits, without waiting.
    ::fcntl(listenFd, F_SETFL, ::fcntl(listenFd, F_GETFL) | O_NONBLOCK);
    // Goes on with the connections accepted earlier, first to last, and
    // drops those whose time is up. A sender's next connection comes after
    // its last record was sent whole, so that record is taken first: the
    // posts of one sender keep their order.
    const auto advance = [&] {
        for (Incoming& in : reading) {
            // Reading comes before the time test, so a record that came whole while Enqueue held
            // this thread is still taken after its deadline.
            if (finish(in)) {
                in.fd = -1;
            } else if (MsLeft(in.deadline) == 0) {
                ::close(in.fd);
                in.fd = -1;
                DropRecord("timed out or failed");
            }
        }
        reading.erase(std::remove_if(reading.begin(), reading.end(),
                                     [](const Incoming& in) { return in.fd < 0; }),
                      reading.end());
    };
    for (;;) {
        // At the limit the listener is polled for no events. New peers stay in the accept queue,
        // and poll does not return at once, again and again, because of them.
        const bool room = reading.size() < kMaxReadingConnections;
        fds.assign({{wakeRead, POLLIN, 0}, {listenFd, short(room ? POLLIN : 0), 0}});
        int timeout = -1;
        for (const Incoming& in : reading) {
            fds.push_back({in.fd, POLLIN, 0});
            const int left = static_cast<int>(MsLeft(in.deadline));
            // The nearest deadline sets the timeout: 300 and 800 ms left give 300. With no
            // connection open it stays -1, which waits without end.
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            LogError("Message endpoint \"" + className +
                     "\": poll failed: " + std::strerror(errno));
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        // Also runs when poll timed out, to drop the connections whose time is up.
        advance();
        if (fds[1].revents == 0) {
            continue;
        }
        while (reading.size() < kMaxReadingConnections) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                // The errors left out here pass by themselves, and poll reports the listener again
                // if a peer still waits. Others, such as running out of descriptors, would return
                // at once, so the pause keeps the loop from spinning and flooding the log.
                if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK &&
                    errno != ECONNABORTED) {
                    LogError("Message endpoint \"" + className +
                             "\": accept failed: " + std::strerror(errno));
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                break;
            }
            if (!PeerIsSameUser(fd)) {
                ::close(fd);
                LogError("Message endpoint \"" + className + "\": refused a peer of another user.");
                continue;
            }
            // An earlier connection may have received the rest of its record since the last look;
            // it has to be taken before the new one to keep the order.
            advance();
            Incoming in;
            in.fd = fd;
            in.deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kRecordWaitMs);
            // A record that has already come whole is handled right here and does not enter
            // `reading`.
            if (!finish(in)) {
                reading.push_back(std::move(in));
            }
        }
    }
    for (const Incoming& in : reading) {
        ::close(in.fd);
    }
}

MessageEndpoint::MessageEndpoint() : m_impl(std::make_unique<Impl>()) {}

MessageEndpoint::~MessageEndpoint() {
    Unregister();
}

namespace {

// Takes the files of one slot: the locked owner file and a listening
// socket. False (and nothing held) when a live window holds the slot or
// the socket cannot be made; busy tells which.
bool TakeSlot(const std::string& className, const EndpointPaths& paths, int& ownerFdOut,
              int& listenFdOut, bool& busy) {
    busy = false;
    // Unregister leaves this file in place: if it were deleted, two programs could each lock a
    // different file of the same name.
    int ownerFd = ::open(paths.ownerPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (ownerFd < 0) {
        LogError("Message endpoint \"" + className + "\": cannot open \"" + paths.ownerPath +
                 "\": " + std::strerror(errno));
        return false;
    }
    // The lock goes with the open descriptor, so the kernel drops it when the program ends, even
    // by a crash. A second endpoint in the same program opens the file anew and is kept out as
    // well.
    if (::flock(ownerFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(ownerFd);
        busy = true;
        return false;
    }
    // We own the slot now: any socket file left is a dead program's.
    ::unlink(paths.socketPath.c_str());
    sockaddr_un address;
    socklen_t length = 0;
    // The result needs no test, as EndpointPathsOf has already refused paths too long for an
    // address.
    AddressOf(paths.socketPath, address, length);
    int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is narrowed before listen: until then connects are refused, so nobody gets in while
    // the file still has its default mode.
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::chmod(paths.socketPath.c_str(), 0600) != 0 || ::listen(listenFd, SOMAXCONN) != 0) {
        LogError("Message endpoint \"" + className + "\": cannot listen on \"" + paths.socketPath +
                 "\": " + std::strerror(errno));
        if (listenFd >= 0) {
            ::close(listenFd);
            ::unlink(paths.socketPath.c_str());
        }
        ::close(ownerFd);
        return false;
    }
    ownerFdOut = ownerFd;
    listenFdOut = listenFd;
    return true;
}

}  // namespace

bool MessageEndpoint::Register(const std::string& className, const std::string& caption,
                               MessageHandlers handlers, const EndpointOptions& options) {
    // A second Register replaces the first; the old endpoint is gone even if the new one then
    // fails.
    Unregister();
    Impl& impl = *m_impl;
    EndpointPaths paths;
    if (!EndpointPathsOf(className, paths)) {
        LogError("Message endpoint \"" + className + "\": no runtime folder.");
        return false;
    }
    int ownerFd = -1;
    int listenFd = -1;
    bool busy = false;
    bool taken = TakeSlot(className, paths, ownerFd, listenFd, busy);
    // Slots 2 to 64 are tried only while the one before was busy; another kind of failure ends the
    // search. The search starts low, so a freed slot is taken again before a higher one.
    for (int slot = 2; !taken && busy && options.shareClass && slot <= kMaxWindowsOfClass; ++slot) {
        if (!EndpointPathsOf(className, paths, slot)) {
            break;
        }
        taken = TakeSlot(className, paths, ownerFd, listenFd, busy);
    }
    if (!taken) {
        if (busy) {
            LogError("Message endpoint \"" + className +
                     "\" is already registered by a running window.");
        }
        return false;
    }
    int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        LogError("Message endpoint \"" + className + "\": " + std::strerror(errno));
        ::close(listenFd);
        ::unlink(paths.socketPath.c_str());
        ::close(ownerFd);
        return false;
    }
    auto shared = std::make_shared<Shared>();
    shared->className = className;
    shared->caption = caption;
    shared->ownerId = options.ownerId;
    shared->position = options.position;
    shared->handlers = std::move(handlers);
    // The dispatcher may be set before Register; Impl keeps it, so it also carries over to a later
    // registration.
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

// Must not run on the reader thread, which it joins. ScheduleDrain calls the dispatcher on that
// thread, so the dispatcher has to pass the call to the UI thread, not run it in place. Does
// nothing when not registered.
void MessageEndpoint::Unregister() {
    Impl& impl = *m_impl;
    if (!impl.shared) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl.shared->mutex);
        impl.shared->closed = true;
    }
    // Frees the reader if Enqueue holds it on a full queue; the byte written to the wake pipe
    // below frees it from poll. It may be in either place, so both must come before the join.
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
    // A drain under way holds its own reference, so a handler may call Unregister: the drain then
    // sees `closed` and stops.
    impl.shared.reset();
}

bool MessageEndpoint::IsRegistered() const {
    return m_impl->shared != nullptr;
}

const std::string& MessageEndpoint::ClassName() const {
    return m_impl->className;
}

std::string MessageEndpoint::Id() const {
    // The same id that Describe gives to others, so a window can recognise itself in ListWindows.
    return m_impl->shared ? BaseName(m_impl->paths.socketPath) : std::string();
}

void MessageEndpoint::SetPosition(const WindowPosition& position) {
    // The mutex guards the position against the reader thread, which copies it for a describe. The
    // pointer itself is not guarded, so this must not overlap with Register or Unregister on
    // another thread.
    if (std::shared_ptr<Shared> shared = m_impl->shared) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->position = position;
    }
}

uintptr_t MessageEndpoint::Handle() const {
    struct stat st {};
    if (m_impl->listenFd < 0 || ::fstat(m_impl->listenFd, &st) != 0) {
        return 0;
    }
    return uintptr_t(st.st_ino);
}

int MessageEndpoint::Pump(int timeoutMs) {
    std::shared_ptr<Shared> shared = m_impl->shared;
    if (!shared) {
        return 0;
    }
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        // The condition variable also signals freed space, so a wake-up alone proves nothing. A
        // timeout of 0 just looks; a negative one waits until a record or the closing comes.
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
        // Records that came while there was no dispatcher would otherwise lie there until the next
        // one arrives.
        ScheduleDrain(m_impl->shared);
    }
}

// ---------------------------------------------------------------------------
// Sending side.

bool FindWindowByClass(const std::string& className) {
    int fd = -1;
    // Connects and hangs up without sending, which the reader takes for a liveness probe. A
    // listening socket is enough, so a window busy in a handler is found too.
    if (Connect(className, fd) != SendResult::kOk) {
        return false;
    }
    ::close(fd);
    return true;
}

// Speaks for one window: if several share the class, it is the first live one in slot order.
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

bool FindWindow(const std::string& className, const std::string& caption, WindowInfo* found) {
    for (const std::string& path : ClassSocketPaths(className)) {
        // With no caption to compare and no place for details, a connect is answer enough and
        // saves the describe round trip.
        if (caption.empty() && !found) {
            int fd = -1;
            if (ConnectPath(path, className, fd) == SendResult::kOk) {
                ::close(fd);
                return true;
            }
            continue;
        }
        WindowInfo info;
        if (Describe(path, info) && (caption.empty() || info.caption == caption)) {
            if (found) {
                *found = std::move(info);
            }
            return true;
        }
    }
    return false;
}

std::vector<WindowInfo> ListWindows(const std::string& className) {
    std::vector<std::string> paths;
    if (!className.empty()) {
        paths = ClassSocketPaths(className);
    } else if (std::string folder = GetRuntimeFolder(); !folder.empty()) {
        for (const std::string& name : SocketFilesOf(folder, "wnd-")) {
            paths.push_back(folder + "/" + name);
        }
        // Gives the same order from call to call, but by text: "~10" comes before "~2", unlike the
        // numeric order of ClassSocketPaths.
        std::sort(paths.begin(), paths.end());
    }
    std::vector<WindowInfo> windows;
    for (const std::string& path : paths) {
        WindowInfo info;
        if (Describe(path, info)) {
            windows.push_back(std::move(info));
        }
    }
    return windows;
}

bool PostMessageToClass(const std::string& className, uint32_t message, WPARAM wParam,
                        LPARAM lParam) {
    return PostRecord(className, MakePostHeader(message, wParam, lParam));
}

bool PostMessageToWindow(const WindowInfo& window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    std::string path;
    int fd = -1;
    // An id names a socket file, so the message reaches whichever window holds that slot now,
    // which may not be the one once listed.
    if (!SocketPathOfId(window.id, path) || ConnectPath(path, window.id, fd) != SendResult::kOk) {
        return false;
    }
    return SendRecord(fd, window.id, MakePostHeader(message, wParam, lParam));
}

bool PostMessageToWindow(const std::string& className, const std::string& caption, uint32_t message,
                         WPARAM wParam, LPARAM lParam) {
    WindowInfo window;
    return FindWindow(className, caption, &window) &&
           PostMessageToWindow(window, message, wParam, lParam);
}

namespace {

// Sends copy-data on a connection (closed here) and waits for the result.
SendResult SendCopyDataOn(int fd, const std::string& label, uintptr_t number,
                          const std::string& data, int timeoutMs, LRESULT* result) {
    RecordHeader header = MakeHeader(kTypeCopyData);
    header.length = static_cast<uint32_t>(data.size());
    header.number = number;
    if (!SendAll(fd, &header, sizeof(header)) || !SendAll(fd, data.data(), data.size())) {
        ::close(fd);
        LogError("Message endpoint \"" + label + "\": the copy-data could not be sent.");
        return SendResult::kFailed;
    }
    int64_t answer = 0;
    bool timedOut = false;
    bool ok = ReadReply(fd, timeoutMs, answer, nullptr, timedOut);
    ::close(fd);
    if (!ok) {
        // After kTimeout the receiver may still hold the whole record and run its handler later,
        // so sending again can deliver the data twice. kFailed includes a connection closed
        // without an answer, as when too many senders wait or the endpoint closes.
        return timedOut ? SendResult::kTimeout : SendResult::kFailed;
    }
    if (result) {
        *result = static_cast<LRESULT>(answer);
    }
    return SendResult::kOk;
}

bool CopyDataFits(const std::string& label, const std::string& data) {
    if (data.size() > kMaxCopyData) {
        LogError("Message endpoint \"" + label + "\": copy-data of " + std::to_string(data.size()) +
                 " bytes is above the limit.");
        return false;
    }
    return true;
}

}  // namespace

SendResult SendCopyData(const std::string& className, uintptr_t number, const std::string& data,
                        int timeoutMs, LRESULT* result) {
    if (!CopyDataFits(className, data)) {
        return SendResult::kFailed;
    }
    int fd = -1;
    if (SendResult connected = Connect(className, fd); connected != SendResult::kOk) {
        return connected;
    }
    return SendCopyDataOn(fd, className, number, data, timeoutMs, result);
}

SendResult SendCopyDataToWindow(const WindowInfo& window, uintptr_t number, const std::string& data,
                                int timeoutMs, LRESULT* result) {
    if (!CopyDataFits(window.id, data)) {
        return SendResult::kFailed;
    }
    std::string path;
    int fd = -1;
    if (!SocketPathOfId(window.id, path)) {
        return SendResult::kNotFound;
    }
    if (SendResult connected = ConnectPath(path, window.id, fd); connected != SendResult::kOk) {
        return connected;
    }
    return SendCopyDataOn(fd, window.id, number, data, timeoutMs, result);
}

bool ActivateWindowByClass(const std::string& className) {
    return PostRecord(className, MakeHeader(kTypeActivate));
}

bool ActivateWindow(const WindowInfo& window) {
    std::string path;
    int fd = -1;
    if (!SocketPathOfId(window.id, path) || ConnectPath(path, window.id, fd) != SendResult::kOk) {
        return false;
    }
    return SendRecord(fd, window.id, MakeHeader(kTypeActivate));
}

// PrepareEndpoint copies a whole sockaddr_un into `address`, so the sizes must agree; the
// alignment lets those bytes be used as a socket address.
static_assert(sizeof(PreparedEndpoint::address) == sizeof(sockaddr_un) &&
              alignof(PreparedEndpoint) >= alignof(sockaddr_un) &&
              offsetof(sockaddr_un, sun_path) == 2);

// Does ahead of time what a signal handler must not: building strings, finding the folder and
// logging. The address is that of slot 1, so windows in shared slots are not reached. The window
// need not exist yet, and on failure `valid` stays false.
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

// Keeps to socket, connect, send and close, which POSIX allows in a signal handler. It logs
// nothing, because LogError takes a std::string, which may allocate.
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
