// One instance per program: the program's named mutex, and for a second
// start an "activate" record to the running program's window (which
// restores and raises itself) or a copy-data hand-off that the caller sends.
//
//   os::SingleInstance instance;
//   bool activated = false;
//   if (instance.TakeOrActivate("Global\\QVX Marvik App", "Lumelle Marvik MainWndClass",
//                               &activated) == os::SingleInstance::kOtherRunning) {
//       theLog().Trace("Terminate this program for prevention of multi-execution.");
//       return false;
//   }
//
// The mutex is held for the object's life; the kernel frees it when the
// process dies, so a crashed instance never blocks the next start.
#pragma once

#include <string>

#include "os/messages.h"
#include "os/named_mutex.h"

namespace os {

class SingleInstance {
public:
    enum Outcome { kFirst, kOtherRunning, kFailed };

    // Takes the mutex without waiting. kFailed when it cannot be opened.
    Outcome Take(const std::string& mutexName);
    // Take; when another instance runs, asks its window of windowClass to
    // restore and raise. The first instance may still be starting, so its
    // window is waited for up to waitMs. *activated tells whether it was told.
    Outcome TakeOrActivate(const std::string& mutexName, const std::string& windowClass,
                           bool* activated = nullptr, int waitMs = 2000);
    // As above, for the window of the class with exactly that caption only
    // (an empty caption takes any window of the class).
    Outcome TakeOrActivate(const std::string& mutexName, const std::string& windowClass,
                           const std::string& caption, bool* activated = nullptr,
                           int waitMs = 2000);
    // Waits up to waitMs for a window of the class (and caption, when not
    // empty) to answer.
    static bool WaitForWindow(const std::string& windowClass, int waitMs);
    static bool WaitForWindow(const std::string& windowClass, const std::string& caption,
                              int waitMs, WindowInfo* found = nullptr);
    void Release();
    bool IsHeld() const { return m_held; }

private:
    NamedMutex m_mutex;
    bool m_held = false;
};

}  // namespace os
