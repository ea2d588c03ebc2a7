#include "console/closesignals.h"

#include <pthread.h>

namespace console {

namespace {

sigset_t CloseSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

DeferCloseSignals::DeferCloseSignals(FILE* out) : m_out(out) {
    const sigset_t set = CloseSignals();
    pthread_sigmask(SIG_BLOCK, &set, &m_before);
}

DeferCloseSignals::~DeferCloseSignals() {
    // A signal that waited ends the program as the mask is restored: what
    // the command printed must be out by then.
    std::fflush(m_out);
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

AllowCloseSignals::AllowCloseSignals(FILE* out) {
    std::fflush(out);
    const sigset_t set = CloseSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, &m_before);
}

AllowCloseSignals::~AllowCloseSignals() {
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

}  // namespace console
