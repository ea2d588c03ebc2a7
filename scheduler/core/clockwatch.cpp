#include "clockwatch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

CClockWatch::CClockWatch() {
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    Arm();
}

CClockWatch::~CClockWatch() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void CClockWatch::Arm() {
    if (m_fd < 0) {
        return;
    }
    // An absolute expiry that never comes; only a setting of the clock ends
    // the wait (ECANCELED).
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(4000000000LL);  // in 2096
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

bool CClockWatch::Changed() {
    if (m_fd < 0) {
        return false;
    }
    uint64_t expirations = 0;
    if (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
        Arm();
        return true;
    }
    return false;
}
