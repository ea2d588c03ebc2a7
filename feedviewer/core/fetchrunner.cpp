#include "feedviewer/core/fetchrunner.h"

namespace newsglass {

void InlineFetchRunner::Run(CFeed feed, Done done) {
    feed.Fetch(feed.m_strUrl);
    done(std::move(feed));
}

FetchRunner& InlineFetches() {
    static InlineFetchRunner runner;
    return runner;
}

ThreadFetchRunner::ThreadFetchRunner(Post post) : m_post(std::move(post)) {}

ThreadFetchRunner::~ThreadFetchRunner() {
    Stop();
}

void ThreadFetchRunner::Run(CFeed feed, Done done) {
    // The fetch before has handed its result over (or was stopped), so its
    // thread is ending or gone.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (!m_shared->open) {
        return;
    }
    m_thread = std::thread([shared = m_shared, post = m_post, feed = std::move(feed),
                            done = std::move(done)]() mutable {
        feed.Fetch(feed.m_strUrl, shared->stop);
        // Under the lock: Stop cannot close in between, so the owner that
        // post reaches still exists while it is called.
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->open) {
            return;
        }
        post([shared, feed = std::move(feed), done = std::move(done)]() mutable {
            // Runs on the owner's thread, which is also the one that stops.
            if (shared->open) {
                done(std::move(feed));
            }
        });
    });
}

void ThreadFetchRunner::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->open = false;
        m_shared->stop = true;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace newsglass
