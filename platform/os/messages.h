// Messages between the suite's programs, in place of FindWindow,
// EnumWindows, PostMessage and SendMessage(WM_COPYDATA).
//
// A program registers each window that other programs look for as an
// endpoint, by window class, with its caption. Others find it by class, or
// by class and caption where a program names both; post (message, wParam,
// lParam) to it without waiting, or send it copy-data (a number and bytes)
// and wait for its result. Received records are handed to the receiving
// window's UI thread. An endpoint may also name the endpoint of the window
// that owns it and its window's position, so that another program can list
// the windows a window owns and where they stand.
//
// Where: each endpoint is a Unix-domain stream socket in the runtime folder
// (os/runtime.h), "wnd-<class>.sock", with "wnd-<class>.owner" beside it.
// The class name is made file-safe with SafeRuntimeName; when that changed
// it, or the path would not fit a socket address, a hash of the exact class
// name is added so different classes never share a file. The registering
// process holds an exclusive flock on the .owner file for the endpoint's
// life, so a socket file without a locked owner is a dead program's and is
// replaced; Find on it fails because nothing listens. One window holds a
// class unless it registers as sharing it: further windows of the class
// then take "wnd-<class>~<n>.sock" (n from 2; "~" never appears in a
// file-safe class name).
//
// Who: both sides check the peer's user id (SO_PEERCRED); a peer of another
// user is refused and logged.
//
// Wire format: one record per connection, in host byte order (both ends run
// on one machine). The receiver reads no further than the record: once it is
// whole, the connection's reading side is shut, so a sender that writes more
// fails at once (EPIPE) rather than wait, and what it sent beyond the record
// is dropped with a log line. A connection so costs at most one record of
// 48 + kMaxCopyData bytes. A record is a 48-byte header followed by `length`
// bytes:
//
//   offset size  field
//        0    4  magic    0x47534D4C ("LMSG" in memory on little-endian)
//        4    2  version  1
//        6    2  type     1 post, 2 copy-data, 3 activate, 4 find (asks
//                         for the caption), 5 describe (asks for the
//                         window's class, caption, owner and position)
//        8    4  message  window message number (post only, else 0)
//       12    4  length   bytes after the header: 0 for post, activate,
//                         find and describe; the copy-data bytes (at most
//                         kMaxCopyData)
//       16    8  wParam   (post)
//       24    8  lParam   (post)
//       32    8  number   copy-data number (dwData)
//       40    8  reserved 0
//
// A copy-data, find or describe record gets one reply on the same
// connection: a 24-byte header { magic u32, version u16, type u16 = 0x81,
// length u32, reserved u32, result i64 } followed by `length` bytes: the
// caption for find; for describe a 24-byte block { class length u32,
// caption length u32, owner length u32, has position i32, left i32, top
// i32 } and then the three texts in that order (the owner is the owning
// endpoint's id, empty for none). Posts and activations get no reply. A
// connection that closes before sending anything is a liveness probe and is
// ignored. A record with a wrong magic, version or type, a length above the
// limit or for a type without data, or one cut short (end of data or more
// than a second of silence) is dropped with a log line.
//
// Order: the receiver reads the connections side by side, so a slow or
// silent peer holds up nobody else, and takes what has come in the order the
// connections were accepted, so the posts of one sending thread arrive in
// the order sent.
// Received records wait in a queue (at most kMaxQueuedRecords; beyond that
// the receiver stops accepting, so senders wait and then fail) until the UI
// thread takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sockaddr;

namespace os {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// What a window does with what it receives. Handlers run on the thread that
// drives the endpoint (the UI thread). The copy-data bytes belong to the
// call: copy what you keep.
struct MessageHandlers {
    std::function<LRESULT(uint32_t message, WPARAM wParam, LPARAM lParam)> onMessage;
    std::function<LRESULT(uintptr_t number, const std::string& data)> onCopyData;
    // An "activate" record (a second start of the program): restore and raise.
    std::function<void()> onActivate;
};

// Where a window stands on the screen: the left and top of its normal
// (restored) rectangle.
struct WindowPosition {
    int left = 0;
    int top = 0;
    bool operator==(const WindowPosition&) const = default;
};

// What a window declares besides its class and caption.
struct EndpointOptions {
    // Another window of the class may be registered already (as any number
    // of windows may share a class); this one is then registered beside it.
    bool shareClass = false;
    // The Id() of the endpoint of the window that owns this one; empty for
    // a window without owner.
    std::string ownerId;
    // The window's position, when it is to be told (see SetPosition).
    std::optional<WindowPosition> position;
};

// Register, Unregister and Pump belong to one thread, the window's UI
// thread; the sending functions below may be called from any thread. A
// thread must not send copy-data to an endpoint it serves itself: nobody
// would answer until the send timed out.
class MessageEndpoint {
public:
    MessageEndpoint();
    ~MessageEndpoint();  // unregisters
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    // Registers the endpoint of a window class. A stale endpoint of a dead
    // program is replaced; a live one of another process makes this fail.
    bool Register(const std::string& className, const std::string& caption,
                  MessageHandlers handlers, const EndpointOptions& options = {});
    void Unregister();
    bool IsRegistered() const;
    const std::string& ClassName() const;
    // The endpoint's name among all endpoints (its socket file's name);
    // empty while not registered.
    std::string Id() const;
    // The window moved: what describe answers from now on. Any thread.
    void SetPosition(const WindowPosition& position);
    // What stands for a window handle in logs: the listening socket's inode
    // number (as `ss -x` shows it), 0 while unregistered.
    uintptr_t Handle() const;

