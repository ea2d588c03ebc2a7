/*
 * Runs a message endpoint on a thread of its own and keeps a record of what reaches it. The
 * endpoint's handlers append to one list guarded by a mutex, and a condition variable wakes tests
 * waiting for a number of records. Start returns once registration is decided, Hold suspends
 * handling, and Stop ends the thread.
 */
#include "endpoint/fake_program.h"

#include <chrono>
#include <future>

namespace fakes {

FakeProgram::~FakeProgram() {
    Stop();
}

bool FakeProgram::Start(const std::string& className, const std::string& caption,
                        const os::EndpointOptions& options) {
    // Ends an earlier run first, because assigning to a std::thread that is still joinable
    // terminates the process. Records of that run stay in the list and keep counting.
    Stop();
    m_stop = false;
    std::promise<bool> registered;
    std::future<bool> outcome = registered.get_future();
    // The endpoint lives and dies on the serving thread, as a window lives on
    // its UI thread.
    m_thread = std::thread([this, className, caption, options, &registered] {
        os::MessageEndpoint endpoint;
        os::MessageHandlers handlers;
        handlers.onMessage = [this](uint32_t message, os::WPARAM w, os::LPARAM l) {
            ReceivedRecord r;
            r.kind = ReceivedRecord::kPost;
            r.message = message;
            r.wParam = w;
            r.lParam = l;
            Record(std::move(r));
            return os::LRESULT(0);
        };
        handlers.onCopyData = [this](uintptr_t number, const std::string& data) {
            ReceivedRecord r;
            r.kind = ReceivedRecord::kCopyData;
            r.number = number;
            r.data = data;
            Record(std::move(r));
            // Read anew for each record, so a changed result applies to the next one.
            return m_copyDataResult.load();
        };
        handlers.onActivate = [this] {
            ReceivedRecord r;
            r.kind = ReceivedRecord::kActivate;
            Record(std::move(r));
        };
        bool ok = endpoint.Register(className, caption, std::move(handlers), options);
        // Set before the promise is fulfilled, so the ID is in place when Start returns.
        m_id = endpoint.Id();
        registered.set_value(ok);
        if (!ok) {
            return;
        }
        while (!m_stop) {
            // Tells Hold that the loop has left Pump and will handle nothing more while held.
            m_holding = m_held.load();
            if (m_holding) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else {
                endpoint.Pump(10);
            }
        }
    });
    bool ok = outcome.get();
    if (!ok) {
        m_thread.join();
    }
    return ok;
}

// Holding waits for the serving thread to confirm, as a Pump under way could still handle a
// record. Releasing does not wait. Without a running thread only the flag is set, and the next
// Start begins held.
void FakeProgram::Hold(bool held) {
    m_held = held;
    while (held && m_thread.joinable() && !m_holding) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeProgram::Stop() {
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
    // Cleared after the join, since the serving thread writes it too.
    m_id.clear();
}

void FakeProgram::Record(ReceivedRecord record) {
    record.thread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push_back(std::move(record));
    }
    // Notifies after the lock is released, so a woken waiter can take the mutex at once.
    m_changed.notify_all();
}

std::vector<ReceivedRecord> FakeProgram::Received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

size_t FakeProgram::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.size();
}

// Counts all records since construction, not since the call, and returns at once when there are
// already enough.
bool FakeProgram::WaitForCount(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.size() >= count; });
}

}  // namespace fakes
