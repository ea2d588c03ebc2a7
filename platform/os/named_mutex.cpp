#include "os/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "os/runtime.h"

namespace os {

// One State per mutex name per process, shared by every NamedMutex object of
// that name, because flock locks belong to an open file description: two
// descriptors of one process would exclude each other.
struct NamedMutex::State {
    std::recursive_timed_mutex threads;
    std::mutex fileLock;  // guards depth and fd
    int depth = 0;        // levels held by the owning thread
    int fd = -1;
    std::string path;
};

namespace {

// The registry exists while a mutex is open and is freed with the last one,
// so a module that opened mutexes (a plug-in) leaves nothing behind once it
// closed them and is unloaded. A plain pointer: nothing runs at exit.
using Registry = std::map<std::string, std::weak_ptr<NamedMutex::State>>;
std::mutex g_registryMutex;
Registry* g_registry = nullptr;

}  // namespace

NamedMutex::NamedMutex(const std::string& name) {
    Open(name);
}

NamedMutex::~NamedMutex() {
    Close();
}

bool NamedMutex::Open(const std::string& name) {
    Close();
    std::string folder = GetRuntimeFolder();
    if (folder.empty()) {
        return false;
    }
    std::string path = folder + "/" + SafeRuntimeName(name) + ".lock";
    std::lock_guard<std::mutex> guard(g_registryMutex);
    std::shared_ptr<State> state;
    if (g_registry) {
        if (auto found = g_registry->find(path); found != g_registry->end()) {
            state = found->second.lock();
        }
    }
    if (!state) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return false;
        }
        state = std::make_shared<State>();
        state->fd = fd;
        state->path = path;
        if (!g_registry) {
            g_registry = new Registry();
        }
        (*g_registry)[path] = state;
    }
    m_name = name;
    m_state = std::move(state);
    return true;
}

NamedMutex::WaitResult NamedMutex::Wait(int timeoutMs) {
    if (!m_state) {
        return kFailed;
    }
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    State& st = *m_state;
    if (timeoutMs < 0) {
        st.threads.lock();
    } else if (!st.threads.try_lock_until(deadline)) {
        return kTimeout;
    }
    // This thread now owns the in-process side; take the file lock on the
    // first level only.
    std::unique_lock<std::mutex> guard(st.fileLock);
    if (st.depth == 0) {
        guard.unlock();
        for (;;) {
            if (::flock(st.fd, LOCK_EX | LOCK_NB) == 0) {
                break;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EWOULDBLOCK) {
                st.threads.unlock();
                return kFailed;
            }
            if (timeoutMs >= 0 && clock::now() >= deadline) {
                st.threads.unlock();
                return kTimeout;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        guard.lock();
    }
    ++st.depth;
    ++m_heldByThisObject;
    return kAcquired;
}

void NamedMutex::Release() {
    if (!m_state || m_heldByThisObject == 0) {
        return;
    }
    State& st = *m_state;
    {
        std::lock_guard<std::mutex> guard(st.fileLock);
        if (st.depth == 0) {
            return;
        }
        if (--st.depth == 0) {
            ::flock(st.fd, LOCK_UN);
        }
    }
    --m_heldByThisObject;
    st.threads.unlock();
}

void NamedMutex::Close() {
    while (m_heldByThisObject > 0) {
        Release();
    }
    if (m_state) {
        std::lock_guard<std::mutex> guard(g_registryMutex);
        std::string path = m_state->path;
        int fd = m_state->fd;
        bool last = m_state.use_count() == 1;
        m_state.reset();
        if (last) {
            ::close(fd);
            if (g_registry) {
                g_registry->erase(path);
                if (g_registry->empty()) {
                    delete g_registry;
                    g_registry = nullptr;
                }
            }
        }
    }
    m_name.clear();
}

}  // namespace os