    // Plain-loop form: waits up to timeoutMs for records and dispatches them
    // on the calling thread; returns the number dispatched.
    int Pump(int timeoutMs);

    // wx form (oswx/messages_wx.h) and others: a function that schedules a call on
    // the UI thread (e.g. wxTheApp->CallAfter). Once set, a background thread
    // receives records and hands each one to the UI thread through it.
    void SetDispatcher(std::function<void(std::function<void()>)> runOnUiThread);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

inline constexpr uint32_t kMaxCopyData = 1u << 20;
inline constexpr size_t kMaxQueuedRecords = 65536;

// One live window as the layer lists it.
struct WindowInfo {
    std::string id;  // MessageEndpoint::Id() of its endpoint
    std::string className;
    std::string caption;
    std::string ownerId;  // the owning window's id; empty when none
    std::optional<WindowPosition> position;
};

// True when a live endpoint of that class answers.
bool FindWindowByClass(const std::string& className);
// The first live window of the class whose caption equals caption exactly;
// an empty caption takes any window of the class, as FindWindowByClass.
bool FindWindow(const std::string& className, const std::string& caption,
                WindowInfo* found = nullptr);
// Every live window, or every one of a class when className is not empty:
// of a class the window that holds it first, then those sharing it in the
// order they came; all windows in the order of their ids.
std::vector<WindowInfo> ListWindows(const std::string& className = std::string());
// As FindWindowByClass, and fetches the caption the window registered with.
bool FindWindowCaption(const std::string& className, std::string* caption);
// Posts without waiting. False when no live endpoint of the class exists.
bool PostMessageToClass(const std::string& className, uint32_t message, WPARAM wParam,
                        LPARAM lParam);

// Posts to one listed window. False when it is gone.
bool PostMessageToWindow(const WindowInfo& window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Posts to the first window of the class with that caption (FindWindow).
bool PostMessageToWindow(const std::string& className, const std::string& caption, uint32_t message,
                         WPARAM wParam, LPARAM lParam);

enum class SendResult { kOk, kNotFound, kTimeout, kFailed };
// Sends copy-data and waits up to timeoutMs (negative: no limit) for the
// receiver's result. kNotFound at once when no live endpoint exists; kFailed
// when the receiver went away or refused; kTimeout when it did not answer.
SendResult SendCopyData(const std::string& className, uintptr_t number, const std::string& data,
                        int timeoutMs, LRESULT* result);
// SendCopyData to one listed window.
SendResult SendCopyDataToWindow(const WindowInfo& window, uintptr_t number, const std::string& data,
                                int timeoutMs, LRESULT* result);
// Asks the program owning the class to restore and raise its window.
bool ActivateWindowByClass(const std::string& className);
// Asks the program owning one listed window to restore and raise it.
bool ActivateWindow(const WindowInfo& window);

// For the crash handler: an endpoint address computed ahead, and a post that
// uses only async-signal-safe calls (socket, connect, send, close). The
// address is a sockaddr_un kept as bytes, so includers get no socket headers.
struct PreparedEndpoint {
    alignas(8) unsigned char address[110]{};
    uint32_t length = 0;
    bool valid = false;

    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(address); }
    // The socket file (sun_path).
    const char* SocketPath() const { return reinterpret_cast<const char*>(address) + 2; }
};
bool PrepareEndpoint(const std::string& className, PreparedEndpoint& out);
bool PostMessageSignalSafe(const PreparedEndpoint& endpoint, uint32_t message, WPARAM wParam,
                           LPARAM lParam);

}  // namespace os
