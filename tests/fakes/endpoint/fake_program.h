// A fake program window for tests: registers an endpoint of a class and
// serves it on a thread of its own (the fake's "UI thread"), recording every
// record it receives.
//
//   fakes::FakeProgram cadenza;
//   ASSERT_TRUE(cadenza.Start("Lumelle_Cadenza_ClassName"));
//   ... code under test posts WM_PROGRAM_CRASHED ...
//   ASSERT_TRUE(cadenza.WaitForCount(1, 5000));
//   EXPECT_EQ(cadenza.Received()[0].lParam, 1);
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/messages.h"

namespace fakes {

struct ReceivedRecord {
    enum Kind { kPost, kCopyData, kActivate };
    Kind kind = kPost;
    uint32_t message = 0;
    os::WPARAM wParam = 0;
    os::LPARAM lParam = 0;
    uintptr_t number = 0;
    std::string data;
    std::thread::id thread;  // the thread that handled it
};

class FakeProgram {
public:
    FakeProgram() = default;
    ~FakeProgram();
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

    // Registers the class and starts serving; false when registration failed.
    bool Start(const std::string& className, const std::string& caption = std::string(),
               const os::EndpointOptions& options = {});
    // Unregisters and stops serving.
    void Stop();

    // What the copy-data handler answers (default 1).
    void SetCopyDataResult(os::LRESULT result) { m_copyDataResult = result; }
    // While held, nothing is handled: records wait as behind a busy UI thread,
    // and copy-data senders time out.
    // Returns once the serving thread has stopped handling.
    void Hold(bool held);

    std::vector<ReceivedRecord> Received() const;
    size_t Count() const;
    // Waits until at least count records were handled.
    bool WaitForCount(size_t count, int timeoutMs) const;
    std::thread::id UiThread() const { return m_thread.get_id(); }
    // The endpoint's id while it serves (for windows it owns).
    const std::string& Id() const { return m_id; }

private:
    void Record(ReceivedRecord record);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_holding{false};
    std::atomic<os::LRESULT> m_copyDataResult{1};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<ReceivedRecord> m_received;
    std::string m_id;
};

}  // namespace fakes
