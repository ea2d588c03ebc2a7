// Named mutex across processes, in place of the Windows named mutexes
// ("Global\QVX Log Lock", "Global\QVX Marvik App", ...).
//
// Across processes: flock on a lock file named after the mutex in the
// runtime folder; the kernel frees it when the holder dies. Within a process:
// a recursive timed mutex, so threads exclude each other and the owning
// thread may take it again (it must release it as often). Usage:
//
//   os::NamedMutex lock("Global\\QVX Log Lock");
//   if (lock.Wait(10000) != os::NamedMutex::kTimeout) { ... lock.Release(); }
#pragma once

#include <memory>
#include <string>

namespace os {

class NamedMutex {
public:
    enum WaitResult { kAcquired, kTimeout, kFailed };

    NamedMutex() = default;
    // Opens (creating when missing) the mutex; IsOpen() tells the outcome.
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool Open(const std::string& name);
    bool IsOpen() const { return m_state != nullptr; }
    const std::string& Name() const { return m_name; }

    // Waits at most timeoutMs (negative: forever; 0: just try).
    WaitResult Wait(int timeoutMs);
    // Releases one level of ownership held by the calling thread.
    void Release();
    // Releases every level the calling thread still holds and closes.
    void Close();

    struct State;

private:
    std::string m_name;
    std::shared_ptr<State> m_state;
    int m_heldByThisObject = 0;
};

}  // namespace os
