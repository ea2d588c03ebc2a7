// Costs of the message endpoints: how long a posted message takes to reach
// the receiver's handler (the goal is well under 100 ms), a copy-data round
// trip, a find, and the sender's cost of a post.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "os/messages.h"
#include "tests/support/testsupport.h"

namespace {

// Measures message passing between two threads of one process: the benchmark thread sends by class
// name, and a Receiver pumps its endpoint on a thread of its own. Posted messages are followed
// through a counter that the handler raises and the sender watches, while copy-data returns its
// answer directly. Each benchmark sets up its environment before its Receiver, so the receiving
// thread has been joined by the time the environment goes.
const char* const kClass = "Lumelle Bench MainWndClass";

// A receiver serving its endpoint on a thread of its own, as a UI thread.
class Receiver {
public:
    Receiver() {
        os::MessageHandlers handlers;
        // The release here pairs with the acquire in Handled().
        handlers.onMessage = [this](uint32_t, os::WPARAM, os::LPARAM) {
            m_handled.fetch_add(1, std::memory_order_release);
            return os::LRESULT(0);
        };
        handlers.onCopyData = [](uintptr_t number, const std::string& data) {
            return os::LRESULT(number + data.size());
        };
        // The thread keeps its own copy of the handlers, since the local ends with the constructor
        // while pumping goes on. It is started in the body because m_thread is declared before the
        // flags, which must be initialised before the thread uses them.
        m_thread = std::thread([this, handlers] {
            os::MessageEndpoint endpoint;
            m_ok = endpoint.Register(kClass, "Bench", handlers);
            // Set after m_ok and even when registering failed, so the constructor's wait ends
            // either way and Ok() is final once it returns.
            m_started = true;
            while (!m_stop) {
                endpoint.Pump(10);
            }
        });
        while (!m_started) {
            std::this_thread::yield();
        }
    }
    ~Receiver() {
        // The flag is looked at between pumps, so the join waits for the current Pump to return.
        m_stop = true;
        m_thread.join();
    }
    bool Ok() const { return m_ok; }
    long Handled() const { return m_handled.load(std::memory_order_acquire); }

private:
    std::thread m_thread;
    std::atomic<bool> m_started{false}, m_stop{false}, m_ok{false};
    std::atomic<long> m_handled{0};
};

void BM_PostUntilHandled(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;
    Receiver receiver;
    if (!receiver.Ok()) {
        state.SkipWithError("register failed");
        return;
    }
    for (auto _ : state) {
        // Read before the post: if the handler ran first, the count would already include this
        // message and the wait below would not end.
        long before = receiver.Handled();
        os::PostMessageToClass(kClass, 0x536, 0, 0);
        while (receiver.Handled() == before) {
            std::this_thread::yield();
        }
    }
}
BENCHMARK(BM_PostUntilHandled)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PostBurst(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;
    Receiver receiver;
    const long burst = state.range(0);
    for (auto _ : state) {
        long before = receiver.Handled();
        for (long i = 0; i < burst; ++i) {
            os::PostMessageToClass(kClass, 0x536, os::WPARAM(i), 0);
        }
        // Waiting for the last message is inside the timing, so the rate covers handling the burst
        // as well as posting it.
        while (receiver.Handled() < before + burst) {
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_PostBurst)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CopyDataRoundTrip(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;
    Receiver receiver;
    const std::string text(size_t(state.range(0)), 'x');
    for (auto _ : state) {
        os::LRESULT result = 0;
        if (os::SendCopyData(kClass, 1, text, 5000, &result) != os::SendResult::kOk) {
            state.SkipWithError("send failed");
            break;
        }
    }
    // Counts the text once per round trip; the reply is a single number and adds nothing.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyDataRoundTrip)
    ->Arg(64)
    ->Arg(64 << 10)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FindWindow(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;
    Receiver receiver;
    for (auto _ : state) {
        benchmark::DoNotOptimize(os::FindWindowByClass(kClass));
    }
}
BENCHMARK(BM_FindWindow)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
