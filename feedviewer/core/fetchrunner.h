// Where the viewer's feed fetches run. A fetch (connection check, download,
// parse) may take the feed's whole time-out; run on the window's thread it
// would freeze the window for as long.
//
//   ThreadFetchRunner fetches([&](std::function<void()> f) { window.CallAfter(f); });
//   fetches.Run(feed, [](CFeed fetched) { ...on the window's thread... });
//   fetches.Stop();   // before the folder the fetch writes into goes
//
// InlineFetchRunner runs the fetch at once and hands it over before Run
// returns (the tests of the timers' transitions use it).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "feedviewer/core/feed.h"

namespace newsglass {

class FetchRunner {
public:
    using Done = std::function<void(CFeed)>;
    virtual ~FetchRunner() = default;
    // Fetches feed.m_strUrl into feed (CFeed::Fetch), then calls done with
    // it on the thread that called Run. One fetch at a time.
    virtual void Run(CFeed feed, Done done) = 0;
    // Ends a running fetch and waits for it; done is not called for it, nor
    // for any fetch run afterwards.
    virtual void Stop() {}
};

class InlineFetchRunner : public FetchRunner {
public:
    void Run(CFeed feed, Done done) override;
};
// One InlineFetchRunner (it keeps no state).
FetchRunner& InlineFetches();

class ThreadFetchRunner : public FetchRunner {
public:
    // post hands a function to the thread that calls Run (the window's), to
    // be called there later; it is called from the fetch's thread.
    using Post = std::function<void(std::function<void()>)>;
    explicit ThreadFetchRunner(Post post);
    // Stops: nothing is handed over once the owner is gone.
    ~ThreadFetchRunner() override;
    ThreadFetchRunner(const ThreadFetchRunner&) = delete;
    ThreadFetchRunner& operator=(const ThreadFetchRunner&) = delete;

    void Run(CFeed feed, Done done) override;
    // A download notices the stop within about a second.
    void Stop() override;

private:
    // What the fetch's thread and the posted hand-over share with the
    // runner: whether anything may still be handed over, and the stop flag
    // the download watches.
    struct Shared {
        std::mutex mutex;
        bool open = true;
        std::atomic<bool> stop{false};
    };

    Post m_post;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::thread m_thread;
};

}  // namespace newsglass
