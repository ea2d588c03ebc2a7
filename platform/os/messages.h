// Messages between the suite's programs, in place of FindWindow,
// PostMessage and SendMessage(WM_COPYDATA).
//
// A program registers each window that other programs look for as an
// endpoint, by window class (the caption travels as information only).
// Others find it by class, post (message, wParam, lParam) to it without
// waiting, or send it copy-data (a number and bytes) and wait for its result.
// Received records are handed to the receiving window's UI thread.
//
// The wire format of a record is described in messages.cpp.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

class MessageEndpoint {
public:
    MessageEndpoint();
    ~MessageEndpoint();  // unregisters
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    // Registers the endpoint of a window class. A stale endpoint of a dead
    // program is replaced; a live one of another process makes this fail.
    bool Register(const std::string& className, const std::string& caption,
                  MessageHandlers handlers);
    void Unregister();
    bool IsRegistered() const;
    const std::string& ClassName() const;

    // Plain-loop form: waits up to timeoutMs for records and dispatches them
    // on the calling thread; returns the number dispatched.
    int Pump(int timeoutMs);

    // wx form (messages_wx.h) and others: a function that schedules a call on
    // the UI thread (e.g. wxTheApp->CallAfter). Once set, a background thread
    // receives records and hands each one to the UI thread through it.
    void SetDispatcher(std::function<void(std::function<void()>)> runOnUiThread);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// True when a live endpoint of that class answers.
bool FindWindowByClass(const std::string& className);
// Posts without waiting. False when no live endpoint of the class exists.
bool PostMessageToClass(const std::string& className, uint32_t message, WPARAM wParam,
                        LPARAM lParam);

enum class SendResult { kOk, kNotFound, kTimeout, kFailed };
// Sends copy-data and waits up to timeoutMs for the receiver's result.
SendResult SendCopyData(const std::string& className, uintptr_t number, const std::string& data,
                        int timeoutMs, LRESULT* result);
// Asks the program owning the class to restore and raise its window.
bool ActivateWindowByClass(const std::string& className);

// For the crash handler: an endpoint address computed ahead, and a post that
// uses only async-signal-safe calls (socket, connect, send, close).
struct PreparedEndpoint {
    sockaddr_un address{};
    socklen_t length = 0;
    bool valid = false;
};
bool PrepareEndpoint(const std::string& className, PreparedEndpoint& out);
bool PostMessageSignalSafe(const PreparedEndpoint& endpoint, uint32_t message, WPARAM wParam,
                           LPARAM lParam);

}  // namespace os
