// Tells when the system clock was set (the WM_TIMECHANGE of the scheduler's
// frame): a realtime timerfd armed far ahead with cancel-on-set, polled
// without blocking. Linux only.
//
//   CClockWatch watch;
//   ... once a second: if (watch.Changed()) re-arm the pass ...
#pragma once

class CClockWatch {
public:
    CClockWatch();
    ~CClockWatch();
    CClockWatch(const CClockWatch&) = delete;
    CClockWatch& operator=(const CClockWatch&) = delete;

    // True once after each setting of the clock since the last call.
    bool Changed();
    bool IsOk() const { return m_fd >= 0; }

private:
    void Arm();

    int m_fd = -1;
};
