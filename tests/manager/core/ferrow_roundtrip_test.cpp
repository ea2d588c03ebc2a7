// The road of one request across processes: our queue hands requests to the
// real store and tells the stand-in distributor program through the real
// message layer; the distributor carries them out and posts
// WM_DIST_STATUS_CHANGED back to the manager's window, which fetches what
// changed from the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/messagequeue.h"
#include "os/messages.h"
#include "os/process.h"
#include "os/wm_messages.h"
#include "qvxdist/qvxdist.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds the test environment and the opened store. The environment is declared first, so the store
// is closed before the environment is taken down.
class FerrowRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Opened()); }
    // A failed ASSERT leaves the test early, so the distributor may still be running here. If its
    // window is already gone, there is nothing to do.
    void TearDown() override {
        if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            os::PostMessageToClass(CMessageQueue::kFerrowClassName, os::WM_CLOSE, 0, 0);
        }
    }

    // Starts the distributor program and waits for its window.
    bool StartFerrow(const std::string& script) {
        const std::string scriptPath = env.Root() / "ferrow-script.txt";
        testsupport::WriteFile(scriptPath, script);
        // The lifetime of 30000 ms ends the helper by itself if nobody closes it.
        const pid_t pid =
            os::SpawnProcess({testsupport::HelperPath("fake_ferrow"), "--script", scriptPath,
                              "--log", env.Root() / "ferrow.log", "--lifetime-ms", "30000"});
        if (pid <= 0)
            return false;
        // A started process is not yet ready to receive messages. Its window is the sign that it
        // is, so this checks every 20 ms and gives up after 10 seconds.
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            if (os::FindWindowByClass(CMessageQueue::kFerrowClassName))
                return true;
            usleep(20000);
        }
        return false;
    }

    testsupport::ScopedTestEnvironment env;
    fakes::ScopedStore store;
};

TEST_F(FerrowRoundTripTest, ARequestReachesSuccessThroughTheStoreAndTheDistributor) {
    // The manager's main window: on each status message, fetch the changed
    // reserve records of both sides, pull first.
    std::map<int32_t, QVXDIST_RESERVE_DATA> latest;
    int statusMessages = 0;
    os::MessageHandlers handlers;
    handlers.onMessage = [&](uint32_t message, os::WPARAM w, os::LPARAM) -> os::LRESULT {
        if (message != os::WM_DIST_STATUS_CHANGED || w != QVXDIST_TYPE_RESERVE)
            return 0;
        ++statusMessages;
        for (int pull : {1, 0}) {
            // Called twice: first without a buffer to learn the count, then to fill the records.
            // Only the k records really returned are used, as k need not equal n. A later record
            // with the same ID replaces the earlier one, so the map holds the newest status.
            const int n = QVXDIST_GetChangedReserveArray(pull, nullptr, 0);
            std::vector<QVXDIST_RESERVE_DATA> records(static_cast<size_t>(n));
            const int k = QVXDIST_GetChangedReserveArray(pull, records.data(), n);
            for (int i = 0; i < k; ++i)
                latest[records[i].Id] = records[i];
        }
        return 0;
    };
    // Declared after the map, the counter and the handlers, so it is destroyed before the
    // variables its handler refers to. It is registered before the distributor starts, so that the
    // first status message already finds a window.
    os::MessageEndpoint manager;
    ASSERT_TRUE(manager.Register("Lumelle Marvik MainWndClass", "Kolta Orvanta Marvik", handlers));
    ASSERT_TRUE(StartFerrow("@broken ERROR Viewer did not answer\n* SUCCESS\n"));

    CPanelStatus pull("@lobby");
    pull.PullPlugin = PullOwnerMarker();
    CPanelStatus broken("@broken");
    broken.PullPlugin = PullOwnerMarker();
    CPanelStatus push("10.1.2.3");
    CMessageQueue queue;
    for (CPanelStatus* p : {&pull, &broken, &push}) {
        // The queue takes ownership of each record, so every panel needs a new one.
        auto record = std::make_unique<QVXDIST_RESERVE_DATA>();
        ASSERT_TRUE(qvxdist::SetText(record->HostKey, p->HostKey, "host key"));
        p->Schedule.State = SCHEDULE_STATE_REQUESTED;
        queue.AddReserve(p, std::move(record));
    }
    // The panels get their request IDs from the store during the flush. The wait below looks
    // records up by these IDs, so all of them must be above 0 first.
    queue.FlushAddReserve(0);
    for (CPanelStatus* p : {&pull, &broken, &push})
        ASSERT_GT(p->Schedule.RequestId, 0);

    // Waiting and communicating are the two states in which a request is still under way. A
    // request with no fetched record yet counts as not ended.
    auto ended = [&](const CPanelStatus& p) {
        auto it = latest.find(p.Schedule.RequestId);
        return it != latest.end() && it->second.Status != QVXDIST_STATUS_WAITING &&
               it->second.Status != QVXDIST_STATUS_COMMUNICATING;
    };
    const auto end = Clock::now() + std::chrono::seconds(10);
    // The handler runs while messages are pumped, so the map fills only inside this loop. Each
    // round waits at most about 100 ms before the condition is checked again.
    while (Clock::now() < end && !(ended(pull) && ended(broken) && ended(push)))
        manager.Pump(100);

    ASSERT_TRUE(ended(pull) && ended(broken) && ended(push))
        << testsupport::ReadFile(env.Root() / "ferrow.log");
    // No exact number is expected, since one fetch can pick up the changes of several requests.
    EXPECT_GE(statusMessages, 1);
    EXPECT_EQ(latest[pull.Schedule.RequestId].Status, QVXDIST_STATUS_SUCCESS);
    EXPECT_EQ(latest[push.Schedule.RequestId].Status, QVXDIST_STATUS_SUCCESS);
    const QVXDIST_RESERVE_DATA& failed = latest[broken.Schedule.RequestId];
    EXPECT_EQ(failed.Status, QVXDIST_STATUS_ERROR);
    EXPECT_EQ(qvxdist::GetText(failed.Message), "Viewer did not answer");
    EXPECT_GE(failed.EndDate.Year, 2000u) << "the end is stamped";

    // Ferrow goes when told to close.
    ASSERT_TRUE(os::PostMessageToClass(CMessageQueue::kFerrowClassName, os::WM_CLOSE, 0, 0));
    // Closing is only posted, not waited for, so the window may stay for a moment. The log is read
    // after it has gone.
    const auto gone = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < gone && os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
        usleep(20000);
    }
    EXPECT_FALSE(os::FindWindowByClass(CMessageQueue::kFerrowClassName));
    const std::string log = testsupport::ReadFile(env.Root() / "ferrow.log");
    EXPECT_NE(log.find("received 1334 0"), std::string::npos) << log;  // 0x536
}

}  // namespace
