/*
 * Decides which process is first by trying a named mutex without waiting, and lets a later start
 * find and activate the running program's window. The two TakeOrActivate overloads share one path:
 * Take first, then a polled window search only if another holder was found. m_held records
 * ownership, so that Release gives up the mutex only when this object acquired it.
 */
#include "os/single_instance.h"

#include <chrono>
#include <thread>

#include "os/logsink.h"
#include "os/messages.h"

namespace os {

SingleInstance::Outcome SingleInstance::Take(const std::string& mutexName) {
    // Drops any mutex from an earlier call, so one object can be used again with another name.
    Release();
    if (!m_mutex.Open(mutexName)) {
        LogError("Single instance: the mutex \"" + mutexName + "\" cannot be opened.");
        return kFailed;
    }
    switch (m_mutex.Wait(0)) {
        case NamedMutex::kAcquired:
            m_held = true;
            return kFirst;
        case NamedMutex::kTimeout:
            // The mutex stays open here though not held; Release closes it later.
            return kOtherRunning;
        case NamedMutex::kFailed:
            break;
    }
    LogError("Single instance: the mutex \"" + mutexName + "\" cannot be taken.");
    return kFailed;
}

SingleInstance::Outcome SingleInstance::TakeOrActivate(const std::string& mutexName,
                                                       const std::string& windowClass,
                                                       bool* activated, int waitMs) {
    return TakeOrActivate(mutexName, windowClass, std::string(), activated, waitMs);
}

SingleInstance::Outcome SingleInstance::TakeOrActivate(const std::string& mutexName,
                                                       const std::string& windowClass,
                                                       const std::string& caption, bool* activated,
                                                       int waitMs) {
    if (activated) {
        *activated = false;
    }
    Outcome outcome = Take(mutexName);
    WindowInfo window;
    // The mutex result stands whatever happens to the window: a timeout or a failed activation
    // still returns kOtherRunning, with *activated left false.
    if (outcome == kOtherRunning && WaitForWindow(windowClass, caption, waitMs, &window)) {
        bool told = ActivateWindow(window);
        if (activated) {
            *activated = told;
        }
    }
    return outcome;
}

bool SingleInstance::WaitForWindow(const std::string& windowClass, int waitMs) {
    return WaitForWindow(windowClass, std::string(), waitMs);
}

bool SingleInstance::WaitForWindow(const std::string& windowClass, const std::string& caption,
                                   int waitMs, WindowInfo* found) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // The search comes before the deadline check, so waitMs of 0 still looks once.
        if (FindWindow(windowClass, caption, found)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void SingleInstance::Release() {
    if (m_held) {
        m_mutex.Release();
        m_held = false;
    }
    m_mutex.Close();
}

}  // namespace os
